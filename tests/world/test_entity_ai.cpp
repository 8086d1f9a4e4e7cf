/*
 * Checks how a unit's AI picks its type, what it remembers of the unit at its creation, and how
 * scripts and effects change it later. The constructor takes the type from the unit's data, from
 * its caller or from a random draw. It also stores the unit's place and facing as home, so both
 * must be set beforehand. The last test follows the AI object as its ownership moves between the
 * unit and the caller.
 */
#include "unit_records.h"
#include "world/ai/entity_ai.h"

class EntityAITest : public UnitTest {
protected:
    // AI_TYPE_COUNT as the data type means that no type is fixed, which leaves the choice to the
    // caller or the draw.
    Entity& unitOfType(int dataType) {
        EntityData* kind = entity("K", "Alien", race("Grey", 1, 9, 0, {}));
        kind->ai = dataType;
        return newUnit(kind);
    }
};

TEST_F(EntityAITest, RandomTypeByTheDraw) {
    Entity& unit = unitOfType(AI_TYPE_COUNT);
    const struct {
        int draw, type;
    } cases[] = {{1, AI_NORM}, {50, AI_NORM}, {51, AI_AGG}, {80, AI_AGG}, {81, AI_SCOUT}, {100, AI_SCOUT}};
    // The cases are the two ends of each band: 1 to 50, 51 to 80 and 81 to 100, so a limit that is
    // off by one shows up.
    for (const auto& c : cases) {
        seedForFirstDraw(1, 100, c.draw);
        EXPECT_EQ(EntityAI(unit.getHandle()).getType(), c.type) << c.draw;
    }
}

TEST_F(EntityAITest, DataTypeUnlessForced) {
    Entity& guard = unitOfType(AI_GUARD);
    EXPECT_EQ(EntityAI(guard.getHandle()).getType(), AI_GUARD);
    // A type passed without the force flag loses to the one in the unit's data. It counts only
    // where the data fixes none, as in the last check.
    EXPECT_EQ(EntityAI(guard.getHandle(), AI_STATIC).getType(), AI_GUARD);
    EXPECT_EQ(EntityAI(guard.getHandle(), AI_AGG, true).getType(), AI_AGG);
    seedForFirstDraw(1, 100, 81);
    // Forcing AI_TYPE_COUNT sets the data's type aside and draws instead: 81 falls in the scout
    // band.
    EXPECT_EQ(EntityAI(guard.getHandle(), AI_TYPE_COUNT, true).getType(), AI_SCOUT);
    EXPECT_EQ(EntityAI(unitOfType(AI_TYPE_COUNT).getHandle(), AI_DGUARD).getType(), AI_DGUARD);
}

TEST_F(EntityAITest, StartsAtTheUnitsPlaceAndFacing) {
    Entity& unit = unitOfType(AI_NORM);
    WorldTestAccess::place(unit, Pos3D(3, 4, 1));
    unit.setFacing(6);
    const EntityAI ai(unit.getHandle());
    EXPECT_EQ(ai.getUnit(), unit.getHandle());
    EXPECT_EQ(ai.getHome(), Pos3D(3, 4, 1));
    EXPECT_EQ(ai.getHomeFacing(), 6);
    EXPECT_EQ(ai.getState(), AI_STATE_NONE);
    EXPECT_EQ(ai.getStep(), 0);
    // A default position stands for no goal and prints as (-1,-1,-1) in the debug text.
    EXPECT_EQ(ai.getGoal(), Pos3D());
    EXPECT_EQ(ai.getGoalArea().min, Pos3D());
    EXPECT_EQ(ai.getDebugText(), "AI: TYPE=1 STATE=0 GOAL=(-1,-1,-1) C=0");
}

TEST_F(EntityAITest, SettersFromScriptsAndEffects) {
    Entity& unit = unitOfType(AI_NORM);
    EntityAI ai(unit.getHandle());
    ai.reset(Pos3D(7, 7, 0));
    EXPECT_EQ(ai.getAssignedGoal(), Pos3D(7, 7, 0));
    EXPECT_EQ(ai.getHome(), Pos3D(7, 7, 0));
    // After a reset the home facing is checked only for being one of the eight directions, 0 to 7.
    EXPECT_GE(ai.getHomeFacing(), 0);
    EXPECT_LE(ai.getHomeFacing(), 7);
    ai.setGoal(Cube(1, 1, 0, 4, 4, 1));
    EXPECT_EQ(ai.getGoalArea().max, Pos3D(4, 4, 1));
    ai.setAttackedFrom(Pos3D(2, 2, 0));
    EXPECT_EQ(ai.getAttackedFrom(), Pos3D(2, 2, 0));

    Handle<Faction> player = addFaction(0);
    Handle<Faction> aliens = addFaction(1);
    Entity& soldier = unitOfType(AI_NORM);
    EXPECT_FALSE(ai.isFollowingPlayerUnit());
    ai.setFollowTarget(soldier.getHandle());
    EXPECT_EQ(ai.getFollowTarget(), soldier.getHandle());
    // With a unit to follow, the AI has no goal point.
    EXPECT_EQ(ai.getGoal().x, -1);
    EXPECT_FALSE(ai.isFollowingPlayerUnit()) << "on no side";
    soldier.setFaction(aliens);
    EXPECT_FALSE(ai.isFollowingPlayerUnit());
    soldier.setFaction(player);
    EXPECT_TRUE(ai.isFollowingPlayerUnit());
    // The AI still holds the handle of the removed unit, and the question must then be answered
    // with false.
    entityManager.remove(soldier.getHandle(), true);
    EXPECT_FALSE(ai.isFollowingPlayerUnit());
}

TEST_F(EntityAITest, UnitOwnsAndHandsOverItsAI) {
    Entity& unit = unitOfType(AI_NORM);
    unit.setAI(std::make_unique<EntityAI>(unit.getHandle()));
    EXPECT_TRUE(unit.hasAI());
    // Taking the AI hands it to the caller and leaves the unit without one. The suspended object
    // keeps its type while another takes its place, and can be given back later.
    std::unique_ptr<EntityAI> suspended = unit.takeAI();
    EXPECT_FALSE(unit.hasAI());
    unit.replaceAI(std::make_unique<EntityAI>(unit.getHandle(), AI_AGG, true));
    EXPECT_EQ(unit.getAI()->getType(), AI_AGG);
    unit.setAI(std::move(suspended));
    EXPECT_EQ(unit.getAI()->getType(), AI_NORM);
}
