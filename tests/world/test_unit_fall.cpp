// A unit falling: its pace, time units and landing damage, a cushion, a unit below that cannot
// give way, nowhere to land, and a step that loses the floor or the unit itself.

#include <gtest/gtest.h>

#include <set>

#include "data/prop_data.h"
#include "movement_fixture.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/message_ids.h"
#include "world/movement/entity_fall.h"
#include "world/movement/entity_move.h"
#include "world/units/unit_harm.h"

namespace {}  // namespace

// Drops units through small maps drawn as text and checks what is left: position, time units,
// health, messages, and whether the unit still exists. Most tests place a unit over open air,
// build an SEntityFall from its handle and call update() until it returns true; the expected step
// counts all fit 14 ms of game time per update. Where a landing or an ability can remove the unit,
// the test keeps its handle and asks that afterwards, because the reference may then name nothing.
// The remaining cases call fall() or move() directly, or walk a path.
class UnitFallTest : public MovementTest {
protected:
    /// A one-level unit of weight 10 that takes half of an impact, with every attribute 50.
    EntityData* faller(bool immune = false, int weight = 10) {
        EntityData* type = kind();
        RaceData* r = const_cast<RaceData*>(type->race);
        r->weight = weight;
        r->damagePercent.fill(100);
        r->damagePercent[DAMAGE_IM] = 50;
        r->immuneToStun = immune;
        r->corpseItem = item("Body" + std::to_string(raceCompendium.size()), ITEM_BO);
        return type;
    }
    /// Runs the fall to its end; the number of update steps it took.
    int fallThrough(SEntityFall& fall, int limit = 1000) {
        // Counting starts at 1, so the update that ends the fall is included. A fall that never
        // ends gives -1, which fails the exact counts below instead of hanging the run.
        for (int steps = 1; steps <= limit; ++steps)
            if (fall.update()) return steps;
        return -1;
    }
};

TEST_F(UnitFallTest, ASeenTwoLevelFallTakes800msSixTimeUnitsAndHurtsByWeight) {
    build({{"...", "...", "..."}, {"   ", "   ", "   "}, {"   ", "   ", "   "}});
    std::set<int> losses;
    EntityData* type = faller();
    // The loss is random and the last comparison wants exactly the values 5 to 10, so there must
    // be enough trials for the rarest to turn up.
    for (int trial = 0; trial < 200; ++trial) {
        Entity& u = place(type, Pos3D(1, 1, 2));
        // Emptied before the fall is built, so the one message expected next comes from the
        // constructor, before any update.
        hooks.combat.clear();
        SEntityFall fall(u.getHandle());
        EXPECT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.combat.front().index, kCombatMsgFalls);
        // 57 updates of 14 ms make 798 ms, just short of two levels at 400 ms each, so the unit
        // must still be on level 1.
        for (int i = 0; i < 57; ++i) ASSERT_FALSE(fall.update()) << "step " << i;
        EXPECT_EQ(u.getOrigin(), Pos3D(1, 1, 1));
        ASSERT_TRUE(fall.update()) << "the second level at 812 ms";
        EXPECT_EQ(u.getOrigin(), Pos3D(1, 1, 0));
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 50 - 6);
        losses.insert(50 - u.getAttribCurrent(ATTRIB_HP));
        u.destroy();
    }
    // weight x [1, 2] = 10 .. 20, half of it through the race's impact percentage.
    EXPECT_EQ(losses, (std::set<int>{5, 6, 7, 8, 9, 10}));
}

TEST_F(UnitFallTest, AnUnseenFallKeepsAFasterPaceAndAPoorUnitPaysWhatItHas) {
    build({{"..."}, {"   "}, {"   "}});
    hooks.seesAll = false;
    Entity& u = place(faller(), Pos3D(1, 0, 2));
    // The same fall costs a richer unit 6 time units. With only 4 the balance must stop at 0, and
    // the unit falls all the same.
    setTU(u, 4);
    SEntityFall fall(u.getHandle());
    // 15 updates make 210 ms, the first total past 200; 14 would give 196.
    EXPECT_EQ(fallThrough(fall), 15) << "two levels of 100 ms";
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 0);
}

