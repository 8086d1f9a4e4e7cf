// The player's use of abilities by hand, driven without an interface: what is offered, the
// choice, aiming and confirming, manipulations and the medi-kit, and what each step shows.

#include <gmock/gmock.h>

#include "abilities/manual_controller.h"
#include "manual_use_fixture.h"
#include "world/settings.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// Alice faces east, towards Bob.
class ControllerTest : public ManualUseTest {
protected:
    void SetUp() override {
        ManualUseTest::SetUp();
        alice->setFacing(2);
        saTriggerContext.SA_NAME.clear();
    }

    /// A definition usable by hand: chosen at once unless `select` lists it.
    static SpecialAbilityData* usable(const std::string& tag, int trigger, int method = SA_METHOD_REFLEX,
                                      int select = SA_SELECTABLE_NEVER) {
        SpecialAbilityData* a = define(tag, trigger);
        a->METHOD = method;
        a->SELECT = select;
        a->VIS = SA_VIS_ANY;
        a->RANGE = IntRange(0, 9);
        return a;
    }

    /// A controlled teleport of the user cast as a reflex, as the loader accepts it: no trigger
    /// range or sight; the effect's own sight rule for the destination.
    static SpecialAbilityData* blinkAbility(SpecialAbilityEffect*& jump) {
        SpecialAbilityData* blink = usable("Blink", SA_TRIGGER_CAST_ON_ENT);
        blink->VIS = SA_VIS_COUNT;
        blink->RANGE = IntRange(0, 0);
        jump = &addEffect(blink, SA_EFFECT_TELEPORT_ENT);
        jump->controlled = true;
        jump->visibility = SA_VIS_ANY;
        jump->range = IntRange(1, 2);
        jump->noVertical = true;
        return blink;
    }

    static void neverPasses(SpecialAbilityData* a) {
        addCondition(a->triggerConditions, a->triggerGroupEnds,
                     SpecialAbilityCondition{SA_CONDITION_RANDOM, "", COMPARISON_GREATER, "100"});
    }

    static void giveAbilities(Handle<Entity> unit, std::vector<SpecialAbilityData*> list) {
        unit->mergeSpecialAbilities(std::make_unique<SpecialAbilities>(list));
    }
    static void giveAbilities(Item& item, std::vector<SpecialAbilityData*> list) {
        item.setSpecialAbilities(std::make_unique<SpecialAbilities>(list));
    }

    ManualUse use;
};

TEST_F(ControllerTest, UseValidityCodesComeInTheirOrder) {
    struct Case {
        const char* what;
        bool itemInUse, twoHanded;
        int handsFull, tuCost, enCost;
        bool failed, manipulation;
        int expected;
    };
    const Case cases[] = {
        {"usable", false, true, 0, 10, 10, false, false, SA_VALID},
        {"conditions failed", true, true, 2, 60, 60, true, true, SA_USE_CONDITIONS_FAILED},
        {"an item, both hands full", true, true, 2, 60, 60, false, true, SA_USE_NO_FREE_HAND},
        {"an item, one hand free", true, true, 1, 0, 0, false, false, SA_VALID},
        {"a manipulation, one hand free", false, true, 1, 60, 0, false, true, SA_USE_MANIP_TWO_HANDS},
        {"no item, both hands full", false, true, 2, 60, 60, false, false, SA_USE_NO_HAND},
        {"one hand is enough", false, false, 2, 0, 0, false, true, SA_VALID},
        {"not enough time", false, false, 0, 60, 60, false, false, SA_USE_NOT_ENOUGH_TIME},
        {"not enough stamina", false, false, 0, 50, 60, false, false, SA_USE_NOT_ENOUGH_STAMINA},
    };
    for (const Case& c : cases) {
        const Handle<Entity> u = newUnit(entity("U", "U", body_.race)).getHandle();
        if (c.handsFull > 0) holdItem(u, "Rock", body_.rightHand);
        if (c.handsFull > 1) holdItem(u, "Rock", body_.leftHand);
        const Handle<Item> inUse = c.itemInUse ? newItem(item("Wand", ITEM_GE)).getHandle() : Handle<Item>();
        SpecialAbilityData a;
        a.TWOHANDED = c.twoHanded;
        a.TU_TYPE = SA_USE_TIME_ABSOLUTE;
        a.TU_COST = c.tuCost;
        a.EN_COST = c.enCost;
        EXPECT_EQ(saUseValidity(u, inUse, a, c.failed, c.manipulation), c.expected) << c.what;
    }
}

