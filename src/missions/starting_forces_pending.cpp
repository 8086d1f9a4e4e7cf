#include "missions/starting_forces.h"

// The rosters of the ARRP, Area 51 and Exodus modes and the Cataclysm spawning script's forces
// come with their modes; until then these battles start without forces.

void loadArrpForces() {}
void loadArea51Forces() {}
void loadExodusForces() {}
void loadCataclysmForces() {}
