/*
 * Plays panic episodes to their end and records every idle turn and shot, so that the tests can
 * check the order of events, the time units used up and the morale given back. The kind of panic
 * hangs on the first random draw, which each test fixes by seeding. The tests then cover freezing,
 * fleeing and going berserk, including a unit with no way out and one whose shots cost nothing.
 */
#include <cstdlib>
#include <string>

#include "ai_fixture.h"
#include "toolkit/random.h"
#include "world/message_ids.h"

namespace {

class PanicTest : public AITest {
protected:
    struct Episode {
        int turns = 0;  ///< changes of facing outside attacks
        std::vector<Pos3D> shots;
        std::string events;  ///< 'T' a change of facing, 'S' an attack, in order
        int steps = 0;
    };
    /// Queues a panic of the kind for the unit and plays it out with everything it queues.
    Episode panic(Entity& unit, int draw) {
        // The state draws its kind in its constructor, so the seed has to be set immediately
        // before it is built; any draw in between would change the kind.
        seedForFirstDraw(1, 100, draw);
        battle().addState(std::make_unique<SEntityPanic>(unit.getHandle()));
        Episode e;
        // The unit may be gone before the episode is over, so it is looked up through its handle
        // at every step.
        const Handle<Entity> h = unit.getHandle();
        // The step limit turns an episode that never finishes into a failing test instead of a
        // hang.
        while (battle().isBusyOrReacting() && e.steps < 100000) {
            const int facing = h.get() ? h.get()->getFacing() : 0;
            runBusyStep();
            ++e.steps;
            const auto queued = newAttacks();
            if (!queued.empty()) {
                e.shots.push_back(queued.back()->target);
                // A step that queues an attack counts as a shot even if the unit also turned.
                // Turns count only while no attack is running, which leaves out the turning done
                // to aim.
                e.events += 'S';
            } else if (attacks().empty() && h.get() && h.get()->getFacing() != facing) {
                ++e.turns;
                e.events += 'T';
            }
        }
        return e;
    }
    void setMorale(Entity& unit, int mo) { unit.setAttribCurrent(ATTRIB_MO, mo); }
};

TEST_F(PanicTest, KindByTheDraw) {
    openFloor(4, 4);
    Entity& unit = place(player, Pos3D(1, 1, 0));
    // The draws sit on both sides of each boundary: 1 to 34 freezes, 35 to 67 flees, 68 to 100
    // goes berserk.
    const struct {
        int draw, kind;
    } cases[] = {{1, PANIC_FREEZE}, {34, PANIC_FREEZE},  {35, PANIC_FLEE},
                 {67, PANIC_FLEE},  {68, PANIC_BERSERK}, {100, PANIC_BERSERK}};
    for (const auto& c : cases) {
        seedForFirstDraw(1, 100, c.draw);
        // The state is a temporary that is never run, so the unit's panic type and lost turn must
        // already be set by the constructor.
        EXPECT_EQ(SEntityPanic(unit.getHandle()).panicType, c.kind) << c.draw;
        EXPECT_EQ(unit.getPanicType(), c.kind);
        EXPECT_TRUE(unit.getLosesNextTurn()) << "a unit without an AI";
    }
}

TEST_F(PanicTest, FrozenUnitThawsAfterFourSecondsWhenShownAtOnceWhenNot) {
    openFloor(4, 4);
    Entity& unit = place(player, Pos3D(1, 1, 0));
    for (bool shown : {false, true}) {
        hooks.visibleEntities.clear();
        if (shown) hooks.visibleEntities.push_back(&unit);
        // The same unit panics twice, so its time units and morale have to be put back; otherwise
        // the checks for 0 and 35 could pass on the first round's values.
        unit.restoreTime();
        setMorale(unit, 20);
        hooks.shown.clear();
        const Episode e = panic(unit, 1);
        EXPECT_EQ(e.steps, shown ? 286 : 2) << shown;
        EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 0);
        EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 35);
        ASSERT_EQ(hooks.shown.size(), 1u);
        EXPECT_EQ(hooks.shown[0].index, kMsgPanicked);
    }
    Entity& alien = place(computer, Pos3D(2, 2, 0));
    setMorale(alien, 20);
    EXPECT_EQ(panic(alien, 1).steps, 1) << "a computer unit's freeze ends at once";
    EXPECT_EQ(alien.getAttribCurrent(ATTRIB_MO), 35);
}

