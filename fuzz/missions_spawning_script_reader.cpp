// fuzz-links: missions
// fuzz-seeds: content/data/maps/cataclysm_spawning.xt content/data-lighthouse/maps/cataclysm_spawning.xt
// Arbitrary bytes as the Cataclysm spawning script, run against blocks that read every token of
// their line with the script's value readers: the run ends complete or after exactly one FATAL
// entry, and nothing is read after it. Fast, on a hand-made slot grid; missions_spawning_script
// runs the real blocks on a whole battle.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "battlescape/script_var.h"
#include "data/item_data.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/scripts/script_values.h"
#include "missions/scripts/spawning_script.h"
#include "toolkit/log.h"
#include "world/battlescape.h"

namespace {

int fatalCount = 0;
void countFatal(int level) {
    if (level == LOG_FATAL) ++fatalCount;
}

/// Reads every token as a block would and works out the map values of every target slot.
class ReadingBlocks : public CataclysmScriptBlocks {
public:
    explicit ReadingBlocks(const BattleScape& battle) : battle_(battle) {}
    bool spawnItem(CataclysmScriptRun& run, const std::vector<std::string>& t, int l) override {
        return read(run, t, l);
    }
    bool spawnItems(CataclysmScriptRun& run, const std::vector<std::string>& t, int l) override {
        return read(run, t, l);
    }
    bool spawnEntity(CataclysmScriptRun& run, const std::vector<std::string>& t, int l) override {
        return read(run, t, l);
    }
    bool spawnEntities(CataclysmScriptRun& run, const std::vector<std::string>& t, int l) override {
        return read(run, t, l);
    }
    bool spawnProp(CataclysmScriptRun& run, const std::vector<std::string>& t, int l) override {
        return read(run, t, l);
    }

private:
    bool read(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int line) {
        Pos3D pos;
        Cube cube;
        for (const std::string& token : tokens) {
            std::string key, value, item, ammo;
            if (!cataclysmBreakScriptVar(token, key, value, line)) return false;
            if ((key == "[POS]" || key == "[GOAL]") && !cataclysmReadPosVar(value, line, pos)) return false;
            if (key == "[CUBE]" && !cataclysmReadCubeVar(value, line, cube)) return false;
            if (key == "[ITEM]" && !cataclysmBreakItemString(value, item, ammo, line)) return false;
        }
        std::vector<Pos2D> slots;
        if (!cataclysmTargetSlots(battle_, run.area, slots)) return true;
        for (const Pos2D& slot : slots) {
            sink_ +=
                cataclysmScriptPos(battle_, slot, pos).x + cataclysmScriptCube(battle_, slot, cube).max.y;
            sink_ += cataclysmRotateFacing(battle_, slot.x, slot.y, static_cast<int>(sink_ & 7));
            for (const Cube& c : run.cubes) sink_ += cataclysmScriptCube(battle_, slot, c).min.z;
        }
        return true;
    }
    const BattleScape& battle_;
    long long sink_ = 0;
};

struct World {
    BattleScape battle;
    World() {
        const char* tags[] = {"Road", "Park", "Shop", "Bank"};
        for (int i = 0; i < 4; ++i) {
            auto a = std::make_unique<CataclysmArea>();
            a->id = i;
            a->tag = tags[i];
            a->spawnWeights = {i, 0, 1, i * 2, 0, 3};
            cataclysmAreas.push_back(std::move(a));
        }
        battle.cataclysmAreaTypes.create(6, 6, 999999);
        battle.cataclysmAreaRotations.create(6, 6, 180);
        const int rotations[] = {0, 90, 180, 270, 45};
        for (int i = 0; i < 20; ++i) {
            battle.cataclysmAreaTypes.at(i % 6, (i * 5) % 6) = i % 5 == 4 ? 999999 : i % 4;
            battle.cataclysmAreaRotations.at(i % 6, (i * 5) % 6) = rotations[i % 5];
        }
        for (const char* tag : {"Clip", "Rifle", "Knife"}) {
            auto item = std::make_unique<ItemData>();
            item->id = static_cast<int>(itemCompendium.size());
            item->tag = item->name = tag;
            itemCompendium.push_back(std::move(item));
        }
        itemCompendium[1]->compatibleAmmo = {0};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World();
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_VERBOSE);
    JLog::setCallback(countFatal);
    fatalCount = 0;
    ReadingBlocks blocks(world->battle);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool complete = runCataclysmSpawningScript(world->battle, blocks, in);
    // A complete run logs no FATAL; a stopped one exactly one, and the lists end with it.
    if (complete != (fatalCount == 0) || fatalCount > 1 || !world->battle.spawnScriptLists.names.empty())
        abort();
    return 0;
}
