// The walk on the manual clock: its pace, detours around units, the messages of a failed walk,
// a panic run and the step into open air.

#include <gtest/gtest.h>

#include <algorithm>

#include "movement_fixture.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/message_ids.h"
#include "world/movement/entity_move.h"

namespace {

using Path = std::vector<Pos3D>;

class EntityMoveTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        build({{std::string(40, '.'), std::string(40, '.'), std::string(40, '.')}});
    }

    /// A walk along the cells of row y from x0 to x1 on level 0.
    static std::unique_ptr<Path> row(int x0, int x1, int y = 1) {
        auto path = std::make_unique<Path>();
        for (int x = x0; x <= x1; ++x) path->push_back(Pos3D(x, y, 0));
        return path;
    }

    /// One update step of the clock, then of the walk.
    static bool tick(SEntityMove& walk) {
        step();
        return walk.update();
    }

    std::vector<int> shownIndices() const {
        std::vector<int> out;
        for (const RecordedMessage& m : hooks.shown) out.push_back(m.index);
        return out;
    }
};

// A visible walk steps at once and then about every 300 ms.
TEST_F(EntityMoveTest, AVisibleWalkStepsEvery300ms) {
    battle().unlimitedTU = true;
    Entity& unit = place(kind(), Pos3D(0, 1, 0), 2);
    SEntityMove walk(unit.getHandle(), Pos3D(5, 1, 0), row(0, 5), nullptr, false);
    std::vector<int> stepTimes;
    int x = 0;
    for (int i = 0; i < 200 && !tick(walk); ++i)
        if (unit.getOrigin().x != x) {
            x = unit.getOrigin().x;
            stepTimes.push_back(gameTime);
        }
    EXPECT_EQ(unit.getOrigin(), Pos3D(5, 1, 0));
    ASSERT_EQ(stepTimes.size(), 4u) << "the last step ends the walk";
    EXPECT_EQ(stepTimes[0], 1 + 14) << "the first step at the first update";
    for (size_t i = 1; i < stepTimes.size(); ++i) {
        EXPECT_GE(stepTimes[i] - stepTimes[i - 1], 280);
        EXPECT_LE(stepTimes[i] - stepTimes[i - 1], 310);
    }
}

// Unseen and silent: a step every 20 ms, seven steps in ten update steps after the first.
TEST_F(EntityMoveTest, AnUnseenSilentWalkSteps7In10Updates) {
    battle().unlimitedTU = true;
    hooks.seesAll = false;
    Entity& unit = place(kind(), Pos3D(0, 1, 0), 2);
    SEntityMove walk(unit.getHandle(), Pos3D(30, 1, 0), row(0, 30), nullptr, false);
    EXPECT_FALSE(tick(walk));
    EXPECT_EQ(unit.getOrigin().x, 1);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(tick(walk));
    EXPECT_EQ(unit.getOrigin().x, 8);
    EXPECT_TRUE(hooks.sounds.empty());
}

// Out of view, heard steps keep the unseen pace and sound at most once in 300 ms. (Each heard
// step used to hold the walk 300 ms, and the time collected then paid for a burst of about
// fifteen steps, each with its view cast, in one update.)
TEST_F(EntityMoveTest, AnUnseenHeardWalkKeepsItsPaceAndSoundsOnceInAQuiet) {
    battle().unlimitedTU = true;
    hooks.seesAll = false;
    EntityData* type = kind();
    const_cast<RaceData*>(type->race)->footstep = hooks.addSound("Step");
    Entity& unit = place(type, Pos3D(0, 1, 0), 2);
    SEntityMove walk(unit.getHandle(), Pos3D(39, 1, 0), row(0, 39), nullptr, false);
    EXPECT_FALSE(tick(walk));
    EXPECT_EQ(unit.getOrigin().x, 1);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(tick(walk));
    EXPECT_EQ(unit.getOrigin().x, 8) << "the pace of a silent walk";
    for (int i = 0; i < 100 && !tick(walk); ++i) {
    }
    EXPECT_EQ(unit.getOrigin().x, 39);
    ASSERT_GE(hooks.sounds.size(), 2u);
    EXPECT_LE(hooks.sounds.size(), 3u) << "about 800 ms of walking";
}

