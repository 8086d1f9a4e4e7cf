// The script's value readers: tokens, positions, cubes and item texts, and their FATAL lines.

#include <gmock/gmock.h>

#include "script_fixture.h"

namespace {

// Adds the items that the item text cases name. "Nothing" and "Pebble" are deliberately not
// created, so rows using them reach the non-existent item and ammo lines; Shell exists but is not
// on the Rifle's list, so it reaches the incompatible ammo line.
class ScriptValuesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ItemData* clip = item("Clip", 0);
        ItemData* drum = item("Drum", 0);
        item("Shell", 0);
        item("Knife", 0);
        ItemData* rifle = item("Rifle", 0);
        // Drum stands first here although Clip was created first. "Rifle|AUTO" expects Drum, so
        // this order shows that AUTO follows the item's own list and not the order of creation.
        // Swapping the two breaks that row.
        rifle->compatibleAmmo = {drum->id, clip->id};
    }
};

// Chooses the function under test for a row, so one table can hold the cases of all four readers.
enum class Reader { Token, Pos, Cube, Item };

/// What a reader gives for a text: its values as one text, or the FATAL line.
std::string readValue(Reader reader, const std::string& text, int line) {
    // A reader that returns false without a FATAL line yields "false". No row expects that text,
    // so a silent refusal fails its row instead of passing for a reported one.
    switch (reader) {
        case Reader::Token: {
            std::string key, value;
            return cataclysmBreakScriptVar(text, key, value, line) ? key + " " + value : "false";
        }
        case Reader::Pos: {
            Pos3D p;
            return cataclysmReadPosVar(text, line, p) ? toString(p) : "false";
        }
        case Reader::Cube: {
            Cube c;
            return cataclysmReadCubeVar(text, line, c) ? toString(c.min) + "-" + toString(c.max) : "false";
        }
        case Reader::Item: {
            // The "?" marks show whether the reader wrote both outputs. "Nothing" expects an empty
            // ammo, so a reader that left ammo alone would give "item Nothing ammo ?" and fail.
            std::string item = "?", ammo = "?";
            return cataclysmBreakItemString(text, item, ammo, line) ? "item " + item + " ammo " + ammo
                                                                    : "false";
        }
    }
    // Reached only by a value outside the four enumerators; it gives every path a return value.
    return "";
}

TEST_F(ScriptValuesTest, TextsGiveTheirValuesOrTheExactFatalLine) {
    // Each expected FATAL line begins with this path. It is written out here, so a change of the
    // reported path shows up as a failure.
    const std::string file = "data/maps/cataclysm_spawning.xt";
    // The expected text is a std::string because the FATAL rows join it from the path and the
    // message at run time; the input can stay a plain literal.
    const struct {
        Reader reader;
        const char* text;
        std::string expected;
    } cases[] = {
        // Tokens: the key is the first bracketed word, the value everything after it.
        {Reader::Token, "[POS](1,2,0)", "[POS] (1,2,0)"},
        {Reader::Token, "x<IF>[POS](1,2,0)", "[POS] (1,2,0)"},
        {Reader::Token, "[ITEM][GLIST_GUNS]Hand", "[ITEM] [GLIST_GUNS]Hand"},
        {Reader::Token, "[LEADER]1", "[LEADER] 1"},
        {Reader::Token, "[POS]",
         file + " contains undecipherable script command in line 12: \"[POS]\" | cataclysmBreakScriptVar()"},
        {Reader::Token, "POS(1,2,0)",
         file + " contains undecipherable script command in line 12: \"POS(1,2,0)\" | "
                "cataclysmBreakScriptVar()"},
        {Reader::Token, "[POS(1,2,0)",
         file + " contains undecipherable script command in line 12: \"[POS(1,2,0)\" | "
                "cataclysmBreakScriptVar()"},
        {Reader::Token, "",
         file + " contains undecipherable script command in line 12: \"\" | cataclysmBreakScriptVar()"},
        // Positions: three integers between the parentheses, the rest ignored.
        {Reader::Pos, "(1,2,0)", "(1,2,0)"},
        {Reader::Pos, "at(-3, -12,-1)end", "(-3,-12,-1)"},
        {Reader::Pos, "(4,5,2,9)", "(4,5,2)"},
        {Reader::Pos, "(4x,5y,2z)", "(4,5,2)"},
        {Reader::Pos, "(1,2)",
         file + " contains incorrect pos/cube syntax in line 12: \"(1,2)\" | cataclysmReadPosVar()"},
        {Reader::Pos, "1,2,3",
         file + " contains incorrect pos/cube syntax in line 12: \"1,2,3\" | cataclysmReadPosVar()"},
        {Reader::Pos, "1,(2,3)",
         file + " contains incorrect pos/cube syntax in line 12: \"1,(2,3)\" | cataclysmReadPosVar()"},
        {Reader::Pos, ")1,2,3(",
         file + " contains incorrect pos/cube syntax in line 12: \")1,2,3(\" | cataclysmReadPosVar()"},
        // Cubes: two positions, the second corner not before the first on any axis (an inverted
        // cube, holding no cell, used to be taken as written).
        {Reader::Cube, "(0,1,0)(2,3,1)", "(0,1,0)-(2,3,1)"},
        {Reader::Cube, "(4,4,0)-(4,4,0)", "(4,4,0)-(4,4,0)"},
        {Reader::Cube, "(9,9,1)-(0,0,0)",
         file + " contains an inverted cube (its second corner lies before its first) in line 12: "
                "\"(9,9,1)-(0,0,0)\" | cataclysmReadCubeVar()"},
        {Reader::Cube, "(0,0,0)-(-1,9,0)",
         file + " contains an inverted cube (its second corner lies before its first) in line 12: "
                "\"(0,0,0)-(-1,9,0)\" | cataclysmReadCubeVar()"},
        {Reader::Cube, "(0,0,0)-(9,9,\x01)",
         file + " contains incorrect pos/cube syntax in line 12: \"(9,9,\\x01)\" | cataclysmReadPosVar()"},
        {Reader::Cube, "(1,2,0)",
         file + " contains incorrect cube syntax in line 12: \"(1,2,0)\" | cataclysmReadCubeVar()"},
        {Reader::Cube, ")(1,2,0)(3,4,0)",
         file + " contains incorrect cube syntax in line 12: \")(1,2,0)(3,4,0)\" | cataclysmReadCubeVar()"},
        {Reader::Cube, "(1,2)-(3,4)",
         file + " contains incorrect pos/cube syntax in line 12: \"(3,4)\" | cataclysmReadPosVar()"},
        // Item texts: validated only when an ammunition is named.
        {Reader::Item, "Nothing", "item Nothing ammo "},
        {Reader::Item, "Nothing|NONE", "item Nothing ammo "},
        {Reader::Item, "Rifle|AUTO", "item Rifle ammo Drum"},
        {Reader::Item, "Rifle|Clip", "item Rifle ammo Clip"},
        {Reader::Item, "Nothing|AUTO",
         file + " specifies a non-existent item in line 12: \"Nothing\" | cataclysmBreakItemString()"},
        {Reader::Item, "Knife|AUTO",
         file + " specifies AUTO ammo for an item with no compatible ammo in line 12: \"Knife\" | "
                "cataclysmBreakItemString()"},
        {Reader::Item, "Rifle|Pebble",
         file + " specifies a non-existent ammo in line 12: \"Pebble\" | cataclysmBreakItemString()"},
        {Reader::Item, "Nothing|Clip",
         file + " specifies a non-existent item in line 12: \"Nothing\" | cataclysmBreakItemString()"},
        {Reader::Item, "Rifle|Shell",
         file + " specifies incompatible ammo for item in line 12: \"Shell\" | cataclysmBreakItemString()"},
        {Reader::Item, "Rifle|Clip|Drum",
         file + " specifies a non-existent ammo in line 12: \"Clip|Drum\" | cataclysmBreakItemString()"},
    };
    // All rows run even after one fails, because the comparison below is an EXPECT; the trace then
    // tells which text was being read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got;
        const std::string fatal = fatalOf([&] { got = readValue(c.reader, c.text, 12); });
        // A FATAL line takes precedence over any value, so a row expecting values fails if the
        // reader complained at all.
        EXPECT_EQ(fatal.empty() ? got : fatal, c.expected);
    }
}