TEST_F(ControllerTest, EachRefusalShowsItsMessage) {
    Item& wand = holdItem(alice, "Wand", body_.rightHand);
    const Handle<Entity> worker = unitHolding("Worker", {}, Pos3D(1, 2, 0));
    worker->setFacing(6);  // west, at the crate
    holdItem(worker, "Rock", body_.rightHand);
    struct Case {
        const char* what;
        std::function<void(SpecialAbilityData*)> set;
        int trigger;
        bool withItem;
        UseMessage expected;
    };
    const Case cases[] = {
        {"conditions failed", neverPasses, SA_TRIGGER_CAST_ON_ENT, false, {20, ""}},
        {"conditions failed, an item", neverPasses, SA_TRIGGER_USE_ON_ENT, true, {91, "Wand"}},
        {"no free hand for the item",
         [&](SpecialAbilityData* a) { a->TWOHANDED = true; },
         SA_TRIGGER_USE_ON_ENT,
         true,
         {92, "Wand"}},
        {"no free hand",
         [&](SpecialAbilityData* a) { a->TWOHANDED = true; },
         SA_TRIGGER_CAST_ON_ENT,
         false,
         {21, ""}},
        {"no time",
         [](SpecialAbilityData* a) { a->TU_TYPE = SA_USE_TIME_ABSOLUTE, a->TU_COST = 99; },
         SA_TRIGGER_CAST_ON_ENT,
         false,
         {5, ""}},
        {"no stamina",
         [](SpecialAbilityData* a) { a->EN_COST = 99; },
         SA_TRIGGER_CAST_ON_ENT,
         false,
         {6, ""}},
    };
    for (const Case& c : cases) {
        SpecialAbilityData* a = usable("Refused", c.trigger);
        c.set(a);
        // Both hands full for the two-handed cases.
        Item& other = holdItem(alice, "Rock", body_.leftHand);
        if (c.withItem)
            giveAbilities(wand, {a});
        else
            giveAbilities(alice, {a});
        EXPECT_FALSE(use.offer(alice, c.withItem ? wand.getHandle() : Handle<Item>())) << c.what;
        EXPECT_EQ(use.message().index, c.expected.index) << c.what;
        EXPECT_EQ(use.message().text, c.expected.text) << c.what;
        alice->takeSpecialAbilities().reset();
        wand.setSpecialAbilities(nullptr);
        other.destroy();
    }
    // A manipulation: the crate names itself.
    for (const bool twoHanded : {false, true}) {
        SpecialAbilityData* a = usable("Lever", SA_TRIGGER_PROP_MANIP);
        if (twoHanded)
            a->TWOHANDED = true;
        else
            neverPasses(a);
        TestBattleMap::propAt(0, 2, 0)->setSpecialAbilities(
            std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{a}));
        EXPECT_FALSE(use.offerManipulation(worker));
        EXPECT_EQ(use.message().index, twoHanded ? 25 : 24);
        EXPECT_EQ(use.message().text, twoHanded ? "" : "Crate");
    }
    // Nothing to offer.
    EXPECT_FALSE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.message().index, 19);
    EXPECT_FALSE(use.offer(alice, wand.getHandle()));
    EXPECT_EQ(use.message().index, 90);
    EXPECT_EQ(use.message().text, "Wand");
    EXPECT_FALSE(use.offerManipulation(alice));
    EXPECT_EQ(use.message().index, 23);
}

TEST_F(ControllerTest, TheSelectDataDecidesBetweenAChoiceAtOnceAndTheWindow) {
    SpecialAbilityData* hidden =
        usable("Hidden", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_REFLEX, SA_SELECTABLE_NEVER);
    SpecialAbilityData* listed =
        usable("Listed", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_REFLEX, SA_SELECTABLE_ALWAYS);
    SpecialAbilityData* passing =
        usable("Passing", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_REFLEX, SA_SELECTABLE_WHILE_CONDITIONS_PASS);
    addEffect(hidden, SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF);
    auto names = [this] {
        std::vector<std::string> out;
        for (const auto& c : use.lines()) out.push_back(c.data->tag);
        return out;
    };
    giveAbilities(alice, {hidden, listed});
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.window(), ManualUse::Window::ABILITIES);
    EXPECT_THAT(names(), ElementsAre("Listed"));
    EXPECT_THAT(ran, IsEmpty());

    // The listed one unusable: the hidden one is used at once, without a window.
    listed->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    listed->TU_COST = 99;
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.window(), ManualUse::Window::NONE);
    EXPECT_EQ(ran.size(), 1u);

    // Failing conditions hide a "2" ability but not a "1" one, which shows why when picked.
    alice->takeSpecialAbilities().reset();
    listed->TU_COST = 0;
    neverPasses(listed);
    neverPasses(passing);
    giveAbilities(alice, {passing, listed});
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_THAT(names(), ElementsAre("Listed"));
    EXPECT_FALSE(use.pick(0));
    EXPECT_EQ(use.message().index, 20);
}

// With nothing usable and an ability that is never listed, no window opens and one refusal is
// shown: the last offered ability's, by the selection's rule for a choice made without the window;
// the order the holder lists them in decides which.
TEST_F(ControllerTest, NothingUsableAndOneHiddenShowsTheLastOnesRefusal) {
    SpecialAbilityData* slow = usable("Slow", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_REFLEX, SA_SELECTABLE_NEVER);
    slow->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    slow->TU_COST = 99;
    SpecialAbilityData* tiring =
        usable("Tiring", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_REFLEX, SA_SELECTABLE_ALWAYS);
    tiring->EN_COST = 99;
    const struct {
        std::vector<SpecialAbilityData*> listed;
        int message;
    } rows[] = {{{slow, tiring}, 6}, {{tiring, slow}, 5}};
    for (const auto& row : rows) {
        giveAbilities(alice, row.listed);
        EXPECT_FALSE(use.offer(alice, Handle<Item>())) << row.listed[0]->tag;
        EXPECT_EQ(use.window(), ManualUse::Window::NONE) << row.listed[0]->tag;
        EXPECT_EQ(use.message().index, row.message) << row.listed[0]->tag;
        alice->takeSpecialAbilities().reset();
    }
}

// When every offered ability showed only while its failing conditions held, nothing happened
// and nothing was said: the window's rule of keeping the one left was never reached.
TEST_F(ControllerTest, OfferedAbilitiesAllHiddenByTheirConditionsKeepTheOneLeft) {
    std::vector<SpecialAbilityData*> offered;
    for (const char* tag : {"First", "Second"}) {
        offered.push_back(
            usable(tag, SA_TRIGGER_CAST_ON_ENT, SA_METHOD_REFLEX, SA_SELECTABLE_WHILE_CONDITIONS_PASS));
        neverPasses(offered.back());
    }
    giveAbilities(alice, offered);
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.window(), ManualUse::Window::ABILITIES);
    ASSERT_EQ(use.lines().size(), 1u);
    // Filtered from the last to the first, the first offered is the one left.
    EXPECT_EQ(use.lines()[0].data->tag, "First");
    // The window's opening says none was selectable, once; the offer itself logs nothing.
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    EXPECT_FALSE(use.pick(0));
    EXPECT_EQ(use.message().index, 20);
}

