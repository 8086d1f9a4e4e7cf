/*
 * Checks how the text files for help, message styles, message templates and ability default styles
 * become shared lists, and how entries are then found by index or tag. Loading turns particle and
 * style tags into pointers line by line and stops fatally at a bad line; a separate processing
 * step checks counts and sets the DEBUG style as the default. Templates name styles, so the style
 * files have to be loaded before them. The lists outlive a single load, so the table tests clear
 * them between rows. Failures are compared as exact log texts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "message_fixture.h"

using msgtest::particle;

// Follows the order the data needs: styles first, then the templates and ability styles that name
// them. Nothing is cleared on the way, so the pointer comparisons near the end still refer to the
// styles loaded near the start.
TEST_F(MessageDataTest, LoadsEveryFileIntoItsRecords) {
    const std::string helpPath = fixture("help.xt");
    ASSERT_TRUE(loadHelpTexts(helpPath));
    EXPECT_EQ(entriesAt(LOG_INFO),
              (std::vector<std::string>{"Loading Help Text...", "[File: " + helpPath + "] "}));
    ASSERT_TRUE(processHelp());
    ASSERT_EQ(helpTexts.size(), 10u);
    // A record's id is its position in the file, which is what makes posting by index work.
    for (size_t i = 0; i < helpTexts.size(); ++i) EXPECT_EQ(helpTexts[i]->id, static_cast<int>(i));
    EXPECT_EQ(helpTexts[0]->text, "The whole screen.\nRead this first.");
    EXPECT_EQ(helpTexts[5]->text, "The last combat messages.");
    // "-" counts as 0; any other non-zero number shows the panel by itself.
    const bool autoShow[] = {true, true, false, false, false, true, true, true, true, true};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(helpTexts[i]->autoShow, autoShow[i]) << "topic " << i;

    // Has to come before the message files below, because their loaders look up style tags while
    // reading and a missing one is fatal.
    loadStyleFixtures();
    ASSERT_TRUE(processInterfaceMessageStyles());
    ASSERT_TRUE(processCombatMessageStyles());
    ASSERT_EQ(interfaceMessageStyles.size(), 2u);
    // Kept as a reference so that message 135 can be compared with this very record later, not
    // with an equal copy.
    const MessageStyle& normal = *interfaceMessageStyles[1];
    EXPECT_EQ(normal.id, 1);
    EXPECT_EQ(normal.tag, "NORMAL");
    // The particle tags are resolved to pointers during loading, so the test compares addresses of
    // compendium entries.
    EXPECT_EQ(normal.openParticle, particle(2));
    EXPECT_EQ(normal.closeParticle, particle(1));
    EXPECT_EQ(defaultInterfaceStyle, interfaceMessageStyles[0].get());
    ASSERT_EQ(combatMessageStyles.size(), 3u);
    EXPECT_EQ(combatMessageStyles[2]->tag, "KILL");
    EXPECT_EQ(combatMessageStyles[2]->openParticle, particle(0));
    // A combat style line has two fields, tag and open particle, so there is no close particle to
    // set.
    EXPECT_EQ(combatMessageStyles[2]->closeParticle, nullptr);
    EXPECT_EQ(defaultCombatStyle, combatMessageStyles[0].get());

    // One handwritten line goes in front of kInterfaceMessageMinimum - 1 generated ones, which
    // gives exactly the minimum and moves the generated messages up by one index. The C++
    // literal's "\\n" reaches the file as a backslash and an n.
    ASSERT_TRUE(load(loadInterfaceMessages,
                     "SAVED PLAYER DEBUG \"[na] picks up @ %1.\\nDone.\"  // codes stay for posting\n" +
                         msgtest::interfaceFile(kInterfaceMessageMinimum - 1)));
    ASSERT_TRUE(processInterfaceMessages(filePath));
    ASSERT_EQ(interfaceMessages.size(), static_cast<size_t>(kInterfaceMessageMinimum));
    const MessageTemplate& saved = *interfaceMessages[0];
    EXPECT_EQ(saved.tag, "SAVED");
    EXPECT_EQ(saved.knowledge, MSG_KNOWLEDGE_PLAYER);
    // The line names DEBUG, and the default style is that same record, so the two pointers match.
    EXPECT_EQ(saved.style, defaultInterfaceStyle);
    // Loading turns the written \n into a real line break and drops the quotes and the trailing //
    // comment, while [na], @ and %1 stay as they are.
    EXPECT_EQ(saved.text, "[na] picks up @ %1.\nDone.");
    EXPECT_EQ(interfaceMessages[135]->id, 135);
    EXPECT_EQ(interfaceMessages[135]->style, &normal);

    ASSERT_TRUE(load(loadCombatMessages, msgtest::combatFile(124)));
    ASSERT_TRUE(processCombatMessages());
    EXPECT_EQ(combatMessages[123]->tag, "CMSG_123");
    EXPECT_EQ(combatMessages[123]->knowledge, MSG_KNOWLEDGE_ACTION);
    EXPECT_EQ(combatMessages[123]->style, combatMessageStyles[1].get());
    EXPECT_EQ(combatMessages[123]->text, "[na] is hit.");

    // 142 lines: the first 93 are the trigger types' styles, the rest the effect types'.
    ASSERT_TRUE(load(loadSpecialAbilityMessageStyles, msgtest::abilityStyleFile(142)));
    ASSERT_TRUE(processSpecialAbilityMessageStyles());
    // 142 lines split into 93 + 49. Trigger type 92 is the 93rd line, effect type 0 the 94th and
    // effect type 48 the last, so the four lookups below touch both ends of both parts.
    ASSERT_EQ(saTriggerMessageStyles.size(), 93u);
    ASSERT_EQ(saEffectMessageStyles.size(), 49u);
    EXPECT_EQ(triggerDefaultStyle(0), defaultCombatStyle);
    EXPECT_EQ(triggerDefaultStyle(92), combatMessageStyles[1].get());
    EXPECT_EQ(effectDefaultStyle(0), combatMessageStyles[1].get());
    EXPECT_EQ(effectDefaultStyle(48), combatMessageStyles[2].get());

    // Covers the whole test: none of the loads and processing steps above may have logged an error
    // or a warning.
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
}

// The counts are part of the program's interface: code posts help topics, interface messages
// and combat messages by index, and the ability loader takes default styles by type.
TEST_F(MessageDataTest, CountChecks) {
    const std::string help = "Invalid number of help text messages (expected 10) | GM::processHelp()";
    const std::string combat =
        "Invalid number of combat messages (expected 124) | GM::processCombatMessages()";
    // The file is named ("@"), with what it holds and what the code posts.
    const auto iface = [](int n) {
        return "Invalid number of interface messages in @: " + std::to_string(n) + " (expected at least " +
               std::to_string(kInterfaceMessageMinimum) + ", the game posts 0 to " +
               std::to_string(kInterfaceMessageMinimum - 1) + ") | GM::processInterfaceMessages()";
    };
    const int posted = kInterfaceMessageMinimum;
    const std::string triggers =
        "Invalid number of default trigger styles (expected 93) | GM::processSpecialAbilityMessageStyles()";
    const std::string effects =
        "Invalid number of default effect styles (expected 49) | GM::processSpecialAbilityMessageStyles()";
    // Returns a closure that the row loop runs later, so n is captured by value; a reference would
    // dangle once helpRun returns. The results of load and process are ignored because the row is
    // judged by the fatal text alone.
    auto helpRun = [this](int n) {
        return [this, n] {
            load(loadHelpTexts, msgtest::helpFile(n));
            processHelp();
        };
    };
    // Puts the style fixtures in place before loading, since the loop has cleared the lists and
    // the files refer to style tags. Loader, text and check are copied into the closure because it
    // runs after this call has ended.
    auto withStyles = [this](bool (*loader)(const std::string&), std::string text,
                             std::function<bool()> check) {
        return [this, loader, text, check] {
            loadStyleFixtures();
            load(loader, text);
            check();
        };
    };
    auto ifaceRun = [&](int n) {
        // The check reads filePath through this when it runs, not when the row is built, so it
        // gets the path in use at that moment.
        return withStyles(loadInterfaceMessages, msgtest::interfaceFile(n),
                          [this] { return processInterfaceMessages(filePath); });
    };
    auto combatRun = [&](int n) {
        return withStyles(loadCombatMessages, msgtest::combatFile(n), processCombatMessages);
    };
    // The trigger part is checked before the effect part: 92 lines leave both short, yet the
    // trigger message is the fatal one. With 93 lines the triggers are complete and the effects
    // have 0, with 141 they have 48, and with 143 they have 50.
    auto abilityRun = [&](int n) {
        return withStyles(loadSpecialAbilityMessageStyles, msgtest::abilityStyleFile(n),
                          processSpecialAbilityMessageStyles);
    };
    const struct {
        const char* name;
        std::function<void()> run;
        // Empty means the run must pass without a fatal error. Help, combat and ability counts
        // must match exactly, while the interface count is a lower bound, so 200 messages pass.
        std::string fatal;
    } rows[] = {
        {"help 9", helpRun(9), help},
        {"help 10", helpRun(10), ""},
        {"help 11", helpRun(11), help},
        {"help empty file", helpRun(0), help},
        // The minimum stood at 136 while the code posted up to message 141: a file without the
        // last ones loaded and F8 failing with no earlier save showed nothing.
        {"interface 135", ifaceRun(135), iface(135)},
        {"interface 136", ifaceRun(136), iface(136)},
        {"interface one short", ifaceRun(posted - 1), iface(posted - 1)},
        {"interface every posted one", ifaceRun(posted), ""},
        {"interface 200", ifaceRun(200), ""},
        {"interface empty file", ifaceRun(0), iface(0)},
        {"combat 123", combatRun(123), combat},
        {"combat 124", combatRun(124), ""},
        {"combat 125", combatRun(125), combat},
        {"ability styles 92", abilityRun(92), triggers},
        {"ability styles 93", abilityRun(93), effects},
        {"ability styles 141", abilityRun(141), effects},
        {"ability styles 142", abilityRun(142), ""},
        {"ability styles 143", abilityRun(143), effects},
        {"no interface DEBUG style",
         [this] {
             // A valid file whose lines load without trouble; the missing default is noticed in
             // the processing step.
             load(loadInterfaceMessageStyles, "NORMAL spark fade\n");
             processInterfaceMessageStyles();
         },
         "Could not find \"DEBUG\" style | GM::processInterfaceMessageStyles()"},
        {"no combat DEBUG style",
         [this] {
             // The lower-case "debug" does not serve as the default, because tags are matched with
             // their case.
             load(loadCombatMessageStyles, "HIT spark\ndebug glow\n");
             processCombatMessageStyles();
         },
         "Could not find \"DEBUG\" style | GM::processCombatMessageStyles()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the same lists, so records left by one row would falsify the count of the
        // next.
        clearMessageDatasets();
        std::string fatal = fatalOf(row.run);
        // The path is replaced by "@" so that the expected text does not depend on where the file
        // lies. The empty test matters: searching for an empty string succeeds at position 0 and
        // would put a stray "@" in front.
        if (const size_t at = fatal.find(filePath); !filePath.empty() && at != std::string::npos)
            fatal.replace(at, filePath.size(), "@");
        EXPECT_EQ(fatal, row.fatal);
    }
}

// Each bad line stops loading at that line; blank and comment lines count in the numbering.
TEST_F(MessageDataTest, BadLines) {
    using Loader = bool (*)(const std::string&);
    // Ends of the entries that a failed lookup logs by itself, naming the function that searched:
    // styles go through getCompendiumObject(), particles through getParticle2D().
    const std::string notFound = " | getCompendiumObject()";
    const std::string noParticle = " | getParticle2D()";
    const struct {
        const char* name;
        Loader loader;
        std::string text;
        std::string fatal;   // placed at the file, written " | @"
        std::string before;  // the entry right before it, when the lookup logs one
    } rows[] = {
        {"help 2 fields", loadHelpTexts, "// help\n\nA 1 \"x\"\nB 1\n",
         "Error in line 4: Incorrect data count, expected 3 elements in line: \"B 1\"", ""},
        {"help 4 fields", loadHelpTexts, "A 1 x y\n",
         "Error in line 1: Incorrect data count, expected 3 elements in line: \"A 1 x y\"", ""},
        {"istyle 2 fields", loadInterfaceMessageStyles, "DEBUG glow\n",
         "Error in line 1: Incorrect data count, expected 3 elements in line: \"DEBUG glow\"", ""},
        {"istyle open", loadInterfaceMessageStyles, "DEBUG glow fade\n\nLOUD smoke fade\n",
         "Error in line 3: LOUD specifies unknown open particle: smoke",
         "Compendium does not contain particle: smoke" + noParticle},
        {"istyle close", loadInterfaceMessageStyles, "LOUD glow smoke\n",
         "Error in line 1: LOUD specifies unknown close particle: smoke",
         "Compendium does not contain particle: smoke" + noParticle},
        {"istyle duplicate", loadInterfaceMessageStyles,
         "DEBUG glow fade\nNORMAL glow fade\n// x\nDEBUG spark fade\n",
         "Error in line 4: Duplicate tag found: \"DEBUG\"", ""},
        {"imsg 3 fields", loadInterfaceMessages, "A GLOBAL NORMAL\n",
         "Error in line 1: Incorrect data count, expected 4 elements in line: \"A GLOBAL NORMAL\"", ""},
        {"imsg 5 fields", loadInterfaceMessages, "A GLOBAL NORMAL \"x\" y\n",
         "Error in line 1: Incorrect data count, expected 4 elements in line: \"A GLOBAL NORMAL \"x\" y\"",
         ""},
        {"imsg knowledge", loadInterfaceMessages, "A SOMETIMES NORMAL x\n",
         "Error in line 1: A specifies unknown msgKnowledgeType: SOMETIMES", ""},
        {"imsg knowledge case", loadInterfaceMessages, "A GLOBAL NORMAL x\nB global NORMAL x\n",
         "Error in line 2: B specifies unknown msgKnowledgeType: global", ""},
        {"imsg style", loadInterfaceMessages, "A GLOBAL LOUD x\n",
         "Error in line 1: A specifies unknown style: LOUD", "Object not found: LOUD" + notFound},
        {"imsg combat style", loadInterfaceMessages, "A POS HIT x\n",
         "Error in line 1: A specifies unknown style: HIT", "Object not found: HIT" + notFound},
        {"imsg duplicate", loadInterfaceMessages, "A GLOBAL NORMAL x\n\nA PLAYER DEBUG y\n",
         "Error in line 3: Duplicate tag found: \"A\"", ""},
        {"cstyle 3 fields", loadCombatMessageStyles, "DEBUG glow fade\n",
         "Error in line 1: Incorrect data count, expected 2 elements in line: \"DEBUG glow fade\"", ""},
        {"cstyle open", loadCombatMessageStyles, "/* styles */\nDEBUG Glow\n",
         "Error in line 2: DEBUG specifies unknown open particle: Glow",
         "Compendium does not contain particle: Glow" + noParticle},
        {"cstyle duplicate", loadCombatMessageStyles, "HIT glow\nHIT spark\n",
         "Error in line 2: Duplicate tag found: \"HIT\"", ""},
        {"cmsg interface style", loadCombatMessages, "A ACTION NORMAL x\n",
         "Error in line 1: A specifies unknown style: NORMAL", "Object not found: NORMAL" + notFound},
        {"cmsg knowledge none", loadCombatMessages, "A - HIT x\n",
         "Error in line 1: A specifies unknown msgKnowledgeType: -", ""},
        {"cmsg 1 field", loadCombatMessages, "\n\n\"A GLOBAL HIT x\"\n",
         "Error in line 3: Incorrect data count, expected 4 elements in line: \"\"A GLOBAL HIT x\"\"", ""},
        {"cmsg duplicate", loadCombatMessages, "A GLOBAL HIT x\nB GLOBAL HIT x\nA GLOBAL HIT x\n",
         "Error in line 3: Duplicate tag found: \"A\"", ""},
        {"sa style 2 fields", loadSpecialAbilityMessageStyles, "DEBUG HIT\n",
         "Error in line 1: Incorrect data count, expected 1 elements in line: \"DEBUG HIT\"", ""},
        {"sa interface style", loadSpecialAbilityMessageStyles, "// triggers\nDEBUG\n\nNORMAL\n",
         "Error in line 4: unknown combat message style: NORMAL", "Object not found: NORMAL" + notFound},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Needed for the duplicate rows above all: a tag left over from an earlier row could be
        // reported as a duplicate in this one.
        clearMessageDatasets();
        // The template and default-style files refer to the fixtures' styles.
        if (row.loader == loadInterfaceMessages || row.loader == loadCombatMessages ||
            row.loader == loadSpecialAbilityMessageStyles)
            loadStyleFixtures();
        EXPECT_EQ(fatalLoading(row.loader, row.text), row.fatal + " | @");
        if (!row.before.empty()) {
            // The fatal entry is the last in the log, so the lookup's own entry stands at count -
            // 2, which needs at least two entries to exist.
            ASSERT_GE(JLog::entryCount(), 2);
            EXPECT_EQ(JLog::entry(JLog::entryCount() - 2).text, row.before);
        }
    }
}