// Looking up the missing Pebble leaves an ERROR entry of its own besides the FATAL one. Exactly
// one entry is expected, so finding the Rifle must add none. The FATAL wording is left to the
// table above and only its presence is checked here.
TEST_F(ScriptValuesTest, AMissingRecordIsLoggedBeforeTheFatalEntry) {
    std::string item, ammo;
    EXPECT_NE(fatalOf([&] { cataclysmBreakItemString("Rifle|Pebble", item, ammo, 3); }), "");
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ::testing::ElementsAre("Object not found: Pebble | getCompendiumObject()"));
}

// A token whose first "]" came before its first "[" made a key that ran backwards.
TEST_F(ScriptValuesTest, TokenWhoseCloseBracketComesFirstIsUndecipherable) {
    // Both outputs start with known marks, so the last check can tell that a refused token leaves
    // them untouched: "k" and "v" must still join to "kv".
    std::string key = "k", value = "v";
    EXPECT_EQ(fatalOf([&] { cataclysmBreakScriptVar("]POS[(1,2,0)", key, value, 7); }),
              "data/maps/cataclysm_spawning.xt contains undecipherable script command in line 7: "
              "\"]POS[(1,2,0)\" | cataclysmBreakScriptVar()");
    EXPECT_EQ(key + value, "kv");
}

// A coordinate that did not begin with a number gave no defined value.
TEST_F(ScriptValuesTest, CoordinateThatDoesNotBeginWithANumberIsRefused) {
    // Each text spoils one coordinate in its own way: a letter, nothing, a lone minus, a blank,
    // and a number beyond the 32-bit range (99999999999 against 2147483647). Letters after the
    // digits are another matter: the table accepts "(4x,5y,2z)" as (4,5,2).
    for (const char* text : {"(x,2,0)", "(1,,0)", "(1,2,-)", "(1,2, )", "(1,99999999999,0)"}) {
        SCOPED_TRACE(text);
        Pos3D p;
        // The message must quote the whole text and not just the bad coordinate. The content of p
        // after a refusal is left unchecked, so callers should not rely on it.
        EXPECT_EQ(fatalOf([&] { cataclysmReadPosVar(text, 4, p); }),
                  "data/maps/cataclysm_spawning.xt contains incorrect pos/cube syntax in line 4: \"" +
                      std::string(text) + "\" | cataclysmReadPosVar()");
    }
}

}  // namespace
