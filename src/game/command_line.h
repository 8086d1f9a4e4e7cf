#pragma once
// The command line read into one record of program-wide settings, and the record written into
// the globals the layers read. Reading is a pure function of the arguments; "-basedir:" and
// "-ext:" are the virtual file system's and are left to it.

#include <array>
#include <string>
#include <vector>

struct GameSettings {
    bool debugMode = false;
    bool cheatMode = false;
    bool noAI = false;
    bool autoRun = false;
    bool fullSandbox = false;
    bool showFatal = false;
    bool noPanic = false;
    bool noHelp = false;
    bool noAudio = false;
    /// By soundType: interface sounds only, unless "-fullSound".
    std::array<bool, 4> soundTypeEnabled{true, false, false, false};
    int gameMode = 1;
    std::string dataFolder = "data";

    bool operator==(const GameSettings&) const = default;
};

/// The settings the arguments after the program's own path ask for. An argument beginning with
/// "-mod:" names a mod (data folder "data-" + the text after the first colon, Cataclysm mode);
/// a mode switch counts only while no mod is chosen; anything else is ignored.
GameSettings readCommandLine(const std::vector<std::string>& args);
GameSettings readCommandLine(int argc, const char* const* argv);

/// Writes the settings into the program-wide globals (showFatal goes to the log instead).
void applySettings(const GameSettings& settings);
