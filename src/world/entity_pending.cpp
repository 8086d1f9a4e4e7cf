#include "world/entity.h"

// The unit's turn comes with time units and stamina: until then a conscious unit acts and an
// unconscious one sits its turn out.

int Entity::newTurn() {
    return getLifeState();
}

void Entity::endTurn() {}

// The computer's play of a unit comes with the unit AI: until then its turn ends at once.

bool Entity::runAI() {
    return true;
}

// The field of view and the change of side come with the unit's sight and side.

bool Entity::updateFOV(bool, bool) {
    return false;
}

void Entity::changeFaction(Handle<Faction>, int) {}

// Putting on armour comes with the inventory.

void Entity::equipArmor(Handle<Item>) {}