// The candidates used to come grouped by trigger type (every "on a unit" ability before every
// "on a cell" one), not in the order their holder lists them.
TEST_F(ControllerTest, CandidatesComeInTheHoldersListingOrder) {
    auto tags = [this] {
        std::vector<std::string> out;
        for (const auto& c : use.candidates()) out.push_back(c.data->tag);
        return out;
    };
    const int select = SA_SELECTABLE_ALWAYS;
    SpecialAbilityData* flare = usable("Flare", SA_TRIGGER_CAST_ON_CELL, SA_METHOD_MANUAL, select);
    SpecialAbilityData* heal = usable("Heal", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_MANUAL, select);
    SpecialAbilityData* lift = usable("Lift", SA_TRIGGER_CAST_ON_ITEM, SA_METHOD_MANUAL, select);
    SpecialAbilityData* wall = usable("Wall", SA_TRIGGER_CAST_ON_PROP, SA_METHOD_MANUAL, select);
    giveAbilities(alice, {flare, heal, lift, wall});
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_THAT(tags(), ElementsAre("Flare", "Heal", "Lift", "Wall"));

    // The same for an item's uses.
    const Handle<Item> held = addItem(item("Wand", ITEM_GE));
    Item& wand = *held.get();
    SpecialAbilityData* zap = usable("Zap", SA_TRIGGER_USE_ON_CELL, SA_METHOD_MANUAL, select);
    SpecialAbilityData* mend = usable("Mend", SA_TRIGGER_USE_ON_ENT, SA_METHOD_MANUAL, select);
    giveAbilities(wand, {zap, mend});
    EXPECT_TRUE(use.offer(alice, wand.getHandle()));
    EXPECT_THAT(tags(), ElementsAre("Zap", "Mend"));
    wand.setSpecialAbilities(nullptr);
}

TEST_F(ControllerTest, AReflexUseOnItsCellsChargesEachCellAndAManualAreaChargesOnce) {
    SpecialAbilityData* stomp = usable("Stomp", SA_TRIGGER_CAST_ON_CELL);
    stomp->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    stomp->TU_COST = 3;
    stomp->triggerMessage = 7;
    addEffect(stomp, SA_EFFECT_FLUFF_CELL);
    track(SA_EFFECT_FLUFF_CELL);
    const Handle<Entity> big = bigUnit();
    giveAbilities(big, {stomp});
    const int tu0 = tu(big);
    EXPECT_TRUE(use.offer(big, Handle<Item>()));
    EXPECT_THAT(at, ElementsAre(Pos3D(2, 2, 0), Pos3D(2, 3, 0), Pos3D(3, 2, 0), Pos3D(3, 3, 0)));
    EXPECT_EQ(tu(big), tu0 - 12);
    EXPECT_EQ(hooks.combat.size(), 4u);

    // Aimed with an area: charged and announced once, every unit in it reached.
    at.clear();
    hooks.combat.clear();
    SpecialAbilityData* wave = usable("Wave", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_MANUAL);
    wave->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    wave->TU_COST = 3;
    wave->triggerMessage = 7;
    wave->RADIUS = 1;
    wave->AOE_SHAPE = AOE_SHAPE_SQUARE;
    wave->AOE_VIS = SA_VIS_ANY;
    addEffect(wave, SA_EFFECT_FLUFF_ENT);
    track(SA_EFFECT_FLUFF_ENT);
    giveAbilities(alice, {wave});
    const int tuAlice = tu(alice);
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING);
    EXPECT_EQ(use.aim(Pos3D(2, 2, 0)), -1);
    // The large unit fills four cells of the area and is one target.
    EXPECT_EQ(use.area().size(), 6u);
    EXPECT_TRUE(use.confirm());
    EXPECT_THAT(at, ElementsAre(Pos3D(1, 1, 0), Pos3D(2, 1, 0), Pos3D(2, 2, 0)));
    EXPECT_EQ(tu(alice), tuAlice - 3);
    EXPECT_EQ(hooks.combat.size(), 1u);
}

TEST_F(ControllerTest, AimingAnswersTheRangeCodes) {
    SpecialAbilityData* a = usable("Touch", SA_TRIGGER_CAST_ON_CELL, SA_METHOD_MANUAL);
    giveAbilities(alice, {a});
    struct Case {
        IntRange range;
        Pos3D cell;
        int expected;
    };
    // Alice faces east; a reach of -1 takes any cell next to her, whichever way she faces (it
    // used to take only the cells she faced), and -2 her own cell too.
    const Case cases[] = {
        {{-1, -1}, {2, 1, 0}, -1}, {{-1, -1}, {1, 1, 0}, 56}, {{-1, -1}, {0, 1, 0}, -1},
        {{-1, -1}, {0, 0, 0}, -1}, {{-1, -1}, {3, 1, 0}, 56}, {{-2, -2}, {1, 1, 0}, -1},
        {{-2, -2}, {2, 1, 0}, -1}, {{-2, -2}, {1, 2, 0}, -1}, {{-2, -2}, {3, 3, 0}, 56},
        {{2, 3}, {2, 1, 0}, 58},   {{2, 3}, {3, 1, 0}, -1},   {{0, 1}, {1, 1, 0}, -1},
        {{0, 1}, {3, 3, 0}, 57},
    };
    for (const Case& c : cases) {
        a->RANGE = c.range;
        ASSERT_TRUE(use.offer(alice, Handle<Item>()));
        EXPECT_EQ(use.aim(c.cell), c.expected) << c.range.min << " " << c.range.max << " " << c.cell.x;
    }
    // A refused cell shows its message, and aiming goes on.
    EXPECT_FALSE(use.confirm());
    EXPECT_EQ(use.message().index, 57);
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING);
}

