#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "data/dataset.h"
#include "interface/layout.h"
#include "interface/message_log.h"
#include "message_units.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"

namespace {

using Lines = std::vector<std::string>;

class MessageLogTest : public MessageUnitTest {
protected:
    /// Adds a raw text to a log of its own (no copy to the minilog).
    static int add(MessageLog& log, const std::string& text) { return log.add(makeRawMessage(text), true); }

    static std::vector<int> sequences(const MessageLog& log) {
        std::vector<int> out;
        for (size_t i = 0; i < log.size(); ++i) out.push_back(log.at(i).sequence);
        return out;
    }

    static std::string saved(const MessageLog& log) {
        std::ostringstream out;
        log.serialize(out);
        return out.str();
    }

    /// Both logs' saved form once "Raw line." ends the combat log and the minilog holds "Short."
    /// alone.
    static std::string savedWithRawLines() {
        combatLog.add(makeRawMessage("Raw line."));
        minilogLog.clear();
        minilogLog.add(makeRawMessage("Short."), true);
        std::ostringstream out;
        serializeMessageLogs(out);
        return out.str();
    }
};

}  // namespace

TEST_F(MessageLogTest, LogsHaveTheirWidthsFromConstruction) {
    EXPECT_EQ(kCombatLogWidth, combatLogLineWidth);
    EXPECT_EQ(kMinilogWidth, minilogRect.w);
    EXPECT_EQ(kMinilogLines, minilogRect.h);
    EXPECT_EQ(combatLog.getWidth(), combatLogLineWidth);
    EXPECT_EQ(minilogLog.getWidth(), minilogRect.w);
}

TEST_F(MessageLogTest, RepeatCountsUpItsMarker) {
    MessageLog log(68);
    EXPECT_EQ(add(log, "Smith is hit."), 1);
    const char* const expected[] = {"",      "",      " <x2>", " <x3>", " <x4>", " <x5>", " <x6>",
                                    " <x7>", " <x8>", " <x9>", " <x*>", " <x*>", " <x*>"};
    for (int k = 2; k <= 12; ++k) {
        EXPECT_EQ(add(log, "Smith is hit."), 0) << k;
        EXPECT_EQ(texts(log), Lines{std::string("Smith is hit.") + expected[k]}) << k << " times";
    }
    // Another text is a new message; the same text after it counts afresh.
    EXPECT_EQ(add(log, "Ana is hit."), 1);
    EXPECT_EQ(add(log, "Smith is hit."), 1);
    EXPECT_EQ(add(log, "Smith is hit."), 0);
    EXPECT_EQ(texts(log), (Lines{"Smith is hit. <x*>", "Ana is hit.", "Smith is hit. <x2>"}));
    EXPECT_EQ(sequences(log), (std::vector<int>{0, 1, 2}));
}

TEST_F(MessageLogTest, BlankIsNeverARepeat) {
    MessageLog log(68);
    add(log, " ");
    add(log, " ");
    add(log, "\n");
    add(log, "\n");
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(texts(log), (Lines{" ", " ", "", "  ", "", "  "}));
    EXPECT_EQ(sequences(log), (std::vector<int>{0, 1, 2, 2, 3, 3}));
}

TEST_F(MessageLogTest, WrapTable) {
    struct Case {
        const char* name;
        int width;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"exactly the width", 10, "abcde fghi", {"abcde fghi"}},
        {"one more wraps at the blank", 10, "abcde fghij", {"abcde", "  fghij"}},
        {"over-long word cut", 10, "abcdefghijklmnopqrstu", {"abcdefghij", "  klmnopqr", "  stu"}},
        {"long word after a short one", 10, "ab cdefghijklmn", {"ab", "  cdefghij", "  klmn"}},
        {"line break splits a short text", 68, "Hit.\nDown.", {"Hit.", "  Down."}},
        {"break and wrap together", 10, "ab\ncd efgh ijk", {"ab", "  cd efgh", "  ijk"}},
        {"blank run dropped at the break", 10, "abcdefghij    klm", {"abcdefghij", "  klm"}},
        {"trailing blanks end it", 8, "abcdefgh   ", {"abcdefgh"}},
        {"continuation room is width - 2", 8, "aaaa bbbbbb cc", {"aaaa", "  bbbbbb", "  cc"}},
    };
    for (const Case& c : cases) {
        MessageLog log(c.width);
        EXPECT_EQ(add(log, c.text), static_cast<int>(c.lines.size())) << c.name;
        EXPECT_EQ(texts(log), c.lines) << c.name;
        for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log.at(i).sequence, 0) << c.name;
    }
}

