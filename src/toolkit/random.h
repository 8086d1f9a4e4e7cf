#pragma once
// The program's random numbers: one Mersenne Twister (MT19937) behind the global randomGen,
// which every rule, map builder and particle draws from; and the classic runtime's small
// unseeded generator, kept only for the animated-noise offsets and the vector shuffle.

#include <cstdint>

/// MT19937. The state table is shared by every instance; the object itself holds no data.
class MTRand_int32 {
public:
    /// Seeds the shared state with 5489 the first time any instance is built.
    MTRand_int32();
    virtual ~MTRand_int32() = default;
    void seed(uint32_t value);
    uint32_t next();
};

/// Draws a double in the open interval (0, 1).
class MTRand_open : public MTRand_int32 {
public:
    ~MTRand_open() override = default;
    double next();
    /// The double that one 32-bit draw gives.
    static double fromDraw(uint32_t draw);
};

class Random {
public:
    /// Seeds from the calendar time in seconds; returns the seed.
    int seedFromTime();
    int seed(int value);
    int getSeed() const { return seed_; }
    /// A uniform integer between a and b, both included, in either order. A range whose ends or
    /// width do not fit an int (a float of 2^31 - 1 already rounds up to 2^31) is logged as an
    /// ERROR and gives its lower end (or the lowest int when that is no int).
    int randInt(float a, float b);
    /// A float strictly between a and b, in either order, from one 32-bit draw; a itself when
    /// no float lies between them.
    float randFloat(float a, float b);
    /// What randFloat gives for that 32-bit draw of the generator.
    static float floatFromDraw(uint32_t draw, float a, float b);
    /// True with a v-percent chance.
    bool percent(int v);

private:
    int seed_ = 0;
    MTRand_open generator_;
};

extern Random randomGen;

/// The ends randInt accepts. As floats, the highest is 2147483520 (the next float is 2^31).
constexpr double kRandIntLowest = -2147483648.0, kRandIntHighest = 2147483647.0;
/// The highest whole float randInt accepts as an end: a total of weights drawn from by
/// randInt(1, total) must stay within it.
constexpr int kRandIntHighestFloat = 2147483520;

/// The classic C runtime generator (x = x * 214013 + 2531011, seed 1, 15-bit results),
/// never seeded, so every run draws the same sequence. Range 0..kCrtRandMax.
int crtRand();
constexpr int kCrtRandMax = 32767;
/// Restarts crtRand's sequence at seed 1: the battle set-up whenever it seeds randomGen, and tests.
void resetCrtRand();
