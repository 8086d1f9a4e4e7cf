/*
 * Checks how special ability effects change numbers and game objects. The SaModStat tests call the
 * bare arithmetic, saModStat(), with a value, an operator and two bounds. The StatEffectTest tests
 * go the whole way: effect() builds an ability with one MOD effect, run() fires its trigger with
 * Alice as the actor, and the test then reads the changed unit, cell, prop or item.
 * appliedEffectTypes, the handles and the scorekeeper show what was applied, who is still alive
 * and what was counted. The last test lets an ordinary move set the ability off instead of run().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "abilities/effects/stat_effects.h"
#include "data/entity_data.h"
#include "run_fixture.h"
#include "support/log_capture.h"
#include "toolkit/path3d.h"
#include "toolkit/random.h"
#include "world/factions/faction.h"
#include "world/movement/movement_range.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/traits.h"

namespace {

// An operator the table lacks is logged as an ERROR, which is captured here rather than left in
// run.log in the working folder.
class SaModStat : public LogCapture {};

// A bound of -1 means there is no bound on that side. The bounds stop a change from crossing them
// but do not pull back a value that is already outside: 50 + 10 with a maximum of 55 gives 55,
// while 60 + 5 gives 65. Division drops the fraction towards zero, so 7 / 2 is 3 and -7 / 2 is -3.
// SET to the value already held is left alone, even under the minimum, as in 40 with the bounds 50
// and 60.
TEST_F(SaModStat, TableOfOperators) {
    const struct {
        int current, op;
        float value;
        int minimum, maximum, expected;
    } rows[] = {
        {50, OPERATOR_ADD, 10, 0, 55, 55},     {60, OPERATOR_ADD, 5, 0, 55, 65},
        {5, OPERATOR_SUB, 10, 0, -1, 0},       {-3, OPERATOR_SUB, 1, 0, -1, -4},
        {7, OPERATOR_DIV, 2, -1, -1, 3},       {-7, OPERATOR_DIV, 2, -1, -1, -3},
        {40, OPERATOR_SET, 40, 50, 60, 40},    {40, OPERATOR_SET, 70, 0, 60, 60},
        {40, OPERATOR_SET, 10, 20, 60, 20},    {12, OPERATOR_MIN, 3, -1, -1, 0},
        {12, OPERATOR_MAX, 3, -1, -1, 9999},   {12, OPERATOR_MAX, 3, -1, 80, 80},
        {12, OPERATOR_MULT, 2.5f, -1, -1, 30}, {12, OPERATOR_COUNT, 2, -1, -1, 12},
    };
    // OPERATOR_COUNT in the last row is no operator: 12 stays 12 and one error is logged.
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.current << " op " << r.op << " " << r.value);
        EXPECT_EQ(saModStat(r.current, r.op, r.value, r.minimum, r.maximum), r.expected);
    }
    // The whole list is compared, so an error logged by a valid operator in the rows above would
    // fail here too.
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"unrecognized operatorType: " + std::to_string(OPERATOR_COUNT) +
                                       " | saModStat()"});
}

// Results past the int range used to be converted from floating point with undefined behaviour.
TEST_F(SaModStat, ResultsBeyondTheIntRangeAreClamped) {
    // With no bounds given, the int range itself is the limit, and the result stops at its nearer
    // end instead of wrapping round.
    EXPECT_EQ(saModStat(INT_MAX, OPERATOR_ADD, 1e9f, -1, -1), INT_MAX);
    EXPECT_EQ(saModStat(2000000000, OPERATOR_MULT, 1000.0f, -1, -1), INT_MAX);
    EXPECT_EQ(saModStat(-2000000000, OPERATOR_MULT, 1000.0f, -1, -1), INT_MIN);
    // In floating point 5 / 0 is infinity, which is clamped like a very large number. 0 / 0 is not
    // a number and has no nearer end, so there the current value is kept.
    EXPECT_EQ(saModStat(5, OPERATOR_DIV, 0.0f, -1, -1), INT_MAX);
    EXPECT_EQ(saModStat(0, OPERATOR_DIV, 0.0f, -1, -1), 0) << "no number leaves the value";
}

// Compares many random calls with the rules of the bounds, not with a second copy of the function.
// The fixed seed gives the same inputs in every run, so a failure can be repeated, and the trace
// prints the inputs that led to it.
TEST_F(SaModStat, RandomInputsKeepOutOfBoundsValuesWhereTheyAre) {
    Random rng;
    rng.seed(77);
    for (int i = 0; i < 20000; ++i) {
        // The maximum is either absent (-1) or at least lo + 1, so a pair of real bounds never
        // crosses. lo has to be drawn first because the range of hi is built on it.
        const int lo = rng.randInt(-1, 50), hi = rng.randInt(-1, 1) == 0 ? -1 : rng.randInt(lo + 1, lo + 200);
        const int current = rng.randInt(-300, 300);
        const int op = rng.randInt(0, OPERATOR_COUNT - 1);
        // Whole values of every size, with now and then one far past the int range.
        float value = static_cast<float>(rng.randInt(-400, 400));
        // 400 * 1e8 is 4e10, well past an int but still a whole number that fits the long long
        // used for the expected result below.
        if (rng.percent(5)) value *= 1e8f;
        const int r = saModStat(current, op, value, lo, hi);
        SCOPED_TRACE(::testing::Message()
                     << current << " op " << op << " " << value << " [" << lo << "," << hi << "]");
        // SET to the present value must change nothing, whichever bounds were drawn.
        if (op == OPERATOR_SET && value == static_cast<float>(current)) {
            EXPECT_EQ(r, current);
        }
        if (op == OPERATOR_ADD || op == OPERATOR_SUB) {
            // The sum is done in long long, so the expected value cannot overflow where an int
            // would. The value may be negative, so ADD can lower and SUB can raise.
            const long long raw = op == OPERATOR_ADD ? current + static_cast<long long>(value)
                                                     : current - static_cast<long long>(value);
            // The value began under the minimum and did not get past it, so it is kept as
            // computed: with a minimum of 10, 4 + 3 stays 7 and is not lifted to 10. Only the int
            // range still limits it.
            if (lo != -1 && current < lo && raw <= lo) {
                EXPECT_EQ(r, std::max<long long>(raw, INT_MIN)) << "below the minimum stays unpulled";
            } else if (hi != -1 && current > hi && raw >= hi && !(lo != -1 && raw <= lo)) {
                // The mirror case: with a maximum of 55, 60 - 2 stays 58.
                EXPECT_EQ(r, std::min<long long>(raw, INT_MAX)) << "above the maximum stays unpulled";
            }
        }
        // A value that began on the right side of a bound must not end up beyond it.
        if (lo != -1 && current >= lo && op != OPERATOR_SET) {
            EXPECT_GE(r, lo);
        }
        if (hi != -1 && current <= hi && (lo == -1 || hi >= lo)) {
            EXPECT_LE(r, hi);
        }
    }
}

/// Alice (50 in every attribute) stands on a floor with a torch on the cell east of Bob.
class StatEffectTest : public RunTest {
public:
    // The corpse item lets a death leave something on the cell that a test can find. The damage
    // percentages are set to 100 so that the expected health can be worked out from the plain
    // damage.
    void SetUp() override {
        RunTest::SetUp();
        body_.race->corpseItem = item("Body", ITEM_BO);
        body_.race->damagePercent.fill(100);
        torch = addTestPropType("Torch", 'T', map_->stone).id;
        flammable = trait("Flammable")->id;
    }

    /// Runs one MOD effect of the stat as Alice's move ability, on Alice (or the objects).
    SpecialAbilityEffect& effect(int type, int stat, int op, float lo, float hi) {
        // This only builds the ability. Nothing is applied before run() or runOn(), so a caller
        // can still change the returned effect or the target in between. ability_ then points to
        // the newly defined ability, and later runs use that one.
        ability_ = define(tag, SA_TRIGGER_PROJ_HIT_OBJECT);
        SpecialAbilityEffect& e = addEffect(ability_, type);
        e.stat = stat;
        e.statOperator = op;
        // Equal ends make the rolled amount certain, which most tests here need for exact results.
        e.value = FloatRange(lo, hi);
        // The damage type matters where a loss of HP is dealt as damage, and the trait where the
        // stat is SA_STAT_TRAIT. They are set for every effect so that callers need not care.
        e.damageType = DAMAGE_AP;
        e.trait = flammable;
        return e;
    }
    // Fires the trigger with ability_ alone in the list and Alice as the actor, whoever the target
    // is. The result is false when the effect finds no target, as ModEffectWithoutTargetSkips
    // shows.
    bool run(EffectObjects objects) {
        TriggeredAbilityList list = listOf({ability_}, alice);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, objects.entity, objects.prop, objects.item,
                             objects.pos);
    }
    bool runOn(Handle<Entity> unit) { return run({unit, {}, {}, nullptr}); }

    // Dereferences the handle, so it must not be called once Alice has died; ask aliceAlive()
    // first.
    Entity& a() { return *alice.get(); }
    bool aliceAlive() const { return alice.get() != nullptr; }

    // effect() defines the ability under this name. Set it before calling effect() when the name
    // matters, as it does for the counting of potions.
    std::string tag = "Tonic";
    SpecialAbilityData* ability_ = nullptr;
    // Ids that serve as indexes into propCompendium and traitCompendium.
    int torch = 0, flammable = 0;
};

// One row for each stat and operator pair. Alice starts with 50 in every attribute, and a row may
// prepare her with setup before the effect runs. A null setup means that she is used as she is.
TEST_F(StatEffectTest, ModEntityRowPerStat) {
    using Check = std::function<void(StatEffectTest&)>;
    const struct {
        const char* name;
        int stat, op;
        float value;
        std::function<void(StatEffectTest&)> setup;
        Check check;
    } rows[] = {
        {"TU ADD passes the maximum, reservation cleared", SA_STAT_TU, OPERATOR_ADD, 5,
         [](StatEffectTest& t) { WorldTestAccess::reserve(t.a(), 20, 0); },
         [](StatEffectTest& t) {
             // 50 + 5 passes the maximum of 50, because ADD on TU is not held to it. The 20
             // reserved TU are dropped by the change.
             EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_TU), 55);
             EXPECT_EQ(t.a().getReservedTU(), 0);
         }},
        {"TU MAX fills to the maximum", SA_STAT_TU, OPERATOR_MAX, 0,
         [](StatEffectTest& t) {
             t.a().setAttribCurrent(ATTRIB_TU, 30);
             WorldTestAccess::reserve(t.a(), 20, 0);
         },
         [](StatEffectTest& t) {
             // MAX stops at the unit's own maximum of 50, not at the 9999 that saModStat() gives
             // when there is no bound.
             EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_TU), 50);
             EXPECT_EQ(t.a().getReservedTU(), 0);
         }},
        {"TU_MAX lowered lowers TU", SA_STAT_TU_MAX, OPERATOR_SUB, 30,
         [](StatEffectTest& t) { WorldTestAccess::reserve(t.a(), 10, 0); },
         [](StatEffectTest& t) {
             // 50 - 30 leaves a maximum of 20, and the current TU may not stay above it. The
             // reservation goes even though its 10 TU would still fit.
             EXPECT_EQ(t.a().getAttribMax(ATTRIB_TU), 20);
             EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_TU), 20);
             EXPECT_EQ(t.a().getReservedTU(), 0);
         }},
        {"EN_MAX lowered lowers EN, never below 10", SA_STAT_EN_MAX, OPERATOR_SET, 4, nullptr,
         [](StatEffectTest& t) {
             // The 4 is raised to the floor of 10, and the current value follows the new maximum
             // down from 50.
             EXPECT_EQ(t.a().getAttribMax(ATTRIB_EN), 10);
             EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_EN), 10);
         }},
        {"EN MAX fills to the maximum", SA_STAT_EN, OPERATOR_MAX, 0,
         [](StatEffectTest& t) { t.a().setAttribCurrent(ATTRIB_EN, 3); },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_EN), 50); }},
        {"ARMOR_RANDOM lowers one side", SA_STAT_ARMOR_RANDOM, OPERATOR_SUB, 2,
         [](StatEffectTest& t) {
             // The type's armour and the unit's own are separate values. Both are set, so that the
             // unit starts at its base on every side.
             const_cast<EntityData*>(t.a().getData())->naturalArmor = {9, 9, 9, 9, 9};
             WorldTestAccess::naturalArmor(t.a()) = {9, 9, 9, 9, 9};
         },
         [](StatEffectTest& t) {
             const auto& v = t.a().getArmorValues();
             // The side is drawn at random, so the test counts values instead of naming a side:
             // one is 9 - 2 = 7 and four are untouched.
             EXPECT_EQ(std::count(v.begin(), v.end(), 7), 1);
             EXPECT_EQ(std::count(v.begin(), v.end(), 9), 4);
         }},
        {"HP SUB past any health kills", SA_STAT_HP, OPERATOR_SUB, 2e9f, nullptr,
         [](StatEffectTest& t) { EXPECT_FALSE(t.aliceAlive()); }},
        {"HP DIV 2 on 40 deals 20", SA_STAT_HP, OPERATOR_DIV, 2,
         [](StatEffectTest& t) { t.a().setAttribCurrent(ATTRIB_HP, 40); },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_HP), 20); }},
        {"HP DIV 2 through 5 front armour", SA_STAT_HP, OPERATOR_DIV, 2,
         [](StatEffectTest& t) {
             t.a().setAttribCurrent(ATTRIB_HP, 40);
             WorldTestAccess::naturalArmor(t.a())[0] = 5;
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_HP), 25); }},
        {"HP DIV 2 with IGNORE_ARMOR", SA_STAT_HP, OPERATOR_DIV, 2,
         [](StatEffectTest& t) {
             t.a().setAttribCurrent(ATTRIB_HP, 40);
             WorldTestAccess::naturalArmor(t.a())[0] = 5;
             // effects[0] exists here because the loop below calls effect() before setup.
             t.ability_->effects[0]->ignoreArmor = true;
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_HP), 20); }},
        {"HP ADD within the maximum", SA_STAT_HP, OPERATOR_ADD, 30,
         [](StatEffectTest& t) { t.a().setAttribCurrent(ATTRIB_HP, 40); },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_HP), 50); }},
        {"HP_MAX below HP lowers it", SA_STAT_HP_MAX, OPERATOR_SET, 30, nullptr,
         [](StatEffectTest& t) {
             EXPECT_EQ(t.a().getAttribMax(ATTRIB_HP), 30);
             EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_HP), 30);
             // A unit that is knocked out holds a body item, so an empty list means Alice is still
             // on her feet.
             EXPECT_TRUE(t.a().getBodyItems().empty());
         }},
        {"HP_MAX below the stun knocks out", SA_STAT_HP_MAX, OPERATOR_SET, 30,
         [](StatEffectTest& t) { t.a().setStun(35); },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getBodyItems().size(), 1u); }},
        {"STUN_LEVEL MAX knocks out", SA_STAT_STUN_LEVEL, OPERATOR_MAX, 0, nullptr,
         [](StatEffectTest& t) {
             // The stun is filled to 50, which equals her health, and that is enough to knock her
             // out.
             EXPECT_EQ(t.a().getStun(), 50);
             EXPECT_EQ(t.a().getBodyItems().size(), 1u);
         }},
        {"STUN_LEVEL MAX on an immune race", SA_STAT_STUN_LEVEL, OPERATOR_MAX, 0,
         [](StatEffectTest& t) { const_cast<RaceData*>(t.a().getRace())->immuneToStun = true; },
         [](StatEffectTest& t) {
             // Immunity does not stop the level from rising; it stops the knockout.
             EXPECT_EQ(t.a().getStun(), 50);
             EXPECT_TRUE(t.a().getBodyItems().empty());
         }},
        {"MO ADD stops at 100", SA_STAT_MO, OPERATOR_ADD, 80, nullptr,
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_MO), 100); }},
        {"BR SUB stops at 1", SA_STAT_BR, OPERATOR_SUB, 80, nullptr,
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getAttribCurrent(ATTRIB_BR), 1); }},
        {"ARMOR_ALL ADD up to each side's base", SA_STAT_ARMOR_ALL, OPERATOR_ADD, 100,
         [](StatEffectTest& t) {
             const_cast<EntityData*>(t.a().getData())->naturalArmor = {9, 8, 7, 6, 5};
             WorldTestAccess::naturalArmor(t.a()) = {1, 1, 1, 1, 1};
         },
         [](StatEffectTest& t) {
             // Every side is limited by its own base value, so 1 + 100 ends at a different number
             // on each.
             EXPECT_EQ(t.a().getArmorValues(), (std::array<int32_t, 5>{9, 8, 7, 6, 5}));
         }},
        {"ARMOR_FRONT SUB down to 0", SA_STAT_ARMOR_FRONT, OPERATOR_SUB, 100,
         [](StatEffectTest& t) {
             const_cast<EntityData*>(t.a().getData())->naturalArmor = {9, 8, 7, 6, 5};
             WorldTestAccess::naturalArmor(t.a()) = {7, 6, 6, 6, 6};
         },
         [](StatEffectTest& t) {
             // 7 - 100 stops at 0, and the neighbouring side keeps its 6.
             EXPECT_EQ(t.a().getArmorValues()[0], 0);
             EXPECT_EQ(t.a().getArmorValues()[1], 6);
         }},
        {"WOUNDS SUB 3 on 2", SA_STAT_WOUNDS, OPERATOR_SUB, 3,
         [](StatEffectTest& t) {
             WorldTestAccess::wounds(t.a()) = {1, 0, 1, 0};
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getWoundCount(), 0); }},
        {"WOUNDS DIV on 5 removes 2", SA_STAT_WOUNDS, OPERATOR_DIV, 0,
         [](StatEffectTest& t) {
             WorldTestAccess::wounds(t.a()) = {2, 0, 3, 0};
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getWoundCount(), 3); }},
        {"WOUNDS ADD 4", SA_STAT_WOUNDS, OPERATOR_ADD, 4, nullptr,
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getWoundCount(), 4); }},
        {"FIRE ADD on the unit", SA_STAT_FIRE, OPERATOR_ADD, 3, nullptr,
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getFireLevel(), 3); }},
        {"TRAIT ADD then held", SA_STAT_TRAIT, OPERATOR_ADD, 2, nullptr,
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getTraitDegree(t.flammable), 2); }},
        {"TRAIT SUB to 0 removes", SA_STAT_TRAIT, OPERATOR_SUB, 2,
         [](StatEffectTest& t) {
             t.a().addTrait(
                 std::make_unique<Trait>(Trait{traitCompendium[static_cast<size_t>(t.flammable)].get(), 2}));
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getTrait(t.flammable), nullptr); }},
        {"TRAIT SET 0 removes", SA_STAT_TRAIT, OPERATOR_SET, 0,
         [](StatEffectTest& t) {
             t.a().addTrait(
                 std::make_unique<Trait>(Trait{traitCompendium[static_cast<size_t>(t.flammable)].get(), 5}));
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getTrait(t.flammable), nullptr); }},
        {"TRAIT SET 3 replaces the degree", SA_STAT_TRAIT, OPERATOR_SET, 3,
         [](StatEffectTest& t) {
             t.a().addTrait(
                 std::make_unique<Trait>(Trait{traitCompendium[static_cast<size_t>(t.flammable)].get(), 5}));
         },
         [](StatEffectTest& t) { EXPECT_EQ(t.a().getTraitDegree(t.flammable), 3); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives every row a fresh world, so that a killed or stunned Alice does not reach the next
        // one. TearDown() comes first because the test framework has already called SetUp() once,
        // and it will call the last TearDown() itself.
        TearDown();
        SetUp();
        effect(SA_EFFECT_MOD_ENT, row.stat, row.op, row.value, row.value);
        // Setup has to come after effect(), since a row may change the effect just built, and
        // before runOn(), which applies it.
        if (row.setup) row.setup(*this);
        EXPECT_TRUE(runOn(alice));
        // Exactly one entry: the effect ran once, and no other effect ran along with it.
        EXPECT_EQ(appliedEffectTypes, std::vector<int>{SA_EFFECT_MOD_ENT});
        row.check(*this);
    }
}

// Health set to 0 by ADD, MULT, SET or MIN used to leave the unit standing at 0 HP: it dies.
TEST_F(StatEffectTest, HealthSetToZeroWithoutDamageKills) {
    // SUB and DIV take health as damage, while these four set the new value directly. Each brings
    // 40 to 0 or below: 40 - 50, 40 * 0, a SET to 0, and MIN.
    const struct {
        int op;
        float value;
    } rows[] = {{OPERATOR_ADD, -50}, {OPERATOR_MULT, 0}, {OPERATOR_SET, 0}, {OPERATOR_MIN, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.op);
        TearDown();
        SetUp();
        effect(SA_EFFECT_MOD_ENT, SA_STAT_HP, row.op, row.value, row.value);
        a().setAttribCurrent(ATTRIB_HP, 40);
        EXPECT_TRUE(runOn(alice));
        EXPECT_EQ(alice.get(), nullptr) << "the unit died";
        // Alice stands at (1, 1, 0), and the item is the corpse given to her race in SetUp().
        ASSERT_EQ(cellMap.at(1, 1, 0)->getItems().size(), 1u) << "its corpse lies where it stood";
    }
}

// WOUNDS SUB with an amount of 0 or less never ended its loop; WOUNDS ADD on a unit without
// body parts drew a part from nothing.
TEST_F(StatEffectTest, WoundsWithNothingToDoChangeNothing) {
    // The rolled amount lies between -2 and 0, so whatever is drawn there is nothing to heal, and
    // 1 + 2 = 3 wounds stay.
    effect(SA_EFFECT_MOD_ENT, SA_STAT_WOUNDS, OPERATOR_SUB, -2, 0);
    WorldTestAccess::wounds(a()) = {1, 2, 0, 0};
    EXPECT_TRUE(runOn(alice));
    EXPECT_EQ(a().getWoundCount(), 3);

    const Handle<Entity> blob = newUnit(entity("Blob", "Blob", race("Blob", 1, 9, 6, {}))).getHandle();
    blob->changePos(Pos3D(3, 3, 0), false);
    effect(SA_EFFECT_MOD_ENT, SA_STAT_WOUNDS, OPERATOR_ADD, 3, 3);
    // The effect still counts as applied, although there is no body part that could take a wound.
    EXPECT_TRUE(runOn(blob));
    EXPECT_EQ(blob->getWoundCount(), 0);
}

// Works on one cell step by step, so every expected value builds on the state the earlier steps
// left behind.
TEST_F(StatEffectTest, CellsPropsAndItems) {
    const Pos3D here(3, 2, 0);
    const Handle<Prop> lamp = WorldFactories::createProp(propCompendium[torch].get());
    lamp->setPos(here.x, here.y, here.z);
    // The prop knows its position and the cell knows its prop; both directions have to be set by
    // hand for a prop made outside the map builder.
    cellMap.at(here)->setProp(lamp);
    Cell& cell = *cellMap.at(here);

    effect(SA_EFFECT_MOD_CELL, SA_STAT_SMOKE, OPERATOR_ADD, 40, 40);
    // With only a position given, the target is whatever the effect type looks for there, in this
    // case the cell itself.
    run({{}, {}, {}, &here});
    EXPECT_EQ(cell.getSmokeLevel(), 15) << "a cell holds at most 15";
    effect(SA_EFFECT_MOD_CELL, SA_STAT_SMOKE, OPERATOR_SUB, 6, 6);
    run({{}, {}, {}, &here});
    EXPECT_EQ(cell.getSmokeLevel(), 9);

    effect(SA_EFFECT_MOD_CELL, SA_STAT_FIRE, OPERATOR_SET, 4, 4);
    run({{}, {}, {}, &here});
    EXPECT_EQ(cell.getFireLevel(), 4);
    effect(SA_EFFECT_MOD_PROP, SA_STAT_FIRE, OPERATOR_ADD, 2, 2);
    run({{}, lamp, {}, nullptr});
    // The lamp's fire is its own value: it starts from 0 and ends at 2, although its cell burns at
    // 4.
    EXPECT_EQ(lamp->getFireLevel(), 2);
    effect(SA_EFFECT_MOD_PROP, SA_STAT_TRAIT, OPERATOR_ADD, 3, 3);
    run({{}, lamp, {}, nullptr});
    EXPECT_EQ(lamp->getTraitDegree(flammable), 3);

    const Handle<Item> gem = layItem("Gem", here).getHandle();
    const Handle<Item> coin = layItem("Coin", here).getHandle();
    effect(SA_EFFECT_MOD_ITEM, SA_STAT_TRAIT, OPERATOR_ADD, 1, 1);
    // A position without an item reaches both items lying on the cell.
    run({{}, {}, {}, &here});
    EXPECT_EQ(gem->getTraitDegree(flammable), 1);
    EXPECT_EQ(coin->getTraitDegree(flammable), 1);
    // One entry for two changed items, and none from the runs before: the list holds the effect
    // types of the latest run.
    EXPECT_EQ(appliedEffectTypes, std::vector<int>{SA_EFFECT_MOD_ITEM});
}

TEST_F(StatEffectTest, PotionsAreCountedPerModEffectEvenWithoutChange) {
    gameMode = GAME_CATACLYSM;  // the mode that counts potions
    tag = "HealingPotion";
    effect(SA_EFFECT_MOD_ENT, SA_STAT_HP, OPERATOR_ADD, 0, 0);
    // The second effect has SA_STAT_COUNT, which names no stat, and the first adds 0. Neither
    // changes Alice, yet both count as applied and as a potion, which makes 2.
    addEffect(ability_, SA_EFFECT_MOD_ENT).stat = SA_STAT_COUNT;
    EXPECT_TRUE(runOn(alice));
    EXPECT_EQ(scorekeeper.getScore(SCORE_POTIONS_QUAFFED), 2);
    EXPECT_EQ(scorekeeper.getScore(SCORE_SYRINGES_TESTED), 0);
    EXPECT_EQ(appliedEffectTypes, (std::vector<int>{SA_EFFECT_MOD_ENT, SA_EFFECT_MOD_ENT}));
}

TEST_F(StatEffectTest, ModEffectWithoutTargetSkips) {
    gameMode = GAME_CATACLYSM;
    tag = "Potion";
    effect(SA_EFFECT_MOD_ENT, SA_STAT_TU, OPERATOR_ADD, 1, 1);
    // No unit stands on this cell, so the effect is skipped, the run reports false and the potion
    // is not counted.
    const Pos3D nobody(3, 3, 1);
    EXPECT_FALSE(run({{}, {}, {}, &nobody}));
    EXPECT_EQ(scorekeeper.getScore(SCORE_POTIONS_QUAFFED), 0);
}

// A unit holding a move ability that gives time back: the step pays, the ability refunds, and
// the step ends as stopped by an ability.
TEST_F(StatEffectTest, AStepRunsTheModEffectEndToEnd) {
    SpecialAbilityData* spring = define("SpringStep", SA_TRIGGER_MOVE);
    SpecialAbilityEffect& e = addEffect(spring, SA_EFFECT_MOD_ENT);
    e.stat = SA_STAT_TU;
    e.statOperator = OPERATOR_ADD;
    e.value = FloatRange(5.0f);
    const Handle<Entity> runner = unitHolding("Runner", {spring}, Pos3D(1, 3, 0));
    // The twin has no ability and takes the same kind of step in another row, which shows what the
    // step costs without the refund.
    const Handle<Entity> twin = unitHolding("Twin", {}, Pos3D(1, 0, 0));
    Entity& u = *runner.get();
    cartographer3D.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    dijkstraEntityMovementData::reset();
    const Handle<Faction> side = addFaction(0);
    for (Handle<Entity> h : {runner, twin}) {
        side->addMember(h, true);
        // The same facing for both, so that turning cannot make one step dearer than the other.
        h->setFacing(2);
    }
    const int start = u.getAttribCurrent(ATTRIB_TU);
    ASSERT_EQ(twin->move(Pos3D(2, 0, 0), -1, false, false), MOVE_OK);
    // This relies on both units starting with the same TU, since start was read from the runner.
    const int price = start - twin->getAttribCurrent(ATTRIB_TU);
    EXPECT_GT(price, 0);
    EXPECT_EQ(u.move(Pos3D(2, 3, 0), -1, false, false), MOVE_STOP_ABILITY);
    // The refund comes on top of the payment: with 50 TU and a price of 4, for example, 50 - 4 + 5
    // = 51.
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), start - price + 5);
    EXPECT_EQ(u.getSpecialAbilities()->getAbilities().front()->useCount, 1);
    EXPECT_EQ(appliedEffectTypes, std::vector<int>{SA_EFFECT_MOD_ENT});
}

}  // namespace
