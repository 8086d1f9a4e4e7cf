// The checks and references resolved once the whole special-abilities file is read.

#include "ability_fixture.h"
#include "toolkit/printable.h"

using AbilityProcessing = AbilityLoaderTest;

// Each text must load without complaint, so a refusal in this table comes from process(), which
// looks at the effects of an ability together. A line starting with + adds a further effect to the
// ability above it. The rules concern position: some effects and settings must come first, a
// contingency needs an earlier effect to refer to, and a weight needs a weighted neighbour. With
// weights on 1, 2 and 4 of 4, effects 1 and 2 form a group, but 4 stands alone behind the
// unweighted 3 and is refused.
TEST_F(AbilityProcessing, EffectOrderRules) {
    struct Case {
        const char* name;
        std::string text;
        std::string refusal;
    } cases[] = {
        {"single effect with contingency", "T - MOVE - - - - - FLUFF - CONTINGENCY=PASSED - - -\n",
         "T uses CONTINGENCY setting, which is only compatible with multi-effect abilities"},
        {"contingency on the second",
         "T - MOVE - - - - - FLUFF - - - - -\n+ FLUFF - CONTINGENCY=PASSED - - -\n", ""},
        {"contingency on the first",
         "T - MOVE - - - - - FLUFF - CONTINGENCY=PASSED - - -\n+ FLUFF - - - - -\n",
         "T uses CONTINGENCY setting on its first effect (meaningless)"},
        {"medkit effect second",
         "T Kit MEDKIT_FUNCTION - - - - - MOD_ENT - STAT=TU|OPERATOR=ADD|VALUE=1 - - -\n"
         "+ MED_HEAL - HEAL_CRITICAL=1|HEAL_HP=5 - - -\n",
         "T has a non-primary medkit effect (these must be listed as the first/primary effect)"},
        {"medkit effect first",
         "T Kit MEDKIT_FUNCTION - - - - - MED_HEAL - HEAL_CRITICAL=1|HEAL_HP=5 - - -\n"
         "+ MOD_ENT - STAT=TU|OPERATOR=ADD|VALUE=1 - - -\n",
         ""},
        {"delayed mutation second",
         "T - MOVE - - - - - FLUFF - - - - -\n+ MUTATE_DELAYED - "
         "ENTITY=x|FACTION=SAME|TU=DEFAULT|CARRY_ARMOR_DMG=0 - - -\n",
         "T uses MUTATE_DELAYED effect, which must be listed as the first/primary effect"},
        {"controlled second",
         "T - CAST_ON_CELL - METHOD=MANUAL|RANGE=5|RADIUS=0|VIS=ANY - - - FLUFF - - - - -\n"
         "+ TELEPORT_ITEM - CONTROLLED=1|NO_VERTICAL=0|AIR_OKAY=0|RANGE=3|VIS=ANY - - -\n",
         "T has a non-primary effect for which CONTROLLED is true (these must be listed as the first/primary "
         "effect)"},
        {"weights on 1 and 2 of 3",
         "T - MOVE - - - - - FLUFF - WEIGHT=1 - - -\n+ FLUFF - WEIGHT=2 - - -\n+ FLUFF - - - - -\n", ""},
        {"weight on 2 of 3",
         "T - MOVE - - - - - FLUFF - - - - -\n+ FLUFF - WEIGHT=2 - - -\n+ FLUFF - - - - -\n",
         "T specifies a lone effect with WEIGHT (meaningless, at least two consecutive weighted effects "
         "required)"},
        {"weight on the last",
         "T - MOVE - - - - - FLUFF - - - - -\n+ FLUFF - - - - -\n+ FLUFF - WEIGHT=1 - - -\n",
         "T specifies a lone effect with WEIGHT (meaningless, at least two consecutive weighted effects "
         "required)"},
        {"weights on 1, 2 and 4 of 4",
         "T - MOVE - - - - - FLUFF - WEIGHT=1 - - -\n+ FLUFF - WEIGHT=1 - - -\n+ FLUFF - - - - -\n"
         "+ FLUFF - WEIGHT=1 - - -\n",
         "T specifies a lone effect with WEIGHT (meaningless, at least two consecutive weighted effects "
         "required)"},
    };
    for (const Case& c : cases) {
        // GoogleTest calls SetUp once per test, not once per row. Calling it again here gives
        // every row a fresh start, which matters because all of them define an ability tagged T.
        SetUp();
        // A load failure ends the whole test, since process() would then be judging something
        // other than the row's text.
        ASSERT_EQ(load(c.text), "") << c.name;
        EXPECT_EQ(process(), c.refusal) << c.name;
    }
}

