#pragma once
// The spawning script's blocks on the battle: units ("[ENTITY]", "[SPAWN_ENTITIES]"), loose
// items ("[ITEM]", "[SPAWN_ITEMS]") and props ("[PROP]"), each in area coordinates and served
// once per target slot.

#include <string>
#include <vector>

#include "missions/scripts/spawning_script.h"
#include "toolkit/points.h"

class BattleScape;

class BattleScriptBlocks : public CataclysmScriptBlocks {
public:
    /// With readOnly, a block reads its line and checks the names and list entries it would
    /// spawn from, with the messages of a run, and spawns nothing (checkCataclysmSpawningScript).
    explicit BattleScriptBlocks(BattleScape& battle, bool readOnly = false)
        : battle_(battle), readOnly_(readOnly) {}

    bool spawnItem(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int lineNumber) override;
    bool spawnItems(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int lineNumber) override;
    bool spawnEntity(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                     int lineNumber) override;
    bool spawnEntities(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                       int lineNumber) override;
    bool spawnProp(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int lineNumber) override;

private:
    BattleScape& battle_;
    bool readOnly_;
};

/// Up to count items (at most 100 attempts) drawn from the list into random cells of the cubes
/// (map coordinates); with remove, every entry drawn by an attempt that found a cell leaves the
/// list. Without overlap no item goes into a cell that already holds items.
void cataclysmSpawnItems(const std::vector<Cube>& cubes, std::vector<std::string>& items, int count,
                         bool overlap, bool remove);

/// The global list a "[GLIST_name]" reference names: its index among the run's lists, or -1.
int cataclysmGlobalListIndex(const BattleScape& battle, const std::string& name);
