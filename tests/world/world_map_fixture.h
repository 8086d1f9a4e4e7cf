#pragma once
// The fixture of the tests of props and cells: the shared world fixture with the palette built,
// a battle that also records the glyph orientations the world asks of it, and the usual map
// types of the text-layer map builder.

#include <sstream>
#include <string>
#include <vector>

#include "engine/color.h"
#include "support/battle_map.h"
#include "support/world_fixture.h"
#include "world/battle_hooks.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/traits/ability_types.h"
#include "world/world_objects.h"

/// Records the glyph orientation requests the world makes of the battle.
class RecordingMapBattle : public RecordingBattleScape {
public:
    void setOrientedAsciiCell(int x, int y, int z) override { orientedCells.emplace_back(x, y, z); }
    void setOrientedAsciiProp(const Pos3D& pos) override { orientedProps.push_back(pos); }
    std::vector<Pos3D> orientedCells, orientedProps;
};

class WorldMapTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        buildNamedColors();
        newBattle();
        map = std::make_unique<TestBattleMap>();
    }

    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<RecordingMapBattle>(); }
    RecordingMapBattle& mapBattle() { return static_cast<RecordingMapBattle&>(battle()); }

    static int score(int id) { return scorekeeper.getScore(id); }

    template <typename T>
    static std::string saved(const T& object) {
        std::ostringstream out;
        object.serialize(out);
        return out.str();
    }

    std::unique_ptr<TestBattleMap> map;
};
