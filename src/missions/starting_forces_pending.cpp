#include "missions/starting_forces.h"

// The Cataclysm spawning script's forces come with their mode; until then that battle starts
// without forces.

void loadCataclysmForces() {}
