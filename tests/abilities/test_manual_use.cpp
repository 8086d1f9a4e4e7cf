// Abilities applied by somebody: the time a use costs, the two target tests, one target per large
// unit, the application to one target, and the area abilities the turn and round work applies.

#include <gmock/gmock.h>

#include "manual_use_fixture.h"
#include "toolkit/log.h"
#include "world/settings.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A percentage is taken of the unit's maxTU and its fraction dropped: 25 percent of 60 gives 15,
// and 33 percent of 50 is 16.5, charged as 16. SA_USE_TIME_ABSOLUTE charges TU_COST as it stands,
// whatever the unit's maximum.
TEST_F(ManualUseTest, AUsesTimeCostFollowsItsTimeType) {
    struct Case {
        int type, cost, maxTU, expected;
        bool error;
    };
    // SA_USE_TIME_COUNT itself costs nothing and stays silent. A value past it, here COUNT + 4,
    // also costs nothing but must log one error, so its TU_COST of 5 has to be ignored.
    const Case cases[] = {
        {SA_USE_TIME_PERCENT, 25, 60, 15, false}, {SA_USE_TIME_PERCENT, 33, 50, 16, false},
        {SA_USE_TIME_ABSOLUTE, 7, 60, 7, false},  {SA_USE_TIME_COUNT, 0, 60, 0, false},
        {SA_USE_TIME_COUNT + 4, 5, 60, 0, true},
    };
    for (const Case& c : cases) {
        const Handle<Entity> u = newUnit(entity("T", "T", body_.race, c.maxTU)).getHandle();
        SpecialAbilityData a;
        a.TU_TYPE = c.type;
        a.TU_COST = c.cost;
        // The log keeps its entries from case to case, so each case compares against the number it
        // started with.
        const size_t errors = entriesAt(LOG_ERROR).size();
        EXPECT_EQ(a.getTriggerUseTimeCost(u), c.expected) << c.type << " " << c.cost;
        EXPECT_EQ(entriesAt(LOG_ERROR).size() - errors, c.error ? 1u : 0u) << c.type;
    }
}

