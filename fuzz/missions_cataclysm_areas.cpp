// fuzz-links: missions
// fuzz-seeds: content/data/maps/cataclysm_areas.xt content/data-lighthouse/maps/cataclysm_areas.xt
// Arbitrary bytes as the Cataclysm area file; what loads lays out a whole slot grid (roads,
// forced phases, 3 x 3 and 2 x 2 blocks, required and weighted areas, backups, facings). Both
// end complete or at one FATAL entry; a crash, a sanitizer report, an allocation past the limit
// or a hang is a finding.
#include <cstdlib>

#include "data_fuzz.h"
#include "missions/maps/cataclysm_layout.h"
#include "missions/scripts/cataclysm_map.h"
#include "toolkit/random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    datafuzz::freshLog();
    // A layout that keeps failing logs thousands of warnings; only the FATAL entry matters here.
    JLog::setMinLevel(LOG_FATAL);
    try {
        // A false answer comes after a FATAL entry, which throws.
        if (!loadCataclysmAreas(datafuzz::writeScratch("input", data, size))) std::abort();
        randomGen.seed(1);
        CataclysmMap map;
        if (!layOutCataclysmMap(map, {100, 60, 50}, {10, 20, 30, 20, 10})) std::abort();
    } catch (const FatalLogError&) {
    }
    cataclysmAreas.clear();
    return 0;
}