// However far a walk fell behind its pace (a long frame, a seen walk held by another walk's
// step sound), one update takes at most two steps; the rest follow in the next updates.
TEST_F(EntityMoveTest, AWalkBehindItsPaceTakesAtMostTwoStepsAnUpdate) {
    struct Case {
        bool seen;
        int frameMs;
        int row;
    };
    for (const Case c : {Case{false, 14, 0}, Case{false, 400, 1}, Case{true, 2000, 2}}) {
        SCOPED_TRACE(std::string(c.seen ? "seen" : "unseen") + ", frame " + std::to_string(c.frameMs));
        battle().unlimitedTU = true;
        hooks.seesAll = c.seen;
        Entity& unit = place(kind(), Pos3D(0, c.row, 0), 2);
        const int y = c.row;
        SEntityMove walk(unit.getHandle(), Pos3D(30, y, 0), row(0, 30, y), nullptr, false);
        const int32_t before = frameStep;
        frameStep = c.frameMs;
        int x = 0, most = 0;
        bool over = false;
        for (int i = 0; i < 100 && !over; ++i) {
            over = tick(walk);
            most = std::max(most, unit.getOrigin().x - x);
            x = unit.getOrigin().x;
        }
        frameStep = before;
        EXPECT_TRUE(over);
        EXPECT_EQ(unit.getOrigin().x, 30);
        EXPECT_EQ(most, c.frameMs >= 40 ? 2 : 1);
    }
}

// A one-step order without a path: the first update turns the unit, stands it up (8 TU) and
// steps (4 TU), and the walk is over.
TEST_F(EntityMoveTest, OneStepOrderTurnsStandsAndSteps) {
    Entity& unit = place(kind(), Pos3D(1, 1, 0), 0);
    ASSERT_EQ(unit.toggleKneelState(true), KNEEL_OK);
    SEntityMove walk(unit.getHandle(), Pos3D(2, 1, 0), nullptr, nullptr, false);
    EXPECT_TRUE(tick(walk));
    EXPECT_EQ(unit.getOrigin(), Pos3D(2, 1, 0));
    EXPECT_EQ(unit.getFacing(), 2);
    EXPECT_FALSE(unit.isKneeling());
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 50 - 2 - 8 - 4);
}

// A kneeling unit under a wall, ordered to walk, was told it lacked the time units (message 5)
// while it had them all: it has no room to stand up, and says so.
TEST_F(EntityMoveTest, AKneelingUnitWithoutRoomToStandSaysSo) {
    build({{"....", "...."}, {"....", "#..."}});
    Entity& unit = newUnit(kind(1, 17, 9));
    WorldTestAccess::setKneeling(unit, true);
    unit.changePos(Pos3D(0, 1, 0), false);
    unit.setFacing(2);
    side->addMember(unit.getHandle(), true);
    bool failed = false;
    SEntityMove walk(unit.getHandle(), Pos3D(1, 1, 0), nullptr, &failed, false);
    EXPECT_TRUE(tick(walk));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(unit.isKneeling());
    EXPECT_EQ(unit.getOrigin(), Pos3D(0, 1, 0));
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 50);
    EXPECT_EQ(shownIndices(), std::vector<int>{kMsgNoRoomToStand});
}

// A unit on the path is walked around to the first free later point, even when the points
// right after it are taken too; the units are path-blocked only for that one search.
TEST_F(EntityMoveTest, DetourAroundUnitsToTheFirstFreeLaterPoint) {
    Entity& unit = place(kind(), Pos3D(0, 1, 0), 2);
    place(kind(), Pos3D(2, 1, 0));
    place(kind(), Pos3D(3, 1, 0));
    bool failed = false;
    SEntityMove walk(unit.getHandle(), Pos3D(6, 1, 0), row(0, 6), &failed, false);
    for (int i = 0; i < 200 && !tick(walk); ++i) {
    }
    EXPECT_EQ(unit.getOrigin(), Pos3D(6, 1, 0));
    EXPECT_FALSE(failed);
    const Path& path = *walk.path;
    EXPECT_EQ(path.front(), Pos3D(0, 1, 0));
    EXPECT_EQ(path.back(), Pos3D(6, 1, 0));
    for (const Pos3D& p : path) EXPECT_TRUE(p != Pos3D(2, 1, 0) && p != Pos3D(3, 1, 0)) << toString(p);
    EXPECT_NE(std::find(path.begin(), path.end(), Pos3D(4, 1, 0)), path.end()) << "rejoins at (4,1,0)";
    EXPECT_FALSE(TestBattleMap::cellAt(2, 1, 0).isPathBlocked());
}

