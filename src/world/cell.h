#pragma once
// One terrain cell of the battle's map.

#include <istream>
#include <ostream>
#include <vector>

#include "toolkit/handles.h"

class Entity;
class Item;
struct CellData;

class Cell {
public:
    explicit Cell(const CellData* data);
    explicit Cell(std::istream& in);
    void serialize(std::ostream& out) const;

    const CellData* getData() const { return data; }
    Handle<Entity> getEntity() const;
    /// Index 0 is the top item.
    const std::vector<Handle<Item>>& getItems() const;

private:
    const CellData* data = nullptr;
};
