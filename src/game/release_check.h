#pragma once
// A mod must carry the release it was made for: the line "[QUARROW_RELEASE]" followed at once
// by the release in "<data folder>/maps/cataclysm_version.xt". A mod for another release is
// refused on the start-up error screen; a file that cannot be read is FATAL.

#include <string>

/// The release the mod's file names; "Unknown" until read.
extern std::string modRelease;
/// The mod was made for another release: the exit handler leaves everything as it is.
extern bool modVersionMismatch;

/// dataFolder + "/maps/cataclysm_version.xt".
std::string modReleasePath();
/// Reads the release file into modRelease. A file that cannot be opened, a line with another
/// key or without a value, or no release line at all is FATAL naming the path; false then.
bool readModRelease(const std::string& path);
/// The start-up error screen's text for a mod of another release.
std::string releaseMismatchText(const std::string& release);
/// The mod's name taken from a data folder "data-<name>"; empty for any other folder.
std::string modNameOf(const std::string& folder);
/// A mod name is a plain folder name: one holding '/', '\' or ".." could lead out of the game's
/// folder. The tools that take a mod's name refuse it by this rule too.
bool isPlainModName(const std::string& name);
/// The refusal of a name that is no plain folder name, naming it.
std::string modNameRefusal(const std::string& name);
/// A name that is no plain folder name is FATAL, with its refusal; false then.
bool checkModName(const std::string& name);
/// Reads the file; when its release is not the program's, logs the ERROR naming both releases
/// and the file, and returns the start-up error screen's text. Empty when the release is the
/// program's or the file could not be read (that is FATAL).
std::string modReleaseRefusal();
/// The whole check: when modReleaseRefusal refuses, sets modVersionMismatch and ends the
/// program on the start-up error screen with its text (code 1).
void checkModRelease();