// A result of -1 means the target is accepted; any other value is the number of the refusal's
// message. Each row is built so that one rule alone decides the answer, which is why SELF_OK is on
// in the relation rows and RELATION is SA_RELATION_NA in the own-cell rows.
TEST_F(ManualUseTest, TheTargetTestAnswersWithTheMessageOfItsRefusal) {
    // The large unit covers the four cells from (2, 2, 0) to (3, 3, 0) and belongs to no side. It
    // serves both as a user aiming at its own cells and as the sideless target of the relation
    // rows.
    const Handle<Entity> big = bigUnit();
    layItem("Stone", Pos3D(3, 0, 0));
    Handle<Entity> gone = newUnit(entity("Gone", "Gone", body_.race)).getHandle();
    // Destroying the unit leaves a handle that no longer leads to one, which is what the row
    // expecting 46 passes as its user.
    gone->destroy();
    struct Case {
        const char* what;
        int trigger;
        bool selfOk;
        int relation;
        Handle<Entity> user;
        Pos3D cell;
        int expected;
    };
    // Alice stands at (1, 1, 0), her ally at (2, 1, 0) and a neutral at (0, 3, 0). A unit without
    // a side counts as hostile: it passes "only hostile" and fails "not hostile". A cell of nobody
    // fails the "not" relations too, with 53 and 55, so a missing unit does not pass merely by not
    // being an enemy or a friend.
    const Case cases[] = {
        {"a unit on an empty cell", SA_TRIGGER_CAST_ON_ENT, true, SA_RELATION_NA, alice, {3, 1, 0}, 97},
        {"a prop on an empty cell", SA_TRIGGER_CAST_ON_PROP, true, SA_RELATION_NA, alice, {3, 1, 0}, 98},
        {"an item on an empty cell", SA_TRIGGER_CAST_ON_ITEM, true, SA_RELATION_NA, alice, {3, 1, 0}, 99},
        {"an item where one lies", SA_TRIGGER_USE_ON_ITEM, true, SA_RELATION_NA, alice, {3, 0, 0}, -1},
        {"any cell", SA_TRIGGER_CAST_ON_CELL, true, SA_RELATION_NA, alice, {3, 1, 0}, -1},
        {"a unit's area on a unit", SA_TRIGGER_ENT_END_TURN_E, true, SA_RELATION_NA, alice, {2, 1, 0}, -1},
        {"own cell 1", SA_TRIGGER_CAST_ON_CELL, false, SA_RELATION_NA, big, {2, 2, 0}, 49},
        {"own cell 2", SA_TRIGGER_CAST_ON_CELL, false, SA_RELATION_NA, big, {3, 2, 0}, 49},
        {"own cell 3", SA_TRIGGER_CAST_ON_CELL, false, SA_RELATION_NA, big, {2, 3, 0}, 49},
        {"own cell 4", SA_TRIGGER_CAST_ON_CELL, false, SA_RELATION_NA, big, {3, 3, 0}, 49},
        {"beside its cells", SA_TRIGGER_CAST_ON_CELL, false, SA_RELATION_NA, big, {1, 3, 0}, -1},
        {"not friendly: an ally",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_NOT_FRIENDLY,
         alice,
         {2, 1, 0},
         55},
        {"not friendly: a neutral",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_NOT_FRIENDLY,
         alice,
         {0, 3, 0},
         -1},
        {"only hostile: a neutral",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_ONLY_HOSTILE,
         alice,
         {0, 3, 0},
         50},
        {"only hostile: no side",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_ONLY_HOSTILE,
         alice,
         {2, 2, 0},
         -1},
        {"only neutral: an ally",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_ONLY_NEUTRAL,
         alice,
         {2, 1, 0},
         51},
        {"only friendly: a neutral",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_ONLY_FRIENDLY,
         alice,
         {0, 3, 0},
         52},
        {"only friendly: itself",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_ONLY_FRIENDLY,
         alice,
         {1, 1, 0},
         -1},
        {"not hostile: no side", SA_TRIGGER_CAST_ON_ENT, true, SA_RELATION_NOT_HOSTILE, alice, {3, 3, 0}, 53},
        {"not neutral: a neutral",
         SA_TRIGGER_CAST_ON_ENT,
         true,
         SA_RELATION_NOT_NEUTRAL,
         alice,
         {0, 3, 0},
         54},
        {"a relation for a user gone",
         SA_TRIGGER_CAST_ON_CELL,
         true,
         SA_RELATION_NOT_FRIENDLY,
         gone,
         {3, 1, 0},
         46},
        // A relation test on a cell of nobody read a unit that was not there.
        {"a relation on a cell of nobody",
         SA_TRIGGER_ENT_NEW_TURN_C,
         true,
         SA_RELATION_NOT_HOSTILE,
         alice,
         {3, 1, 0},
         53},
        {"a relation on a cell of nobody",
         SA_TRIGGER_PROP_NEW_RND_I,
         true,
         SA_RELATION_NOT_FRIENDLY,
         alice,
         {3, 0, 0},
         55},
    };
    for (const Case& c : cases) {
        SpecialAbilityData a;
        a.triggerType = c.trigger;
        a.SELF_OK = c.selfOk;
        a.RELATION = c.relation;
        EXPECT_EQ(checkSaTargetValidity2(c.cell.x, c.cell.y, c.cell.z, c.user, a), c.expected) << c.what;
    }
    // A refusal is an ordinary answer to the player, so none of the rows above may log an error,
    // not even those with a missing user or target unit.
    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());

    // A type without a map target is reported, and the other tests go on.
    SpecialAbilityData a;
    a.triggerType = SA_TRIGGER_MOVE;
    a.SELF_OK = false;
    // Alice aims at her own cell with SELF_OK off, so 49 can come only from the own-cell test,
    // which must therefore still run after the unknown type was reported.
    EXPECT_EQ(checkSaTargetValidity2(1, 1, 0, alice, a), 49);
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre("unrecognized saTriggerType: " + std::to_string(SA_TRIGGER_MOVE) +
                            " | checkSaTargetValidity2()"));
}