// A log used before its width was set (0) used to wrap for ever: no line took a character.
TEST_F(MessageLogTest, WrapWithoutRoomStillEnds) {
    const std::pair<int, Lines> cases[] = {
        {0, {"a", "  b", "  c", "  d"}},
        {-3, {"a", "  b", "  c", "  d"}},
        {1, {"a", "  b", "  c", "  d"}},
        {2, {"ab", "  c", "  d"}},
    };
    for (const auto& [width, lines] : cases) {
        MessageLog log(width);
        add(log, "ab cd");
        EXPECT_EQ(texts(log), lines) << width;
    }
}

// A repeat is a message that would show as the last one does: its lines compared without their
// indents, up to the marker.
TEST_F(MessageLogTest, RepeatOfAWrappedMessage) {
    MessageLog log(12);
    add(log, "abcdefghijklmn");
    EXPECT_EQ(add(log, "abcdefghijklmn"), 0);
    EXPECT_EQ(texts(log), (Lines{"abcdefghijkl", "  mn <x2>"}));
    EXPECT_EQ(add(log, "abcdefghijklmn"), 0);
    EXPECT_EQ(texts(log), (Lines{"abcdefghijkl", "  mn <x3>"}));

    MessageLog broken(68);
    add(broken, "Hit.\nDown.");
    EXPECT_EQ(add(broken, "Hit.\nDown."), 0);
    EXPECT_EQ(texts(broken), (Lines{"Hit.", "  Down. <x2>"}));
    EXPECT_EQ(add(broken, "Hit.\nDown"), 2);    // shorter
    EXPECT_EQ(add(broken, "Hit.\nDown.."), 2);  // longer
    EXPECT_EQ(add(broken, "Hit.\nDown."), 2);
    EXPECT_EQ(add(broken, "Hit\n.Down."), 2);  // the same characters, broken elsewhere

    // Broken at a blank, which the lines no longer hold.
    MessageLog blank(20);
    const std::string text = std::string(18, 'a') + " bb";
    add(blank, text);
    EXPECT_EQ(add(blank, text), 0);
    EXPECT_EQ(texts(blank), (Lines{std::string(18, 'a'), "  bb <x2>"}));
    EXPECT_EQ(add(blank, std::string(18, 'a') + "bb"), 1);  // fits one line
}

