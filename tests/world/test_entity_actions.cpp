// A unit's turns, kneeling and standing, and one step with everything it sets off, in order.

#include <gtest/gtest.h>

#include "data/light_source.h"
#include "movement_fixture.h"
#include "toolkit/game_time.h"
#include "world/message_ids.h"
#include "world/movement/entity_fall.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/world_objects.h"

namespace {

class EntityActionsTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        build({{".....", ".....", "....."}, {".....", ".....", "....."}});
    }

    std::vector<int> shownIndices() const {
        std::vector<int> out;
        for (const RecordedMessage& m : hooks.shown) out.push_back(m.index);
        return out;
    }
};

// The route of a turn, read off where a unit with one, two, ... time units to spare stops:
// 0 to 4 clockwise, 4 to 0 clockwise too (a half turn), 1 to 6 anticlockwise.
TEST_F(EntityActionsTest, TurningRoutes) {
    struct Row {
        int from, to;
        std::vector<int> route;
    };
    const Row rows[] = {{0, 4, {1, 2, 3, 4}}, {4, 0, {5, 6, 7, 0}}, {1, 6, {0, 7, 6}}, {3, 2, {2}}};
    Entity& unit = place(kind(), Pos3D(1, 1, 0));
    for (const Row& row : rows)
        for (size_t spare = 1; spare <= row.route.size(); ++spare) {
            unit.setFacing(row.from);
            setTU(unit, static_cast<int>(spare));
            const bool whole = spare == row.route.size();
            EXPECT_EQ(unit.changeFacing(row.to, false, false, false), whole ? TURN_OK : TURN_FAIL_TU);
            EXPECT_EQ(unit.getFacing(), row.route[spare - 1])
                << row.from << " to " << row.to << ", " << spare;
        }
}

// Three steps wanted, two time units to spare above the reservation: two steps are made and
// paid, message 5 names the unit.
TEST_F(EntityActionsTest, TurnStopsWhereTheTimeRunsOut) {
    Entity& unit = place(kind(), Pos3D(1, 1, 0), 0);
    setTU(unit, 7);
    WorldTestAccess::reserve(unit, 5, 1);
    setStamina(unit, 10);
    EXPECT_EQ(unit.changeFacing(3, false, false, false), TURN_FAIL_TU);
    EXPECT_EQ(unit.getFacing(), 2);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 5);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_EN), 8);
    ASSERT_EQ(shownIndices(), std::vector<int>{kMsgNoTu});
    EXPECT_EQ(hooks.shown[0].actor1, &unit);

    hooks.shown.clear();
    WorldTestAccess::reserve(unit, 0, 4);
    setStamina(unit, 0);
    EXPECT_EQ(unit.changeFacing(3, false, false, false), TURN_FAIL_STAMINA);
    EXPECT_EQ(unit.getFacing(), 2);
    EXPECT_EQ(shownIndices(), std::vector<int>{kMsgNoStamina});

    EXPECT_EQ(unit.changeFacing(6, false, false, true), TURN_OK) << "a free turn needs neither";
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 5);
}

// With the unlimited-TU toggle the tests still run, nothing is paid.
TEST_F(EntityActionsTest, UnlimitedTimeUnits) {
    battle().unlimitedTU = true;
    Entity& unit = place(kind(), Pos3D(1, 1, 0), 0);
    setTU(unit, 0);
    EXPECT_EQ(unit.changeFacing(2, false, false, false), TURN_FAIL_TU);
    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_FAIL_TU);

    setTU(unit, 10);
    setStamina(unit, 10);
    EXPECT_EQ(unit.changeFacing(2, false, false, false), TURN_OK);
    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_OK);
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_OK);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 10);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_EN), 10);
    EXPECT_EQ(unit.getOrigin(), Pos3D(2, 1, 0));
}

TEST_F(EntityActionsTest, FacingAPoint) {
    Entity& large = place(kind(2), Pos3D(1, 1, 0), 0);
    EXPECT_EQ(large.faceTowards(Pos2D(2, 2), false, false, false), TURN_OK);
    EXPECT_EQ(large.getFacing(), 0) << "a column of its own";
    EXPECT_EQ(large.faceTowards(Pos2D(4, 1), false, false, false), TURN_OK);
    EXPECT_EQ(large.getFacing(), 2);
    EXPECT_EQ(large.getAttribCurrent(ATTRIB_TU), 48);
}