// ALT_TEXT stays inside the effect's data during loading. process() turns it into a message of its
// own, stores that message's index in altText and takes the knowledge setting from the effect's
// ordinary message, so an effect without such a message cannot have one.
TEST_F(AbilityProcessing, AlternativeTexts) {
    // The string stops right after ALT_TEXT= so that each use can append the text itself, followed
    // by the effect's three message columns.
    const std::string sw = "SWITCH_FACTION - FACTION=ALIEN|TU=DEFAULT|SWITCH%=50|DURATION=2|ALT_TEXT=";
    ASSERT_EQ(load("T - MOVE - - DEFAULT DEFAULT go " + sw +
                   "flips ACTION ALERT turns\n"
                   "+ PROJ_SHOOT - ITEM=gun|FAIL%=0|BASE_HIT=1|ALT_TEXT=misses|ALT_TEXT_STYLE=DEBUG POS "
                   "DEFAULT fires\n"),
              "Error in line 2: T requires a name for its effect type: PROJ_SHOOT");

    SetUp();
    ASSERT_EQ(load("T Ray MOVE - - DEFAULT DEFAULT go " + sw +
                   "flips ACTION ALERT turns\n"
                   "+ PROJ_SHOOT - ITEM=gun|FAIL%=0|BASE_HIT=1|ALT_TEXT=misses|ALT_TEXT_STYLE=DEBUG POS "
                   "DEFAULT fires\n"),
              "");
    // The indexes 0 to 126 are taken after loading, so the first message that process() appends
    // gets index 127.
    ASSERT_EQ(messages.size(), 127u);
    ASSERT_EQ(process(), "");
    // Both effects carry an ALT_TEXT, which makes 127 + 2 = 129. They are appended in effect
    // order, hence 127 for the first effect and 128 for the second.
    ASSERT_EQ(messages.size(), 129u);
    const auto& effects = ability("T").effects;
    EXPECT_EQ(effects[0]->altText, 127);
    EXPECT_EQ(messages[127].tag, "T (alt)");
    EXPECT_EQ(messages[127].text, "flips");
    EXPECT_EQ(messages[127].knowledge, SA_KNOWLEDGE_ACTION);  // copied from the effect's message
    // The first effect gives no ALT_TEXT_STYLE, unlike the second.
    EXPECT_EQ(messages[127].style, style(1));
    EXPECT_EQ(effects[1]->altText, 128);
    EXPECT_EQ(messages[128].knowledge, SA_KNOWLEDGE_POS);
    // ALT_TEXT_STYLE=DEBUG governs the alternative text only; the effect's own message column says
    // DEFAULT.
    EXPECT_EQ(messages[128].style, style(0));
    EXPECT_EQ(messages[128].text, "misses");

    SetUp();
    // The three dashes at the end leave the effect without a message, so there is no knowledge
    // setting to copy. Loading still accepts the line.
    ASSERT_EQ(load("T - MOVE - - - - - " + sw + "flips - - -\n"), "");
    EXPECT_EQ(process(), "T requires effect text to use ALT_TEXT (so that knowledge setting can be copied)");

    SetUp();
    ASSERT_EQ(
        load("T Ray MOVE - - - - - PROJ_SHOOT - ITEM=gun|FAIL%=0|BASE_HIT=1|ALT_TEXT=x|ALT_TEXT_STYLE=FANCY "
             "POS DEFAULT y\n"),
        "");
    // The style name passes loading unchecked and is looked up only now. The refusal therefore
    // carries the tag of the alternative message, T (alt), and the failed lookup adds its own
    // entry to the error log.
    EXPECT_EQ(process(), "T (alt) specifies unknown effect msg style: FANCY");
    EXPECT_EQ(entries(LOG_ERROR).back(), "Object not found: FANCY | getCompendiumObject()");
}

// SA= names another ability by tag. The tag is resolved after the whole text is read, so it may
// name a later ability or the ability itself. Existing is not enough: the trigger of the named
// ability must suit the kind of holder, so one triggered by MOVE fits an entity but neither a prop
// nor an item.
TEST_F(AbilityProcessing, AbilityReferences) {
    struct Case {
        const char* name;
        std::string text;
        std::string refusal;
    } cases[] = {
        {"later ability",
         "T - MOVE - - - - - GIVE_SA_ENT - SA=U|DUPLICATES_OK=0 - - -\nU - MOVE - - - - - FLUFF - - - - -\n",
         ""},
        {"itself", "T - MOVE - - - - - REMOVE_SA_ENT - SA=T|FIRST_ONLY=1 - - -\n", ""},
        {"missing", "T - MOVE - - - - - GIVE_SA_ENT - SA=Nope|DUPLICATES_OK=0 - - -\n",
         "T effect data specifies ability (Nope) that does not exist"},
        {"prop ability given to an entity",
         "T - MOVE - - - - - GIVE_SA_ENT - SA=U|DUPLICATES_OK=0 - - -\nU - PROP_NEW_ROUND - - - - - FLUFF - "
         "- - - -\n",
         "T effect data specifies ability (U) that cannot be given to an entity"},
        {"prop ability removed from a prop",
         "T - MOVE - - - - - REMOVE_SA_PROP - SA=U|FIRST_ONLY=0 - - -\nU - PROP_HIT - - - - - FLUFF - - - - "
         "-\n",
         ""},
        {"entity ability removed from a prop",
         "T - MOVE - - - - - REMOVE_SA_PROP - SA=U|FIRST_ONLY=0 - - -\nU - MOVE - - - - - FLUFF - - - - -\n",
         "T effect data specifies ability (U) that cannot be found on a prop"},
        {"item ability given to an item",
         "T - MOVE - - - - - GIVE_SA_ITEM - SA=U|DUPLICATES_OK=0 - - -\nU - ITEM_FELL - - - - - FLUFF - - - "
         "- -\n",
         ""},
        {"entity ability given to an item",
         "T - MOVE - - - - - GIVE_SA_ITEM - SA=U|DUPLICATES_OK=0 - - -\nU - MOVE - - - - - FLUFF - - - - -\n",
         "T effect data specifies ability (U) that cannot be given to an item"},
        {"unrelated effect", "T - MOVE - - - - - MOD_ENT - STAT=TU|OPERATOR=ADD|VALUE=1|SA=T - - -\n",
         "T effect data specifies ability (T) for non-related effect"},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(load(c.text), "") << c.name;
        EXPECT_EQ(process(), c.refusal) << c.name;
    }
    // The loop compares refusal texts only. Loading the first row once more shows that an accepted
    // name also leaves the effect pointing at the loaded ability U itself.
    SetUp();
    ASSERT_EQ(load(cases[0].text), "");
    ASSERT_EQ(process(), "");
    EXPECT_EQ(ability("T").effects[0]->sa, &ability("U"));
}