// A fence of units across the whole map: each detour searched around the units near the walker
// led through the fence further along, where the next detour led back. Under unlimited time
// units the walk went in circles for ever; a second detour from one cell now ends it.
TEST_F(EntityMoveTest, AWalkThatWouldDetourInCirclesStops) {
    build({std::vector<std::string>(12, std::string(12, '.'))});
    battle().unlimitedTU = true;
    Entity& unit = place(kind(), Pos3D(0, 5, 0), 2);
    for (int y = 0; y < 12; ++y) place(kind(), Pos3D(5, y, 0));
    bool failed = false;
    SEntityMove walk(unit.getHandle(), Pos3D(11, 5, 0), row(0, 11, 5), &failed, false);
    bool ended = false;
    for (int i = 0; i < 20000 && !ended; ++i) ended = tick(walk);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(failed);
    EXPECT_LT(unit.getOrigin().x, 5);
    EXPECT_EQ(shownIndices().back(), kMsgNoRoute);
}

// A walker killed between two steps (a tank burnt by the barrel it crushed) ended its walk with
// an ERROR entry and left the AI believing the walk went on.
TEST_F(EntityMoveTest, AWalkerRemovedBetweenStepsEndsTheWalkQuietly) {
    battle().unlimitedTU = true;
    Entity& unit = place(kind(), Pos3D(0, 1, 0), 2);
    const Handle<Entity> handle = unit.getHandle();
    bool failed = false;
    SEntityMove walk(handle, Pos3D(5, 1, 0), row(0, 5), &failed, false);
    ASSERT_FALSE(tick(walk));
    ASSERT_EQ(unit.getOrigin(), Pos3D(1, 1, 0));
    for (const Pos3D& p : unit.getOccupied()) cellMap.at(p)->entityLeaves();
    side->removeMember(handle);
    entityManager.remove(handle, true);
    EXPECT_TRUE(tick(walk));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// Each way a walk fails shows its message with the walker as actor and sets the fail flag:
// no route at the start (28), every later point taken (28), the unit no longer where its path
// says (31), a turn without time (5 from the turn and 5 from the walk).
TEST_F(EntityMoveTest, MessagesOfAFailedWalk) {
    struct Row {
        const char* name;
        Pos3D target;
        Path path;
        std::vector<Pos3D> blockers;
        Pos3D movedTo;
        int tu;
        std::vector<int> messages;
    };
    const Row rows[] = {
        {"no route", Pos3D(4, 1, 0), {}, {}, Pos3D(), 50, {kMsgNoRoute}},
        {"every later point taken",
         Pos3D(1, 0, 0),
         {Pos3D(0, 0, 0), Pos3D(0, 1, 0), Pos3D(1, 0, 0)},
         {Pos3D(0, 1, 0), Pos3D(1, 0, 0)},
         Pos3D(),
         50,
         {kMsgNoRoute}},
        {"displaced",
         Pos3D(1, 1, 0),
         {Pos3D(0, 0, 0), Pos3D(1, 1, 0)},
         {},
         Pos3D(0, 2, 0),
         50,
         {kMsgWalkDisplaced}},
        {"no time to turn",
         Pos3D(1, 1, 0),
         {Pos3D(0, 0, 0), Pos3D(1, 1, 0)},
         {},
         Pos3D(),
         0,
         {kMsgNoTu, kMsgNoTu}},
    };
    for (const Row& r : rows) {
        build({{"..#..", "..#..", "..#.."}});
        hooks.shown.clear();
        Entity& unit = place(kind(), Pos3D(0, 0, 0), 0);
        setTU(unit, r.tu);
        for (const Pos3D& p : r.blockers) place(kind(), p);
        bool failed = false;
        SEntityMove walk(unit.getHandle(), r.target,
                         r.path.empty() ? nullptr : std::make_unique<Path>(r.path), &failed, false);
        if (r.movedTo.x >= 0) unit.changePos(r.movedTo, true);
        EXPECT_TRUE(tick(walk)) << r.name;
        EXPECT_TRUE(failed) << r.name;
        EXPECT_EQ(shownIndices(), r.messages) << r.name;
        for (const RecordedMessage& m : hooks.shown) EXPECT_EQ(m.actor1, &unit) << r.name;
    }
}

// A panic run turns and steps for free, draws no reaction fire before its last step, stops
// after its 30th step and leaves the unit without time units and smashing as it found it.
TEST_F(EntityMoveTest, PanicRunStopsAfter30Steps) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        build({{std::string(40, '.'), std::string(40, '.'), std::string(40, '.')}});
        randomGen.seed(seed);
        moves().calls.clear();
        Entity& unit = place(kind(), Pos3D(0, 1, 0), 0);
        WorldTestAccess::reserve(unit, 5, 1);
        SEntityMove walk(unit.getHandle(), Pos3D(39, 1, 0), row(0, 39), nullptr, true);
        EXPECT_EQ(unit.isSmashing(), walk.smashingSwitchedOn);
        int updates = 0;
        while (!tick(walk) && ++updates < 1000) {
        }
        EXPECT_EQ(walk.steps, 30);
        EXPECT_EQ(unit.getOrigin(), Pos3D(30, 1, 0));
        EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 0);
        EXPECT_EQ(unit.getReservedTU(), 0);
        EXPECT_FALSE(unit.isSmashing());
        EXPECT_EQ(std::count(moves().calls.begin(), moves().calls.end(), "addReactionTriggerer"), 0);
    }
}