TEST_F(EntityActionsTest, KneelingAndStandingUp) {
    Entity& unit = place(kind(), Pos3D(1, 1, 0));
    setTU(unit, 20);
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_OK);
    EXPECT_TRUE(unit.isKneeling());
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 16);
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_OK);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 8);
    EXPECT_EQ(unit.toggleKneelState(true), KNEEL_OK);
    EXPECT_EQ(unit.toggleKneelState(true), KNEEL_OK);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 8) << "free both ways";
    EXPECT_EQ(moves().calls, (std::vector<std::string>{"addReactionTriggerer", "addReactionTriggerer"}))
        << "free kneeling draws no reaction fire";

    moves().enemiesReact = true;
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_STOP_REACTION);
    EXPECT_TRUE(unit.isKneeling());
    setTU(unit, 7);
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_FAIL_TU);
    EXPECT_TRUE(unit.isKneeling());
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 7);

    Entity& stiff = place(kind(1, 9, 0), Pos3D(3, 1, 0));
    EXPECT_EQ(stiff.toggleKneelState(false), KNEEL_FAIL_TU) << "a race that cannot kneel";
    EXPECT_FALSE(stiff.isKneeling());
}

// Kneeling and standing used to change the unit's height in levels while its footprint kept
// the old levels.
TEST_F(EntityActionsTest, KneelingRePlacesTheFootprint) {
    Entity& unit = place(kind(1, 17, 9), Pos3D(1, 1, 0));
    ASSERT_EQ(unit.getOccupied().size(), 2u);
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_OK);
    EXPECT_EQ(unit.getOccupied(), std::vector<Pos3D>{Pos3D(1, 1, 0)});
    EXPECT_FALSE(TestBattleMap::cellAt(1, 1, 1).getEntity().get());
    EXPECT_EQ(unit.toggleKneelState(false), KNEEL_OK);
    EXPECT_EQ(unit.getOccupied(), (std::vector<Pos3D>{Pos3D(1, 1, 0), Pos3D(1, 1, 1)}));
    EXPECT_EQ(TestBattleMap::cellAt(1, 1, 1).getEntity(), unit.getHandle());
}

// A kneeling unit stands up only where its head has room: not into a wall, another unit or
// past the map's top. Refused, it stays as it was and pays nothing.
TEST_F(EntityActionsTest, StandingUpNeedsRoomAbove) {
    build({{"....", "...."}, {".#..", "...."}});
    EntityData* type = kind(1, 17, 9);
    // Placed standing, the unit would break the wall it stands in: it is placed kneeling.
    Entity& underWall = newUnit(type);
    WorldTestAccess::setKneeling(underWall, true);
    underWall.changePos(Pos3D(1, 0, 0), false);
    side->addMember(underWall.getHandle(), true);
    Entity& underUnit = place(type, Pos3D(2, 0, 0));
    Entity& onTop = place(type, Pos3D(3, 1, 0));
    ASSERT_EQ(underUnit.toggleKneelState(true), KNEEL_OK);
    place(kind(), Pos3D(2, 0, 1));
    WorldTestAccess::setKneeling(onTop, true);
    onTop.changePos(Pos3D(3, 1, 1), true);

    for (Entity* unit : {&underWall, &underUnit, &onTop}) {
        const std::vector<Pos3D> before = unit->getOccupied();
        EXPECT_EQ(unit->toggleKneelState(false), KNEEL_FAIL_ROOM) << toString(unit->getOrigin());
        EXPECT_TRUE(unit->isKneeling());
        EXPECT_EQ(unit->getOccupied(), before);
        EXPECT_EQ(unit->getAttribCurrent(ATTRIB_TU), 50);
    }
}

TEST_F(EntityActionsTest, StepsThatAreNotMade) {
    Entity& unit = place(kind(), Pos3D(1, 1, 0), 2);
    EXPECT_EQ(unit.move(Pos3D(3, 1, 0), -1, false, false), MOVE_FAIL_IMPOSSIBLE);
    EXPECT_EQ(lastEntry(), "Expected adjacent points (got (3,1,0) and (1,1,0)) | Entity::move()");
    EXPECT_EQ(unit.move(Pos3D(2, 1, 1), -1, false, false), MOVE_FAIL_IMPOSSIBLE) << "no way up";
    setTU(unit, 3);
    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_FAIL_TU);
    setTU(unit, 4);
    setStamina(unit, 3);
    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_FAIL_STAMINA);
    EXPECT_EQ(unit.getOrigin(), Pos3D(1, 1, 0));
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 4);
    EXPECT_TRUE(moves().calls.empty());

    // A given price is taken without asking the rules: a cell they refuse is entered.
    TestBattleMap::cellAt(2, 1, 0).setPathBlocked();
    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), 0, false, false), MOVE_OK);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 4);
}

