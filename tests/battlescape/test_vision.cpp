// Every faction's sight over the real views and light: the order of the refresh, what a turn
// or a step reports when it reveals a hostile, and the announcement of a unit still in sight.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "battle_fixture.h"
#include "data/race_data.h"
#include "support/battle_map.h"
#include "world/terrain/cell.h"

using ::testing::ElementsAre;

class VisionTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        map->build({std::vector<std::string>(5, "..........")});
        game().hourOfDay = 12;
        game().calculateLightMap(true, true, true);
    }

    /// Sides without AI, each hostile to every other.
    void sides(int count) {
        for (int i = 0; i < count; ++i) addFaction(i);
        game().alliances.create(count, count, 0);
        for (int i = 0; i < count; ++i) game().alliances.at(i, i) = 2;
    }

    /// A unit seeing `range` cells with a cone of the shape, facing that way, joined quietly and
    /// its view computed.
    Handle<Entity> watcher(int factionIndex, const Pos3D& at, int facing, int shape = 4, int range = 10) {
        const std::string n = std::to_string(raceCompendium.size());
        RaceData* r = race("Eyes" + n, 1, 9, 0, {});
        r->viewRange = range;
        r->fovShape = shape;
        Entity& unit = newUnit(entity("W" + n, "W" + n, r));
        unit.setFacing(facing);
        unit.changePos(at, false);
        game().getFaction(factionIndex)->addMember(unit.getHandle(), true);
        unit.updateFOV(false, false);
        return unit.getHandle();
    }

    std::vector<Entity*> announced(int index) const {
        std::vector<Entity*> out;
        for (const RecordedMessage& m : hooks.combat)
            if (m.index == index) out.push_back(m.actor1);
        return out;
    }

    std::unique_ptr<TestBattleMap> map;
};

TEST_F(VisionTest, TheSideWhoseTurnItIsUpdatesLast) {
    sides(3);
    const Handle<Entity> u0 = watcher(0, Pos3D(1, 2, 0), 2);
    const Handle<Entity> u1 = watcher(1, Pos3D(4, 2, 0), 2);
    const Handle<Entity> u2 = watcher(2, Pos3D(7, 2, 0), 2);
    game().currentFactionIndex = 1;
    game().currentFaction = game().getFaction(1);
    EXPECT_TRUE(game().updateVision());
    // Only the squad (the first side) announces; the others spot silently (with -noAI too).
    EXPECT_THAT(announced(1), ElementsAre(u1.get(), u2.get()));
    EXPECT_TRUE(game().getFaction(1)->hasSpotted(u0) && game().getFaction(2)->hasSpotted(u1));
    EXPECT_FALSE(game().updateVision()) << "nothing new the second time";
}

TEST_F(VisionTest, ATurnOrAStepThatRevealsAHostileReportsIt) {
    sides(2);
    // A narrow cone facing west; the hostile stands to the east.
    const Handle<Entity> scout = watcher(0, Pos3D(4, 2, 0), 6, 0);
    const Handle<Entity> enemy = watcher(1, Pos3D(8, 2, 0), 6, 0);
    EXPECT_FALSE(game().getFaction(0)->hasSpotted(enemy));
    scout->setFacing(2);
    EXPECT_TRUE(scout->updateFOV(true, true)) << "the turn that shows it stops";
    EXPECT_TRUE(game().getFaction(0)->isSpottedNew(enemy));
    EXPECT_FALSE(scout->updateFOV(true, true)) << "known already";

    // A step past the end of a wall: the blind unit behind it is new to the side.
    for (int y = 0; y < 3; ++y) TestBattleMap::cellAt(2, y, 0).changeType(map->wall->id);
    const Handle<Entity> lurker = watcher(1, Pos3D(0, 1, 0), 2, 4, 0);
    const Handle<Entity> runner = watcher(0, Pos3D(3, 3, 0), 6);
    game().updateVision();
    EXPECT_FALSE(game().updateVision()) << "hidden behind the wall";
    runner->changePos(Pos3D(2, 3, 0), true);
    EXPECT_FALSE(runner->updateFOV(true, false));
    EXPECT_TRUE(game().updateVision()) << "the step that shows it stops";
    EXPECT_TRUE(game().getFaction(0)->isSpottedNew(lurker));
}

TEST_F(VisionTest, AUnitStayingInSightThroughANewTurnIsAnnouncedAgain) {
    sides(2);
    setAIControlled(game().getFaction(1), true);  // the computer's side announces nothing
    watcher(0, Pos3D(1, 2, 0), 2);
    const Handle<Entity> enemy = watcher(1, Pos3D(6, 2, 0), 6);
    game().updateVision();
    EXPECT_THAT(announced(1), ElementsAre(enemy.get()));
    EXPECT_THAT(announced(2), ElementsAre());
    game().round = 2;  // the first round's turns follow the set-up's announcement
    game().getFaction(0)->newTurn();
    EXPECT_THAT(announced(2), ElementsAre(enemy.get()));
    EXPECT_TRUE(game().getFaction(0)->isSpottedNew(enemy));
}

TEST_F(VisionTest, DarknessHidesWhatTheViewReaches) {
    sides(2);
    const Handle<Entity> viewer = watcher(0, Pos3D(1, 2, 0), 2);
    const Handle<Entity> enemy = watcher(1, Pos3D(6, 2, 0), 2, 4, 0);
    const_cast<RaceData*>(viewer->getRace())->minLightToSee = 40;
    game().hourOfDay = 23;
    game().calculateLightMap(true, false, false);
    EXPECT_TRUE(viewer->isInFOV(6, 2, 0));
    EXPECT_FALSE(game().updateVision());
    EXPECT_FALSE(game().getFaction(0)->hasSpotted(enemy));
    game().hourOfDay = 5;  // 50 is enough for its eyes
    game().flagStaticLightChanged();
    game().refreshLightAndVision(false);
    EXPECT_TRUE(game().getFaction(0)->isSpottedFlagged(enemy));
}