// Each visibility rule reads its own source: the unit's field of view, its side's view counts, or
// its side's explored map. The test starts with the cell unseen in all of them, then opens each
// one and asks again.
TEST_F(ManualUseTest, TheSightTestAsksTheUnitTheSideOrTheExploredMap) {
    const Handle<Faction> scouts =
        WorldFactories::registerFaction(std::make_unique<Faction>(3, 0, XColor(), false, 0, true));
    const Handle<Entity> scout = newUnit(entity("Scout", "Scout", body_.race)).getHandle();
    // This side keeps an explored map while Alice's does not, so SA_VIS_KNOWN has to be asked
    // through the scout to get a refusal.
    scout->setFaction(scouts);
    const Pos3D cell(3, 2, 0);
    // The cell stays fixed at (3, 2, 0); only the user and the rule vary, so a changed answer
    // comes from the sight data.
    auto test = [&](Handle<Entity> user, int vis) {
        return checkSaTargetValidity1(cell.x, cell.y, cell.z, user, vis);
    };

    EXPECT_EQ(test(alice, SA_VIS_ANY), -1);
    EXPECT_EQ(test(alice, SA_VIS_ENT_FOV), 95);
    EXPECT_EQ(test(alice, SA_VIS_FAC_FOV), 94);
    EXPECT_EQ(test(alice, SA_VIS_KNOWN), -1);  // a side without an explored map sees everything
    EXPECT_EQ(test(scout, SA_VIS_KNOWN), 96);
    // These three lines mark the cell as seen in each source in turn. A view count of 1, meaning
    // one viewer, is enough for the side to see it.
    WorldTestAccess::seeInFOV(*alice.get(), cell);
    own->getViewCounts().at(cell.x, cell.y, cell.z) = 1;
    scouts->getExploredMap()->at(cell.x, cell.y, cell.z) = 1;
    EXPECT_EQ(test(alice, SA_VIS_ENT_FOV), -1);
    EXPECT_EQ(test(alice, SA_VIS_FAC_FOV), -1);
    EXPECT_EQ(test(scout, SA_VIS_KNOWN), -1);
    EXPECT_EQ(test(bob, SA_VIS_ENT_FOV), 95);  // another unit's sight is its own

    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());
    // SA_VIS_COUNT stands for a rule that was not set. The test logs it as an error yet accepts
    // the target, so a caller cannot tell the mistake from the return value.
    EXPECT_EQ(test(alice, SA_VIS_COUNT), -1);
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre("SA that requires saTargetVisibilityType for trigger (manual) did not set it | "
                            "checkSaTargetValidity1()"));
}

// For abilities acting on units, later cells of a large unit are dropped so that it is hit once.
// The list is edited in place and the surviving cells keep their order.
TEST_F(ManualUseTest, ALargeUnitIsOneTargetOnlyForAbilitiesActingOnUnits) {
    bigUnit();
    // The large unit appears at (2, 2, 0), (3, 2, 0) and (2, 3, 0), so the last two must go. The
    // cell (1, 1, 0) is listed twice on purpose: both entries survive, which shows that equal
    // cells are not merged here.
    const std::vector<Pos3D> area = {{2, 2, 0}, {1, 1, 0}, {3, 2, 0}, {1, 1, 0}, {2, 3, 0}, {3, 0, 0}};
    SpecialAbilityData a;
    for (int type : {SA_TRIGGER_CAST_ON_ENT, SA_TRIGGER_ENT_NEW_TURN2_E}) {
        a.triggerType = type;
        std::vector<Pos3D> targets = area;
        removeDuplicateValidTargets(a, targets);
        // The first cell of the large unit stays; one-cell units and empty cells are left alone.
        EXPECT_THAT(targets, ElementsAre(Pos3D(2, 2, 0), Pos3D(1, 1, 0), Pos3D(1, 1, 0), Pos3D(3, 0, 0)));
    }
    // For abilities acting on cells, props or items each cell is a target in its own right, so the
    // whole list must come back unchanged even where one unit covers several of its cells.
    for (int type : {SA_TRIGGER_CAST_ON_CELL, SA_TRIGGER_USE_ON_PROP, SA_TRIGGER_ITEM_NEW_RND_I}) {
        a.triggerType = type;
        std::vector<Pos3D> targets = area;
        removeDuplicateValidTargets(a, targets);
        EXPECT_EQ(targets, area);
    }
}

