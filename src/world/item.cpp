/*
 * Builds an item around a record it does not own, keeps the ability list it is handed and passes
 * its handle through the stream.
 */
#include "world/item.h"

#include "data/item_data.h"
#include "world/special_abilities.h"

Item::Item(const ItemData* d) : data(d) {}
Item::Item(std::istream& in) {
    handle.unserialize(in);
}
Item::~Item() = default;

void Item::serialize(std::ostream& out) const {
    handle.serialize(out);
}

std::string Item::getName() const {
    return data ? data->name : std::string();
}

void Item::setSpecialAbilities(std::unique_ptr<SpecialAbilities> list) {
    abilities = std::move(list);
}
