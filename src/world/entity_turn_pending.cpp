#include "world/entity.h"

// Turning towards an attacker comes with the combat figures: until then a struck unit keeps
// its facing.

void Entity::turnToAttacker(Handle<Entity>, bool) {}
