#pragma once
// The world tests' fixture: fatal entries thrown, the palette built, no hooks but those a test
// installs, a battle that records what it is asked of the whole map, the usual map types, and
// stand-in abilities and sounds (the world knows both only by pointer).

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/data_loaders.h"
#include "engine/color.h"
#include "support/battle_map.h"
#include "support/log_capture.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/world_objects.h"

extern std::vector<std::pair<int, int>> pendingScoreCounts;

/// Records the glyph orientation requests the world makes of the battle.
class RecordingBattle : public BattleScape {
public:
    void setOrientedAsciiCell(int x, int y, int z) override { orientedCells.emplace_back(x, y, z); }
    void setOrientedAsciiProp(const Pos3D& pos) override { orientedProps.push_back(pos); }
    std::vector<Pos3D> orientedCells, orientedProps;
};

class WorldMapTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        buildNamedColors();
        resetBattleHooks();
        DataLoaders::clearDatasets();
        pendingScoreCounts.clear();
        battle = new RecordingBattle();
        battleScape = battle;
        map = std::make_unique<TestBattleMap>();
        installStandIns();
    }

    void TearDown() override {
        delete battle;
        battleScape = nullptr;
        clearWorldObjects();
        DataLoaders::clearDatasets();
        resetBattleHooks();
        LogCapture::TearDown();
    }

    /// How often a score was counted (the amounts summed).
    static int scoreCounted(int scoreId) {
        int sum = 0;
        for (const auto& [id, amount] : pendingScoreCounts)
            if (id == scoreId) sum += amount;
        return sum;
    }

    static SpecialAbilityData* ability(int id) {
        return reinterpret_cast<SpecialAbilityData*>(&abilityStandIns[id]);
    }
    static const SoundData* sound(int id) { return reinterpret_cast<const SoundData*>(&soundStandIns[id]); }

    template <typename T>
    static std::string saved(const T& object) {
        std::ostringstream out;
        object.serialize(out);
        return out.str();
    }

    RecordingBattle* battle = nullptr;
    std::unique_ptr<TestBattleMap> map;

private:
    static inline char abilityStandIns[4];
    static inline char soundStandIns[4];

    static int abilityIndex(const SpecialAbilityData& a) {
        return static_cast<int>(reinterpret_cast<const char*>(&a) - abilityStandIns);
    }

    static void installStandIns() {
        battleHooks.abilityId = [](const SpecialAbilityData& a) { return abilityIndex(a); };
        battleHooks.abilityTag = [](const SpecialAbilityData& a) {
            return "ABILITY_" + std::to_string(abilityIndex(a));
        };
        battleHooks.abilityByRef = [](uint32_t id, const std::string&) -> const SpecialAbilityData* {
            return id < 4 ? ability(static_cast<int>(id)) : nullptr;
        };
        battleHooks.soundId = [](const SoundData& s) {
            return static_cast<int>(reinterpret_cast<const char*>(&s) - soundStandIns);
        };
        battleHooks.soundById = [](int id) -> const SoundData* {
            return id >= 0 && id < 4 ? sound(id) : nullptr;
        };
    }
};
