#pragma once
// The value readers of the Cataclysm spawning script: positions, cubes and item texts, and the
// form of the script's messages. Every failure is a FATAL entry; a reader then answers false
// and its caller stops.

#include <string>

#include "toolkit/points.h"

/// The data folder's "/maps/cataclysm_spawning.xt", the fixed text (which begins with a blank)
/// and the line number.
std::string cataclysmScriptMessage(const std::string& text, int lineNumber);
/// The same, then a colon, a blank and the quoted text in double quotes.
std::string cataclysmScriptMessage(const std::string& text, int lineNumber, const std::string& quoted);

/// A decimal integer at the start of text, after blanks, with anything after its digits ignored.
/// False for a text that does not begin with a number or one past the 32-bit range.
bool readScriptNumber(const std::string& text, int& value);

/// The script's numbers stay within what a map can hold: a count of things to spawn within its
/// cells (a 60 x 60 x 4 map; a negative count n draws 0 to -n), a coordinate well off any map
/// but far from overflowing when turned, moved or drawn from.
constexpr int kScriptCountLimit = 60 * 60 * 4;
constexpr int kScriptCoordinateLimit = 1 << 20;

/// A "[SPAWN_ENTITIES]" or "[SPAWN_ITEMS]" count of the token; false after a FATAL entry (at
/// `place`) for a value that is no number or lies outside -kScriptCountLimit to kScriptCountLimit.
bool cataclysmReadScriptCount(const std::string& token, const std::string& value, int lineNumber,
                              const char* place, int& count);

/// "(x,y,z)": the first "(", the first ")", the first "," and the next "," after it, in that
/// order; text outside the parentheses and after the third coordinate is ignored. Each
/// coordinate lies within -kScriptCoordinateLimit to kScriptCoordinateLimit.
bool cataclysmReadPosVar(const std::string& text, int lineNumber, Pos3D& out);
/// Two positions one after the other; the corners keep the order they are written in.
bool cataclysmReadCubeVar(const std::string& text, int lineNumber, Cube& out);
/// "tag", "tag|NONE", "tag|AUTO" or "tag|ammo". The item is validated only when an ammunition
/// is named; "AUTO" becomes the item's first compatible ammunition, "NONE" an empty text.
bool cataclysmBreakItemString(const std::string& text, std::string& item, std::string& ammo, int lineNumber);