TEST_F(PanicTest, BoxedInFlightEndsWithoutTimeUnits) {
    // The unit at (1, 1) has walls on all eight sides, while the area in the last two rows leaves
    // the second unit room to run.
    build({{"#####", "#.###", "#####", "#....", "#...."}});
    Entity& unit = place(player, Pos3D(1, 1, 0));
    Item& held = arm(unit, weaponKind({0, 60, 0, 0}, {0, 10, 0, 0}));
    setMorale(unit, 20);
    const Episode e = panic(unit, 50);
    // The flight gives up in its first step without queueing a move, yet still costs all time
    // units and returns 15 morale.
    EXPECT_EQ(e.steps, 1);
    EXPECT_FALSE(battle().hasStateOfKind(STATE_ENTITY_MOVE));
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 35);
    EXPECT_EQ(held.getSlot(), groundSlotRecord) << "dropped what it held";
    EXPECT_EQ(unit.getOrigin(), Pos3D(1, 1, 0));

    Entity& free = place(player, Pos3D(2, 4, 0));
    panic(free, 50);
    EXPECT_NE(free.getOrigin(), Pos3D(2, 4, 0)) << "room to run";
}

// No test saw the morale a flight gives back once it has found its place (only a boxed-in one).
TEST_F(PanicTest, FlightThatFindsAPlaceGivesFifteenMoraleBack) {
    openFloor(8, 8);
    Entity& unit = place(player, Pos3D(3, 3, 0));
    setMorale(unit, 20);
    panic(unit, 50);
    EXPECT_NE(unit.getOrigin(), Pos3D(3, 3, 0)) << "it ran";
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 35);
}

TEST_F(PanicTest, BerserkWithoutWeaponsTurnsTwiceAndStops) {
    openFloor(8, 8);
    Entity& unit = place(player, Pos3D(3, 3, 0));
    setMorale(unit, 20);
    const Episode e = panic(unit, 90);
    EXPECT_EQ(e.events.substr(0, 2), "TT");
    EXPECT_TRUE(e.shots.empty());
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 35);
}

TEST_F(PanicTest, BerserkWithNothingInSightFiresAtRandomCellsNearby) {
    openFloor(30, 30);
    // From the middle of the map, nine cells either way span 6 to 24, so the map's edge does not
    // cut the range of the wild shots short.
    Entity& unit = place(player, Pos3D(15, 15, 0));
    arm(unit, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
    setMorale(unit, 20);
    const Episode e = panic(unit, 90);
    // Six shots use 60 of the 62 time units, and the remaining 2 cannot pay for a seventh.
    ASSERT_EQ(e.shots.size(), 6u) << "62 TU at 10 a shot";
    for (const Pos3D& p : e.shots) {
        EXPECT_LE(std::abs(p.x - 15), 9);
        EXPECT_LE(std::abs(p.y - 15), 9);
        EXPECT_EQ(p.z, 0);
    }
    EXPECT_EQ(e.events.substr(0, 18), "TTSTTSTTSTTSTTSTTS") << "two idle turns before each wild shot";
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 35);
}

TEST_F(PanicTest, BerserkIgnoresHostilesBeyondNinePlusTheirSize) {
    openFloor(30, 30);
    EntityData* big = entity("Big", "Big", race("Bulk", 2, 9, 5, {}), 50);
    // The distance must stay below nine plus the enemy's size: a size 1 enemy is a target at 9 but
    // not at 10, a size 2 enemy at 10 but not at 11.
    const struct {
        int size, dx;
        bool targeted;
    } cases[] = {{1, 9, true}, {1, 10, false}, {2, 10, true}, {2, 11, false}};
    for (const auto& c : cases) {
        Entity& unit = place(computer, Pos3D(5, 5, 0));
        arm(unit, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
        Entity& enemy = c.size == 1 ? place(player, Pos3D(5 + c.dx, 5, 0)) : newUnit(big);
        if (c.size == 2) {
            enemy.changePos(Pos3D(5 + c.dx, 5, 0), false);
            player->addMember(enemy.getHandle(), true);
        }
        sees(unit, enemy);
        setMorale(unit, 20);
        const Episode e = panic(unit, 90);
        ASSERT_FALSE(e.shots.empty());
        // A wild shot lands at most nine cells away, so it cannot hit the cell of an enemy at 10
        // or 11 by chance and pass for an aimed one.
        EXPECT_EQ(e.shots[0] == Pos3D(5 + c.dx, 5, 0), c.targeted) << c.size << " at " << c.dx;
        // The map is opened only once, so both units and any leftover states must go before the
        // next row uses the same starting cell.
        unit.destroy();
        enemy.destroy();
        battle().states.clear();
    }
}

// Under the unlimited-TU and unlimited-ammunition cheat a berserk unit's shots cost nothing
// and its episode never ended.
TEST_F(PanicTest, BerserkUnderTheCheatFiresWhatItsTimeWouldPay) {
    openFloor(30, 30);
    battle().unlimitedTU = battle().unlimitedAmmo = true;
    Entity& unit = place(computer, Pos3D(5, 5, 0));
    Entity& enemy = place(player, Pos3D(8, 5, 0));
    arm(unit, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
    sees(unit, enemy);
    setMorale(unit, 20);
    const Episode e = panic(unit, 90);
    EXPECT_EQ(e.shots.size(), 6u) << "62 TU at 10 a shot";
    // Staying below the limit shows that the episode ended by itself and was not cut off by the
    // loop in panic().
    EXPECT_LT(e.steps, 100000);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 35);
}

}  // namespace
