// Ability lines, effect lines, conditions and messages of the special-abilities dataset.

#include "ability_fixture.h"
#include "data/dataset.h"

namespace {
// The six effect fields that close an ability line, with the space that joins them on. The eight
// fields before them, from the tag to the trigger message's text, bring the line to the fourteen
// the loader expects.
const std::string kFluff = " FLUFF - - - - -";
}

using AbilityLoader = AbilityLoaderTest;

TEST_F(AbilityLoader, LineFormat) {
    // A line with two faults fixes the order of the checks. REVEAL_CELL comes with the condition
    // E_HP>BAD=1, whose value is no number, yet the refusal is about the missing actor: the effect
    // type is held against the trigger before the effect's conditions are read.
    struct Case {
        const char* name;
        std::string text;
        std::string refusal;
    } cases[] = {
        {"comment lines count", "// abilities\nT - MOVE - - -\n",
         "Error in line 2: Incorrect data count, expected 14 elements in line: \"T - MOVE - - -\""},
        // A one-word line is one field, so "+" alone is an effect line without its six fields.
        {"lone plus", "T - MOVE - - - - -" + kFluff + "\n+\n",
         "Error in line 2: Incorrect data count, expected 6 elements in line: \"+\""},
        {"thirteen fields", "T - MOVE - - - - FLUFF - - - - -\n",
         "Error in line 1: Incorrect data count, expected 14 elements in line: \"T - MOVE - - - - FLUFF - - "
         "- - -\""},
        {"fifteen fields", "T - MOVE - - - - -" + kFluff + " x\n",
         "Error in line 1: Incorrect data count, expected 14 elements in line: \"T - MOVE - - - - - FLUFF - "
         "- - - - x\""},
        {"effect line short", "T - MOVE - - - - -" + kFluff + "\n+ FLUFF - - - -\n",
         "Error in line 2: Incorrect data count, expected 6 elements in line: \"+ FLUFF - - - -\""},
        {"effect line long", "T - MOVE - - - - -" + kFluff + "\n+ FLUFF - - - - - x\n",
         "Error in line 2: Incorrect data count, expected 6 elements in line: \"+ FLUFF - - - - - x\""},
        {"unknown trigger", "T - WALK - - - - -" + kFluff + "\n",
         "Error in line 1: T specifies unknown saTriggerType: WALK"},
        {"unknown effect", "T - MOVE - - - - - BLINK - - - - -\n",
         "Error in line 1: T specifies unknown saEffectType: BLINK"},
        {"duplicate tag",
         "T - MOVE - - - - -" + kFluff + "\nU - MOVE - - - - -" + kFluff + "\n\nT - MOVE - - - - -" + kFluff +
             "\n",
         "Error in line 4: Duplicate tag found: \"T\""},
        {"effect type needs an actor", "T - PROP_DESTROYED - - - - - REVEAL_CELL E_HP>BAD=1 - - - -\n",
         "Error in line 1: T effect type (REVEAL_CELL) incompatible with indicated trigger: PROP_DESTROYED "
         "(trigger "
         "provides no actor)"},
        {"unnamed projectile", "T - MOVE - - - - - PROJ_SHOOT - ITEM=gun|FAIL%=0|BASE_HIT=1 - - -\n",
         "Error in line 1: T requires a name for its effect type: PROJ_SHOOT"},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once for the whole test, so each case calls it again. Without
        // that, a tag registered by an earlier case would still be there and T would be refused as
        // a duplicate.
        SetUp();
        EXPECT_EQ(load(c.text), c.refusal) << c.name;
    }
}

