/*
 * Redraws the end-of-mission page on every visible frame and, on the first one outside the
 * sandbox, has the mission record written. render prints the outcome, then settles the total and
 * the record before the score columns, which read the total back from the scorekeeper. The
 * scorekeeper's flag keeps the writing to one go, while recordPath_ holds the answer for later
 * frames. setVictory must therefore come before the first visible frame, since the writer is told
 * the outcome just then.
 */
#include "interface/mission_results.h"

#include <string>

#include "battlescape/scenario_texts.h"
#include "engine/color.h"
#include "engine/command.h"
#include "interface/command_ids.h"
#include "interface/mission_record.h"
#include "interface/program_texts.h"
#include "interface/window_services.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

CMissionResults* resultsConsole = nullptr;
std::function<std::string(bool victory)> missionRecordWriter;

const char* const resultsFutureLine =
    "Future versions will bring a campaign between the missions, more aliens and more ways to fight them.";
const char* const resultsNewsLine = "Visit quarrow.example.org/news for the latest news";

namespace {

constexpr int kResultsCentre = 80;
constexpr int kLeft = 65;
constexpr int kRight = 95;
const std::string kOpen = "\\f0\\";
const std::string kClose = "\\x\\";

// The marker in kOpen refers to slot 0 of the shared inlineColors, so this runs before the prints
// that use it. An empty list is grown first, so that index 0 exists.
void setResultsColor0(const XColor& color) {
    if (inlineColors.empty()) inlineColors.resize(1);
    inlineColors[0] = color;
}

// Cataclysm shows the name of its scenario mod. A mode outside the table gives an empty name, and
// the outcome line then starts at its colon.
std::string modeName() {
    if (gameMode == GAME_CATACLYSM) return scenarioModName;
    if (gameMode >= 0 && gameMode < kGameModeCount) return gameModeNames[gameMode];
    return std::string();
}

// The mode is checked before it serves as an index, but score is not: callers must stay within 0
// to kScoreCount - 1.
bool scoreEnabledNow(int score) {
    return gameMode >= 0 && gameMode < kGameModeCount &&
           scoreEnabled[static_cast<size_t>(score)][gameMode] != 0;
}

}  // namespace

CMissionResults::CMissionResults(XConsole* parent) : Console(parent, 160, 60, 0, 0, 0, true, -1) {
    setForeColor(green3);
}

CMissionResults::~CMissionResults() {
    if (resultsConsole == this) resultsConsole = nullptr;
}

bool CMissionResults::input(const Command& command) {
    if (isHidden()) return false;
    if (inputChildren(command)) return true;
    if (command.id == CMD_GAME_NEW) {
        setHidden(true);
        mapViewService().showMapAndHud();
    }
    return false;
}

void CMissionResults::render() {
    if (isHidden()) return;
    clear();
    setForeColor(green3);
    setResultsColor0(green1);
    const std::string& closing = victory_ ? scenarioSuccessText : scenarioFailureText;
    if (!closing.empty()) printWrapped(kResultsCentre, victory_ ? 5 : 6, 60, 7, 1, closing);
    printWrapped(kResultsCentre, 15, 60, 5, 1,
                 modeName() + (victory_ ? ": Mission Complete!\n\n" : ": Mission Failed!\n\n") + kOpen +
                     "(F10 to restart / F4 to quit)" + kClose);
    // Leaving here keeps the sandbox from writing a record or settling a total.
    if (gameMode == GAME_SANDBOX) {
        renderChildren();
        return;
    }

    // Marked before the writing, so that a writer that fails does not make every frame try
    // again. Never told by the total: a mission's total may be any number.
    if (!scorekeeper.isRecordWritten()) {
        scorekeeper.setRecordWritten();
        scorekeeper.setTotalScore(scorekeeper.computeTotal());
        recordPath_ = missionRecordWriter ? missionRecordWriter(victory_) : std::string();
    }

    int y = 20;
    setResultsColor0(red3);
    print(kLeft, y++, 0, kOpen + "Performance" + kClose);
    for (const PerformanceLine& line : scorekeeper.performance()) {
        print(kLeft, y, 0, line.name + " (" + std::to_string(line.count) + ")");
        print(kRight, y++, 2, std::to_string(line.points));
    }
    print(kRight, y, 2, kOpen + "Total Score: " + std::to_string(scorekeeper.getTotalScore()) + kClose);
    y += 2;

    // Captures y by reference, so each block moves the row on for whatever follows. The range is
    // half-open: SCORE_TURNS_PASSED ends the first block and begins the second, so no score
    // appears twice.
    const auto statsBlock = [&](const char* title, int first, int end, int list) {
        print(kLeft, y++, 0, kOpen + title + kClose);
        for (int i = first; i < end; ++i) {
            if (!scoreEnabledNow(i)) continue;
            print(kLeft, y, 0, scoreNames[static_cast<size_t>(i)]);
            print(kRight, y++, 2, std::to_string(scorekeeper.getScore(i)));
        }
        for (const auto& stat : scorekeeper.getStats(list)) {
            print(kLeft, y, 0, stat->name);
            print(kRight, y++, 2, std::to_string(stat->value));
        }
    };
    statsBlock("Stats, VANGUARD", SCORE_SHOTS_FIRED, SCORE_TURNS_PASSED, 1);
    y += 1;
    statsBlock("Stats, General", SCORE_TURNS_PASSED, kScoreCount, 2);
    y += 2;

    // A record that could not be written is no record: no path to point at.
    if (!recordPath_.empty()) {
        setResultsColor0(green1);
        printWrapped(kResultsCentre, y, 120, 1, 1, kOpen + "Stats and log output to " + recordPath_ + kClose);
    } else if (missionRecordWriter && !missionRecordFault().empty()) {
        // Shown just when an installed writer left a reason; without a writer the page stays
        // silent about the record.
        setResultsColor0(red3);
        printWrapped(kResultsCentre, y, 120, 2, 1,
                     kOpen + "No mission record was written: " + missionRecordFault() + kClose);
    }
    setResultsColor0(gray3);
    printWrapped(kResultsCentre, 56, 120, 1, 1, kOpen + resultsFutureLine + kClose);
    printWrapped(kResultsCentre, 58, 120, 1, 1, kOpen + resultsNewsLine + kClose);
    renderChildren();
}
