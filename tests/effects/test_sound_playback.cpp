/*
 * Checks which play requests are accepted. playSoundAtPos() and playPositionalSound() report this
 * through their return value even with audio off. The answer depends on global state, namely the
 * enabled sound types, the loaded tables and the installed listener search, so the order of steps
 * in a test matters. For a sound with a range the search supplies a distance and a level
 * difference to compare with the sound's own limits.
 */
#include <string>
#include <vector>

#include "sound_fixture.h"

namespace {

using SoundPlaybackTest = SoundTest;

// ENDLESS has a minimum range but "-" as its maximum, and the maximum alone decides whether a
// sound has a range.
const char* const kSounds =
    "RANGED  GAME 0 1 10 LINEAR 2 r\n"
    "ENDLESS GAME 0 0 -  LINEAR 0 e\n"
    "BUTTON  UI   0 - -  LINEAR - b\n";

// Arguments of one listener search; the -1 defaults cannot be mistaken for loaded ranges, which
// are never negative.
struct Query {
    Pos3D position;
    int minRange = -1, levelRange = -1;
};

// Whether a battlefield sound is handed to the mixer; audio is off, so nothing really plays.
TEST_F(SoundPlaybackTest, PositionalPlayFollowsTypeRangeAndListener) {
    ASSERT_TRUE(loadSounds(writeFile("s.xt", kSounds)));
    const SoundData* ranged = soundByTag("RANGED");
    const SoundData* endless = soundByTag("ENDLESS");

    EXPECT_FALSE(playSoundAtPos(Pos3D(1, 2, 0), ranged, -1)) << "GAME sounds are off without -fullSound";
    EXPECT_TRUE(playSoundAtPos(Pos3D(1, 2, 0), soundByTag("BUTTON"), -1)) << "no range: no listener needed";
    setSoundTypes({true, true, true, true});
    EXPECT_TRUE(playSoundAtPos(Pos3D(1, 2, 0), endless, -1)) << "no range plays even with no soldier at all";
    EXPECT_FALSE(playSoundAtPos(Pos3D(1, 2, 0), ranged, -1)) << "no listener search installed: nobody hears";

    std::vector<Query> queries;
    SoundListener next;
    // Captures by reference, so assigning to next changes the answer of the following search
    // without installing it again.
    setSoundListenerSearch([&](const Pos3D& p, int minRange, int levelRange) {
        queries.push_back(Query{p, minRange, levelRange});
        return next;
    });
    // The file's 10 is stored as 11 and the distance must stay below it: 10 passes, 11 does not.
    next = {10, 0};
    EXPECT_TRUE(playSoundAtPos(Pos3D(4, 5, 1), ranged, -1)) << "a range of 10 is heard at 10";
    next = {11, 0};
    EXPECT_FALSE(playSoundAtPos(Pos3D(4, 5, 1), ranged, -1)) << "and not at 11";
    next = {3, -2};
    EXPECT_TRUE(playSoundAtPos(Pos3D(4, 5, 1), ranged, -1));
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[0].position, Pos3D(4, 5, 1));
    EXPECT_EQ(queries[0].minRange, 1);
    EXPECT_EQ(queries[0].levelRange, 2);
    EXPECT_TRUE(playSoundAtPos(Pos3D(4, 5, 1), endless, -1));
    EXPECT_EQ(queries.size(), 3u) << "a sound without range searches no listener";
    EXPECT_FALSE(playSoundAtPos(Pos3D(4, 5, 1), nullptr, -1));
}

TEST_F(SoundPlaybackTest, PositionalSoundNeedsItsGroup) {
    ASSERT_TRUE(loadSoundGroups(writeFile("g.xt", "STEP NORMAL 2\n")));
    processSoundGroups();
    ASSERT_TRUE(loadSounds(writeFile("s.xt", kSounds)));
    // A UI sound without range needs neither -fullSound nor a listener, so only the group can
    // decide the results below.
    const SoundData* button = soundByTag("BUTTON");
    EXPECT_TRUE(playPositionalSound(Pos3D(0, 0, 0), button, ISG_STEP));
    EXPECT_FALSE(playPositionalSound(Pos3D(0, 0, 0), button, ISG_DOORS)) << "group missing: silent";
    EXPECT_FALSE(playPositionalSound(Pos3D(0, 0, 0), button, -1));
}

}  // namespace