// Trigger data and effect data share one reader: each of its refusals, in the words of either field,
// and an item's value read before the next item's syntax is looked at.
TEST_F(AbilityLoader, DataFieldRefusals) {
    // A data field of "-" still goes through the check for required keys, which is why EXPLODE
    // without data is refused for its missing EXPLOSION. In TU_COST=x|EN_COST both items are
    // faulty, and the refusal names x because items are finished one at a time from the left.
    struct Case {
        const char* name;
        std::string text;
        std::string refusal;
    } cases[] = {
        {"trigger item without =", "T - ENT_MANIP - TU_COST - - -" + kFluff + "\n",
         "Error in line 1: T trigger data missing an assignment operator in \"TU_COST\""},
        {"effect item without =", "T - MOVE - - - - - FLUFF - WEIGHT - - -\n",
         "Error in line 1: T effect data missing an assignment operator in \"WEIGHT\""},
        {"unknown effect key", "T - MOVE - - - - - FLUFF - GLOW=1 - - -\n",
         "Error in line 1: T specifies unknown saEffectDataType: GLOW"},
        {"effect without its required data", "T - MOVE - - - - - EXPLODE - - - - -\n",
         "Error in line 1: T effect (EXPLODE) missing required data parameter: EXPLOSION"},
        {"effect parameter refused", "T - MOVE - - - - - FLUFF - WEIGHT=1(2) - - -\n",
         "Error in line 1: T trigger effect data (WEIGHT) provides unnecesary additional parameter"},
        {"trigger value before next item", "T - ENT_MANIP - TU_COST=x|EN_COST - - -" + kFluff + "\n",
         "Error in line 1: T specifies a value that is not a whole number for TU_COST: x"},
        {"effect value before next item", "T - MOVE - - - - - FLUFF - WEIGHT=x|PARTICLE - - -\n",
         "Error in line 1: T specifies a value that is not a whole number for WEIGHT: x"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty compendium, so the line number and the tag mean the same
        // in every row.
        SetUp();
        EXPECT_EQ(load(c.text), c.refusal) << c.name;
    }
}

TEST_F(AbilityLoader, RecordFromALineWithoutTriggerData) {
    // Quotes keep a text with a space in one field, so "Battle cry" does not upset the count of
    // fourteen. The "+" line has no tag of its own and joins the ability above it.
    ASSERT_EQ(load("Scream \"Battle cry\" MOVE - - - - -" + kFluff + "\n+ FLUFF - - - - -\n"), "");
    ASSERT_EQ(specialAbilityCompendium.size(), 1u);
    const SpecialAbilityData& a = ability("Scream");
    // Ids follow the order of loading and start at 0, so the first ability gets a valid id that
    // must not be taken for "none".
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(a.name, "Battle cry");
    EXPECT_EQ(a.triggerType, SA_TRIGGER_MOVE);
    EXPECT_EQ(a.effects.size(), 2u);
    // With no trigger data these members keep their defaults. SA_USE_TIME_COUNT lies one past the
    // last real value and so means that no TU_TYPE was given.
    EXPECT_TRUE(a.SELF_OK);
    EXPECT_EQ(a.TU_TYPE, SA_USE_TIME_COUNT);
    // Messages are referred to by index, where 0 is valid, so -1 marks an ability or effect
    // without one.
    EXPECT_EQ(a.triggerMessage, -1);
    EXPECT_EQ(a.effects[1]->effectMessage, -1);
}

// A statistic's name in a save may hold a control byte only where a SCORE effect's name does: the
// loader notes those names (a line break written in one too) as what makes a statistic's name.
TEST_F(AbilityLoader, AScoreEffectsNameIsNotedAsWhatMakesAStatisticsName) {
    // The noted bytes are shared beyond this test. They are forgotten first, so that only this
    // line's name can account for what is found below.
    forgetDataTextBytes();
    // The literal is split after \x01 because a hex escape swallows every hex digit behind it, and
    // the a and c of "acons" would become part of the byte. The \\n puts a backslash and an n into
    // the data line, which the loader turns into a real line break.
    ASSERT_EQ(load("T - MOVE - - - - - SCORE - \"SCORE_TYPE=XSTAT|SCORE_NAME=Be\x01"
                   "acons\\nlit|SCORE_VALUE=1\" "
                   "- - -\n"),
              "");
    ASSERT_EQ(ability("T").effects.front()->scoreName,
              "Be\x01"
              "acons\nlit");
    // 0x01 stands in the data as it is, while 0x0A appears only once the written \n is converted,
    // so the name must be noted after that step. Bytes are kept by kind of text: a score name's
    // byte also counts under Any but not under UnitNames.
    for (const unsigned char byte : {0x01, 0x0A}) {
        EXPECT_TRUE(dataTextsHold(DataTexts::ScoreEffectNames, byte)) << int{byte};
        EXPECT_TRUE(dataTextsHold(DataTexts::Any, byte)) << int{byte};
        EXPECT_FALSE(dataTextsHold(DataTexts::UnitNames, byte)) << int{byte};
    }
    // Forgotten again so that later tests do not find this name's bytes.
    forgetDataTextBytes();
}

// Conditions on a unit, prop, item or cell need a trigger that provides that object or an actor.
// MOVE may test E_HP, while PROP_DESTROYED provides neither actor nor unit and may test P_INTEG
// but not E_HP. DMG_TYPE and SA_NAME depend on the trigger itself: ENT_HIT allows the first and
// refuses the second.
TEST_F(AbilityLoader, TriggerConditions) {
    // E_SA_COUNT(T) on T's own line is refused because the trigger conditions are read before T is
    // registered.
    struct Case {
        const char* trigger;
        const char* conditions;
        const char* refusal;  // after "Error in line 1: T", "" when the line loads
    } cases[] = {
        {"MOVE", "E_HP<=50", ""},
        {"MOVE", "E_HP=50",
         " uses unrecognized trigger condition formatting (should be [condition][operator][value])"},
        {"MOVE", "E_TRAIT(Brave)==1", ""},
        {"MOVE", "E_TRAIT==1", " trigger condition E_TRAIT does not provide required additional parameter"},
        {"MOVE", "E_HP(3)>0", " trigger condition E_HP provides unnecesary additional parameter"},
        {"MOVE", "E_TRAIT(Brave==1",
         " trigger condition does not properly enclose parameter with delimiters (\"()\")"},
        {"MOVE", "E_TRAIT(Shy)==1", " trigger condition E_TRAIT specifies unknown trait: Shy"},
        {"MOVE", "E_FACTION_SPOT(Martians)>0",
         " trigger condition E_FACTION_SPOT specifies unknown faction: Martians"},
        {"MOVE", "E_SA_COUNT(T)>0", " trigger condition E_SA_COUNT specifies unknown ability T"},
        {"MOVE", "E_LUCK>1", " specifies unknown saConditionType: E_LUCK"},
        {"PROP_DESTROYED", "P_INTEG<5", ""},
        {"PROP_DESTROYED", "E_HP<5",
         " specifies a trigger condition that requires either an actor or entity: E_HP(trigger does not "
         "provide "
         "actor/entity reference)"},
        {"PROP_DESTROYED", "I_TAG==x",
         " specifies a trigger condition that requires either an actor or item: I_TAG(trigger does not "
         "provide "
         "actor/item reference)"},
        {"ITEM_DESTROYED", "P_TAG==x",
         " specifies a trigger condition that requires either an actor or prop: P_TAG(trigger does not "
         "provide "
         "actor/prop reference)"},
        {"PROP_DESTROYED", "C_FIRE>0",
         " specifies a trigger condition that requires either an actor or cell: C_FIRE(trigger does not "
         "provide "
         "actor/cell reference)"},
        {"MOVE_ON_CELL", "C_FIRE>0", ""},
        {"MOVE", "DMG_TYPE==HE", " specifies an incompatible special condition type for trigger: DMG_TYPE"},
        {"ENT_HIT", "DMG_TYPE==HE", ""},
        {"ENT_CASTED", "SA_NAME==Fly", ""},
        {"ENT_HIT", "SA_NAME==Fly", " specifies an incompatible special condition type for trigger: SA_NAME"},
        {"MOVE", "COOLDOWN==0", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        std::string line = std::string("T - ") + c.trigger + " " + c.conditions + " - - - -" + kFluff + "\n";
        // An accepted row expects an entirely empty result, so the common prefix is added only
        // when refusal has a first character.
        EXPECT_EQ(load(line), *c.refusal ? std::string("Error in line 1: T") + c.refusal : "")
            << c.trigger << " " << c.conditions;
    }
}

TEST_F(AbilityLoader, ConditionPartsAndParameters) {
    // A has to come first: the name in E_SA_COUNT(A) is looked up while T's line is read, so an
    // ability further down would be unknown. Coming first also gives A the id 0 expected below.
    ASSERT_EQ(
        load("A - MOVE - - - - -" + kFluff + "\n" +
             "T - MOVE E_HP<=50|E_TRAIT(Brave)==1|E_FACTION_RANGE(Civilian)<5|E_SA_COUNT(A)!%3 - - - -" +
             kFluff + "\n"),
        "");
    const auto& c = ability("T").triggerConditions;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].conditionType, SA_CONDITION_E_HP);
    // The longer operator has to win. Reading E_HP<=50 with "<" would leave "=50" as the value.
    EXPECT_EQ(c[0].compareOperator, COMPARISON_LESS_EQUAL);
    // The value stays a text, since some conditions compare numbers and others compare names.
    EXPECT_EQ(c[0].value, "50");
    // Names are replaced by ids while loading, and the id is stored as text in the same member.
    EXPECT_EQ(c[1].parameter, "4");  // the trait's id
    EXPECT_EQ(c[2].parameter, "2");  // "Civilian" is faction kind 2
    EXPECT_EQ(c[3].parameter, "0");  // the ability's id
    // "!%" must be recognised as a whole; taken as "%" it would mean the opposite and leave the
    // "!" behind.
    EXPECT_EQ(c[3].compareOperator, COMPARISON_NOT_MULTIPLE);
}