// The reach to the target and from the target to the destination was measured in three
// dimensions: Psi Panic's 30 refused a target 30 cells away and two levels up.
TEST_F(ControllerTest, TheReachIsMeasuredAcrossTheMapWhateverTheLevel) {
    map_->build({std::vector<std::string>(4, std::string(40, '.')),
                 std::vector<std::string>(4, std::string(40, '.')),
                 std::vector<std::string>(4, std::string(40, '.'))});
    alice->changePos(Pos3D(1, 1, 0), false);
    bob->changePos(Pos3D(2, 1, 0), false);
    carol->changePos(Pos3D(0, 3, 0), false);
    struct Row {
        IntRange reach;
        Pos3D cell;
        int expected;
    };
    SpecialAbilityData* panic = usable("Panic", SA_TRIGGER_CAST_ON_CELL, SA_METHOD_MANUAL);
    giveAbilities(alice, {panic});
    const Row targets[] = {
        {{0, 30}, {31, 1, 2}, -1}, {{0, 30}, {31, 1, 0}, -1}, {{0, 30}, {32, 1, 2}, 57},
        {{3, 30}, {4, 1, 2}, -1},  {{3, 30}, {3, 1, 2}, 58},
    };
    for (const Row& r : targets) {
        SCOPED_TRACE(::testing::Message()
                     << "target " << r.reach.min << "-" << r.reach.max << " " << toString(r.cell));
        panic->RANGE = r.reach;
        ASSERT_TRUE(use.offer(alice, Handle<Item>()));
        EXPECT_EQ(use.aim(r.cell), r.expected);
    }
    // The destination of a controlled ability, from Bob at the target.
    alice->takeSpecialAbilities().reset();
    SpecialAbilityData* carry = usable("Carry", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_MANUAL);
    carry->RANGE = IntRange(0, 9);
    SpecialAbilityEffect& move = addEffect(carry, SA_EFFECT_FLUFF);
    move.controlled = true;
    move.visibility = SA_VIS_ANY;
    giveAbilities(alice, {carry});
    const Row destinations[] = {
        {{1, 30}, {32, 1, 2}, -1},
        {{1, 30}, {33, 1, 2}, 57},
        {{3, 30}, {5, 1, 2}, -1},
        {{3, 30}, {4, 1, 2}, 58},
    };
    for (const Row& r : destinations) {
        SCOPED_TRACE(::testing::Message()
                     << "destination " << r.reach.min << "-" << r.reach.max << " " << toString(r.cell));
        move.range = r.reach;
        ASSERT_TRUE(use.offer(alice, Handle<Item>()));
        ASSERT_EQ(use.aim(bob->getOrigin()), -1);
        EXPECT_FALSE(use.confirm());
        EXPECT_EQ(use.aimDestination(r.cell), r.expected);
    }
}

// An unseen centre ended the aim and showed no area, and the sight refusal hid that the cell was
// out of an adjacent reach.
TEST_F(ControllerTest, AnUnseenCentreStillShowsItsAreaAndIsRefused) {
    SpecialAbilityData* pulse = usable("Pulse", SA_TRIGGER_CAST_ON_CELL, SA_METHOD_MANUAL);
    pulse->VIS = SA_VIS_ENT_FOV;
    pulse->RADIUS = 1;
    pulse->AOE_SHAPE = AOE_SHAPE_SQUARE;
    pulse->AOE_VIS = SA_VIS_ANY;
    giveAbilities(alice, {pulse});
    Matrix3D<int32_t>& fov = WorldTestAccess::fov(*alice.get());
    fov.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    fov.clear();
    ASSERT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.aim(Pos3D(2, 2, 0)), 95);
    EXPECT_EQ(use.area().size(), 9u);
    EXPECT_FALSE(use.confirm());
    EXPECT_EQ(use.message().index, 95);
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING);
    // Out of an adjacent reach as well: that refusal is the one shown, with no area.
    pulse->RANGE = IntRange(-1, -1);
    ASSERT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.aim(Pos3D(3, 3, 0)), 56);
    EXPECT_THAT(use.area(), IsEmpty());
}

// A controlled ability aimed at a cell refused every destination without a word, so it could
// never be used; the effect finds for itself what stands on the cell it is given.
TEST_F(ControllerTest, AControlledAbilityOnACellTakesItsDestination) {
    SpecialAbilityData* shove = usable("Shove", SA_TRIGGER_CAST_ON_CELL, SA_METHOD_MANUAL);
    SpecialAbilityEffect& move = addEffect(shove, SA_EFFECT_TELEPORT_ENT);
    move.controlled = true;
    move.visibility = SA_VIS_ANY;
    move.range = IntRange(1, 2);
    Pos3D arrived(-1, -1, -1);
    record(SA_EFFECT_TELEPORT_ENT, EffectOutcome::PERFORMED,
           [&](EffectRun&) { arrived = saTarget.position; });
    giveAbilities(alice, {shove});
    ASSERT_TRUE(use.offer(alice, Handle<Item>()));
    ASSERT_EQ(use.aim(Pos3D(2, 1, 0)), -1);
    EXPECT_FALSE(use.confirm());
    EXPECT_EQ(use.aimDestination(Pos3D(3, 3, 0)), 57);
    EXPECT_FALSE(use.confirm());
    EXPECT_EQ(use.message().index, 57);
    EXPECT_EQ(use.aimDestination(Pos3D(3, 2, 0)), -1);
    EXPECT_TRUE(use.confirm());
    EXPECT_EQ(arrived, Pos3D(3, 2, 0));
    EXPECT_EQ(lastEntry(), "Teleportation of cells is impossible | CMap::update()");
}

// The destination of an area teleport was tested only against the unit in the aimed cell, none
// here: a unit of the area that could not land there was accepted all the same.
TEST_F(ControllerTest, AnAreaTeleportsDestinationMustSuitEveryUnitOfTheArea) {
    const Handle<Entity> big = bigUnit();  // (2, 2) to (3, 3)
    SpecialAbilityData* sweep = usable("Sweep", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_MANUAL);
    sweep->RADIUS = 1;
    sweep->AOE_SHAPE = AOE_SHAPE_SQUARE;
    sweep->AOE_VIS = SA_VIS_ANY;
    SpecialAbilityEffect& move = addEffect(sweep, SA_EFFECT_TELEPORT_ENT);
    move.controlled = true;
    move.visibility = SA_VIS_ANY;
    move.range = IntRange(1, 9);
    giveAbilities(alice, {sweep});
    ASSERT_TRUE(use.offer(alice, Handle<Item>()));
    ASSERT_EQ(use.aim(Pos3D(3, 1, 0)), -1);
    EXPECT_THAT(use.area(), ElementsAre(Pos3D(2, 1, 0), Pos3D(2, 2, 0), Pos3D(3, 2, 0)));
    EXPECT_FALSE(use.confirm());
    // Bob could go to (3, 0, 0); the large unit's footprint would leave the map there.
    EXPECT_EQ(use.aimDestination(Pos3D(3, 0, 0)), 120);
    EXPECT_FALSE(use.confirm());
    EXPECT_EQ(use.message().index, 120);
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING_DESTINATION);
    EXPECT_EQ(big->getOrigin(), Pos3D(2, 2, 0));
}

