#pragma once
// The keys of the map files: each cell key names a cell type, each prop key a prop (by its closed
// or its open look), and '#' and ' ' stand for no prop. One table, so that the map's build and the
// data checker judge a key alike.

#include <unordered_map>

struct CellData;
struct PropData;

class MapKeys {
public:
    /// The table of the cell and prop compendiums as they stand; where records share a key, the
    /// first in compendium order.
    MapKeys();

    /// The cell type of the key, or null when no cell type has it.
    const CellData* cell(int key) const;
    /// The prop of the key (closed or open), or null when no prop has it (or it stands for none).
    const PropData* prop(int key) const;
    /// The key stands for no prop.
    static bool isNoProp(int key) { return key == '#' || key == ' '; }
    /// A cell and a prop key that a map may hold.
    bool knowsCell(int key) const { return cell(key) != nullptr; }
    bool knowsProp(int key) const { return isNoProp(key) || prop(key) != nullptr; }

private:
    std::unordered_map<int, const CellData*> cells_;
    std::unordered_map<int, const PropData*> props_;
};