// The six loaders fail alike at opening the file, before a line is read, so no style fixtures are
// needed even for those that refer to styles.
TEST_F(MessageDataTest, MissingFileIsFatal) {
    const std::string path = (scratch_.path() / "none.xt").string();
    bool (*loaders[])(const std::string&) = {loadHelpTexts,         loadInterfaceMessageStyles,
                                             loadInterfaceMessages, loadCombatMessageStyles,
                                             loadCombatMessages,    loadSpecialAbilityMessageStyles};
    for (auto loader : loaders)
        EXPECT_EQ(fatalOf([&] { loader(path); }), "Unable to open " + path + " | GM::loadDataset()");
}

// Code posts interface templates by index whatever the file holds; an index past the loaded
// templates used to read beyond the list. Now it logs and shows nothing.
TEST_F(MessageDataTest, TemplateIndexLookupsAreBoundsChecked) {
    // Asked before anything is loaded: even index 0 is out of range then, and the entry reports 0
    // loaded.
    EXPECT_EQ(interfaceMessageAt(0), nullptr);
    EXPECT_EQ(lastEntry(), "Interface message 0 does not exist (0 loaded) | SHOW_MSG()");

    loadStyleFixtures();
    // 135 templates are fewer than the processing step accepts. It is not called here, so the
    // lookup has to cope with a short list by itself.
    ASSERT_TRUE(load(loadInterfaceMessages, msgtest::interfaceFile(135)));
    ASSERT_TRUE(load(loadCombatMessages, msgtest::combatFile(124)));
    ASSERT_TRUE(load(loadHelpTexts, msgtest::helpFile(10)));
    // Tests both edges and the extremes of int: with 135 loaded, 134 is the last valid index and
    // 135 the first one past the end.
    const struct {
        int index;
        bool found;
    } rows[] = {{INT_MIN, false}, {-1, false}, {0, true}, {134, true}, {135, false}, {INT_MAX, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        // Taken before the lookup, so a successful one can be shown to add no error of its own.
        const int errors = static_cast<int>(entriesAt(LOG_ERROR).size());
        const MessageTemplate* t = interfaceMessageAt(row.index);
        if (row.found) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->id, row.index);
            EXPECT_EQ(static_cast<int>(entriesAt(LOG_ERROR).size()), errors);
        } else {
            EXPECT_EQ(t, nullptr);
            EXPECT_EQ(lastEntry(), "Interface message " + std::to_string(row.index) +
                                       " does not exist (135 loaded) | SHOW_MSG()");
        }
    }
    EXPECT_EQ(combatMessageAt(123)->tag, "CMSG_123");
    EXPECT_EQ(combatMessageAt(124), nullptr);
    EXPECT_EQ(lastEntry(), "Combat message 124 does not exist (124 loaded) | COMBAT_MSG()");
    // The optional second argument replaces COMBAT_MSG() as the place named in the log entry, so a
    // caller can report under its own name.
    EXPECT_EQ(combatMessageAt(-1, "CMinilog::add()"), nullptr);
    EXPECT_EQ(lastEntry(), "Combat message -1 does not exist (124 loaded) | CMinilog::add()");
    EXPECT_EQ(helpTextAt(9)->id, 9);
    EXPECT_EQ(helpTextAt(10), nullptr);
    EXPECT_EQ(lastEntry(), "Help text 10 does not exist (10 loaded) | showHelp()");
}

