#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdlib>
#include <vector>

#include "engine/audio.h"
#include "support/log_capture.h"

namespace {

// Headless mixer on SDL's dummy driver; a silent sample looped forever keeps channels busy.
class AudioTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The mixer keeps its reserved channels past closing the device: an earlier test's
        // reservation would move the channels this test's plays get.
        Mix_ReserveChannels(0);
        sample_.assign(4096, 0);
    }
    void TearDown() override {
        int freq, channels;
        Uint16 format;
        if (Mix_QuerySpec(&freq, &format, &channels)) Mix_HaltChannel(-1);
        // The engine keeps its samples for the whole run; the test's own are freed here.
        for (Mix_Chunk* c : chunks_) Mix_FreeChunk(c);
        while (Mix_QuerySpec(&freq, &format, &channels)) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        LogCapture::TearDown();
    }
    int addSilence(XAudio& a) {
        chunks_.push_back(Mix_QuickLoad_RAW(sample_.data(), static_cast<Uint32>(sample_.size())));
        return a.addSound("beep", chunks_.back());
    }

    std::vector<Uint8> sample_;
    std::vector<Mix_Chunk*> chunks_;
};

TEST_F(AudioTest, SeventeenthPlayAddsAChannel) {
    XAudio a;
    ASSERT_TRUE(a.hasDevice());
    int s = addSilence(a);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(a.playSound(s, -1), i);
    EXPECT_EQ(a.playSound(s, -1), 16);
    EXPECT_EQ(a.getChannelCount(), 17);
    EXPECT_EQ(lastEntry(),
              "No free channels to play sound \"beep\", added another (->17) | XAudio()::playSound()");
}

// Used to compare every playing channel, reserved ones included, with the total: with the
// reserved channels idle the play failed with an ERROR instead of adding a channel.
TEST_F(AudioTest, AddingChannelCountsOnlyTheFreeRange) {
    XAudio a;
    int s = addSilence(a);
    ASSERT_EQ(a.reserveChannels(4), 4);
    EXPECT_EQ(a.getChannelCount(), 20);
    for (int i = 0; i < 16; ++i)
        ASSERT_GE(a.playSound(s, -1), 4) << "reserved channels never serve free plays";
    EXPECT_EQ(a.playSound(s, -1), 20);
    EXPECT_EQ(a.getChannelCount(), 21);
    EXPECT_EQ(lastEntry(),
              "No free channels to play sound \"beep\", added another (->21) | XAudio()::playSound()");
}

TEST_F(AudioTest, ReservationsAndGroups) {
    XAudio a;
    int s = addSilence(a);
    a.reserveChannels(2);
    int entries = JLog::entryCount();
    EXPECT_EQ(a.reserveChannels(2), 2);
    EXPECT_EQ(a.getChannelCount(), 18);
    EXPECT_EQ(a.groupChannels(0, 1, 7), 2);
    EXPECT_FALSE(a.isGroupPlaying(7));
    EXPECT_EQ(a.playSound(7, s, -1, 0), 0);
    EXPECT_EQ(a.playSound(7, s, -1, 100), 1);
    EXPECT_TRUE(a.isGroupPlaying(7));
    EXPECT_EQ(a.playSound(7, s, -1, 0), -1);  // group full: nothing played, nothing logged
    EXPECT_EQ(JLog::entryCount(), entries);
    a.haltGroup(7);
    EXPECT_FALSE(a.isGroupPlaying(7));
}

// Only a channel started after the change was looked at, and every play sets its own channel's
// volume: a level that never reached the loops already playing passed. The loops here, on a
// free channel and on a reserved group channel, are playing before each change.
TEST_F(AudioTest, VolumeLevelsApplyToEveryChannel) {
    XAudio a;
    int s = addSilence(a);
    ASSERT_EQ(a.reserveChannels(2), 2);
    ASSERT_EQ(a.groupChannels(0, 1, 7), 2);
    const int unreserved = a.playSound(s, -1);
    const int grouped = a.playSound(7, s, -1, 0);
    ASSERT_GE(unreserved, 2);
    ASSERT_EQ(grouped, 0);
    const int expected[] = {0, 12, 25, 38, 51, 64, 76, 89, 102, 115, 128};
    for (int level : {3, 10, 0, 7, 1, 9, 2, 5, 8, 4, 6}) {
        a.setVolume(level);
        EXPECT_EQ(a.getVolume(), expected[level]) << "level " << level;
        EXPECT_EQ(Mix_Volume(unreserved, -1), expected[level]) << "playing loop, level " << level;
        EXPECT_EQ(Mix_Volume(grouped, -1), expected[level]) << "group loop, level " << level;
    }
    ASSERT_EQ(Mix_Playing(unreserved), 1);
    ASSERT_EQ(Mix_Playing(grouped), 1);
    a.setVolume(0);
    const int later = a.playSound(s, -1);
    ASSERT_GE(later, 0);
    EXPECT_EQ(Mix_Volume(later, -1), 0) << "a loop started at level 0";
}

TEST_F(AudioTest, BadSoundIndexIsAnError) {
    XAudio a;
    EXPECT_EQ(a.playSound(3, 0), -1);
    EXPECT_EQ(lastEntry(), "No sound with index 3 (0 loaded) | XAudio()::playSound()");
}

// "-noAudio" used to open the device all the same.
TEST_F(AudioTest, NoAudioOpensNoDevice) {
    XAudio a(false);
    int freq, channels;
    Uint16 format;
    EXPECT_FALSE(a.hasDevice());
    EXPECT_EQ(Mix_QuerySpec(&freq, &format, &channels), 0);
    EXPECT_EQ(a.playSound(addSilence(a), 0), -1);
    EXPECT_EQ(a.reserveChannels(4), 0);
}

// A missing audio device used to be FATAL: now the game runs silent after an ERROR (whose text
// once ran the reason into "initialize" with no separator).
TEST_F(AudioTest, MissingDeviceIsAnErrorAndSilent) {
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    XAudio a;
    EXPECT_FALSE(a.hasDevice());
    ASSERT_GT(JLog::entryCount(), 0);
    EXPECT_EQ(JLog::entry(-1).level, LOG_ERROR);
    EXPECT_EQ(lastEntry().rfind("Mix_OpenAudio() failed to initialize: ", 0), 0u) << lastEntry();
    EXPECT_EQ(a.playSound(addSilence(a), 0), -1);
}

}  // namespace