// With noCharge 0 the application takes time and energy and shows the trigger message; with 2 it
// skips all three and still runs the effect.
TEST_F(ManualUseTest, AnApplicationChargesAndAnnouncesUnlessToldNotTo) {
    SpecialAbilityData* a = define("Zap", SA_TRIGGER_CAST_ON_ENT);
    a->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    a->TU_COST = 5;
    a->EN_COST = 3;
    a->triggerMessage = 7;
    addEffect(a, SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF_ENT);
    // Costs are checked as differences from these starting values, so the test does not depend on
    // what a new unit begins with.
    const int tu0 = tu(alice), en0 = en(alice);
    auto apply = [&](int noCharge) {
        TriggeredAbilityList list = listOf({a}, alice);
        applySpecialAbility(*a, alice, list, Pos3D(2, 1, 0), noCharge, Handle<Item>());
    };
    apply(0);
    EXPECT_EQ(tu(alice), tu0 - 5);
    EXPECT_EQ(en(alice), en0 - 3);
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, 7);
    ASSERT_EQ(ran.size(), 1u);
    // The application was given only a cell, so it must have looked up the unit standing at (2, 1,
    // 0) by itself.
    EXPECT_EQ(ran[0].objects.entity, bob);

    // The recorded messages and effect runs are cleared, but not the units' points, so the
    // unchanged totals below prove that the second application charged nothing more.
    hooks.combat.clear();
    ran.clear();
    apply(2);
    EXPECT_EQ(tu(alice), tu0 - 5);
    EXPECT_EQ(en(alice), en0 - 3);
    EXPECT_THAT(hooks.combat, IsEmpty());
    EXPECT_EQ(ran.size(), 1u);
}

// The trigger type decides what the effect receives: an item trigger hands over an item, a cell
// trigger hands over the position.
TEST_F(ManualUseTest, AnApplicationActsOnTheObjectOfItsKindInTheCell) {
    Item& lying = layItem("Stone", Pos3D(3, 0, 0));
    Item& held = holdItem(alice, "Potion", body_.rightHand);
    SpecialAbilityData* onItem = define("OnItem", SA_TRIGGER_USE_ON_ITEM);
    SpecialAbilityData* onCell = define("OnCell", SA_TRIGGER_ENT_END_TURN_C);
    SpecialAbilityData* odd = define("Odd", SA_TRIGGER_MOVE);
    odd->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    odd->TU_COST = 4;
    for (SpecialAbilityData* a : {onItem, onCell, odd}) addEffect(a, SA_EFFECT_FLUFF);
    track(SA_EFFECT_FLUFF);
    auto apply = [&](SpecialAbilityData* a, const Pos3D& cell, Handle<Item> item) {
        TriggeredAbilityList list = listOf({a}, alice);
        applySpecialAbility(*a, alice, list, cell, 0, item);
    };
    apply(onItem, Pos3D(3, 0, 0), Handle<Item>());
    // The cell still holds the stone, yet the effect must get the potion: an item passed in takes
    // precedence over the one lying there. With a null handle, as in the call before, the cell's
    // item is used.
    apply(onItem, Pos3D(3, 0, 0), held.getHandle());
    apply(onCell, Pos3D(0, 2, 1), Handle<Item>());
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].objects.item, lying.getHandle());
    EXPECT_EQ(ran[1].objects.item, held.getHandle());
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[2], Pos3D(0, 2, 1));  // the position lives only while the effect runs

    // A type without a map target runs nothing, but the charge has been made.
    const int tu0 = tu(alice);
    // The charge comes before the type is examined, so the 4 time units are spent although no
    // effect runs and an error is logged.
    apply(odd, Pos3D(1, 1, 0), Handle<Item>());
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(tu(alice), tu0 - 4);
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre("unrecognized saTriggerType: " + std::to_string(SA_TRIGGER_MOVE) +
                            " | applySpecialAbility()"));
}

// The success test compared the item's name with the scenario's item, which is named by tag.
TEST_F(ManualUseTest, TheScenariosSuccessItemIsKnownByItsTag) {
    // Tag and name differ so that the rows below can tell which of them is compared: "Relic" must
    // match and "Golden relic" must not.
    ItemData* relic = item("Relic", ITEM_GE);
    relic->name = "Golden relic";
    const Handle<Item> inUse = newItem(relic).getHandle();
    SpecialAbilityData* a = define("Touch", SA_TRIGGER_USE_ON_CELL);
    struct Case {
        std::string tag;
        bool success;
    };
    for (const Case& c : {Case{"Relic", true}, Case{"Golden relic", false}, Case{"", false}}) {
        successItemTag = c.tag;
        // The request is global and nothing here lowers it again, so it is reset for each row;
        // otherwise the first match would make the later ones look successful.
        scenarioSuccessRequest = false;
        TriggeredAbilityList list = listOf({a}, alice);
        // The last argument is the item in use, separate from the item target before it, which
        // stays null here. The success test looks at the former.
        applySpecialAbility(*a, alice, list, Pos3D(3, 3, 0), 0, Handle<Item>(), inUse);
        EXPECT_EQ(scenarioSuccessRequest, c.success) << c.tag;
    }
    // Without an item in use nothing ends.
    successItemTag = "Relic";
    scenarioSuccessRequest = false;
    TriggeredAbilityList list = listOf({a}, alice);
    applySpecialAbility(*a, alice, list, Pos3D(3, 3, 0), 0, Handle<Item>());
    EXPECT_FALSE(scenarioSuccessRequest);
}