// Brackets are not stored as such but become one end index for each condition. Unbalanced brackets
// are accepted: a "]" without its "[" closes a group that began at the first condition, and a "["
// that is never closed groups nothing.
TEST_F(AbilityLoader, BracketGroups) {
    struct Case {
        const char* conditions;
        // Entry i is the index just past the group that condition i belongs to, and a condition
        // outside brackets is a group of one. In E_HP>1|[E_TU>1|E_EN>1]|E_ST>1 the conditions 1
        // and 2 share the end 3, which gives 1, 3, 3, 4.
        std::vector<int> ends;
    } cases[] = {
        {"[E_HP>1|E_TU>1]|E_EN>1", {2, 2, 3}},
        {"E_HP>1|E_TU>1]|E_EN>1", {2, 2, 3}},
        {"[E_HP>1|E_TU>1|E_EN>1", {1, 2, 3}},
        {"E_HP>1|[E_TU>1|E_EN>1]|E_ST>1", {1, 3, 3, 4}},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(load(std::string("T - MOVE ") + c.conditions + " - - - -" + kFluff + "\n"), "")
            << c.conditions;
        EXPECT_EQ(ability("T").triggerGroupEnds, c.ends) << c.conditions;
        // The two vectors run in parallel, so a condition without an end index would break reading
        // them together.
        EXPECT_EQ(ability("T").triggerConditions.size(), c.ends.size());
    }
}

