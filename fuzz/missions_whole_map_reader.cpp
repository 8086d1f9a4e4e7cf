// fuzz-links: missions
// fuzz-seeds: content/data/maps/sandbox.xt content/data/maps/area51.xt
// Arbitrary bytes as a whole-map file, read as the sandbox's (40 x 40 x 4) and as Area 51's
// (60 x 60 x 4): complete or one FATAL entry.
#include "missions_map_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapfuzz::readAs(data, size,
                    {{GAME_SANDBOX, "sandbox.xt", 40, 40, 4}, {GAME_AREA51, "area51.xt", 60, 60, 4}});
    return 0;
}
