#include "world/entity.h"

// Unit queries that need the map's cells and props; they come with the terrain cells.

bool Entity::sharesLevelWithProp(Handle<Prop>) const {
    return false;
}

bool Entity::isOccupiedAt(const Pos3D&) const {
    return false;
}

bool Entity::isFootprintEmpty(const Pos3D&) const {
    return false;
}

bool Entity::isBlockedAt(const Pos3D&) const {
    return false;
}

bool Entity::shouldFall(bool, bool) const {
    return false;
}

int Entity::getOpenDoorCost(const Pos3D&, const Pos3D&) const {
    return 0;
}

const SoundData* Entity::getGroundStepSound() const {
    return nullptr;
}

// Sight and relations through the unit's faction come with the factions.

bool Entity::factionCanSeeAt(int, int, int) const {
    return false;
}

bool Entity::factionSpotted(Handle<Entity>) const {
    return false;
}

bool Entity::isAlliedWith(Handle<Entity>) const {
    return false;
}

bool Entity::isHostileTo(Handle<Faction>) const {
    return false;
}

// Putting on armour comes with the inventory.

void Entity::equipArmor(Handle<Item>) {}