TEST_F(ControllerTest, AReflexUseOnPropsNeedsAPropUnderfoot) {
    SpecialAbilityData* kick = usable("Kick", SA_TRIGGER_CAST_ON_PROP);
    addEffect(kick, SA_EFFECT_FLUFF_PROP);
    track(SA_EFFECT_FLUFF_PROP);
    giveAbilities(alice, {kick});
    EXPECT_FALSE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.message().index, 98);
    EXPECT_THAT(ran, IsEmpty());
    alice->changePos(Pos3D(0, 2, 0), false);  // on the crate
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_THAT(at, ElementsAre(Pos3D(0, 2, 0)));
}

// A controlled reflex went straight to its destination without the checks of its kind: with
// both hands empty an ability on items was aimed, then moved the stone lying underfoot.
TEST_F(ControllerTest, AControlledReflexWithNothingToActOnIsRefusedBeforeItsDestination) {
    const Item& stone = layItem("Stone", Pos3D(1, 1, 0));  // under Alice
    for (int type : {SA_EFFECT_TELEPORT_ITEM, SA_EFFECT_TELEPORT_PROP}) track(type);
    // A reflex whose first effect moves its object to a destination one or two cells away.
    auto controlledReflex = [](const char* tag, int trigger, int effect) {
        SpecialAbilityData* a = usable(tag, trigger);
        SpecialAbilityEffect& move = addEffect(a, effect);
        move.controlled = true;
        move.visibility = SA_VIS_ANY;
        move.range = IntRange(1, 2);
        return a;
    };
    const struct {
        const char* tag;
        int trigger, effect;
        UseMessage expected;
    } rows[] = {
        {"Fetch", SA_TRIGGER_CAST_ON_ITEM, SA_EFFECT_TELEPORT_ITEM, {22, "Fetch"}},  // nothing in hand
        {"Heave", SA_TRIGGER_CAST_ON_PROP, SA_EFFECT_TELEPORT_PROP, {98, ""}},       // no prop underfoot
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        giveAbilities(alice, {controlledReflex(row.tag, row.trigger, row.effect)});
        EXPECT_FALSE(use.offer(alice, Handle<Item>()));
        EXPECT_EQ(use.message().index, row.expected.index);
        EXPECT_EQ(use.message().text, row.expected.text);
        EXPECT_EQ(use.stage(), ManualUse::Stage::DONE);
        EXPECT_EQ(use.aimDestination(Pos3D(1, 2, 0)), -2);  // no destination is asked for
        EXPECT_FALSE(use.confirm());
        alice->takeSpecialAbilities().reset();
    }
    EXPECT_THAT(ran, IsEmpty());
    EXPECT_EQ(stone.getPos(), Pos3D(1, 1, 0));

    // With a rock in hand the destination is aimed, and the rock is what the ability acts on.
    const Item& rock = holdItem(alice, "Rock", body_.rightHand);
    giveAbilities(alice, {controlledReflex("Toss", SA_TRIGGER_CAST_ON_ITEM, SA_EFFECT_TELEPORT_ITEM)});
    ASSERT_TRUE(use.offer(alice, Handle<Item>()));
    ASSERT_EQ(use.stage(), ManualUse::Stage::AIMING_DESTINATION);
    ASSERT_EQ(use.aimDestination(Pos3D(1, 2, 0)), -1);
    EXPECT_TRUE(use.confirm());
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].objects.item, rock.getHandle());
}