// A repeat with no room for its marker was added again in full with " <x2>" after it, so two
// occurrences showed the text twice (read as three): the marker now goes on a line of its own.
TEST_F(MessageLogTest, RepeatWithoutRoomForTheMarkerCountsOnALineOfItsOwn) {
    const std::string tank = "Tank, Tracked is hit by a plasma bolt.";  // as wide as the minilog
    struct Case {
        const char* name;
        int width;
        std::string text;
        int times;
        Lines lines;
    };
    const Case cases[] = {
        {"fits with its marker", 10, "abcde", 2, {"abcde <x2>"}},
        {"does not fit, twice", 10, "abcdef", 2, {"abcdef", "  <x2>"}},
        {"does not fit, three times", 10, "abcdef", 3, {"abcdef", "  <x3>"}},
        {"does not fit, ten times", 10, "abcdef", 10, {"abcdef", "  <x*>"}},
        {"at the edge, nine times", 10, "abcde", 9, {"abcde <x9>"}},
        {"at the edge, ten times stays as wide", 10, "abcde", 10, {"abcde <x*>"}},
        {"wrapped, last line full", 10, "abcdefghij klmnopqr", 2, {"abcdefghij", "  klmnopqr", "  <x2>"}},
        {"wrapped, last line full, four times",
         10,
         "abcdefghij klmnopqr",
         4,
         {"abcdefghij", "  klmnopqr", "  <x4>"}},
        {"the minilog's full line", kMinilogWidth, tank, 2, {tank, "  <x2>"}},
        {"the combat log's room", kCombatLogWidth, tank, 2, {tank + " <x2>"}},
    };
    for (const Case& c : cases) {
        MessageLog log(c.width);
        add(log, "first");
        const int firstLines = add(log, c.text);
        for (int k = 2; k <= c.times; ++k) {
            // Only the marker's own line is new; every later repeat counts on a line already there.
            const bool markerLine = k == 2 && c.lines.size() > static_cast<size_t>(firstLines);
            EXPECT_EQ(add(log, c.text), markerLine ? 1 : 0) << c.name << " " << k;
        }
        Lines expected{"first"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(texts(log), expected) << c.name;
        for (size_t i = 1; i < log.size(); ++i) {
            EXPECT_EQ(log.at(i).sequence, 1) << c.name << " line " << i;
            EXPECT_LE(static_cast<int>(log.at(i).text.size()), c.width) << c.name << " line " << i;
        }
        // Another message after it is new, and the same text after that counts afresh.
        EXPECT_EQ(add(log, "next"), 1) << c.name;
        EXPECT_EQ(log.back().sequence, 2) << c.name;
        EXPECT_EQ(add(log, c.text), firstLines) << c.name;
        EXPECT_EQ(log.back().sequence, 3) << c.name;
    }
}

// After a marker's own line, only the same text again is a repeat.
TEST_F(MessageLogTest, AfterAMarkerLineOnlyTheSameTextRepeats) {
    MessageLog log(10);
    add(log, "abcdef");
    add(log, "abcdef");
    EXPECT_EQ(add(log, "abcdefg"), 1);  // longer
    EXPECT_EQ(add(log, "abcdef"), 1);
    EXPECT_EQ(add(log, "abcdef"), 1);
    EXPECT_EQ(add(log, "abcde"), 1);  // shorter
    EXPECT_EQ(texts(log), (Lines{"abcdef", "  <x2>", "abcdefg", "abcdef", "  <x2>", "abcde"}));
    EXPECT_EQ(sequences(log), (std::vector<int>{0, 0, 1, 2, 2, 3}));
}

TEST_F(MessageLogTest, CombatLogCopiesIntoTheMinilog) {
    const std::string text = "Smith fires at the Floater from the north-western rooftop.";
    EXPECT_EQ(combatLog.add(makeRawMessage(text)), 1);
    EXPECT_EQ(texts(combatLog), Lines{text});
    EXPECT_EQ(texts(minilogLog), (Lines{"Smith fires at the Floater from the", "  north-western rooftop."}));
    // The minilog counts the repeat on its own lines.
    combatLog.add(makeRawMessage(text));
    EXPECT_EQ(texts(combatLog), Lines{text + " <x2>"});
    EXPECT_EQ(texts(minilogLog),
              (Lines{"Smith fires at the Floater from the", "  north-western rooftop. <x2>"}));
}

// Wrapping loses nothing but the blanks at a break and the line breaks: reading the lines back
// in order finds the whole text, and no line is wider than the log.
TEST_F(MessageLogTest, WrappedLinesGiveTheTextBack) {
    std::mt19937 gen(4815);
    const std::string alphabet = "abcdefghij     \n";
    for (int round = 0; round < 3000; ++round) {
        const int width = 1 + static_cast<int>(gen() % 30);
        std::string text;
        const size_t length = gen() % 90;
        for (size_t i = 0; i < length; ++i) text += alphabet[gen() % alphabet.size()];
        MessageLog log(width);
        add(log, text);
        size_t at = 0;
        for (size_t l = 0; l < log.size(); ++l) {
            std::string line = log.at(l).text;
            ASSERT_LE(line.size(), static_cast<size_t>(std::max(width, l == 0 ? 1 : 3))) << text;
            if (l > 0) {
                ASSERT_EQ(line.substr(0, 2), "  ") << text;
                line.erase(0, 2);
                // Between two lines: one line break, or the blanks where the line was broken.
                if (at < text.size() && text[at] == '\n')
                    ++at;
                else
                    while (at < text.size() && text[at] == ' ') ++at;
            }
            ASSERT_EQ(text.compare(at, line.size(), line), 0)
                << "line " << l << " of \"" << text << "\" at width " << width << ": "
                << ::testing::PrintToString(texts(log));
            at += line.size();
        }
        ASSERT_EQ(text.find_first_not_of(' ', at), std::string::npos) << "\"" << text << "\" width " << width;
    }
}

TEST_F(MessageLogTest, InitializeFillsTheMinilogAndPostsTheBattleStart) {
    combat("The mission begins.", MSG_KNOWLEDGE_PLAYER);  // the knowledge rule is not asked
    battleHooks.resetMessageLogs();
    EXPECT_EQ(texts(combatLog), Lines{"The mission begins."});
    ASSERT_EQ(minilogLog.size(), 16u);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(minilogLog.at(i).text, " ");
    EXPECT_EQ(minilogLog.back().text, "The mission begins.");
    EXPECT_EQ(minilogLog.back().messageTemplate, combatMessages[0].get());
    // Reset again: the earlier lines are gone.
    combatLog.add(makeRawMessage("Hit."));
    battleHooks.resetMessageLogs();
    EXPECT_EQ(combatLog.size(), 1u);
    EXPECT_EQ(minilogLog.size(), 16u);
}

TEST_F(MessageLogTest, SavedFormRoundTripsAndLoadingAppends) {
    combat("Fires.");
    combat("A long line that the log wraps into more than one line of sixty-eight characters.");
    combatLog.add(makeCombatMessage(0));
    combatLog.add(makeCombatMessage(1));
    combatLog.add(makeCombatMessage(1));
    combatLog.add(makeRawMessage("raw\ntext"));
    const std::string bytes = saved(combatLog);

    MessageLog loaded(68);
    add(loaded, "before");
    std::istringstream in(bytes);
    ASSERT_TRUE(MessageLog::unserialize(in, {{loaded, "combat log"}}));
    EXPECT_EQ(in.peek(), EOF);
    ASSERT_EQ(loaded.size(), combatLog.size() + 1);
    EXPECT_EQ(loaded.at(0).text, "before");
    for (size_t i = 0; i < combatLog.size(); ++i) {
        EXPECT_EQ(loaded.at(i + 1).text, combatLog.at(i).text);
        EXPECT_EQ(loaded.at(i + 1).sequence, combatLog.at(i).sequence);
        EXPECT_EQ(loaded.at(i + 1).messageTemplate, combatLog.at(i).messageTemplate);
    }
    MessageLog again(68);
    std::istringstream in2(bytes);
    ASSERT_TRUE(MessageLog::unserialize(in2, {{again, "combat log"}}));
    EXPECT_EQ(saved(again), bytes);
    EXPECT_TRUE(missingDataObjects.empty());
}

TEST_F(MessageLogTest, SavedTemplateFoundByTagOrNotedMissing) {
    combat("Zero.", MSG_KNOWLEDGE_GLOBAL, "ZERO");
    combat("One.", MSG_KNOWLEDGE_GLOBAL, "ONE");
    combatLog.add(makeCombatMessage(1));
    const std::string bytes = saved(combatLog);
    // The datasets changed order: the tag still finds its template.
    std::swap(combatMessages[0], combatMessages[1]);
    MessageLog byTag(68);
    std::istringstream in(bytes);
    ASSERT_TRUE(MessageLog::unserialize(in, {{byTag, "combat log"}}));
    EXPECT_EQ(byTag.at(0).messageTemplate->tag, "ONE");
    // A tag the data lacks is noted like any missing record; the load goes on.
    combatMessages[0]->tag = combatMessages[1]->tag = "OTHER";
    MessageLog missing(68);
    std::istringstream in2(bytes);
    ASSERT_TRUE(MessageLog::unserialize(in2, {{missing, "combat log"}}));
    EXPECT_EQ(missingDataObjects, std::vector<std::string>{"ONE"});
}

TEST_F(MessageLogTest, BattleWithTwoHundredLinesSavesLoadsAndSavesAgainAlike) {
    combat("The mission begins.");
    combat("[na] fires at {na}.");
    battleHooks.resetMessageLogs();
    for (int i = 0; combatLog.size() < 200; ++i) {
        if (i % 7 == 3)
            COMBAT_MSG(1, "", "", "", smith.get(), ana.get());
        else
            COMBAT_MSG(0);
        combatLog.add(makeRawMessage("Line " + std::to_string(i) + (i % 5 ? "" : std::string(70, '-'))));
    }
    std::ostringstream first;
    battleHooks.serializeMessageLogs(first);
    EXPECT_EQ(minilogLog.size(), 15u);  // trimmed before it was written
    const Lines combatBefore = texts(combatLog), minilogBefore = texts(minilogLog);
    battleHooks.deleteMessageLogs();
    EXPECT_TRUE(combatLog.empty() && minilogLog.empty());

    std::istringstream in(first.str());
    ASSERT_TRUE(battleHooks.unserializeMessageLogs(in));
    EXPECT_EQ(texts(combatLog), combatBefore);
    EXPECT_EQ(texts(minilogLog), minilogBefore);
    std::ostringstream second;
    battleHooks.serializeMessageLogs(second);
    EXPECT_EQ(second.str(), first.str());
}

TEST_F(MessageLogTest, DamagedSavedLogsAreRefused) {
    combat("Fires.");
    combatLog.add(makeCombatMessage(0));
    const std::string good = savedWithRawLines();
    // Combat log: count, then line 0 (presence, id, tag "CMSG_0", text "Fires.", sequence).
    const size_t line0Text = 4 + 1 + 4 + 4 + 6;
    auto le32 = [](uint32_t v) {
        std::ostringstream s;
        writeLE32(s, v);
        return s.str();
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"count 2^31", le32(0x80000000u) + good.substr(4)},
        {"count beyond the lines", le32(3) + good.substr(4)},
        {"text length beyond any line",
         good.substr(0, line0Text) + le32(100000) + good.substr(line0Text + 4)},
        {"truncated text", good.substr(0, line0Text + 4 + 3)},
        {"negative sequence",
         good.substr(0, line0Text + 4 + 6) + le32(0xFFFFFFFFu) + good.substr(line0Text + 4 + 6 + 4)},
        {"minilog log cut short", good.substr(0, good.size() - 2)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        combatLog.clear();
        minilogLog.clear();
        std::istringstream in(c.bytes);
        EXPECT_FALSE(unserializeMessageLogs(in)) << c.name;
        EXPECT_TRUE(in.fail()) << c.name;
        EXPECT_TRUE(combatLog.empty()) << c.name;
        EXPECT_TRUE(minilogLog.empty()) << c.name;
    }
    std::istringstream in(good);
    EXPECT_TRUE(unserializeMessageLogs(in));
    EXPECT_EQ(texts(minilogLog), Lines{"Short."});
}

// A saved log line took any byte: an escape sequence or a NUL loaded, was drawn in the combat log
// and the minilog and went into the mission's record. A line holds no control byte but one the
// data's texts hold, and never a line break, where the log breaks its lines.
TEST_F(MessageLogTest, ASavedLineHoldingAControlByteTheDataLackIsRefused) {
    forgetDataTextBytes();
    const std::string good = savedWithRawLines();
    const auto withByte = [&good](const std::string& text, char byte) {
        std::string bytes = good;
        bytes[bytes.find(text) + 3] = byte;
        return bytes;
    };
    const std::string combatLine = std::to_string(combatLog.size() - 1);
    const struct {
        const char* name;
        std::string bytes;
        std::string refused;
    } rows[] = {
        {"an escape in the combat log", withByte("Raw line.", '\x1B'),
         "combat log line " + combatLine +
             " holding the control byte 0x1B at byte 3, which the game never writes"},
        {"a NUL in the minilog", withByte("Short.", '\0'),
         "minilog line 0 holding the control byte 0x00 at byte 3, which the game never writes"},
        {"a line break", withByte("Raw line.", '\n'),
         "combat log line " + combatLine +
             " holding the control byte 0x0A at byte 3, which the game never writes"},
    };
    const auto load = [](const std::string& bytes) {
        combatLog.clear();
        minilogLog.clear();
        takeSavedFault();
        std::istringstream in(bytes);
        const bool loaded = unserializeMessageLogs(in);
        return loaded ? std::string() : takeSavedFault();
    };
    for (const auto& row : rows) EXPECT_EQ(load(row.bytes), row.refused) << row.name;
    // A log read on its own is named as its reader names it: every log but the minilog's called
    // itself "combat log".
    MessageLog kept(kMinilogWidth);
    std::istringstream in(rows[0].bytes);
    EXPECT_FALSE(MessageLog::unserialize(in, {{kept, "kept log"}}));
    EXPECT_EQ(takeSavedFault(), "kept log line " + combatLine +
                                    " holding the control byte 0x1B at byte 3, which the game never writes");
    // Data texts holding the bytes (a template, a name): the lines load, but for the line break.
    std::string dataLine("TAG GLOBAL SYSTEM \"a\x1B\0b\\nc\"", 27);
    std::vector<std::string> fields;
    splitDataValues(dataLine, fields);
    EXPECT_EQ(load(rows[0].bytes), "");
    EXPECT_EQ(load(rows[1].bytes), "");
    EXPECT_EQ(load(rows[2].bytes), rows[2].refused);
    forgetDataTextBytes();
}