// ---- The area abilities of the turn and round work.

TEST_F(ManualUseTest, AUnitsAuraAtTheMapLabelsReachesItsNeighboursAndIsChargedOnce) {
    // The aura has radius 1, so from (1, 0, 0) it reaches Alice directly beside the healer and Bob
    // on the diagonal.
    SpecialAbilityData* a = aura("Aura", SA_TRIGGER_ENT_NEW_TURN2_E, 1);
    a->TU_TYPE = SA_USE_TIME_ABSOLUTE;
    a->TU_COST = 2;
    a->triggerMessage = 7;
    addEffect(a, SA_EFFECT_FLUFF_ENT);
    track(SA_EFFECT_FLUFF_ENT);
    const Handle<Entity> healer = unitHolding("Healer", {a}, Pos3D(1, 0, 0));
    join(healer, own);
    for (bool selfOk : {true, false}) {
        // SELF_OK decides whether the holder's own cell belongs to the area; the neighbours are
        // reached either way.
        a->SELF_OK = selfOk;
        at.clear();
        hooks.combat.clear();
        const int tu0 = tu(healer);
        // The phase works on the current side and continues from its step counter, so both are set
        // again before the second pass. A false result means the phase has finished.
        battle().currentFaction = own;
        battle().mapLabelsStep = 0;
        EXPECT_FALSE(game().runPhaseMapLabels());
        // Carol at (0, 3, 0) is out of reach.
        if (selfOk)
            EXPECT_THAT(at, ElementsAre(Pos3D(1, 0, 0), Pos3D(1, 1, 0), Pos3D(2, 1, 0)));
        else
            EXPECT_THAT(at, ElementsAre(Pos3D(1, 1, 0), Pos3D(2, 1, 0)));
        // The pass hits three targets with SELF_OK and two without, but costs 2 time units and
        // shows one message in both. Charging per target would take 6 and 4.
        EXPECT_EQ(tu(healer), tu0 - 2);
        EXPECT_EQ(hooks.combat.size(), 1u);
    }
}

// The area of a unit's later abilities was taken around where the unit stood before its first
// ability moved it.
TEST_F(ManualUseTest, AnAuraAfterItsHolderMovedActsWhereTheHolderIsNow) {
    // Radius 0 limits both auras to the cell of their holder, so the recorded positions show
    // directly where each one was centred.
    SpecialAbilityData* step = aura("Step", SA_TRIGGER_ENT_END_TURN_C, 0);
    SpecialAbilityData* mark = aura("Mark", SA_TRIGGER_ENT_END_TURN_C, 0);
    addEffect(step, SA_EFFECT_FLUFF_CELL);
    addEffect(mark, SA_EFFECT_FLUFF_CELL);
    const Handle<Entity> walker = unitHolding("Walker", {step, mark}, Pos3D(1, 0, 0));
    // The first effect moves the walker from (1, 0, 0) to (3, 0, 0). The check on its origin keeps
    // the second effect from moving it again.
    track(SA_EFFECT_FLUFF_CELL, [walker](EffectRun&) {
        if (walker->getOrigin() == Pos3D(1, 0, 0)) walker->changePos(Pos3D(3, 0, 0), true);
    });
    battle().entityWorkList = {walker};
    battle().triggerList = {SA_TRIGGER_ENT_END_TURN_C};
    EXPECT_FALSE(game().applyEntityTriggers());
    // Step is recorded at the old cell and Mark at the new one. Had the area been worked out once
    // before both abilities, Mark would show (1, 0, 0) as well.
    EXPECT_THAT(at, ElementsAre(Pos3D(1, 0, 0), Pos3D(3, 0, 0)));
}

