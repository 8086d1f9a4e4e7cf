#pragma once
// The numbers of the headless tools' command lines (battle, mapgen), read alike: a value is a
// whole decimal number within its range or it is refused, never half read ("12x"), taken as 0
// ("abc") or wrapped past the int range ("99999999999"). Their files, folders and names (and the
// data checker's) are refused when empty, as "" names nothing: no absolute path can be made of
// it (the battle tool used to abort on that), and a folder or mod of that name used to be taken
// as the working folder or as no mod at all. A mod's name is refused as the game refuses it.

#include <charconv>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/release_check.h"

/// The seeds a tool plays or builds: any positive int.
constexpr long long kToolMaxSeed = INT_MAX;
/// Most seeds one sweep range may hold: past this a sweep runs for days; split a longer run into
/// ranges. A battle takes seconds, a map a few hundredths of one.
constexpr long long kBattleMaxSweepSeeds = 10000;
constexpr long long kMapMaxSweepSeeds = 100000;

/// True, with `out` set, when the whole of `text` is a decimal number (an optional minus sign,
/// then digits) from `min` to `max`; `out` is untouched otherwise.
inline bool readToolNumber(const std::string& text, long long min, long long max, int& out) {
    long long value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < min || value > max) return false;
    out = static_cast<int>(value);
    return true;
}

/// True, with `first` and `last` set, when `text` is "A-B": two seeds, A no greater than B, the
/// range holding at most `maxSeeds` seeds.
inline bool readSweepRange(const std::string& text, long long maxSeeds, int& first, int& last) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    int a = 0, b = 0;
    if (!readToolNumber(text.substr(0, dash), 1, kToolMaxSeed, a) ||
        !readToolNumber(text.substr(dash + 1), 1, kToolMaxSeed, b) || b < a ||
        static_cast<long long>(b) - a + 1 > maxSeeds)
        return false;
    first = a;
    last = b;
    return true;
}

/// True, with `out` set, when `text` is not empty: a folder, a mod's name or a text to look for.
inline bool readToolText(const std::string& text, std::string& out) {
    if (text.empty()) return false;
    out = text;
    return true;
}

/// True, with `out` set, when `text` names a mod as the game takes it: a folder beside data/ (not
/// empty, without '/', '\' or ".."). False otherwise, with `refusal` set to the game's words for
/// a name that is not empty ("Unable to load the mod ..."), which the tool prints after its own
/// name; an empty name has none, the usage alone answers it.
inline bool readToolModName(const std::string& text, std::string& out, std::string& refusal) {
    if (!text.empty() && !isPlainModName(text)) {
        refusal = modNameRefusal(text);
        return false;
    }
    return readToolText(text, out);
}

/// True, with `out` set to the path made absolute, when `text` names a file: it is not empty and
/// an absolute path can be made of it.
inline bool readToolPath(const std::string& text, std::string& out) {
    if (text.empty()) return false;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(text, ec);
    if (ec) return false;
    out = path.string();
    return true;
}
