#include "world/item.h"

// Priming comes with grenades and fuses: until then a primed grenade is thrown unarmed.

void Item::primeGrenade(int) {}