// A unit's area ability without a radius, which has no area sight rule, was asked the sight test
// all the same: an ERROR every turn, and every cell taken as seen.
TEST_F(ManualUseTest, AUnitsAreaAbilityWithoutARadiusAsksNoSightTest) {
    SpecialAbilityData* glow = define("Glow", SA_TRIGGER_ENT_NEW_TURN_E);
    // The whole test rests on this unset rule, so it stops here if the default ever changes. It is
    // the same value that makes the sight test log an error.
    ASSERT_EQ(glow->AOE_VIS, SA_VIS_COUNT) << "as the loader leaves it without a RADIUS";
    addEffect(glow, SA_EFFECT_FLUFF_ENT);
    track(SA_EFFECT_FLUFF_ENT);
    const Handle<Entity> glower = unitHolding("Glower", {glow}, Pos3D(1, 0, 0));
    battle().entityWorkList = {glower};
    battle().triggerList = {SA_TRIGGER_ENT_NEW_TURN_E};
    EXPECT_FALSE(game().applyEntityTriggers());
    // Without a radius the ability still runs, on the holder's own cell alone.
    EXPECT_THAT(at, ElementsAre(Pos3D(1, 0, 0)));
    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());
}

TEST_F(ManualUseTest, TheRoundPassPausesWhileBusyAndResumesWithTheNextProp) {
    SpecialAbilityData* a = aura("Hum", SA_TRIGGER_PROP_NEW_RND_C, 0);
    addEffect(a, SA_EFFECT_FLUFF_CELL);
    const Handle<Prop> first = TestBattleMap::propAt(0, 2, 0)->getHandle();
    const Handle<Prop> second = TestBattleMap::propAt(0, 0, 1)->getHandle();
    // Both props carry the same ability data, so the recorded position is what tells which of them
    // acted.
    for (Handle<Prop> p : {first, second})
        p->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{a}));
    // Holding the particles from inside the effect makes the game busy right after each prop,
    // which forces a pause between the two.
    track(SA_EFFECT_FLUFF_CELL, [this](EffectRun&) { hooks.holdParticles(); });
    battle().saProps = {first, second};
    battle().roundStartStep = 0;
    // The list is walked from its back; the hum plays a particle, and the pass waits for it.
    EXPECT_TRUE(game().runPhaseRoundStart());
    EXPECT_THAT(at, ElementsAre(Pos3D(0, 0, 1)));
    // The step is not reset between the calls, so each release lets the pass go on with the next
    // prop. The last call finds none left and returns false, and the count of 2 shows that neither
    // prop acted twice.
    hooks.releaseParticles();
    EXPECT_TRUE(game().runPhaseRoundStart());
    EXPECT_THAT(at, ElementsAre(Pos3D(0, 0, 1), Pos3D(0, 2, 0)));
    hooks.releaseParticles();
    EXPECT_FALSE(game().runPhaseRoundStart());
    EXPECT_EQ(at.size(), 2u);
}

TEST_F(ManualUseTest, APropDestroyedByItsFirstAreaAbilitySkipsTheRest) {
    // From (0, 2, 0) the blast's radius of 1 reaches the units at (0, 3, 0) and (1, 1, 0).
    SpecialAbilityData* blast = aura("Blast", SA_TRIGGER_PROP_NEW_RND_E, 1);
    SpecialAbilityData* after = aura("After", SA_TRIGGER_PROP_NEW_RND_C, 1);
    addEffect(blast, SA_EFFECT_FLUFF_ENT);
    addEffect(after, SA_EFFECT_FLUFF_CELL);
    const Handle<Prop> crate = TestBattleMap::propAt(0, 2, 0)->getHandle();
    crate->setSpecialAbilities(
        std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{blast, after}));
    // The effect runs once per target, so on the second run the crate may already be gone; the
    // handle is looked up each time instead of keeping a pointer.
    track(SA_EFFECT_FLUFF_ENT, [crate](EffectRun&) {
        if (Prop* p = crate.get()) p->crush(true, 0);
    });
    track(SA_EFFECT_FLUFF_CELL);
    battle().saProps = {crate};
    battle().roundStartStep = 0;
    EXPECT_FALSE(game().runPhaseRoundStart());
    EXPECT_EQ(crate.get(), nullptr);
    // The blast reached both units beside the crate; the crate's second ability never ran.
    EXPECT_THAT(at, ElementsAre(Pos3D(0, 3, 0), Pos3D(1, 1, 0)));
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF_ENT, SA_EFFECT_FLUFF_ENT));
}