// A step into open air used to be priced by the cell at the walk's target, not the cell
// entered: a flyer crossing open air to a dear landing paid the landing's price at every step.
TEST_F(EntityMoveTest, OpenAirStepPricedByTheCellEntered) {
    cellType("Mud", 'm', 20);
    build({{"....", "...."}, {".  m", "...."}});
    Entity& flyer = place(kind(1, 9, 5, true), Pos3D(0, 0, 1), 2);
    auto path = std::make_unique<Path>(Path{Pos3D(0, 0, 1), Pos3D(1, 0, 1), Pos3D(2, 0, 1), Pos3D(3, 0, 1)});
    SEntityMove walk(flyer.getHandle(), Pos3D(3, 0, 1), std::move(path), nullptr, false);
    for (int i = 0; i < 200 && !tick(walk); ++i) {
    }
    EXPECT_EQ(flyer.getOrigin(), Pos3D(3, 0, 1));
    EXPECT_EQ(flyer.getAttribCurrent(ATTRIB_TU), 50 - 4 - 4 - 20);
}

// No route, but open air next to the unit on its level: it steps out, priced by that cell, and
// a fall is queued.
TEST_F(EntityMoveTest, NoRouteIntoOpenAirBesideStepsAndFalls) {
    build({{"...", "..."}, {".. ", "..."}});
    Entity& unit = place(kind(), Pos3D(1, 0, 1), 2);
    bool failed = false;
    SEntityMove walk(unit.getHandle(), Pos3D(2, 0, 1), nullptr, &failed, false);
    EXPECT_TRUE(tick(walk));
    EXPECT_EQ(unit.getOrigin(), Pos3D(2, 0, 1));
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 50 - 4);
    EXPECT_TRUE(battle().isEntityFalling(unit.getHandle()));
    EXPECT_FALSE(failed);
}

// A walk whose unit was killed or removed between its steps used to log "Entity no longer
// exists" as an ERROR; the walk now ends with its unit, quietly.
TEST_F(EntityMoveTest, AWalkWhoseUnitIsGoneEndsWithoutAnError) {
    battle().unlimitedTU = true;
    Entity& unit = place(kind(), Pos3D(0, 1, 0), 2);
    SEntityMove walk(unit.getHandle(), Pos3D(5, 1, 0), row(0, 5), nullptr, false);
    ASSERT_FALSE(tick(walk));
    ASSERT_EQ(unit.getOrigin(), Pos3D(1, 1, 0));
    auto errors = [] {
        int n = 0;
        for (int i = 0; i < JLog::entryCount(); ++i) n += JLog::entry(i).level == LOG_ERROR;
        return n;
    };
    const int errorsBefore = errors();
    unit.destroy();
    EXPECT_TRUE(tick(walk));
    EXPECT_EQ(errors(), errorsBefore);
}

}  // namespace
