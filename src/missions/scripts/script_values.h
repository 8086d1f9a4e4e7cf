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

/// "(x,y,z)": the first "(", the first ")", the first "," and the next "," after it, in that
/// order; text outside the parentheses and after the third coordinate is ignored.
bool cataclysmReadPosVar(const std::string& text, int lineNumber, Pos3D& out);
/// Two positions one after the other; the corners keep the order they are written in.
bool cataclysmReadCubeVar(const std::string& text, int lineNumber, Cube& out);
/// "tag", "tag|NONE", "tag|AUTO" or "tag|ammo". The item is validated only when an ammunition
/// is named; "AUTO" becomes the item's first compatible ammunition, "NONE" an empty text.
bool cataclysmBreakItemString(const std::string& text, std::string& item, std::string& ammo, int lineNumber);
