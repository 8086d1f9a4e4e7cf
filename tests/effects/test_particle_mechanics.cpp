// The mechanics both particle families share: the factor curves at chosen ages, the colour
// blends, rotatePoint and the direction glyphs.
#include <cmath>

#include "effects/particle_mechanics.h"
#include "support/log_capture.h"

namespace {

using ParticleMechanics = LogCapture;

// Compares two results per row, because effect factors and spawn intervals share the curve names
// but not the upper end: SINE/ with base 20 and value 100 ends life at 1.0 as a factor and at 100
// as an interval. NOISE moves from 0.2 towards 1.0 by the noise 0.5: 0.2 + 0.5 * 0.8 = 0.6. LINEAR
// gives 0.5 + 0.001 * 1000 = 1.5, held at 1, while 0.5 - 1 stays -0.5, as the low side is not
// held.
TEST_F(ParticleMechanics, CurvesAtChosenAges) {
    struct Case {
        const char* name;
        int rate;
        // In the OSC rows value is a period that counts as a whole number: 0.5 becomes 0, and the
        // curve then returns its base. Ages 100 and 500 are one period of 400 apart and so give
        // the same result.
        float base, value, age, life, noise;
        float colour, spawn;  ///< the effect factor and the spawn interval
    } cases[] = {
        {"CONST", RATE_CONST, 0.3f, 9.0f, 500, 1000, 0, 0.3f, 0.3f},
        {"LINEAR goes below 0", RATE_LINEAR, 0.5f, -0.001f, 1000, 1000, 0, -0.5f, -0.5f},
        {"LINEAR stops at 1", RATE_LINEAR, 0.5f, 0.001f, 1000, 1000, 0, 1.0f, 1.0f},
        {"OSC an eighth of a period in", RATE_OSC, 1.0f, 400.0f, 100, 1000, 0, 0.7071f, 0.7071f},
        {"OSC a period later", RATE_OSC, 1.0f, 400.0f, 500, 1000, 0, 0.7071f, 0.7071f},
        // Used to divide by a period of 0.
        {"OSC of whole period 0 keeps its base", RATE_OSC, 0.6f, 0.5f, 300, 1000, 0, 0.6f, 0.6f},
        {"OSC/2 second half", RATE_OSC_HALF, 1.0f, 400.0f, 300, 1000, 0, 0.0f, 0.0f},
        {"OSC/2 first half", RATE_OSC_HALF, 1.0f, 400.0f, 100, 1000, 0, 1.0f, 1.0f},
        {"OSC_50 top", RATE_OSC_50, 1.0f, 400.0f, 100, 1000, 0, 1.0f, 1.0f},
        {"OSC_50 of whole half period 0", RATE_OSC_50, 0.8f, 1.5f, 100, 1000, 0, 0.8f, 0.8f},
        {"NOISE", RATE_NOISE, 0.2f, 1.0f, 0, 1000, 0.5f, 0.6f, 0.6f},
        {"AGE+", RATE_AGE_UP, 1.0f, 0.0f, 250, 1000, 0, 0.25f, 0.25f},
        {"AGE-", RATE_AGE_DOWN, 1.0f, 0.0f, 250, 1000, 0, 0.75f, 0.75f},
        {"SINE+", RATE_SINE_UP, 1.0f, 0.0f, 500, 1000, 0, 0.7071f, 0.7071f},
        {"SINE/ at birth", RATE_SINE_SLASH, 20.0f, 100.0f, 0, 1000, 0, 20.0f, 20.0f},
        {"SINE/ at death: 1.0, the spawn curve v", RATE_SINE_SLASH, 20.0f, 100.0f, 1000, 1000, 0, 1.0f,
         100.0f},
        {"SINE< half way", RATE_SINE_LT, 1.0f, 0.0f, 500, 1000, 0, 1.0f, 1.0f},
        {"SINE> half way", RATE_SINE_GT, 20.0f, 100.0f, 500, 1000, 0, 1.0f, 100.0f},
        {"SINE- at death", RATE_SINE_DOWN, 1.0f, 0.0f, 1000, 1000, 0, 0.0f, 0.0f},
        {"SINE\\ at birth", RATE_SINE_BACKSLASH, 20.0f, 100.0f, 0, 1000, 0, 1.0f, 100.0f},
        {"SINE\\ at death", RATE_SINE_BACKSLASH, 20.0f, 100.0f, 1000, 1000, 0, 20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(effectCurve(c.rate, c.base, c.value, c.age, c.life, c.noise), c.colour, 1e-3f) << c.name;
        EXPECT_NEAR(spawnCurve(c.rate, c.base, c.value, c.age, c.life, c.noise), c.spawn, 1e-3f) << c.name;
    }
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());

    // An unknown rate gives the neutral factor 1 and logs an error. RATE_DAMAGE is a named rate,
    // yet spawnCurve() does not handle it and reports it by its number, 14.
    EXPECT_EQ(effectCurve(99, 0.5f, 0, 0, 1, 0), 1.0f);
    EXPECT_EQ(spawnCurve(RATE_DAMAGE, 0.5f, 0, 0, 1, 0), 1.0f);
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{
                  "colorEffectRateType not implemented (99) | Particle::calculateModFactor()",
                  "spawnEffectRate not implemented (14) | Particle::calculateSpawnFactor()"}));
}