TEST_F(ControllerTest, AUseAnnouncesItselfThenAppliesItsLimits) {
    SpecialAbilityData* casted = define("Casted", SA_TRIGGER_ENT_CASTED);
    addEffect(casted, SA_EFFECT_FLUFF);
    SpecialAbilityData* used = define("Used", SA_TRIGGER_ENT_USED);
    addEffect(used, SA_EFFECT_FLUFF_ACTOR);
    for (int type : {SA_EFFECT_FLUFF_ENT, SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ACTOR, SA_EFFECT_TELEPORT_ENT})
        record(type);
    // A single cast, an area cast over Alice and Bob, and a teleport aimed at its destination:
    // each runs its effects, then is announced once, then loses its one use.
    struct Case {
        const char* tag;
        int radius;
        bool teleport;
        std::vector<int> ran;
    };
    const Case cases[] = {
        {"Bolt", 0, false, {SA_EFFECT_FLUFF_ENT, SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ACTOR}},
        {"Wave",
         1,
         false,
         {SA_EFFECT_FLUFF_ENT, SA_EFFECT_FLUFF_ENT, SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ACTOR}},
        {"Blink", 0, true, {SA_EFFECT_TELEPORT_ENT, SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ACTOR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SpecialAbilityData* a =
            usable(c.tag, SA_TRIGGER_CAST_ON_ENT, c.teleport ? SA_METHOD_REFLEX : SA_METHOD_MANUAL);
        a->REMOVE_COUNT = 1;
        a->RADIUS = c.radius;
        a->AOE_SHAPE = AOE_SHAPE_SQUARE;
        a->AOE_VIS = SA_VIS_ANY;
        if (c.teleport) {
            a->VIS = SA_VIS_COUNT;
            a->RANGE = IntRange(0, 0);
            SpecialAbilityEffect& jump = addEffect(a, SA_EFFECT_TELEPORT_ENT);
            jump.controlled = true;
            jump.visibility = SA_VIS_ANY;
            jump.range = IntRange(1, 2);
        } else {
            addEffect(a, SA_EFFECT_FLUFF_ENT);
        }
        giveAbilities(alice, {a, casted, used});
        ran.clear();
        saTriggerContext.SA_NAME.clear();
        ASSERT_TRUE(use.offer(alice, Handle<Item>()));
        EXPECT_EQ(c.teleport ? use.aimDestination(Pos3D(3, 1, 0)) : use.aim(Pos3D(2, 1, 0)), -1);
        EXPECT_TRUE(use.confirm());
        EXPECT_EQ(ranTypes(), c.ran);
        EXPECT_EQ(saTriggerContext.SA_NAME, c.tag);
        EXPECT_FALSE(alice->getSpecialAbilities()->hasAbility(a));
        EXPECT_EQ(use.stage(), ManualUse::Stage::DONE);
        alice->takeSpecialAbilities().reset();
    }
}

// ENT_CASTED and ENT_USED were raised without a text, so their effects named nothing.
TEST_F(ControllerTest, TheUseEventsCarryTheAbilitysName) {
    SpecialAbilityData* casted = define("Casted", SA_TRIGGER_ENT_CASTED);
    addEffect(casted, SA_EFFECT_FLUFF);
    SpecialAbilityData* used = define("Used", SA_TRIGGER_ENT_USED);
    addEffect(used, SA_EFFECT_FLUFF_ACTOR);
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ACTOR);
    SpecialAbilityData* bolt = usable("SA_BOLT", SA_TRIGGER_CAST_ON_ENT, SA_METHOD_MANUAL);
    bolt->name = "Bolt of Light";
    addEffect(bolt, SA_EFFECT_FLUFF_ENT);
    giveAbilities(alice, {bolt, casted, used});
    ASSERT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.aim(Pos3D(2, 1, 0)), -1);
    EXPECT_TRUE(use.confirm());
    ASSERT_EQ(ranTypes(), (std::vector<int>{SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ACTOR}));
    for (const RanEffect& r : ran) EXPECT_EQ(r.messageText, "Bolt of Light");
    EXPECT_EQ(saTriggerContext.SA_NAME, "SA_BOLT");
}

// The use limits were applied to the used instance after its effects had deleted it with its
// holder.
TEST_F(ControllerTest, AUseWhoseEffectsDestroyedItsHolderAppliesNoLimits) {
    SpecialAbilityData* last = usable("Last", SA_TRIGGER_CAST_ON_ENT);
    last->REMOVE_COUNT = 1;
    addEffect(last, SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF_ENT, EffectOutcome::PERFORMED, [](EffectRun& run) {
        if (Entity* u = run.objects.entity.get()) u->destroy();
    });
    giveAbilities(alice, {last});
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(alice.get(), nullptr);
    EXPECT_EQ(ran.size(), 1u);

    // An item whose use removed its own ability.
    Item& charm = holdItem(bob, "Charm", body_.rightHand);
    SpecialAbilityData* once = usable("Once", SA_TRIGGER_USE_ON_ENT);
    once->REMOVE_COUNT = 1;
    addEffect(once, SA_EFFECT_FLUFF_ACTOR);
    record(SA_EFFECT_FLUFF_ACTOR, EffectOutcome::PERFORMED,
           [&charm](EffectRun&) { charm.setSpecialAbilities(nullptr); });
    giveAbilities(charm, {once});
    EXPECT_TRUE(use.offer(bob, charm.getHandle()));
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(charm.getSpecialAbilities(), nullptr);
}

TEST_F(ControllerTest, AManipulationIsChargedInTimeOnlyAndNeverAnnounced) {
    SpecialAbilityData* lever = usable("Lever", SA_TRIGGER_PROP_MANIP);
    lever->DESTROY_COUNT = 1;
    lever->NO_RUBBLE = true;
    lever->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    lever->TU_COST = 4;
    lever->EN_COST = 3;
    addEffect(lever, SA_EFFECT_FLUFF_ENT);
    SpecialAbilityData* casted = define("Casted", SA_TRIGGER_ENT_CASTED);
    addEffect(casted, SA_EFFECT_FLUFF);
    track(SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF);
    const Handle<Entity> worker = unitHolding("Worker", {casted}, Pos3D(1, 2, 0));
    worker->setFacing(6);
    const Handle<Prop> crate = TestBattleMap::propAt(0, 2, 0)->getHandle();
    crate->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{lever}));
    const int tu0 = tu(worker), en0 = en(worker);
    EXPECT_TRUE(use.offerManipulation(worker));
    EXPECT_THAT(at, ElementsAre(Pos3D(1, 2, 0)));  // the worker itself
    EXPECT_EQ(tu(worker), tu0 - 4);
    EXPECT_EQ(en(worker), en0);
    EXPECT_EQ(crate.get(), nullptr);  // crushed at its first use
    EXPECT_EQ(saTriggerContext.SA_NAME, "");
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF_ENT));

    // A unit in front is manipulated: the first kind acts on the user, as the first kind of a
    // prop does, the second on the unit worked.
    struct Case {
        const char* tag;
        int trigger;
        Pos3D target;
    };
    for (const Case& c : {Case{"Wave", SA_TRIGGER_ENT_MANIP, Pos3D(1, 1, 0)},
                          Case{"Pat", SA_TRIGGER_ENT_MANIP2, Pos3D(2, 1, 0)}}) {
        SCOPED_TRACE(c.tag);
        at.clear();
        bob->takeSpecialAbilities().reset();
        SpecialAbilityData* a = usable(c.tag, c.trigger);
        addEffect(a, SA_EFFECT_FLUFF_ENT);
        giveAbilities(bob, {a});
        EXPECT_TRUE(use.offerManipulation(alice));
        EXPECT_THAT(at, ElementsAre(c.target));
        EXPECT_EQ(bob->getSpecialAbilities()->getAbilities().front()->useCount, 1);
    }
}

