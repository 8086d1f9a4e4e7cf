#include "toolkit/random.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "toolkit/log.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;

struct MTState {
    uint32_t words[kN];
    int index = kN;
    bool initialised = false;
};

MTState& mtState() {
    static MTState s;
    return s;
}

void twist(MTState& s) {
    constexpr uint32_t upper = 0x80000000u, lower = 0x7FFFFFFFu, matrix = 0x9908B0DFu;
    for (int i = 0; i < kN; ++i) {
        uint32_t y = (s.words[i] & upper) | (s.words[(i + 1) % kN] & lower);
        s.words[i] = s.words[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    }
    s.index = 0;
}

uint32_t crtState = 1;

}  // namespace

MTRand_int32::MTRand_int32() {
    if (!mtState().initialised) {
        seed(5489u);
        mtState().initialised = true;
    }
}

void MTRand_int32::seed(uint32_t value) {
    MTState& s = mtState();
    s.words[0] = value;
    for (int i = 1; i < kN; ++i)
        s.words[i] = 1812433253u * (s.words[i - 1] ^ (s.words[i - 1] >> 30)) + static_cast<uint32_t>(i);
    s.index = kN;
}

uint32_t MTRand_int32::next() {
    MTState& s = mtState();
    if (s.index >= kN) twist(s);
    uint32_t y = s.words[s.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double MTRand_open::next() {
    return fromDraw(MTRand_int32::next());
}

double MTRand_open::fromDraw(uint32_t draw) {
    return (static_cast<double>(draw) + 0.5) * (1.0 / 4294967296.0);
}

Random randomGen;

int Random::seedFromTime() {
    return seed(static_cast<int>(static_cast<uint32_t>(std::time(nullptr))));
}

int Random::seed(int value) {
    seed_ = value;
    generator_.seed(static_cast<uint32_t>(value));
    return value;
}

int Random::randInt(float a, float b) {
    float lo = a < b ? a : b;
    float hi = a < b ? b : a;
    // Ends or a width past the 32-bit range (or no number at all) would overflow the int
    // conversions below; such a range is refused rather than drawn from.
    if (!(static_cast<double>(lo) >= kRandIntLowest && static_cast<double>(hi) <= kRandIntHighest &&
          static_cast<double>(hi) - static_cast<double>(lo) <= kRandIntHighest)) {
        logError("Cannot draw an integer between " + std::to_string(a) + " and " + std::to_string(b),
                 "Random::randInt()");
        const double low = lo;
        return std::isnan(low) ? 0 : static_cast<int>(std::clamp(low, kRandIntLowest, kRandIntHighest));
    }
    int shift = 0;
    if (lo < 0) {
        shift = static_cast<int>(lo);
        lo -= static_cast<float>(shift);
        hi -= static_cast<float>(shift);
    }
    int r;
    do {
        double u = generator_.next();
        r = static_cast<int>(lo + u * (hi - lo + 1));
    } while (r > hi);
    return r + shift;
}

float Random::randFloat(float a, float b) {
    return floatFromDraw(generator_.MTRand_int32::next(), a, b);
}

float Random::floatFromDraw(uint32_t draw, float a, float b) {
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    const float pick = static_cast<float>(lo + (hi - lo) * MTRand_open::fromDraw(draw));
    // The pick is made in double and rounded to a float: the draws nearest an end round onto it
    // (from 2.5 to 5, the top 410 of the 2^32 give 5 itself). They take the float next to that
    // end instead, and every other draw gives what it gave before.
    const float above = std::nextafter(lo, hi), below = std::nextafter(hi, lo);
    if (!(above < hi)) return lo;
    return std::clamp(pick, above, below);
}

bool Random::percent(int v) {
    return randInt(1.0f, 100.0f) <= v;
}

int crtRand() {
    crtState = crtState * 214013u + 2531011u;
    return static_cast<int>((crtState >> 16) & 0x7FFFu);
}

void resetCrtRand() {
    crtState = 1;
}
