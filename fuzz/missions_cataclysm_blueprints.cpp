// fuzz-links: missions
// fuzz-seeds: content/data/maps/cataclysm_blueprints.xm
// Arbitrary bytes as the Cataclysm blueprint file, stamped into the key grids of two slot grids
// laid out over the shipped area file and turned to each slot's facing. The stamp ends complete
// or at one FATAL entry; a crash or a sanitizer report is a finding.
#include <cstdlib>
#include <filesystem>

#include "data_fuzz.h"
#include "missions/maps/cataclysm_layout.h"
#include "missions/scripts/cataclysm_map.h"
#include "toolkit/random.h"

namespace {

/// The shipped areas and two of their layouts, made once.
struct Layouts {
    std::vector<CataclysmMap> maps;
    Layouts() {
        datafuzz::freshLog();
        const std::filesystem::path areas = std::filesystem::path(__FILE__).parent_path().parent_path() /
                                            "content" / "data" / "maps" / "cataclysm_areas.xt";
        if (!loadCataclysmAreas(areas.string())) std::abort();
        for (int seed : {1, 2}) {
            randomGen.seed(seed);
            maps.emplace_back();
            if (!layOutCataclysmMap(maps.back(), {100, 60, 50}, {10, 20, 30, 20, 10})) std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Layouts layouts;
    datafuzz::freshLog();
    const std::string path = datafuzz::writeScratch("input", data, size);
    for (const CataclysmMap& map : layouts.maps) {
        Matrix3D<int> cells(60, 60, 4), props(60, 60, 4);
        try {
            if (!stampCataclysmBlueprints(path, map, cells, props)) std::abort();
        } catch (const FatalLogError&) {
            return 0;
        }
    }
    return 0;
}
