/*
 * Runs texts through processMsgText() and compares both the finished text and the errors logged on
 * the way. The rows fix an order of steps: the variables %1 to %3 go in first, then the
 * square-bracket codes of actor 1, then the braces of actor 2, and "@" becomes an article that
 * suits the word a variable brought in. A later step therefore reads what an earlier one inserted,
 * which several rows depend on. Separate tests cover names that contain codes, plural item names
 * and the choice between "a" and "an".
 */
#include <gtest/gtest.h>

#include <optional>

#include "interface/message_text.h"
#include "message_units.h"
#include "world/world_objects.h"

namespace {

/// Who stands for an actor in a row of the table.
enum Who { NOBODY, SMITH, ANA, DRONE, GONE };

struct PipelineCase {
    const char* name;
    const char* text;
    std::optional<std::string> v1, v2, v3;
    Who actor1, actor2;
    std::string expected;
    std::string error;  ///< the one ERROR entry, "" for none
};

class MessageTextTest : public MessageUnitTest {
protected:
    // Turns a row's Who into a handle when the row runs, because a static table cannot hold the
    // fixture's units. NOBODY falls to the default and gives an empty handle.
    Handle<Entity> who(Who w) {
        switch (w) {
            case SMITH:
                return smith;
            case ANA:
                return ana;
            case DRONE:
                return drone;
            case GONE:
                return gone();
            default:
                return {};
        }
    }

    /// A handle whose unit has left the battle.
    Handle<Entity> gone() {
        // The result differs from an empty handle: a text with a code for a gone unit logs an
        // error, while the same text without an actor stays as it is quietly.
        Handle<Entity> h = unit("Ghost", "Trooper", GENDER_MALE);
        entityManager.remove(h, true);
        return h;
    }
};

// Keeps "not given" apart from a given text: an unset optional becomes a default MsgVar, and its
// token stays in the message.
MsgVar var(const std::optional<std::string>& v) {
    return v ? MsgVar(*v) : MsgVar();
}

}  // namespace