// A manipulation tested the item in use, which it never has, so working the scenario's success
// prop never won the mission.
TEST_F(ControllerTest, ManipulatingTheScenariosSuccessPropWinsTheMission) {
    SpecialAbilityData* lever = usable("Lever", SA_TRIGGER_PROP_MANIP2);
    addEffect(lever, SA_EFFECT_FLUFF);
    const Handle<Entity> worker = unitHolding("Worker", {}, Pos3D(1, 2, 0));
    worker->setFacing(6);  // west, at the crate
    TestBattleMap::propAt(0, 2, 0)->setSpecialAbilities(
        std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{lever}));
    successItemTag = "Crate";  // an item's tag never wins by a manipulation
    struct Case {
        const char* propTag;
        bool wins;
    };
    for (const Case& c : {Case{"Crate", true}, Case{"Barrel", false}, Case{"", false}}) {
        successPropTag = c.propTag;
        scenarioSuccessRequest = false;
        EXPECT_TRUE(use.offerManipulation(worker)) << c.propTag;
        EXPECT_EQ(scenarioSuccessRequest, c.wins) << c.propTag;
    }
    scenarioSuccessRequest = false;
}

// Opening a medi-kit left saTarget.mediKit as an earlier use had set it, so the opening's message
// named another kit or none.
TEST_F(ControllerTest, OpeningAMedikitNamesTheKitInUse) {
    SpecialAbilityData* open = usable("Open", SA_TRIGGER_USE_MEDKIT);
    addEffect(open, SA_EFFECT_OPEN_MEDKIT);
    std::vector<Handle<Item>> named;
    record(SA_EFFECT_OPEN_MEDKIT, EffectOutcome::PERFORMED,
           [&](EffectRun&) { named.push_back(saTarget.mediKit); });
    Item& first = holdItem(alice, "Field Kit", body_.rightHand);
    Item& second = holdItem(alice, "Surgeon Kit", body_.leftHand);
    giveAbilities(first, {open});
    giveAbilities(second, {open});
    saTarget.mediKit = Handle<Item>();
    for (Item* kit : {&first, &second}) {
        EXPECT_TRUE(use.offer(alice, kit->getHandle())) << kit->getName();
        EXPECT_EQ(use.window(), ManualUse::Window::MEDKIT);
    }
    EXPECT_EQ(named, (std::vector<Handle<Item>>{first.getHandle(), second.getHandle()}));
}

TEST_F(ControllerTest, AMedikitOpensForThePatientInFrontAndItsFunctionsAreCharged) {
    Item& kit = holdItem(alice, "Medikit", body_.rightHand);
    SpecialAbilityData* open = usable("Open", SA_TRIGGER_USE_MEDKIT);
    open->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    open->TU_COST = 5;
    addEffect(open, SA_EFFECT_OPEN_MEDKIT);
    SpecialAbilityData* bandage = usable("Bandage", SA_TRIGGER_MEDKIT_FUNCTION);
    bandage->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    bandage->TU_COST = 5;
    addEffect(bandage, SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_OPEN_MEDKIT);
    track(SA_EFFECT_FLUFF_ENT);
    giveAbilities(kit, {open, bandage});
    const auto& held = kit.getSpecialAbilities()->getAbilities();
    const int tu0 = tu(alice);

    // Facing north: nobody to treat.
    alice->setFacing(0);
    EXPECT_FALSE(use.offer(alice, kit.getHandle()));
    EXPECT_EQ(use.message().index, 97);
    EXPECT_THAT(ran, IsEmpty());

    alice->setFacing(2);
    EXPECT_TRUE(use.offer(alice, kit.getHandle()));
    EXPECT_EQ(use.window(), ManualUse::Window::MEDKIT);
    EXPECT_EQ(use.patient(), bob);
    EXPECT_EQ(tu(alice), tu0);
    EXPECT_EQ(held[0]->useCount, 0);

    const BodyPartData* arm = body_.race->anatomy->bodyParts[2];
    EXPECT_TRUE(use.useMedikitFunction(0, arm));
    EXPECT_THAT(at, ElementsAre(Pos3D(2, 1, 0)));
    EXPECT_EQ(tu(alice), tu0 - 5);
    EXPECT_EQ(held[1]->useCount, 1);
    EXPECT_EQ(saTarget.bodyPart, arm);
    EXPECT_EQ(saTarget.mediKit, kit.getHandle());

    // Nobody in front, but a unit lying unconscious underfoot: it is the patient, uncharged.
    body_.race->corpseItem = item("Body", ITEM_BO);
    carol->fallUnconscious();
    ASSERT_TRUE(carol->isUnconscious());
    alice->changePos(Pos3D(0, 3, 0), false);
    alice->setFacing(0);  // at the crate, which nobody stands in
    const int tu1 = tu(alice);
    EXPECT_TRUE(use.offer(alice, kit.getHandle()));
    EXPECT_EQ(use.patient(), carol);
    EXPECT_EQ(use.window(), ManualUse::Window::MEDKIT);
    EXPECT_EQ(tu(alice), tu1);
    EXPECT_EQ(held[0]->useCount, 0);
}

// The window used to stay shut once an earlier run had left its types behind: the opening was
// looked for past their count in the list the medi-kit's own run had started afresh.
TEST_F(ControllerTest, MedikitOpensAfterAnEarlierRunLeftItsTypes) {
    Item& kit = holdItem(alice, "Medikit", body_.rightHand);
    SpecialAbilityData* open = usable("Open", SA_TRIGGER_USE_MEDKIT);
    addEffect(open, SA_EFFECT_OPEN_MEDKIT);
    record(SA_EFFECT_OPEN_MEDKIT);
    giveAbilities(kit, {open});
    appliedEffectTypes = {SA_EFFECT_MOD_ENT, SA_EFFECT_FLUFF, SA_EFFECT_EXPLODE};
    EXPECT_TRUE(use.offer(alice, kit.getHandle()));
    EXPECT_EQ(use.window(), ManualUse::Window::MEDKIT);
    EXPECT_EQ(use.patient(), bob);
}