// Effect conditions share the syntax of trigger conditions but not their limits. COOLDOWN and
// E_HELD_ITEM_CONSUME are refused here, and COOLDOWN is fine on a trigger.
TEST_F(AbilityLoader, EffectConditions) {
    // Ability names are looked up at once and not queued, so naming U is refused even though U is
    // defined on the very next line. An ability's first effect cannot name its own ability either.
    struct Case {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"T - MOVE - - - - - FLUFF COOLDOWN==0 - - - -\n",
         "Error in line 1: T effect specifies a condition type compatible only with triggers: COOLDOWN"},
        {"T - MOVE - - - - - FLUFF E_HELD_ITEM_CONSUME==1 - - - -\n",
         "Error in line 1: T effect uses condition E_HELD_ITEM_CONSUME, which is not allowed on effects (use "
         "an "
         "associated DESTROY_ITEM effect instead)"},
        {"T - MOVE - - - - - FLUFF E_HP - - - -\n",
         "Error in line 1: T uses unrecognized effect condition formatting (should be "
         "[condition][operator][value])"},
        {"T - MOVE - - - - - FLUFF E_TRAIT==1 - - - -\n",
         "Error in line 1: T effect condition E_TRAIT does not provide required additional parameter"},
        {"T - MOVE - - - - - FLUFF E_SA_COUNT(T)>0 - - - -\n",
         "Error in line 1: T effect condition E_SA_COUNT specifies unknown ability T"},
        {"T - MOVE - - - - - FLUFF E_SA_COUNT(U)>0 - - - -\nU - MOVE - - - - -" + kFluff + "\n",
         "Error in line 1: T effect condition E_SA_COUNT specifies unknown ability U"},
        // Its own effect lines find the ability: it is registered with its first effect.
        {"T - MOVE - - - - -" + kFluff + "\n+ FLUFF E_SA_COUNT(T)>0 - - - -\n", ""},
        // Effect conditions are not tested against what the trigger provides.
        {"T - PROP_DESTROYED - - - - - FLUFF E_HP>0 - - - -\n", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(load(c.text), c.refusal) << c.text;
    }
}

