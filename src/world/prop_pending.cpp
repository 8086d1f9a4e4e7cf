#include "world/prop.h"

// Damage to props and the support rules come with the destruction of the battlefield; until
// then a hit leaves every prop whole and a lost prop examines nothing.

bool Prop::takeDamage(int, int, bool, bool, int) {
    return false;
}

void Prop::takeHit(Handle<Entity>, bool, TriggeredAbilityList*, const ItemData*, const ExplosionData*, int&,
                   Handle<Item>) {}

void Prop::supportChecks() {}
