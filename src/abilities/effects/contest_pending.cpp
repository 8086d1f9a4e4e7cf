// Stand-in until the units' mental contest is built: an even chance.
#include "abilities/effects/effect_families.h"

int saContestChance(const Entity& actor, const Entity& target) {
    (void)actor, (void)target;
    return 50;
}
