#pragma once
// Test support: small battle maps built from text layers, with cell and prop types made in code,
// and a level of the map written back as text, one row per line.
//
// A map is given as one block of rows per level, level 0 first; each row is one line of y,
// each character one cell of x. The usual legend:
//   '#' a wall, '.' a floor, ' ' open air ("Empty"), '+' a floor holding a closed door;
// tests add their own keys with define(). Rows shorter than the widest are open air to the end.
// The types go into the real compendiums (ids are their indices, map keys their legend
// characters), so saved forms, type changes and lookups by id work as in the game; clearing
// the datasets (DataLoaders::clearDatasets) takes them away again.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/cell_data.h"
#include "data/material_data.h"
#include "data/prop_data.h"
#include "support/world_fixture.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/world_factories.h"

/// A material of the materials compendium; no traits, no fire.
inline MaterialData& addTestMaterial(const std::string& tag) {
    return addRecord(materialCompendium, tag);
}

/// A cell type of the cell compendium, drawn and keyed by `key`; "Empty" becomes
/// emptyCellRecord. Further fields are the caller's to set.
inline CellData& addTestCellType(const std::string& tag, char key, bool passable,
                                 const MaterialData* material) {
    CellData& c = addRecord(cellCompendium, tag);
    c.mapKey = c.ascii = c.sideAscii = key;
    c.passable = c.transparent = passable;
    c.material = material;
    c.moveCost = 4;
    if (tag == "Empty") emptyCellRecord = &c;
    return c;
}

/// A prop type of the props compendium, drawn and keyed by `key`, open and see-through unless
/// the caller says otherwise.
inline PropData& addTestPropType(const std::string& tag, char key, const MaterialData* material) {
    PropData& p = addRecord(propCompendium, tag);
    p.mapKey = p.openMapKey = key;
    p.ascii = p.sideAscii = p.openAscii = p.openSideAscii = key;
    p.material = material;
    p.passable = p.transparent = true;
    p.moveCost = 2;
    return p;
}

class TestBattleMap {
public:
    /// What one legend character places.
    struct Key {
        const CellData* cell = nullptr;
        const PropData* prop = nullptr;
        bool openDoor = false;  ///< a door placed open
    };

    /// Makes the usual types: the material "Stone", the cells "Empty", "Floor" (holds up its
    /// sideways neighbours) and "Wall" (holds up the cell above and its four sideways
    /// neighbours, and its own sideways neighbours), and the prop "Door".
    TestBattleMap() {
        stone = &addTestMaterial("Stone");
        empty = &addTestCellType("Empty", ' ', true, stone);
        floor = &addTestCellType("Floor", '.', true, stone);
        floor->sideSupport = 1;
        wall = &addTestCellType("Wall", '#', false, stone);
        wall->verticalSupport = 2;
        wall->sideSupport = 1;
        wall->smashThreshold = -1;
        wall->integrity = -1;
        wall->blocksProjectiles = wall->blocksExplosions = wall->blocksSmoke = true;
        door = &addTestPropType("Door", '+', stone);
        door->passable = door->transparent = false;
        door->openAscii = door->openSideAscii = '/';
        door->doorOpenCost = 12;
        door->blocksProjectiles = door->blocksExplosions = door->blocksSmoke = true;
        define(' ', empty);
        define('.', floor);
        define('#', wall);
        define('+', floor, door);
    }

    void define(char key, const CellData* cell, const PropData* prop = nullptr, bool openDoor = false) {
        legend[key] = Key{cell, prop, openDoor};
    }

    /// Fills cellMap (sized to the layers) and places the props; a character without a legend
    /// entry fails the test. The cells' positions are set; no links are recorded.
    void build(const std::vector<std::vector<std::string>>& layers) {
        int sizeY = 0, sizeX = 0;
        for (const auto& rows : layers) {
            sizeY = std::max(sizeY, static_cast<int>(rows.size()));
            for (const auto& row : rows) sizeX = std::max(sizeX, static_cast<int>(row.size()));
        }
        const int sizeZ = static_cast<int>(layers.size());
        cellMap.deleteAll();
        cellMap.create(sizeX, sizeY, sizeZ);
        for (int z = 0; z < sizeZ; ++z)
            for (int y = 0; y < sizeY; ++y)
                for (int x = 0; x < sizeX; ++x) place(x, y, z, keyAt(layers, x, y, z));
    }

    /// The map builder's two passes: every cell and its prop record their links, then every
    /// cell and its prop count their supporters.
    static void linkSupport() {
        forEachCell([](Cell& cell, Prop* prop) {
            cell.findLinks();
            if (prop) prop->findLinks();
        });
        forEachCell([](Cell& cell, Prop* prop) {
            cell.updateLinkCount();
            if (prop) prop->updateLinkCount();
        });
    }

    /// One level as text, one row per line: a prop's map key where a prop stands, else the
    /// cell type's (a glyph where the type has no key).
    static std::string dumpLevel(int z) {
        std::string out;
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            for (int x = 0; x < cellMap.getSizeX(); ++x) {
                const Cell* cell = cellMap.at(x, y, z).get();
                const Prop* prop = cell ? cell->getProp().get() : nullptr;
                int key = '?';
                if (prop)
                    key = prop->getData()->mapKey ? prop->getData()->mapKey : prop->getAscii();
                else if (cell)
                    key = cell->getDataValue() ? cell->getDataValue() : cell->getAscii();
                out += static_cast<char>(key);
            }
            out += '\n';
        }
        return out;
    }

    static Cell& cellAt(int x, int y, int z) { return *cellMap.at(x, y, z); }
    static Prop* propAt(int x, int y, int z) { return cellMap.at(x, y, z)->getProp().get(); }

    MaterialData* stone = nullptr;
    CellData* empty = nullptr;
    CellData* floor = nullptr;
    CellData* wall = nullptr;
    PropData* door = nullptr;

private:
    template <typename F>
    static void forEachCell(F&& visit) {
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z)
                    if (Cell* cell = cellMap.at(x, y, z).get()) visit(*cell, cell->getProp().get());
    }

    char keyAt(const std::vector<std::vector<std::string>>& layers, int x, int y, int z) const {
        const auto& rows = layers[static_cast<size_t>(z)];
        if (y >= static_cast<int>(rows.size())) return ' ';
        const std::string& row = rows[static_cast<size_t>(y)];
        return x < static_cast<int>(row.size()) ? row[static_cast<size_t>(x)] : ' ';
    }

    void place(int x, int y, int z, char key) {
        auto it = legend.find(key);
        if (it == legend.end()) {
            ADD_FAILURE() << "No legend entry for '" << key << "' at " << x << "," << y << "," << z;
            it = legend.find(' ');
        }
        auto cell = std::make_unique<Cell>(it->second.cell);
        cell->setPos(x, y, z);
        cellMap.at(x, y, z) = std::move(cell);
        if (!it->second.prop) return;
        Handle<Prop> h = WorldFactories::createProp(it->second.prop);
        Prop* prop = h.get();
        prop->setPos(x, y, z);
        cellMap.at(x, y, z)->setProp(h);
        prop->startEffects();
        if (it->second.openDoor) prop->setOpenLook();
    }

    std::map<char, Key> legend;
};
