/*
 * Builds the mission's HTML page in memory and writes it under the first free number of a folder.
 * writeMissionRecord stores the total score, claims a file, has buildPage gather scores,
 * statistics and the combat log for that number, and removes the file again if writing fails.
 * Failures go through recordNotWritten, which logs the reason and keeps it in recordFault for
 * missionRecordFault. Names and log texts pass through escapeRecordText on their way into the
 * page.
 */
#include "interface/mission_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "battlescape/scenario_texts.h"
#include "effects/particle2d_data.h"
#include "engine/color.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "interface/program_texts.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

namespace {

const char* const kPlace = "Scorekeeper::writeRecord()";
/// Past this many plays something else is wrong with the folder.
constexpr int kMaxRecordNumber = 99999999;
/// The page's body colour, for a style whose open particle gives no colour.
const XColor kBodyColor(0x00, 0xCC, 0x00);

const char* const kHead =
    "<html><head>\n"
    "<STYLE type=\"text/css\">\n"
    "body { color: #00CC00; background-color: #000000; font-size: 100%; font-family: 'Courier New', Courier, "
    "monospace }\n"
    "td { color: #CC0000; background-color: #000000; }\n"
    "table { border-collapse:collapse; }\n"
    "td { color: #FAE6E6; border: 1px solid #000000; padding: 5px; text-align: center; }\n"
    ".scoreitem { text-align: left; color: #D8D8D0; background-color: #3D0000; }\n"
    ".scorept { text-align: right; color: #D8D8D0; background-color: #3D0000; }\n"
    ".scoretotal { text-align: right; color: #FF0000; background-color: #000000; }\n"
    "</STYLE>\n"
    "</head>\n"
    "<body>\n";

/// The colour of the open particle's first child's first child; the body colour without one.
XColor styleColor(const MessageStyle* style) {
    // A null particle means the style gives no colour; the fallback matches the body colour in
    // kHead, so such lines look like plain page text.
    const Particle2D::ParticleData* particle = styleColourParticle(style);
    return particle ? particle->foreBlend.color : kBodyColor;
}

// Opens a span that the caller has to close. The channels are written in decimal: kBodyColor comes
// out as rgb(0,204,0).
std::string spanOf(const MessageStyle* style) {
    const XColor c = styleColor(style);
    return "<span style=\"color:rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
           std::to_string(c.b) + ")\">";
}

// The game mode is checked against the table's columns before it is used as an index, so an
// unknown mode enables nothing. The score is not checked and must be a valid row.
bool enabledNow(int score) {
    return gameMode >= 0 && gameMode < kGameModeCount &&
           scoreEnabled[static_cast<size_t>(score)][gameMode] != 0;
}

std::string missionName() {
    if (gameMode == GAME_CATACLYSM) return scenarioModName;
    if (gameMode >= 0 && gameMode < kGameModeCount) return gameModeNames[gameMode];
    return std::string();
}

// Puts the name into the markup as it stands, so callers must escape it first.
void scoreRow(std::string& page, const std::string& name, int64_t points) {
    page += "<tr>\n<td class=\"scoreitem\">" + name + "</td>\n<td class=\"scorept\">" +
            std::to_string(points) + "</td>\n</tr>\n";
}

// Writes the enabled scores from first up to but not including end, then the statistics of the
// given list, which are not filtered by game mode.
void statRows(std::string& page, int first, int end, int list) {
    for (int i = first; i < end; ++i)
        if (enabledNow(i))
            scoreRow(page, escapeRecordText(scoreNames[static_cast<size_t>(i)]), scorekeeper.getScore(i));
    for (const auto& stat : scorekeeper.getStats(list))
        scoreRow(page, escapeRecordText(stat->name), stat->value);
}

std::string buildPage(bool won, int number) {
    std::string page = kHead;
    page += "Quarrow v" + versionString + " (alpha) - Play #" + std::to_string(number) +
            " - (record format is temp for alpha ver)<br>\n<br>\n";
    const bool manual = battleScape && battleScape->isSeedManual();
    // Without a battle the page reports seed 0, seeded randomly.
    const int32_t seed = battleScape ? battleScape->getMapSeed() : 0;
    page += std::string("Map/mission seeded ") + (manual ? "manually" : "randomly") + " using seed " +
            std::to_string(seed) + "\n<br>\n";
    page += escapeRecordText(missionName()) + (won ? ": Mission Complete!" : ": Mission Failed!") +
            "<br>\n<br>\n";

    page += "Performance<br>\n-----------<br>\n<table>\n";
    for (const PerformanceLine& line : scorekeeper.performance())
        scoreRow(page, escapeRecordText(line.name) + " (" + std::to_string(line.count) + ")", line.points);
    page += "<tr>\n<td class=\"scoretotal\"></td>\n<td class=\"scoretotal\">TOTAL SCORE: " +
            std::to_string(scorekeeper.getTotalScore()) + "</td>\n</tr>\n</table>\n<br>\n<br>\n";

    page += "Stats, VANGUARD<br>\n------------<br>\n<table>\n";
    // SCORE_TURNS_PASSED ends this range and starts the next one, so no score lands in both
    // tables.
    statRows(page, SCORE_SHOTS_FIRED, SCORE_TURNS_PASSED, 1);
    page += "</table>\n<br>\n<br>\n";
    page += "Stats, General<br>\n--------------<br>\n<table>\n";
    statRows(page, SCORE_TURNS_PASSED, kScoreCount, 2);
    page += "</table>\n<br>\n<br>\n";

    page += "Combat Log<br>\n----------<br>\n";
    // Goes by display lines, not messages: a message wrapped into three lines becomes three spans,
    // each with its own line break.
    for (size_t i = 0; i < combatLog.size(); ++i) {
        const Message& message = combatLog.at(i);
        // A line without a template, or whose template has no style, takes the default combat
        // style.
        const MessageStyle* style = message.messageTemplate && message.messageTemplate->style
                                        ? message.messageTemplate->style
                                        : defaultCombatStyle;
        page += spanOf(style) + escapeRecordText(message.text) + "</span><br>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace

std::string escapeRecordText(const std::string& original) {
    // Its control bytes and broken UTF-8 as the battle tool writes them ("\x1B"), then that
    // markup-free.
    std::string text = printableUtf8Text(original);
    // The ampersand must go first. "<" becomes "&lt;"; replacing ampersands after that would turn
    // it into "&amp;lt;" and the page would show the entity's letters.
    replaceAll(text, "&", "&amp;");
    replaceAll(text, "<", "&lt;");
    replaceAll(text, ">", "&gt;");
    replaceAll(text, "\"", "&quot;");
    return text;
}

// Number 7 gives "mission0007.htm".
std::string missionRecordPath(const std::string& folder, int number) {
    std::string digits = std::to_string(number);
    padLeft(digits, 4, '0');
    return folder + "/mission" + digits + ".htm";
}

namespace {

// Outlives the call that set it; each writeMissionRecord clears it first, so it speaks only of the
// latest attempt.
std::string recordFault;

/// Logs why nothing was written and keeps it for the results page; the empty path.
std::string recordNotWritten(const std::string& why) {
    recordFault = why;
    logError(why, kPlace);
    return std::string();
}

}  // namespace

const std::string& missionRecordFault() {
    return recordFault;
}

std::string writeMissionRecord(bool won, const std::string& folder) {
    recordFault.clear();
    // Has to come before buildPage, which reads the stored total and does not compute it.
    scorekeeper.setTotalScore(scorekeeper.computeTotal());
    std::error_code ec;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) return recordNotWritten("Cannot create the folder " + folder + ": " + ec.message());
    // The first number whose file does not exist yet, created exclusively: an earlier record is
    // never replaced, even one written by another game at the same moment.
    for (int number = 1; number <= kMaxRecordNumber; ++number) {
        const std::string path = missionRecordPath(folder, number);
        // "x" makes the open fail when the file exists, so testing and claiming a number are one
        // step; "b" keeps the line ends as built.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (!file) {
            // Only a taken number moves on to the next. Any other failure, such as a missing
            // permission, would repeat for every number, so it ends the search.
            if (errno == EEXIST) continue;
            return recordNotWritten("Cannot create " + path + ": " + std::strerror(errno));
        }
        const std::string page = buildPage(won, number);
        const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
        // errno is saved at once because fclose may overwrite it.
        int error = written ? 0 : errno;
        // fclose writes out what is still buffered, so a full disk may show only here. The first
        // error is kept, as it is the cause.
        if (std::fclose(file) != 0 && error == 0) error = errno;
        if (!written || error != 0) {
            // Takes the incomplete page away, which also frees its number for the next attempt.
            std::filesystem::remove(path, ec);
            return recordNotWritten("Cannot write " + path + ": " + std::strerror(error));
        }
        return path;
    }
    return recordNotWritten("No free record number in " + folder);
}
