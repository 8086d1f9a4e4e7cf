#pragma once
// Spawning script tests: a 6 x 6 Cataclysm map of named areas and recording blocks that write
// down what each block was asked and where it would spawn.

#include <sstream>
#include <string>
#include <vector>

#include "battlescape/script_var.h"
#include "data/data_loaders.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/scripts/script_values.h"
#include "missions/scripts/spawning_script.h"
#include "support/world_fixture.h"
#include "toolkit/text.h"

/// One line per slot a block spawns into: the command, line, area, target and slot, then the
/// "[POS]", "[CUBE]" and "[FACING]" of the line as map values ("unable to load target" when the
/// pick fails). "[SPAWN_ITEMS]" adds the cube and item lists, "[SPAWN_ENTITIES]" the entity list.
class RecordingBlocks : public CataclysmScriptBlocks {
public:
    explicit RecordingBlocks(const BattleScape& battle) : battle_(battle) {}

    bool spawnItem(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int line) override {
        return record("[ITEM]", run, tokens, line);
    }
    bool spawnItems(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int line) override {
        return record("[SPAWN_ITEMS]", run, tokens, line);
    }
    bool spawnEntity(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int line) override {
        return record("[ENTITY]", run, tokens, line);
    }
    bool spawnEntities(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int line) override {
        return record("[SPAWN_ENTITIES]", run, tokens, line);
    }
    bool spawnProp(CataclysmScriptRun& run, const std::vector<std::string>& tokens, int line) override {
        return record("[PROP]", run, tokens, line);
    }

    std::vector<std::string> trace;
    /// The global lists at each block call: "NAME=entry|entry NAME=...".
    std::vector<std::string> lists;

private:
    static std::string cubeText(const Cube& c) { return toString(c.min) + "-" + toString(c.max); }

    bool record(const std::string& command, const CataclysmScriptRun& run,
                const std::vector<std::string>& tokens, int line) {
        std::string listText;
        for (size_t i = 0; i < battle_.spawnScriptLists.names.size(); ++i) {
            listText += (i ? " " : "") + battle_.spawnScriptLists.names[i] + "=";
            for (size_t j = 0; j < battle_.spawnScriptLists.entries[i].size(); ++j)
                listText += (j ? "|" : "") + battle_.spawnScriptLists.entries[i][j];
        }
        lists.push_back(listText);
        bool hasPos = false, hasCube = false;
        Pos3D pos;
        Cube cube;
        int facing = -1;
        std::string value, key;
        for (const std::string& token : tokens) {
            if (!cataclysmBreakScriptVar(token, key, value, line)) return false;
            if (key == "[POS]" && !(hasPos = cataclysmReadPosVar(value, line, pos))) return false;
            if (key == "[CUBE]" && !(hasCube = cataclysmReadCubeVar(value, line, cube))) return false;
            if (key == "[FACING]") facing = stringToInt(value);
        }
        const std::string head = command + " line " + intToString(line) + " area " + intToString(run.area) +
                                 " target " + intToString(spawnTarget);
        std::vector<Pos2D> slots;
        if (!cataclysmTargetSlots(battle_, run.area, slots)) {
            trace.push_back(head + " unable to load target");
            return true;
        }
        for (const Pos2D& slot : slots) {
            std::string text = head + " slot " + coordText(slot.x, slot.y);
            if (hasPos) text += " pos " + toString(cataclysmScriptPos(battle_, slot, pos));
            if (hasCube) text += " cube " + cubeText(cataclysmScriptCube(battle_, slot, cube));
            if (facing >= 0)
                text += " facing " + intToString(cataclysmRotateFacing(battle_, slot.x, slot.y, facing));
            if (command == "[SPAWN_ITEMS]") {
                text += " cubes";
                for (const Cube& c : run.cubes) text += " " + cubeText(cataclysmScriptCube(battle_, slot, c));
                text += " items";
                for (const std::string& item : run.items) text += " " + item;
            }
            if (command == "[SPAWN_ENTITIES]")
                for (const std::string& entry : run.entities) text += " {" + entry + "}";
            trace.push_back(text);
        }
        return true;
    }

    const BattleScape& battle_;
};

class ScriptTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BattleScape& b = newBattle();
        b.cataclysmAreaTypes.create(6, 6, 999999);
        b.cataclysmAreaRotations.create(6, 6, 180);
        cataclysmAreas.clear();
    }
    void TearDown() override {
        cataclysmAreas.clear();
        WorldTest::TearDown();
    }

    /// A new area record; its id is its index.
    static int area(const std::string& tag, std::array<int, 6> weights = {}) {
        auto a = std::make_unique<CataclysmArea>();
        a->id = static_cast<int>(cataclysmAreas.size());
        a->tag = tag;
        a->spawnWeights = weights;
        cataclysmAreas.push_back(std::move(a));
        return cataclysmAreas.back()->id;
    }
    void place(int id, int x, int y, int rotation = 180) {
        battle().cataclysmAreaTypes.at(x, y) = id;
        battle().cataclysmAreaRotations.at(x, y) = rotation;
    }

    /// Runs the script text; true when it ran to its end.
    bool run(const std::string& text) {
        blocks = std::make_unique<RecordingBlocks>(battle());
        std::istringstream in(text);
        return runCataclysmSpawningScript(battle(), *blocks, in);
    }
    /// The FATAL entry the script text ends in ("" when it runs to its end).
    std::string fatalOfScript(const std::string& text) {
        return fatalOf([&] { run(text); });
    }

    std::unique_ptr<RecordingBlocks> blocks;
};
