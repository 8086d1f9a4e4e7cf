#pragma once
// The "[KEY]value" tokens of the battle's script files (the seed file, the Cataclysm scenario
// and spawning scripts).

#include <string>

/// Splits a token into its key, from the first "[" to the first "]" inclusive, and the value
/// after it. A token without both brackets in that order, or with nothing after the "]", is
/// FATAL naming the file (the spawning script when none is given) and the line; false then, key
/// and value unchanged.
bool cataclysmBreakScriptVar(const std::string& token, std::string& key, std::string& value, int lineNumber,
                             const std::string& path = std::string());
