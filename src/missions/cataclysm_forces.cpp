#include "missions/scripts/script_blocks.h"
#include "missions/scripts/spawning_script.h"
#include "missions/starting_forces.h"
#include "world/battlescape.h"

// Nothing of the Cataclysm forces is fixed: the spawning script of the data folder places every
// unit, loose item and prop. A script that ends in a FATAL entry has ended the program.
void loadCataclysmForces() {
    if (!battleScape) return;
    BattleScriptBlocks blocks(*battleScape);
    runCataclysmSpawningScript(*battleScape, blocks);
}
