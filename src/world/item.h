/*
 * Declares an item that refers to a shared data record, owns its ability list and is known to
 * others by a handle set after construction.
 */
#pragma once
// An item: carried, lying on the map, loaded into a weapon or out of play.

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "toolkit/handles.h"

struct ItemData;
class SpecialAbilities;

class Item {
public:
    explicit Item(const ItemData* data);
    explicit Item(std::istream& in);
    ~Item();
    void serialize(std::ostream& out) const;

    Handle<Item> getHandle() const { return handle; }
    void setHandle(Handle<Item> h) { handle = h; }
    const ItemData* getData() const { return data; }
    std::string getName() const;
    SpecialAbilities* getSpecialAbilities() const { return abilities.get(); }
    // Takes ownership; the former list is destroyed, so pointers from getSpecialAbilities end
    // here.
    void setSpecialAbilities(std::unique_ptr<SpecialAbilities> list);

private:
    Handle<Item> handle;
    // Not owned; while null, getName returns an empty text.
    const ItemData* data = nullptr;
    std::unique_ptr<SpecialAbilities> abilities;
};
