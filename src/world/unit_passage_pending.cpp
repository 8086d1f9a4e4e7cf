#include "world/prop.h"

// The unit record comes with the units; until then every unit passes as one that does not
// smash.
PassingUnit passingUnitOf(Handle<Entity>) {
    return PassingUnit();
}
