// fuzz-links: missions
// fuzz-seeds: content/data/maps/arrp.xt content/data/maps/exodus.xt
// Arbitrary bytes as the area file of ARRP (15 x 15 x 4 areas on a 60 x 60 x 4 map) and of
// Exodus (12 x 12 x 6 on 60 x 60 x 6), stamped into a drawn slot grid and turned: complete or
// one FATAL entry.
#include "missions_map_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapfuzz::readAs(data, size, {{GAME_ARRP, "arrp.xt", 60, 60, 4}, {GAME_EXODUS, "exodus.xt", 60, 60, 6}});
    return 0;
}