// A message takes three fields: knowledge, style and text. DEFAULT takes the knowledge or the
// style that belongs to the trigger or effect type, and "-" as knowledge means no message at all,
// whatever the other two fields hold.
TEST_F(AbilityLoader, MessageTemplates) {
    ASSERT_EQ(load("T - MOVE - - DEFAULT DEFAULT \"runs away\" FLUFF - - DEFAULT ALERT \"trips\"\n"
                   "+ PANIC_ATTACK - - DEFAULT DEFAULT \"panics\"\n"
                   "+ FLUFF - - - anything \"at all\"\n"
                   "U - MOVE - - - nothing here FLUFF - - POS DEBUG \"glows\"\n"),
              "");
    // The list already holds 124 messages before the load. The two abilities add four, at 124 to
    // 127, in the order in which their lines are read.
    ASSERT_EQ(messages.size(), 128u);
    EXPECT_EQ(ability("T").triggerMessage, 124);
    EXPECT_EQ(messages[124].tag, "T");
    EXPECT_EQ(messages[124].knowledge, SA_KNOWLEDGE_ACTION);
    // DEFAULT as style gives the style of the trigger type, here MOVE; an effect's message takes
    // the one of its effect type in the same way.
    EXPECT_EQ(messages[124].style, triggerStyle(SA_TRIGGER_MOVE));
    EXPECT_EQ(messages[124].text, "runs away");
    EXPECT_EQ(ability("T").effects[0]->effectMessage, 125);
    // ALERT names a style outright, so FLUFF's own style is not used.
    EXPECT_EQ(messages[125].style, style(1));
    EXPECT_EQ(messages[125].knowledge, SA_KNOWLEDGE_POS);  // FLUFF's default
    EXPECT_EQ(ability("T").effects[1]->effectMessage, 126);
    EXPECT_EQ(messages[126].knowledge, SA_KNOWLEDGE_PLAYER);
    EXPECT_EQ(messages[126].style, effectStyle(SA_EFFECT_PANIC_ATTACK));
    // Knowledge is "-", so "anything" is not looked up as a style and no index is used up: the
    // next message, in U, gets 127.
    EXPECT_EQ(ability("T").effects[2]->effectMessage, -1);
    EXPECT_EQ(ability("U").triggerMessage, -1);
    EXPECT_EQ(ability("U").effects[0]->effectMessage, 127);
}

// The knowledge field decides whether there is a message to check. PROP_DESTROYED refuses a
// trigger message, but the same line with "-" as knowledge loads although style and text are
// filled in.
TEST_F(AbilityLoader, MessageRefusals) {
    struct Case {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"T - PROP_DESTROYED - - DEFAULT DEFAULT x" + kFluff + "\n",
         "Error in line 1: T uses a trigger message for an incompatible trigger type (PROP_DESTROYED)"},
        {"T - PROP_DESTROYED - - - DEFAULT x" + kFluff + "\n", ""},
        {"T - MOVE - - LOUD DEFAULT x" + kFluff + "\n",
         "Error in line 1: T specifies unknown msgKnowledgeType: LOUD"},
        {"T - MOVE - - POS FANCY x" + kFluff + "\n",
         "Error in line 1: T specifies unknown trigger message style: FANCY"},
        {"T - MOVE - - - - - FLUFF - - SOMETIMES DEFAULT x\n",
         "Error in line 1: T specifies unknown msgKnowledgeType: SOMETIMES"},
        {"T - MOVE - - - - - FLUFF - - POS FANCY x\n",
         "Error in line 1: T specifies unknown effect msg style: FANCY"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(load(c.text), c.refusal) << c.text;
    }
    // The style lookup leaves its own entry before the refusal.
    EXPECT_EQ(entries(LOG_ERROR).back(), "Object not found: FANCY | getCompendiumObject()");
}

TEST_F(AbilityLoader, MissingFileIsFatal) {
    // A fatal log entry reaches the test as an exception. FAIL covers the other outcome, in which
    // loading returns normally from a file that cannot be opened.
    try {
        loadSpecialAbilities("/nonexistent/objects/special_abilities.xt");
        FAIL() << "no fatal entry";
    } catch (const FatalLogError& e) {
        // The entry names the full path as passed in, followed by the place that raised it.
        EXPECT_STREQ(e.what(),
                     "Unable to open /nonexistent/objects/special_abilities.xt | GM::loadDataset()");
    }
}

// An effect line above every ability line used to join no ability at all and read a null record.
TEST_F(AbilityLoader, EffectLineBeforeTheFirstAbilityIsRefused) {
    EXPECT_EQ(load("// effects first\n+ FLUFF - - - - -\nT - MOVE - - - - -" + kFluff + "\n"),
              "Error in line 2: effect line (\"+\") has no ability line above it");
    // Loading stops at the refusal: the valid T line further down is not registered.
    EXPECT_TRUE(specialAbilityCompendium.empty());
}