// The view's level followed every falling unit, also one the player cannot see, and so showed
// where it was.
TEST_F(UnitFallTest, OnlyASeenFallMovesTheView) {
    build({{"..."}, {"   "}, {"   "}});
    std::vector<int> levels;
    battleHooks.setZView = [&](int level) { levels.push_back(level); };
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "seen" : "unseen");
        hooks.seesAll = seen;
        levels.clear();
        Entity& u = place(faller(), Pos3D(1, 0, 2));
        SEntityFall fall(u.getHandle());
        ASSERT_GT(fallThrough(fall), 0);
        EXPECT_EQ(u.getOrigin(), Pos3D(1, 0, 0));
        EXPECT_EQ(levels, seen ? (std::vector<int>{1, 0}) : std::vector<int>{});
        u.destroy();
    }
}

TEST_F(UnitFallTest, ACushionUnderTheLandingLowersTheFall) {
    PropData& straw = addTestPropType("Straw", 's', map->stone);
    // The symbol has to be defined before build() meets an 's' in the drawing.
    map->define('s', map->floor, &straw);
    for (int cushion : {1, 2}) {
        straw.fallCushion = cushion;
        build({{"...", ".s.", "..."}, {"   ", "   ", "   "}, {"   ", "   ", "   "}});
        std::set<int> losses;
        EntityData* type = faller();
        for (int trial = 0; trial < 100; ++trial) {
            Entity& u = place(type, Pos3D(1, 1, 2));
            SEntityFall fall(u.getHandle());
            fallThrough(fall);
            EXPECT_EQ(u.getOrigin(), Pos3D(1, 1, 0));
            losses.insert(50 - u.getAttribCurrent(ATTRIB_HP));
            u.destroy();
        }
        // Without straw this fall costs 5 to 10. Cushion 1 takes off one level's worth, leaving 10
        // x [0, 1], halved to 0 to 5; cushion 2 leaves nothing.
        EXPECT_EQ(losses, cushion == 1 ? (std::set<int>{0, 1, 2, 3, 4, 5}) : std::set<int>{0}) << cushion;
    }
}

TEST_F(UnitFallTest, OntoAHeavierUnitThatCannotGiveWay) {
    for (bool immune : {false, true}) {
        // Level 1 is one floor cell walled in on all sides, so the unit standing there has no
        // neighbouring cell to move to.
        build({{"...", "...", "..."}, {"###", "#.#", "###"}, {"   ", "   ", "   "}});
        Entity& below = place(faller(false, 50), Pos3D(1, 1, 1));
        below.setAttribCurrent(ATTRIB_HP, 1000);
        Entity& u = place(faller(immune), Pos3D(1, 1, 2));
        const Handle<Entity> h = u.getHandle();
        hooks.combat.clear();
        SEntityFall fall(h);
        fallThrough(fall);
        EXPECT_EQ(below.getOrigin(), Pos3D(1, 1, 1)) << "it held the load";
        ASSERT_GE(hooks.combat.size(), 2u);
        // Entry 0 is the message posted when the fall was built, so the landing is entry 1.
        EXPECT_EQ(hooks.combat[1].index, kCombatMsgLandsOn);
        EXPECT_EQ(hooks.combat[1].actor2, &below);
        if (immune) {
            EXPECT_EQ(h.get(), nullptr) << "a race that cannot be knocked out dies";
        } else {
            ASSERT_NE(h.get(), nullptr);
            EXPECT_TRUE(u.isUnconscious());
            EXPECT_TRUE(u.getOccupied().empty()) << "lying, it occupies no cell";
            ASSERT_EQ(u.getBodyItems().size(), 1u);
            EXPECT_EQ(u.getOrigin(), u.getBodyItems().front()->getPos()) << "it is where its body is";
            // Only this branch still has a unit to remove; in the immune case it is gone and u
            // must not be touched.
            u.destroy();
        }
        below.destroy();
    }
}

TEST_F(UnitFallTest, NowhereToLandIsDeathWithANotice) {
    build({{"...", "...", "..."}, {"###", "###", "###"}, {"   ", "   ", "   "}});
    Entity& u = place(faller(), Pos3D(1, 1, 2));
    const std::string name = u.getName();
    const Handle<Entity> h = u.getHandle();
    SEntityFall fall(h);
    // 29 updates make 406 ms, the first total past one level's 400: the unit dies on reaching the
    // walls.
    EXPECT_EQ(fallThrough(fall), 29);
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(entriesAt(LOG_NOTICE),
              std::vector<std::string>{"Killing " + name +
                                       ", falling from (1,1,2), since absolutely nowhere to "
                                       "put it | Entity::fall()"});
}