TEST_F(MessageTextTest, PipelineTable) {
    // Begins with the closing quote because a row supplies the message text before it, as in
    // "Message \"Drop @" + badAt.
    const std::string badAt = "\" contains \"@\" not followed by a word | parseGrammar()";
    // Faults differ in reach. "[nx]" stays and later codes still resolve, but "[x]" ends the pass
    // of actor 1, so "[na]" after it stays while "{na}" still becomes Ana. A bad "@" ends the
    // article step: in "@ egg, @  x, @ apple" the first marker becomes "An", the second has two
    // blanks after it, and the third is left alone. The logged text then already holds the "An".
    const PipelineCase cases[] = {
        {"first token only", "%1 hits %1", "Smith", {}, {}, NOBODY, NOBODY, "Smith hits %1", ""},
        {"missing variable stays", "%1 and %2 and %3", "x", {}, "z", NOBODY, NOBODY, "x and %2 and z", ""},
        {"variables in any order", "%3%2%1", "a", "b", "c", NOBODY, NOBODY, "cba", ""},
        {"capitalised subject", "[N] fires.", {}, {}, {}, SMITH, NOBODY, "He fires.", ""},
        {"name and possessive",
         "[na] fires [p] rifle.",
         {},
         {},
         {},
         SMITH,
         NOBODY,
         "Smith fires his rifle.",
         ""},
        {"pronouns of both actors",
         "[N] [O] [P] [no] [o] [p] / {N} {O} {P} {no} {o} {p}",
         {},
         {},
         {},
         SMITH,
         ANA,
         "He Him His he him his / She Her Her she her her",
         ""},
        {"actor 2 by its own gender",
         "{na} sees {no} is hit.",
         {},
         {},
         {},
         SMITH,
         DRONE,
         "Drone-7 sees it is hit.",
         ""},
        {"race name", "[na] the [r]", {}, {}, {}, DRONE, NOBODY, "Drone-7 the Floater", ""},
        {"only the first character read", "[Name] waits.", {}, {}, {}, SMITH, NOBODY, "He waits.", ""},
        {"[nx] stays, later codes resolve", "[nx] [n] [na]", {}, {}, {}, ANA, NOBODY, "[nx] [n] Ana", ""},
        {"unknown code stops that actor",
         "[x] [na] {na}",
         {},
         {},
         {},
         SMITH,
         ANA,
         "[x] [na] Ana",
         "Unrecognized actor variable | modifyMsgWithActor()"},
        {"empty code is unknown",
         "[] [na]",
         {},
         {},
         {},
         SMITH,
         NOBODY,
         "[] [na]",
         "Unrecognized actor variable | modifyMsgWithActor()"},
        {"unmatched bracket ends quietly", "[na] and [na", {}, {}, {}, SMITH, NOBODY, "Smith and [na", ""},
        {"no actor, code stays quietly", "[na] waits.", {}, {}, {}, NOBODY, NOBODY, "[na] waits.", ""},
        {"actor gone",
         "[na] waits.",
         {},
         {},
         {},
         GONE,
         NOBODY,
         "[na] waits.",
         "Actor does not exist for message \"[na] waits.\", should create this message before actor might "
         "die "
         "| modifyMsgWithActor()"},
        {"codes inside variables", "%1 sees %2", "[na]", "{na}", {}, SMITH, ANA, "Smith sees Ana", ""},
        {"article at the start", "@ apple falls.", {}, {}, {}, NOBODY, NOBODY, "An apple falls.", ""},
        {"article in the middle", "Take @ apple.", {}, {}, {}, NOBODY, NOBODY, "Take an apple.", ""},
        {"capital word, lower article", "Wear @ Hat.", {}, {}, {}, NOBODY, NOBODY, "Wear a Hat.", ""},
        {"first letter only", "@ hour and @ unit", {}, {}, {}, NOBODY, NOBODY, "A hour and an unit", ""},
        {"capital vowel", "Find @ Orb", {}, {}, {}, NOBODY, NOBODY, "Find an Orb", ""},
        {"article of a variable", "@ %1 lands.", "egg", {}, {}, NOBODY, NOBODY, "An egg lands.", ""},
        {"'@' at the end", "Drop @", {}, {}, {}, NOBODY, NOBODY, "Drop @", "Message \"Drop @" + badAt},
        {"'@' and one blank at the end",
         "Drop @ ",
         {},
         {},
         {},
         NOBODY,
         NOBODY,
         "Drop @ ",
         "Message \"Drop @ " + badAt},
        {"'@' and two blanks keeps later ones",
         "@ egg, @  x, @ apple",
         {},
         {},
         {},
         NOBODY,
         NOBODY,
         "An egg, @  x, @ apple",
         "Message \"An egg, @  x, @ apple" + badAt},
    };
    for (const PipelineCase& c : cases) {
        // The log is not cleared between rows, so the errors of a row are those from this index
        // on.
        const int before = JLog::entryCount();
        std::string text = c.text;
        // Works in place on a copy, as the table's text is constant.
        processMsgText(text, var(c.v1), var(c.v2), var(c.v3), who(c.actor1), who(c.actor2));
        EXPECT_EQ(text, c.expected) << c.name;
        std::vector<std::string> errors;
        for (int i = before; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == LOG_ERROR) errors.push_back(JLog::entry(i).text);
        // The expected error must be the sole one; a second error entry fails the row as well.
        if (!c.error.empty())
            EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
        else
            EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
    }
}

// A unit's name used to be read again after it was put in, so a name holding "[na]" (names are
// data, mods included) grew the text for ever.
TEST_F(MessageTextTest, NameHoldingItsOwnCodeIsNotReadAgain) {
    // The name holds the codes of both actors, so it shows which pass reads inserted text again.
    const Handle<Entity> odd = unit("Bob [na] {na}", "Trooper", GENDER_MALE);
    std::string text = "[na] meets [na].";
    // Both "[na]" of the message are replaced, but the "[na]" inside the name is stepped over.
    // Without an actor 2, "{na}" stays too.
    processMsgText(text, std::nullopt, std::nullopt, std::nullopt, odd);
    EXPECT_EQ(text, "Bob [na] {na} meets Bob [na] {na}.");
    // Actor 2's pass comes later and reads the whole text, as it reads variable texts.
    text = "[na]";
    // Now Ana is actor 2: her pass finds the "{na}" that the name of actor 1 brought in and
    // replaces it.
    processMsgText(text, std::nullopt, std::nullopt, std::nullopt, odd, ana);
    EXPECT_EQ(text, "Bob [na] Ana");
}

