/*
 * Holds the faction kind texts in the order by which a faction's kind indexes them.
 */
#include "world/factions/faction_names.h"

const char* const factionNames[kFactionKindCount] = {
    "VANGUARD",       "Alien",     "Civilian", "Reinforcements", "Area 51", "Onigumo",
    "National Guard", "Criminals", "Gang",     "Terrorist",      "Police",
};