// A "%" or "!%" condition with 0 (or no number) used to divide by zero when it was tested.
TEST_F(AbilityLoader, ModuloConditionByZeroIsRefused) {
    // A multiple of 0 cannot be tested, since the remainder would need a division by 0. The line
    // is refused on loading, before any trigger can reach the condition.
    EXPECT_EQ(
        load("T - MOVE E_HP%0 - - - -" + kFluff + "\n"),
        "Error in line 1: T trigger condition E_HP tests multiples of a value that is not a non-zero whole "
        "number: 0");
    SetUp();
    // "many" holds no number and falls under the same rule, which applies to "!%" as to "%" and to
    // effect conditions as to trigger conditions.
    EXPECT_EQ(
        load("T - MOVE - - - - - FLUFF E_TU!%many - - - -\n"),
        "Error in line 1: T effect condition E_TU tests multiples of a value that is not a non-zero whole "
        "number: many");
    SetUp();
    // The counterpart with a usable divisor must load, or a loader that refused every "%" would
    // pass this test.
    EXPECT_EQ(load("T - MOVE E_HP%2 - - - -" + kFluff + "\n"), "");
}

// A DIV effect whose VALUE range held 0 used to divide by zero when it ran.
TEST_F(AbilityLoader, DivisionByARangeHoldingZeroIsRefused) {
    // VALUE is a range, and one 0 inside it is enough for a refusal: 0-3 could work with 1, 2 or 3
    // but may also yield 0. The rule looks at the statistic too, as the WOUNDS row shows.
    struct Case {
        const char* data;
        const char* refusal;
    } cases[] = {
        {"STAT=TU|OPERATOR=DIV|VALUE=0", "Error in line 1: T divides by a VALUE range that holds 0"},
        {"STAT=TU|OPERATOR=DIV|VALUE=0-3", "Error in line 1: T divides by a VALUE range that holds 0"},
        {"STAT=HP|OPERATOR=DIV|VALUE=-4|DMG_TYPE=AP", ""},  // "-4" is 1 to 4
        {"STAT=TU|OPERATOR=DIV|VALUE=2", ""},
        {"STAT=WOUNDS|OPERATOR=DIV|VALUE=0", ""},  // halves without reading the value
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(load(std::string("T - MOVE - - - - - MOD_ENT - ") + c.data + " - - -\n"), c.refusal)
            << c.data;
    }
}

// A MULT effect with a huge VALUE used to overflow the stat it multiplied.
TEST_F(AbilityLoader, MultiplicationThatOverflowsIsRefused) {
    // The upper end of the range decides. 1-5000000 starts at a harmless 1, but its other end is
    // far beyond the limit of 1000.
    EXPECT_EQ(load("T - MOVE - - - - - MOD_ENT - STAT=TU|OPERATOR=MULT|VALUE=1-5000000 - - -\n"),
              "Error in line 1: T multiplies by a VALUE beyond 1000, which overflows the stat");
    SetUp();
    // Both ends of 1-3 lie under the limit, so ordinary multipliers still load.
    EXPECT_EQ(load("T - MOVE - - - - - MOD_ENT - STAT=TU|OPERATOR=MULT|VALUE=1-3 - - -\n"), "");
}

