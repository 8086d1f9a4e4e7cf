#include "world/cell.h"

// Damage to cells comes with the destruction of the battlefield: until then every cell stays
// whole.

bool Cell::takeDamage(int, int, bool, bool, int) {
    return false;
}