// Explosions name their abilities as text first, and process() replaces the names with pointers
// into the loaded abilities. Triggers such as EXPL_HIT_CELL and EXPL_HIT_ENT are accepted for
// them, MOVE is not.
TEST_F(AbilityProcessing, ExplosionReferences) {
    const std::string text =
        "Burn - EXPL_HIT_CELL - - - - - FLUFF - - - - -\n"
        "Shock - EXPL_HIT_ENT - - - - - FLUFF - - - - -\n"
        "Walk - MOVE - - - - - FLUFF - - - - -\n";
    ASSERT_EQ(load(text), "");
    // Entries match explosionCompendium by index: 0 is Frag, 1 is Plasma. A dash stands for no
    // abilities and a bar separates several.
    pendingExplosionAbilityNames = {"-", "Burn|Shock"};
    ASSERT_EQ(process(), "");
    EXPECT_TRUE(explosionCompendium[0]->specialAbilities.empty());
    const std::vector<SpecialAbilityData*>& attached = explosionCompendium[1]->specialAbilities;
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0], &ability("Burn"));
    EXPECT_EQ(attached[1], &ability("Shock"));
    EXPECT_EQ(entries(LOG_INFO).back(), "Finding explosion-referenced special abilities");

    SetUp();
    ASSERT_EQ(load(text), "");
    // Walk does exist, so this refusal is about its trigger and not about a failed lookup.
    pendingExplosionAbilityNames = {"Walk", "-"};
    EXPECT_EQ(process(), "Frag specifies special ability with trigger incompatible with explosions (Walk)");

    SetUp();
    ASSERT_EQ(load(text), "");
    // A good first name does not excuse a bad second one, and the refusal quotes just the name
    // that failed.
    pendingExplosionAbilityNames = {"-", "Burn|Fizz"};
    EXPECT_EQ(process(), "Plasma specifies unknown special ability (Fizz)");
}

// The refusals of this step used to log the names they quote raw: control bytes and a
// 3,000-byte name went whole into the log, the checker's output and the fatal screen.
TEST_F(AbilityProcessing, RefusalsQuoteNamesEscapedAndCut) {
    const std::string text = "Burn - EXPL_HIT_CELL - - - - - FLUFF - - - - -\n";
    // The fixed start of the refusal is 42 bytes long and counts towards the length limit, which
    // the long row below has to allow for.
    const std::string head = "Plasma specifies unknown special ability (";
    // In the long row the full message is 42 bytes of head, 3000 of name and a closing bracket,
    // 3043 in all, and that is the size reported. The x's shown fill what the head leaves of
    // kPrintableMessageLimit; the dots and the byte count come on top of the limit.
    const struct {
        const char* name;
        std::string tag;
        std::string shown;
    } rows[] = {
        {"control bytes", "Fi\x1B[2J\x01zz\x7F", head + "Fi\\x1B[2J\\x01zz\\x7F)"},
        {"a long name", std::string(3000, 'x'),
         head + std::string(kPrintableMessageLimit - head.size(), 'x') + "... (" +
             std::to_string(head.size() + 3001) + " bytes)"},
    };
    for (const auto& row : rows) {
        SetUp();
        ASSERT_EQ(load(text), "");
        // The odd name follows a valid one, so it reaches the unknown-ability refusal that quotes
        // it.
        pendingExplosionAbilityNames = {"-", "Burn|" + row.tag};
        EXPECT_EQ(process(), row.shown) << row.name;
    }
}
