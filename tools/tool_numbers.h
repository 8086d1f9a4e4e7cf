#pragma once
// The numbers of the headless tools' command lines (battle, mapgen), read alike: a value is a
// whole decimal number within its range or it is refused, never half read ("12x"), taken as 0
// ("abc") or wrapped past the int range ("99999999999").

#include <charconv>
#include <climits>
#include <string>
#include <system_error>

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
