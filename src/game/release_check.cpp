/*
 * Compares the release named in a mod's version file with the program's own and ends start-up on
 * the error screen when they differ. checkModRelease drives this: modReleaseRefusal has
 * readModRelease fill the global modRelease, then returns either an empty string or the text to
 * show. The mod name helpers stand apart from that check and work only on the strings they are
 * given.
 */
#include "game/release_check.h"

#include <fstream>
#include <vector>

#include "battlescape/script_var.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "engine/startup.h"
#include "interface/program_texts.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"

std::string modRelease = "Unknown";
bool modVersionMismatch = false;

namespace {

const char* const kReleasePlace = "main()";

}  // namespace

std::string modReleasePath() {
    return dataFolder + "/maps/cataclysm_version.xt";
}

bool readModRelease(const std::string& path) {
    std::ifstream file(contentPath(path));
    if (!file) {
        logFatal("Unable to open " + path, kReleasePlace);
        return false;
    }
    std::string line;
    for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
        // getline removes only the '\n', so a file with CRLF line ends would otherwise carry a
        // '\r' along, and it could end up in the release and spoil the comparison.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        splitDataValues(line, fields);
        // Blank lines are skipped but still counted, so the line numbers in the messages match the
        // file.
        if (fields.empty()) continue;
        std::string key, value;
        if (!cataclysmBreakScriptVar(fields[0], key, value, lineNumber, path)) return false;
        if (key != "[QUARROW_RELEASE]") {
            logFatal(path + " contains unrecognized script command beginning line " +
                         std::to_string(lineNumber) + ": \"" + printableText(fields[0]) + "\"",
                     kReleasePlace);
            return false;
        }
        // A later release line overwrites an earlier one, so the last one in the file counts.
        modRelease = value;
    }
    // The initial text doubles as the sign that no release line was found.
    if (modRelease == "Unknown") {
        logFatal(path + " does not contain required version info", kReleasePlace);
        return false;
    }
    return true;
}

std::string releaseMismatchText(const std::string& release) {
    return "Unable to load mod created for Quarrow " + printableText(release) + " (you are using Quarrow " +
           programRelease + ")\nPlease update the mod or use the proper Quarrow version";
}

std::string modNameOf(const std::string& folder) {
    const std::string prefix = "data-";
    // "data-foo" gives "foo"; plain "data" is shorter than the prefix, compares unequal and gives
    // an empty string.
    return folder.compare(0, prefix.size(), prefix) == 0 ? folder.substr(prefix.size()) : std::string();
}

bool isPlainModName(const std::string& name) {
    // ".." is looked for anywhere in the name, so "a..b" is refused as well.
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

std::string modNameRefusal(const std::string& name) {
    return "Unable to load the mod \"" + name +
           "\": a mod's name is the name of a folder beside data/, without '/', '\\' or '..'";
}

bool checkModName(const std::string& name) {
    if (isPlainModName(name)) return true;
    logFatal(modNameRefusal(name), kReleasePlace);
    return false;
}

std::string modReleaseRefusal() {
    // The read must come first, since it sets the modRelease compared after it.
    if (!readModRelease(modReleasePath()) || modRelease == programRelease) return std::string();
    const std::string text = releaseMismatchText(modRelease);
    // The screen's first line, for whoever reads the log of a start that ended there.
    logError(modReleasePath() + ": " + text.substr(0, text.find('\n')), kReleasePlace);
    return text;
}

void checkModRelease() {
    const std::string refusal = modReleaseRefusal();
    if (refusal.empty()) return;
    // Set before the message is shown, because showFatalMessage ends the program and the exit
    // handler depends on this flag.
    modVersionMismatch = true;
    showFatalMessage(refusal);
}
