#include <string>

#include "sound_fixture.h"

namespace {

using SoundFalloffTest = SoundTest;

// Minimum range 1 and a file maximum of 10 (stored 11), as the falloff types are described.
TEST_F(SoundFalloffTest, CurvesAtTheDescribedDistances) {
    struct Row {
        int falloff;
        int atMin;
        int volumes[5];
    };
    const int distances[5] = {2, 3, 5, 8, 10};
    const Row rows[] = {
        {FALLOFF_LINEAR, 100, {90, 80, 60, 30, 10}},
        {FALLOFF_LOG, 100, {72, 55, 33, 13, 4}},
        {FALLOFF_LOG_REV, 99, {98, 96, 91, 80, 63}},
        {FALLOFF_INVERSE, 99, {36, 20, 9, 3, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(soundFalloffTypeNames[r.falloff]);
        EXPECT_EQ(soundFalloffVolume(r.falloff, 1, 1, 11), r.atMin);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(soundFalloffVolume(r.falloff, distances[i], 1, 11), r.volumes[i])
                << "distance " << distances[i];
    }
    SoundData s;
    s.minRange = 1, s.maxRange = 11, s.falloff = FALLOFF_LOG;
    EXPECT_EQ(s.getVolume(5), 33);
}

// At and past the end of its range LOG_REV took the logarithm of 0 or of a negative number and
// converted infinity or NaN to an int; near the end of a wide range it fell below 0; a range
// without width divided by zero.
TEST_F(SoundFalloffTest, CurvesStayOnTheMixerScale) {
    for (int f = 0; f < FALLOFF_TYPE_COUNT; ++f) {
        SCOPED_TRACE(soundFalloffTypeNames[f]);
        EXPECT_EQ(soundFalloffVolume(f, 11, 1, 11), 0) << "at the stored maximum";
        EXPECT_EQ(soundFalloffVolume(f, 40, 1, 11), 0) << "past it";
        EXPECT_EQ(soundFalloffVolume(f, 3, 5, 5), 100) << "no width, inside";
        EXPECT_EQ(soundFalloffVolume(f, 5, 5, 5), 0) << "no width, at the end";
        for (int d = 0; d <= 1000; d += 7) {
            int v = soundFalloffVolume(f, d, 0, 1000);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 100);
        }
    }
    EXPECT_EQ(soundFalloffVolume(FALLOFF_LOG_REV, 999, 0, 1000), 0);
    EXPECT_EQ(soundFalloffVolume(FALLOFF_LINEAR, 0, 5, 11), 100) << "closer than the minimum";
}

TEST_F(SoundFalloffTest, UnknownFalloffIsFatal) {
    std::string fatal;
    try {
        soundFalloffVolume(7, 3, 1, 11);
    } catch (const FatalLogError& e) {
        fatal = e.what();
    }
    EXPECT_EQ(fatal, "unknown soundFalloffType: 7 | SoundData::getVolume()");
}

TEST_F(SoundFalloffTest, ListenerDistanceAndLevels) {
    SoundData s;
    s.minRange = 1, s.maxRange = 11, s.falloff = FALLOFF_LINEAR, s.levelRange = 2;
    struct Row {
        const char* name;
        int distance, levels, volume;
    };
    const Row rows[] = {
        {"within the minimum", 1, 0, 100},
        {"curve", 5, 0, 60},
        {"range is inclusive", 10, 0, 10},
        {"one past the range", 11, 0, -1},
        {"nobody listens", 9999, 0, -1},
        {"two levels below: a quarter", 5, -2, 15},
        {"one level above: a half", 1, 1, 50},
        {"truncated to 0 is still heard", 10, 4, 0},
        {"far-fetched level difference", 5, -2147483647 - 1, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(heardVolume(s, SoundListener{r.distance, r.levels}), r.volume) << r.name;
}

}  // namespace