// Texts that are no number used to read as an undefined value.
TEST_F(AbilityLoader, ValueThatIsNotANumberIsRefused) {
    // A minus sign depends on the key. TU_COST=-5 is the plain number -5, whereas keys that take a
    // range, such as NUMBER, read it as a separator and refuse a-b because neither end is a
    // number.
    struct Case {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"T - ENT_MANIP - TU_COST=ten|TU_TYPE=ABSOLUTE - - -" + kFluff + "\n",
         "Error in line 1: T specifies a value that is not a whole number for TU_COST: ten"},
        {"T - ENT_MANIP - TU_COST=99999999999|TU_TYPE=ABSOLUTE - - -" + kFluff + "\n",
         "Error in line 1: T specifies a value out of range for TU_COST: 99999999999"},
        {"T - MOVE - - - - - FLUFF - WEIGHT=3x - - -\n",
         "Error in line 1: T specifies a value that is not a whole number for WEIGHT: 3x"},
        {"T - CAST_ON_ENT - METHOD=MANUAL|RANGE=far|RADIUS=0|VIS=ANY - - -" + kFluff + "\n",
         "Error in line 1: T trigger data syntax error for range: far"},
        {"T - MOVE - - - - - MOD_ENT - STAT=TU|OPERATOR=ADD|VALUE=lots - - -\n",
         "Error in line 1: T effect data syntax error for value: lots"},
        {"T - MOVE - - - - - SPAWN_PROP - NUMBER=a-b|AIR_SPAWN=0|PROP=crate - - -\n",
         "Error in line 1: T effect data syntax error for number: a-b"},
        {"T - ENT_MANIP - TU_COST=-5|TU_TYPE=ABSOLUTE - - -" + kFluff + "\n", ""},
        // A number condition read any other text as 0, which quietly switched its ability off.
        {"T - MELEE_HIT_ENT E_SIZE==x - - - -" + kFluff + "\n",
         "Error in line 1: T trigger condition E_SIZE compares with a value that is not a whole number: x"},
        {"T - MOVE - - - - - FLUFF E_HP_PERCENT<lots - - - -\n",
         "Error in line 1: T effect condition E_HP_PERCENT compares with a value that is not a whole "
         "number: lots"},
        {"T - MOVE RANDOM<=2.5 - - - -" + kFluff + "\n",
         "Error in line 1: T trigger condition RANDOM compares with a value that is not a whole number: 2.5"},
        {"T - MOVE E_TU!= - - - -" + kFluff + "\n",
         "Error in line 1: T trigger condition E_TU compares with a value that is not a whole number: "},
        {"T - MOVE E_TRAIT(Brave)>99999999999 - - - -" + kFluff + "\n",
         "Error in line 1: T trigger condition E_TRAIT compares with a value out of range: 99999999999"},
        // A damage type or attack mode told by a number never matched (the shipped necrospore
        // waited for "DMG_TYPE==1", and no fire ever shrivelled it).
        {"T - PROP_HIT DMG_TYPE==1 - - - -" + kFluff + "\n",
         "Error in line 1: T trigger condition DMG_TYPE compares with a value that names no damage type: 1"},
        {"T - ITEM_FIRED ATTACK_MODE!=SNAPPY - - - -" + kFluff + "\n",
         "Error in line 1: T trigger condition ATTACK_MODE compares with a value that names no attack mode: "
         "SNAPPY"},
        // Conditions on a tag, a name or a kind compare texts.
        {"T - ENT_HIT DMG_AMT>=-1|DMG_TYPE==IN|E_GENDER!=Male|C_MATERIAL==Stone|E_ARMOR_NAME==NONE - - - -" +
             kFluff + "\n",
         ""},
    };
    for (const Case& c : cases) {
        // Several rows reuse the tag T and load without a refusal, so the compendium has to be
        // emptied between them.
        SetUp();
        EXPECT_EQ(load(c.text), c.refusal) << c.text;
    }
}

// A text condition took every operator: "DMG_TYPE!%2" read the name as 0, so "!%" never held and
// "%" always did, and "DMG_TYPE<IN" ordered the names alphabetically; the checker passed both.
TEST_F(AbilityLoader, TextConditionComparesOnlyByEqualOrNotEqual) {
    // The part shared by all refusals of this test. The condition's name goes before it and the
    // operator after it, so each row shows which operator was recognised, "<=" and not "<" for
    // example.
    const std::string notText = " compares a text with an operator other than == and !=: ";
    struct Case {
        // Held without its line break, which is added when the case is loaded.
        std::string line;
        std::string refusal;
    } cases[] = {
        {"T - PROP_HIT DMG_TYPE!%2 - - - -" + kFluff, "T trigger condition DMG_TYPE" + notText + "!%"},
        {"T - PROP_HIT DMG_TYPE%2 - - - -" + kFluff, "T trigger condition DMG_TYPE" + notText + "%"},
        // The operator is the fault, whatever the value after it.
        {"T - PROP_HIT DMG_TYPE%x - - - -" + kFluff, "T trigger condition DMG_TYPE" + notText + "%"},
        {"T - PROP_HIT DMG_TYPE<IN - - - -" + kFluff, "T trigger condition DMG_TYPE" + notText + "<"},
        {"T - PROP_HIT DMG_TYPE<=IN - - - -" + kFluff, "T trigger condition DMG_TYPE" + notText + "<="},
        {"T - ITEM_FIRED ATTACK_MODE>SNAP - - - -" + kFluff,
         "T trigger condition ATTACK_MODE" + notText + ">"},
        {"T - MOVE - - - - - FLUFF [E_HP>5|E_TAG>=Zed] - - - -", "T effect condition E_TAG" + notText + ">="},
        {"T - PROP_HIT DMG_TYPE==IN|DMG_TYPE!=AP|DMG_AMT%2|DMG_AMT!%3|DMG_AMT<=9 - - - -" + kFluff, ""},
    };
    // The last row is the counterpart: on the same PROP_HIT trigger, DMG_AMT takes "%", "!%" and
    // "<=" because it compares numbers. The kind of condition decides, not the trigger. In the
    // bracketed row E_HP>5 passes for the same reason, and only E_TAG is refused.
    for (const Case& c : cases) {
        SetUp();
        // An accepted line must give an empty result, so the prefix with the line number is added
        // only to a real refusal.
        EXPECT_EQ(load(c.line + "\n"), c.refusal.empty() ? "" : "Error in line 1: " + c.refusal) << c.line;
    }
}