// Everything a step sets off, in its order: the view level, the step sound, the carried
// light, sight, the path preview, abilities (none here), a fall, the fuses, reaction fire.
TEST_F(EntityActionsTest, AStepInOrder) {
    auto record = [this](std::string call) { moves().calls.push_back(std::move(call)); };
    battleHooks.setZView = [=](int level) { record("setZView " + std::to_string(level)); };
    battleHooks.resetPathPreview = [=] { record("resetPathPreview"); };
    battleHooks.playPositionalSound = [=](const Pos3D& pos, const SoundData*, int group) {
        record("sound " + toString(pos) + " " + std::to_string(group));
        return true;
    };
    EntityData* type = kind(1, 17, 9);
    const_cast<RaceData*>(type->race)->footstep = hooks.addSound("Step");
    const_cast<RaceData*>(type->race)->motionPerStep = 3;
    Entity& unit = place(type, Pos3D(1, 1, 0), 2);
    WorldTestAccess::light(unit) = std::make_unique<LightSource>();
    WorldTestAccess::light(unit)->on = true;
    gameTime = 5000;

    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_OK);
    EXPECT_EQ(moves().calls, (std::vector<std::string>{
                                 "setZView 1", "sound (2,1,0) 13", "calculateLightMap 010", "updateVision",
                                 "resetPathPreview", "checkProximityItems", "addReactionTriggerer"}));
    EXPECT_EQ(lastStepSoundTime, 5000u);
    EXPECT_EQ(unit.getMotion(), 3);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 46);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_EN), 46);

    // Unseen: the view stays; a sound that did not play leaves the time; no reaction asked.
    moves().calls.clear();
    hooks.seesAll = false;
    battleHooks.playPositionalSound = [](const Pos3D&, const SoundData*, int) { return false; };
    gameTime = 6000;
    EXPECT_EQ(unit.move(Pos3D(3, 1, 0), -1, true, false), MOVE_OK);
    EXPECT_EQ(moves().calls, (std::vector<std::string>{"calculateLightMap 010", "updateVision",
                                                       "resetPathPreview", "checkProximityItems"}));
    EXPECT_EQ(lastStepSoundTime, 5000u);
}

// What stops a walk after the step, tested in the order fall, fuses, reaction, sight,
// abilities: a step that reveals an enemy over open air is a fall.
TEST_F(EntityActionsTest, WhatStopsAfterTheStep) {
    build({{"... ", "...."}, {"    ", "    "}});
    struct Row {
        const char* name;
        Pos3D to;
        int cost;
        bool spots, ignoreSpotting, fuse, react, noReaction, significant;
        actionResultType result;
    };
    const Row rows[] = {
        {"nothing", Pos3D(1, 1, 0), -1, false, false, false, false, false, false, MOVE_OK},
        {"an enemy over open air", Pos3D(3, 0, 0), 4, true, false, true, true, false, true, MOVE_STOP_FALL},
        {"a fuse and reaction", Pos3D(1, 1, 0), -1, true, false, true, true, false, true,
         MOVE_STOP_PROXIMITY},
        {"reaction and sight", Pos3D(1, 1, 0), -1, true, false, false, true, false, true, MOVE_STOP_REACTION},
        {"reaction not drawn", Pos3D(1, 1, 0), -1, true, false, false, true, true, true, MOVE_STOP_SPOTTED},
        {"sight and an ability", Pos3D(1, 1, 0), -1, true, false, false, false, false, true,
         MOVE_STOP_SPOTTED},
        {"sight ignored", Pos3D(1, 1, 0), -1, true, true, false, false, false, true, MOVE_STOP_ABILITY},
        {"an ability", Pos3D(1, 1, 0), -1, false, false, false, false, false, true, MOVE_STOP_ABILITY},
    };
    hooks.triggerResult = true;
    for (const Row& row : rows) {
        EntityData* type = kind();
        type->specialAbilities = {fakeAbilityMutable(0)};
        Entity& unit = place(type, Pos3D(2, 0, 0), 2);
        moves().visionSpots = row.spots;
        moves().fuseGoesOff = row.fuse;
        moves().enemiesReact = row.react;
        appliedEffectTypes = {row.significant ? SA_EFFECT_MOD_ENT : SA_EFFECT_FLUFF};
        battle().states.clear();
        EXPECT_EQ(unit.move(row.to, row.cost, row.noReaction, row.ignoreSpotting), row.result) << row.name;
        EXPECT_EQ(battle().isEntityFalling(unit.getHandle()), row.result == MOVE_STOP_FALL) << row.name;
        unit.changePos(Pos3D(0, 1, 0), true);
        WorldTestAccess::occupied(unit).clear();
        TestBattleMap::cellAt(0, 1, 0).entityLeaves();
    }
}

