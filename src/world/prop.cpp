/*
 * Keeps a prop's handle, type data and abilities; only the handle is saved, so a loaded prop has
 * null data and an empty name.
 */
#include "world/prop.h"

#include "data/prop_data.h"
#include "world/special_abilities.h"

Prop::Prop(const PropData* d) : data(d) {}
Prop::Prop(std::istream& in) {
    handle.unserialize(in);
}
Prop::~Prop() = default;

void Prop::serialize(std::ostream& out) const {
    handle.serialize(out);
}

std::string Prop::getName() const {
    return data ? data->name : std::string();
}

void Prop::setSpecialAbilities(std::unique_ptr<SpecialAbilities> list) {
    abilities = std::move(list);
}