// Channels stop at the ends of their range: ADD makes 100 + 200 into 255, SUB makes 100 - 200 into
// 0. At factor 0.5 LERP goes half way to the effect colour, (75, 150, 55), while ADD_ALPHA adds
// half of it to the base, (125, 200, 105).
TEST_F(ParticleMechanics, BlendsLayAnEffectColourOnABase) {
    const XColor base(100, 100, 100), c(50, 200, 10);
    struct Case {
        int type;
        XColor expected;
    } cases[] = {
        {COLOR_NONE, base},
        {COLOR_SET, c},
        {COLOR_ADD, XColor(150, 255, 110)},
        {COLOR_SUB, XColor(50, 0, 90)},
        {COLOR_MULT, base * c},
        {COLOR_SCALE, XColor(50, 50, 50)},
        {COLOR_LERP, XColor(75, 150, 55)},
        {COLOR_ADD_ALPHA, XColor(125, 200, 105)},
        {COLOR_SCREEN, colorScreen(base, c)},
        {COLOR_C_DODGE, colorDodge(base, c)},
        {COLOR_C_BURN, colorBurn(base, c)},
        {COLOR_BURN, colorLinearBurn(base, c)},
        {COLOR_OVERLAY, colorOverlay(base, c)},
    };
    for (const Case& k : cases) {
        const XColor got = blendColor(k.type, base, c, 0.5f);
        EXPECT_EQ(got, k.expected) << k.type << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
        EXPECT_EQ(blendUsesFactor(k.type),
                  k.type == COLOR_SCALE || k.type == COLOR_LERP || k.type == COLOR_ADD_ALPHA);
    }
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    EXPECT_EQ(blendColor(COLOR_ITEM, base, c, 0.5f), base) << "a blend of the other family";
    EXPECT_EQ(lastEntry(), "colorEffectType not implemented (29) | Particle::applyColor()");
}

// Rows grow downwards, so a point above the centre goes to its right at 90 degrees, and a negative
// angle turns the other way. Results are cut, not rounded: (10, 0) around (10, 10) by 45 degrees
// comes to about (17.07, 2.93) and is expected as (17, 2).
TEST_F(ParticleMechanics, RotatePointTurnsClockwiseOnTheScreen) {
    struct Case {
        Pos2D centre, point;
        float degrees;
        Pos2D expected;
    } cases[] = {
        {{0, 0}, {0, -100}, 90, {100, 0}},   {{0, 0}, {0, -100}, 180, {0, 100}},
        {{0, 0}, {0, -100}, 270, {-100, 0}}, {{0, 0}, {0, -100}, 0, {0, -100}},
        {{10, 10}, {10, 0}, 45, {17, 2}},    {{5, 5}, {8, 5}, -90, {5, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rotatePoint(c.centre, c.point, c.degrees), c.expected)
            << c.degrees << " -> " << rotatePoint(c.centre, c.point, c.degrees).x << ","
            << rotatePoint(c.centre, c.point, c.degrees).y;
}

TEST_F(ParticleMechanics, DirectionGlyphsByBearing) {
    // Up, then clockwise; 337.5 and beyond count as up.
    const float bearings[] = {0, 22.4f, 22.5f, 45, 90, 135, 180, 225, 270, 315, 337.4f, 337.5f, 359.9f};
    // A glyph covers 45 degrees centred on its direction, lower edge included: 22.4 is still up,
    // 22.5 already the next. The last half sector, from 337.5, has to wrap round to 0 rather than
    // give an index of 8.
    const int expected[] = {0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 7, 0, 0};
    for (size_t i = 0; i < std::size(bearings); ++i)
        EXPECT_EQ(directionGlyphIndex(bearings[i]), expected[i]) << bearings[i];
}

TEST_F(ParticleMechanics, GlyphSets) {
    EXPECT_EQ(glyphsAlphanumeric.size(), 62u);
    EXPECT_EQ(glyphsSymbols.size(), 32u);
    EXPECT_EQ(glyphsPrintable.size(), 94u);
    // std::ispunct() is undefined for negative values other than EOF, and char may be signed,
    // hence the cast.
    for (char c : glyphsSymbols) EXPECT_TRUE(std::ispunct(static_cast<unsigned char>(c))) << c;
}

}  // namespace