// The abilities of a step, row by row: the unit's own on moving, on the prop under it (its
// first trigger, then its second) and on the ground; the neighbour's two about the unit and
// the unit's two about it; the prop under the unit, twice; the prop beside it, twice, and the
// unit's two about it.
TEST_F(EntityActionsTest, TheThirteenTriggerRowsInOrder) {
    PropData& rug = addTestPropType("Rug", 'u', map->stone);
    rug.specialAbilities = {fakeAbilityMutable(1)};
    PropData& lamp = addTestPropType("Lamp", 'l', map->stone);
    lamp.name = "Street lamp";
    lamp.specialAbilities = {fakeAbilityMutable(1)};
    map->define('u', map->floor, &rug);
    map->define('l', map->floor, &lamp);
    build({{".....", "..ul.", "....."}, {".....", ".....", "....."}});
    battleHooks.abilityTriggerType = [](const SpecialAbilityData& a) {
        return &a == fakeAbility(0) ? int(SA_TRIGGER_E_MOV_ON_P1) : int(SA_TRIGGER_MOVE_ON_CELL);
    };
    struct Call {
        int type;
        const SpecialAbilities* holder;
        const Entity *actor, *eventEntity, *effectEntity;
        const Prop *eventProp, *effectProp;
        std::string extra;
        Pos3D effectPos;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    battleHooks.triggerAbilities = [&](int type, Entity* actor, Entity* eventEntity, Prop* eventProp, Item*,
                                       const Pos3D*, const std::string* extra, SpecialAbilities& holder,
                                       Entity* effectEntity, Prop* effectProp, Item*,
                                       const Pos3D* effectPos) {
        calls.push_back({type, &holder, actor, eventEntity, effectEntity, eventProp, effectProp,
                         extra ? *extra : "", effectPos ? *effectPos : Pos3D()});
        return false;
    };
    EntityData* walkerKind = kind();
    walkerKind->specialAbilities = {fakeAbilityMutable(0), fakeAbilityMutable(1)};
    EntityData* neighbourKind = kind();
    neighbourKind->specialAbilities = {fakeAbilityMutable(1)};
    Entity& unit = place(walkerKind, Pos3D(1, 1, 0), 2);
    Entity& neighbour = place(neighbourKind, Pos3D(2, 0, 0));
    Prop* under = TestBattleMap::propAt(2, 1, 0);
    Prop* beside = TestBattleMap::propAt(3, 1, 0);

    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_OK);
    const SpecialAbilities* own = unit.getSpecialAbilities();
    const SpecialAbilities* theirs = neighbour.getSpecialAbilities();
    const Pos3D here(2, 1, 0);
    const std::vector<Call> expected = {
        {SA_TRIGGER_MOVE, own, &unit, nullptr, &unit, nullptr, nullptr, "", Pos3D()},
        {SA_TRIGGER_E_MOV_ON_P1, own, &unit, nullptr, &unit, under, nullptr, "", Pos3D()},
        {SA_TRIGGER_E_MOV_ON_P2, own, &unit, nullptr, nullptr, under, under, "", Pos3D()},
        {SA_TRIGGER_MOVE_ON_CELL, own, &unit, nullptr, nullptr, nullptr, nullptr, "", here},
        {SA_TRIGGER_E_MOV_BYTHIS_E1, theirs, &neighbour, &unit, &unit, nullptr, nullptr, "", Pos3D()},
        {SA_TRIGGER_E_MOV_BYTHIS_E2, theirs, &unit, nullptr, &neighbour, nullptr, nullptr, "", Pos3D()},
        {SA_TRIGGER_E_MOV_BY_E1, own, &unit, &neighbour, &unit, nullptr, nullptr, "", Pos3D()},
        {SA_TRIGGER_E_MOV_BY_E2, own, &unit, nullptr, &neighbour, nullptr, nullptr, "", Pos3D()},
        {SA_TRIGGER_E_MOV_ONTHIS_P2, under->getSpecialAbilities(), &unit, nullptr, nullptr, under, under,
         "Rug", Pos3D()},
        {SA_TRIGGER_E_MOV_ONTHIS_P1, under->getSpecialAbilities(), &unit, nullptr, &unit, under, nullptr,
         "Rug", Pos3D()},
        {SA_TRIGGER_E_MOV_BYTHIS_P2, beside->getSpecialAbilities(), &unit, nullptr, nullptr, beside, beside,
         "Street lamp", Pos3D()},
        {SA_TRIGGER_E_MOV_BYTHIS_P1, beside->getSpecialAbilities(), &unit, nullptr, &unit, beside, nullptr,
         "Street lamp", Pos3D()},
        {SA_TRIGGER_E_MOV_BY_P2, own, &unit, nullptr, nullptr, beside, beside, "Street lamp", Pos3D()},
        {SA_TRIGGER_E_MOV_BY_P1, own, &unit, nullptr, &unit, beside, nullptr, "Street lamp", Pos3D()},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_TRUE(calls[i] == expected[i]) << "call " << i;
}

// An ability of the step that removes the unit ends the step at once, reported as made.
TEST_F(EntityActionsTest, StepEndsWhenAnAbilityRemovesTheUnit) {
    EntityData* type = kind();
    type->specialAbilities = {fakeAbilityMutable(0)};
    Entity& unit = place(type, Pos3D(1, 1, 0), 2);
    const Handle<Entity> handle = unit.getHandle();
    int triggers = 0;
    battleHooks.triggerAbilities = [&](int, Entity*, Entity*, Prop*, Item*, const Pos3D*, const std::string*,
                                       SpecialAbilities&, Entity*, Prop*, Item*, const Pos3D*) {
        ++triggers;
        TestBattleMap::cellAt(2, 1, 0).entityLeaves();
        TestBattleMap::cellAt(2, 1, 1).entityLeaves();
        entityManager.remove(handle, true);
        return true;
    };
    moves().enemiesReact = true;
    EXPECT_EQ(unit.move(Pos3D(2, 1, 0), -1, false, false), MOVE_OK);
    EXPECT_EQ(triggers, 1);
    EXPECT_FALSE(handle.get());
    EXPECT_EQ(moves().calls, std::vector<std::string>{"updateVision"});
}

// Entering a crate crushes it, and the crate's ability removed the unit; the placing of the
// footprint and the step went on with the deleted unit.
TEST_F(EntityActionsTest, AUnitRemovedByWhatItCrushesOnEnteringEndsItsStep) {
    PropData& crate = addTestPropType("Crate", 'c', map->stone);
    crate.passable = false;
    map->define('c', map->floor, &crate);
    build({{".c...", ".....", "....."}, {".....", ".....", "....."}});
    TestBattleMap::propAt(1, 0, 0)->setSpecialAbilities(std::make_unique<SpecialAbilities>(
        std::vector<SpecialAbilityData*>{hooks.addAbility("Trap", SA_TRIGGER_PROP_DESTROYED)}));
    // Two levels tall: the crushing happens while the first of its levels is entered.
    Entity& unit = place(kind(1, 17, 9), Pos3D(0, 0, 0), 2);
    const Handle<Entity> handle = unit.getHandle();
    battleHooks.resetPathPreview = [this] { moves().calls.push_back("resetPathPreview"); };
    battleHooks.triggerAbilities = [&](int type, Entity*, Entity*, Prop*, Item*, const Pos3D*,
                                       const std::string*, SpecialAbilities&, Entity*, Prop*, Item*,
                                       const Pos3D*) {
        if (type == SA_TRIGGER_PROP_DESTROYED)
            if (Entity* inside = handle.get()) inside->destroy();
        return true;
    };
    moves().calls.clear();
    EXPECT_EQ(unit.move(Pos3D(1, 0, 0), 4, false, false), MOVE_OK);
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(TestBattleMap::propAt(1, 0, 0), nullptr);
    for (int z : {0, 1}) EXPECT_TRUE(TestBattleMap::cellAt(1, 0, z).getEntity().isNull());
    // Only the removal's own refresh: nothing of the step ran after it.
    EXPECT_EQ(moves().calls, std::vector<std::string>{"updateVision"});
}

}  // namespace