TEST_F(UnitFallTest, AUnitAtTheBottomLevelDoesNotFall) {
    build({{"   "}});
    Entity& u = place(faller(), Pos3D(1, 0, 0));
    int levels = 1;
    EXPECT_TRUE(u.fall(&levels));
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 50);
    ASSERT_EQ(entriesAt(LOG_NOTICE).size(), 1u);
    // rfind() from position 0 can match only at the start, so this tests a prefix and leaves the
    // coordinates open.
    EXPECT_EQ(
        entriesAt(LOG_NOTICE).front().rfind("Entity \"" + u.getName() + "\" is falling from a cell (", 0),
        0u);
}

TEST_F(UnitFallTest, AStepThatRevealsAnEnemyOverOpenAirStopsForTheFall) {
    build({{"...", "..."}, {".. ", "..."}});
    Entity& u = place(faller(), Pos3D(1, 0, 1), 2);
    // The step now has two reasons to stop, the sighting and the open air at (2,0,1); the result
    // has to name the fall.
    moves().visionSpots = true;
    EXPECT_EQ(u.move(Pos3D(2, 0, 1), 4, false, false), MOVE_STOP_FALL);
    EXPECT_TRUE(battle().isEntityFalling(u.getHandle()));
}

TEST_F(UnitFallTest, AUnitRemovedByItsOwnMoveAbilityEndsItsStepAndItsWalk) {
    build({{"....", "...."}, {"....", "...."}});
    Entity& u = place(faller(), Pos3D(0, 0, 1), 2);
    u.addGrantedAbility(fakeAbility(0), false);  // a MOVE ability
    const Handle<Entity> h = u.getHandle();
    hooks.script = [&](int type, Entity*, Entity* target) {
        if (type == SA_TRIGGER_MOVE && target && target->getHandle() == h) target->destroy();
        return true;
    };
    EXPECT_EQ(u.move(Pos3D(1, 0, 1), -1, false, false), MOVE_OK);
    EXPECT_EQ(h.get(), nullptr);

    Entity& walker = place(faller(), Pos3D(0, 1, 1), 2);
    walker.addGrantedAbility(fakeAbility(0), false);
    const Handle<Entity> w = walker.getHandle();
    // The first script compares with h, so the walker needs one that compares with w.
    hooks.script = [&](int type, Entity*, Entity* target) {
        if (type == SA_TRIGGER_MOVE && target && target->getHandle() == w) target->destroy();
        return true;
    };
    auto path = std::make_unique<std::vector<Pos3D>>(
        std::vector<Pos3D>{Pos3D(0, 1, 1), Pos3D(1, 1, 1), Pos3D(2, 1, 1), Pos3D(3, 1, 1)});
    // Three steps remain after the start cell, so the walk still has work when its unit
    // disappears, and must report itself over. The limit of 100 updates turns an endless walk into
    // a failure.
    SEntityMove walk(w, Pos3D(3, 1, 1), std::move(path), nullptr, false);
    bool over = false;
    int updates = 0;
    while (!over && updates < 100) step(), over = walk.update(), ++updates;
    EXPECT_TRUE(over);
    EXPECT_EQ(w.get(), nullptr);
}

TEST_F(UnitFallTest, ALandingThatSetsOffAnAbilityRemovingTheUnitEndsTheFall) {
    build({{"..."}, {"   "}});
    Entity& u = place(faller(), Pos3D(1, 0, 1));
    u.addGrantedAbility(fakeAbility(0), false);
    const Handle<Entity> h = u.getHandle();
    hooks.script = [&](int type, Entity*, Entity* target) {
        if (type == SA_TRIGGER_ENT_FELL && target) target->destroy();
        return true;
    };
    SEntityFall fall(h);
    EXPECT_EQ(fallThrough(fall), 29);
    EXPECT_EQ(h.get(), nullptr);
    // The raw value is compared because a stale handle would also give nullptr from get(); 0 shows
    // that the cell was cleared.
    EXPECT_EQ(cellMap.at(1, 0, 0)->getEntity().getRaw(), 0u);
}