// A ")" before the "(" used to cut the parameter out of the text backwards.
TEST_F(AbilityLoader, ClosingParenthesisBeforeOpeningIsRefused) {
    // Both parentheses are present, so looking for each of them is not enough; their order has to
    // be checked before the text between them is taken.
    EXPECT_EQ(
        load("T - MOVE E_TRAIT)Brave(==1 - - - -" + kFluff + "\n"),
        "Error in line 1: T trigger condition does not properly enclose parameter with delimiters (\"()\")");
    SetUp();
    // The same rule for effect data. STAT may take a parameter, so the reversed order is the only
    // fault in this item.
    EXPECT_EQ(
        load("T - MOVE - - - - - MOD_ENT - STAT=TRAIT)Camo(|OPERATOR=ADD|VALUE=1 - - -\n"),
        "Error in line 1: T trigger effect data (STAT) does not properly enclose parameter with delimiters "
        "(\"()\")");
    SetUp();
    // TU_COST expects a number, and ")5(" is none, but the parentheses are checked first and
    // decide the refusal.
    EXPECT_EQ(load("T - ENT_MANIP - TU_COST=)5( - - -" + kFluff + "\n"),
              "Error in line 1: T trigger data (TU_COST) does not properly enclose parameter with delimiters "
              "(\"()\")");
}

// References to props are queued by name while abilities load, and effects receive their record
// later. An effect of a refused line must not enter the queue, since no ability would hold it when
// the props arrive.
TEST_F(AbilityLoader, RefusedLineLeavesNoQueuedReference) {
    // In the second line PROP=barrel stands before the faulty WEIGHT=x, so the name has already
    // been read when the line is refused.
    EXPECT_EQ(load("A - MOVE - - - - - CONVERT_PROP - PROP=crate - - -\n"
                   "T - MOVE - - - - - SPAWN_PROP - NUMBER=1|AIR_SPAWN=0|PROP=barrel|WEIGHT=x - - -\n"),
              "Error in line 2: T specifies a value that is not a whole number for WEIGHT: x");
    // Only the accepted line's prop is left. Names and effects are two parallel lists, so both
    // have to keep the same length.
    EXPECT_EQ(pendingEffectPropNames, std::vector<std::string>{"crate"});
    EXPECT_EQ(pendingEffectPropEffects.size(), 1u);
}

TEST_F(AbilityLoader, DataLinksFindAbilitiesAndCompleteEffects) {
    linkAbilitiesToDatasets();  // as the game's dataset registration does
    // The prop need not exist yet: loading succeeds, and "crate" waits in the queue together with
    // its effect.
    ASSERT_EQ(load("T - PROP_NEW_ROUND - - - - - CONVERT_PROP - PROP=crate - - -\n"), "");
    SpecialAbilityData* found = datasetLinks.abilityByTag("T");
    // The link must give the compendium's own record and not a copy, or what is completed through
    // it would be lost.
    ASSERT_EQ(found, &ability("T"));
    // The holder kind follows from the trigger type: PROP_NEW_ROUND belongs to props.
    EXPECT_EQ(datasetLinks.abilityHolderType(*found), SA_HOLDER_PROP);
    EXPECT_EQ(datasetLinks.abilityTag(*found), "T");
    // An unknown tag gives a null pointer, so a caller has to test the result before using it.
    EXPECT_EQ(datasetLinks.abilityByTag("U"), nullptr);
    // Only the address of this int is used. setEffectProp has to store the pointer without reading
    // through it, since no PropData lies there.
    int record = 0;
    datasetLinks.setEffectProp(*pendingEffectPropEffects[0], reinterpret_cast<const PropData*>(&record));
    // The queued pointer leads to the effect that T itself holds, so setting the prop through the
    // queue shows up in the ability.
    EXPECT_EQ(ability("T").effects[0]->prop, reinterpret_cast<const PropData*>(&record));
}
