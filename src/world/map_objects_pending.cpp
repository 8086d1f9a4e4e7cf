// What the props and cells bring: a cell's unit and items, a prop's traits, and the placing of a
// unit with its own light. Until then cells hold nothing and props have no traits.

#include "data/light_source.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/prop.h"

Handle<Entity> Cell::getEntity() const {
    return Handle<Entity>();
}

const std::vector<Handle<Item>>& Cell::getItems() const {
    static const std::vector<Handle<Item>> none;
    return none;
}

int Prop::getTraitDegreeByTag(const std::string&) const {
    return 0;
}

void Entity::changePos(const Pos3D&, bool) {}

bool Entity::updateLightState() {
    return light && light->on;
}