// An opened medi-kit never called the hook that opens its window: only the map view opened it,
// so the battle tool, which plays without one, never wrote its "WINDOW medikit" event.
TEST_F(ControllerTest, AnOpenedMedikitOpensItsWindowThroughTheHook) {
    Item& kit = holdItem(alice, "Medikit", body_.rightHand);
    SpecialAbilityData* open = usable("Open", SA_TRIGGER_USE_MEDKIT);
    addEffect(open, SA_EFFECT_OPEN_MEDKIT);
    giveAbilities(kit, {open});
    const std::string opened = "openMedikit " + std::to_string(alice.getRaw()) + " " +
                               std::to_string(bob.getRaw()) + " " + std::to_string(kit.getHandle().getRaw());
    struct Row {
        const char* name;
        int facing;
        EffectOutcome opening;
        bool opens;
    };
    const Row rows[] = {
        {"the kit opens for the patient in front", 2, EffectOutcome::PERFORMED, true},
        {"nobody to treat", 0, EffectOutcome::PERFORMED, false},
        {"the opening does not perform", 2, EffectOutcome::SKIPPED, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        record(SA_EFFECT_OPEN_MEDKIT, r.opening);
        alice->setFacing(r.facing);
        hooks.calls.clear();
        use.offer(alice, kit.getHandle());
        std::vector<std::string> windows;
        for (const std::string& c : hooks.calls)
            if (c.rfind("openMedikit", 0) == 0) windows.push_back(c);
        EXPECT_EQ(windows, r.opens ? std::vector<std::string>{opened} : std::vector<std::string>{});
    }
}

TEST_F(ControllerTest, AControlledTeleportAimsAtItsDestinationThenMoves) {
    SpecialAbilityEffect* jumpEffect = nullptr;
    SpecialAbilityData* blink = blinkAbility(jumpEffect);
    SpecialAbilityEffect& jump = *jumpEffect;
    Pos3D arrived(-1, -1, -1);
    record(SA_EFFECT_TELEPORT_ENT, EffectOutcome::PERFORMED, [&](EffectRun& run) {
        EXPECT_EQ(run.objects.entity, alice);
        arrived = saTarget.position;
    });
    giveAbilities(alice, {blink});
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING_DESTINATION);
    EXPECT_FALSE(use.confirm());  // nothing aimed at yet
    struct Case {
        Pos3D cell;
        int expected;
    };
    for (const Case& c : {Case{{1, 1, 0}, 119}, Case{{2, 1, 0}, 120}, Case{{1, 1, 1}, 121},
                          Case{{3, 3, 0}, 57}, Case{{3, 1, 0}, -1}}) {
        EXPECT_EQ(use.aimDestination(c.cell), c.expected) << c.cell.x << c.cell.y << c.cell.z;
    }
    // Up a level where it may go: nothing to stand on over open air; where sight is wanted,
    // a cell out of it.
    jump.noVertical = false;
    jump.requiresLos = true;
    cellMap.at(3, 2, 1)->changeType(map_->empty->id);
    Matrix3D<int32_t>& fov = WorldTestAccess::fov(*alice.get());
    fov.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    fov.clear();
    for (const Pos3D& p : {Pos3D(3, 1, 0), Pos3D(3, 2, 1)})
        fov.at(p) = WorldTestAccess::fovStamp(*alice.get());
    EXPECT_EQ(use.aimDestination(Pos3D(3, 2, 1)), 122);
    EXPECT_EQ(use.aimDestination(Pos3D(3, 2, 0)), 123);
    EXPECT_EQ(use.aimDestination(Pos3D(3, 1, 0)), -1);
    jump.requiresLos = false;
    EXPECT_TRUE(use.confirm());
    EXPECT_EQ(arrived, Pos3D(3, 1, 0));
    EXPECT_EQ(saTriggerContext.SA_NAME, "Blink");

    // Aimed by hand: the target first, then the destination.
    blink->METHOD = SA_METHOD_MANUAL;
    blink->VIS = SA_VIS_ANY;
    blink->RANGE = IntRange(0, 9);
    jump.range = IntRange(1, 9);
    EXPECT_TRUE(use.offer(alice, Handle<Item>()));
    EXPECT_EQ(use.aim(Pos3D(2, 1, 0)), -1);
    EXPECT_FALSE(use.confirm());
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING_DESTINATION);
    EXPECT_EQ(use.aimDestination(Pos3D(3, 2, 0)), -1);
    record(SA_EFFECT_TELEPORT_ENT, EffectOutcome::PERFORMED, [&](EffectRun& run) {
        EXPECT_EQ(run.objects.entity, bob);
        arrived = saTarget.position;
    });
    EXPECT_TRUE(use.confirm());
    EXPECT_EQ(arrived, Pos3D(3, 2, 0));
}

// The destination was tested with the trigger's sight rule, which a reflex ability cannot have:
// every aim logged an ERROR and took every cell as seen.
TEST_F(ControllerTest, AControlledTeleportTestsItsDestinationWithTheEffectsSight) {
    SpecialAbilityEffect* jump = nullptr;
    giveAbilities(alice, {blinkAbility(jump)});
    jump->range = IntRange(1, 9);
    Matrix3D<int32_t>& fov = WorldTestAccess::fov(*alice.get());
    fov.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    fov.clear();
    fov.at(Pos3D(3, 1, 0)) = WorldTestAccess::fovStamp(*alice.get());
    const struct {
        int visibility;
        Pos3D cell;
        int expected;
    } rows[] = {
        {SA_VIS_ANY, {3, 2, 0}, -1}, {SA_VIS_ENT_FOV, {3, 2, 0}, 95}, {SA_VIS_ENT_FOV, {3, 1, 0}, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << saTargetVisibilityTypeNames[row.visibility] << " " << row.cell.x
                                          << row.cell.y << row.cell.z);
        jump->visibility = row.visibility;
        ASSERT_TRUE(use.offer(alice, Handle<Item>()));
        ASSERT_EQ(use.stage(), ManualUse::Stage::AIMING_DESTINATION);
        EXPECT_EQ(use.aimDestination(row.cell), row.expected);
    }
    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());
}

}  // namespace