// What the special-abilities loader uses: styles by tag and by type, and the combat templates
// it appends after the fixed ones.
TEST_F(MessageDataTest, AbilityLoaderLinks) {
    loadStyleFixtures();
    ASSERT_TRUE(load(loadCombatMessages, msgtest::combatFile(124)));
    ASSERT_TRUE(load(loadSpecialAbilityMessageStyles, msgtest::abilityStyleFile(142)));
    const MessageStyle* hit = combatMessageStyles[1].get();

    // Gives back the stored record itself, not a copy, so styles can be compared by address.
    EXPECT_EQ(findCombatStyle("HIT"), hit);
    EXPECT_EQ(findCombatStyle("NORMAL"), nullptr);  // an interface style only
    EXPECT_EQ(lastEntry(), "Object not found: NORMAL | getCompendiumObject()");

    // 93 and 49 are the list sizes and so the first types out of range. The result is a null
    // pointer, which callers have to expect.
    for (int type : {-1, 93, INT_MAX}) EXPECT_EQ(triggerDefaultStyle(type), nullptr) << type;
    for (int type : {-1, 49, INT_MAX}) EXPECT_EQ(effectDefaultStyle(type), nullptr) << type;
    EXPECT_EQ(triggerDefaultStyle(92), hit);

    // The return value is the index of the new message. With 124 loaded, the first addition gets
    // 124 and the second 125; a null style is accepted. The exact count of 124 holds only before
    // such additions.
    EXPECT_EQ(addCombatMessage("SA_BURN", MSG_KNOWLEDGE_POS, hit, "[na] burns."), 124);
    EXPECT_EQ(addCombatMessage("SA_BURN (alt)", MSG_KNOWLEDGE_POS, nullptr, "It burns."), 125);
    const MessageTemplate& added = *combatMessages[124];
    EXPECT_EQ(added.id, 124);
    EXPECT_EQ(added.tag, "SA_BURN");
    EXPECT_EQ(added.text, "[na] burns.");

    // -7 is a marker value, used to tell whether combatMessage() wrote to its output arguments.
    int knowledge = -7;
    const MessageStyle* style = nullptr;
    ASSERT_TRUE(combatMessage(124, knowledge, style));
    EXPECT_EQ(knowledge, MSG_KNOWLEDGE_POS);
    EXPECT_EQ(style, hit);
    ASSERT_TRUE(combatMessage(0, knowledge, style));
    EXPECT_EQ(knowledge, MSG_KNOWLEDGE_ACTION);
    // 124 loaded plus 2 added makes 125 the last valid id, so 126 is the first that fails.
    for (int id : {-1, 126, INT_MAX}) {
        // Set back for each id, because the successful calls above filled both variables. A failed
        // lookup must return false and leave them untouched.
        knowledge = -7, style = nullptr;
        EXPECT_FALSE(combatMessage(id, knowledge, style)) << id;
        EXPECT_EQ(knowledge, -7);
        EXPECT_EQ(style, nullptr);
    }
}