// "Fadi Aoun throws a Throwing Knives.": the marker gave every item name "a" or "an".
TEST_F(MessageTextTest, PluralItemNamesTakeNoArticle) {
    struct Row {
        const char* text;
        const char* name;
        const char* expected;
        const char* after = nullptr;  ///< when set, the name is %1 and this %2
    };
    // A final "s" alone does not make a plural: Gas, Axis, Virus, Glass and APDS keep their
    // article, while Knives, Claws, Shells, Rounds and Fatigues lose it together with the marker.
    // The plural word need not follow "@" directly, as in "120mm Shells", nor end the text, as in
    // "HC-AP Shells into his Cannon".
    const Row rows[] = {
        {"[na] throws @ %1.", "Rifle", "Smith throws a Rifle."},
        {"[na] throws @ %1.", "Alien Grenade", "Smith throws an Alien Grenade."},
        {"[na] throws @ %1.", "Throwing Knives", "Smith throws Throwing Knives."},
        {"[na] is struck by @ %1.", "Ravener Claws", "Smith is struck by Ravener Claws."},
        {"[na] picks up @ %1.", "120mm Shells", "Smith picks up 120mm Shells."},
        {"[na] picks up @ %1.", "50cal Rounds", "Smith picks up 50cal Rounds."},
        {"[na] picks up @ %1.", "Fatigues", "Smith picks up Fatigues."},
        {"[na] loads @ %2 into [p] %1.", "HC-AP Shells", "Smith loads HC-AP Shells into his Cannon."},
        {"[na] throws @ %1.", "Nerve Gas", "Smith throws a Nerve Gas."},
        {"[na] throws @ %1.", "Axis", "Smith throws an Axis."},
        {"[na] throws @ %1.", "Virus", "Smith throws a Virus."},
        {"[na] throws @ %1.", "Glass", "Smith throws a Glass."},
        {"[na] throws @ %1.", "APDS", "Smith throws an APDS."},
        {"@ %1 explodes!", "Frag Grenade", "A Frag Grenade explodes!"},
        {"@ %1 explodes!", "egg", "An egg explodes!"},
        // At the start of the text a plural name opens the sentence itself (an item's blast with its
        // own text, a mod's item named in small letters).
        {"@ %1 %2!", "incendiary pellets", "Incendiary pellets burst into flame!", "burst into flame"},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        // True for the Cannon row alone, where the name under test belongs in %2. The last row
        // also contains "%2" but has its own text for it, so its name stays in %1.
        const bool second = !row.after && std::string_view(row.text).find("%2") != std::string_view::npos;
        // The three ways to fill the variables: "Cannon" and the name, the name and the row's
        // extra text, or the name by itself.
        processMsgText(text, second ? MsgVar("Cannon") : MsgVar(row.name),
                       second      ? MsgVar(row.name)
                       : row.after ? MsgVar(row.after)
                                   : MsgVar(),
                       std::nullopt, smith);
        EXPECT_EQ(text, row.expected) << row.name;
    }
}

// The choice looks at one character and not at sound, which is why "@ hour" gives "A hour" in the
// table above. The flag changes the capital letter, not the article.
TEST_F(MessageTextTest, IndefiniteArticle) {
    // Looping over a std::string leaves out the terminating zero that a plain literal would add as
    // one more character.
    for (char c : std::string("aeiouAEIOU")) {
        EXPECT_EQ(indefiniteArticle(c, false), "an") << c;
        EXPECT_EQ(indefiniteArticle(c, true), "An") << c;
    }
    // Whatever is not one of the ten vowel letters takes "a", including "Y", a digit, a blank and
    // "@" itself.
    for (char c : std::string("bzY7 @")) {
        EXPECT_EQ(indefiniteArticle(c, false), "a") << c;
        EXPECT_EQ(indefiniteArticle(c, true), "A") << c;
    }
}
