// The sounds with the engine's audio switched on: SDL's dummy audio driver, the fixture's one
// Ogg Vorbis sample read through the virtual file system.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sound_device_fixture.h"

namespace {

/// One mixer for the whole test binary: the engine keeps its samples for the whole run, so the
/// object lives (reachable) until the process ends.
XAudio* sharedAudio(bool device) {
    static XAudio* withDevice = nullptr;
    static XAudio* silent = nullptr;
    if (!device) return silent ? silent : (silent = new XAudio(false));
    return withDevice ? withDevice : (withDevice = openDummyAudio());
}

class SoundAudioTest : public SoundDeviceTest {
protected:
    XAudio* mixer() override { return sharedAudio(true); }
    std::string baseDir() const override { return fixtureRoot(); }

    void SetUp() override {
        SoundDeviceTest::SetUp();
        if (!IsSkipped()) noAudio = false;
    }

    static std::map<std::string, int> declaredCounts() {
        std::map<std::string, int> counts;
        for (const auto& s : soundCompendium) counts[s->tag] = declaredSampleCount(*s);
        return counts;
    }
};

TEST_F(SoundAudioTest, SamplesLoadForEnabledTypes) {
    loadFixturePair();
    EXPECT_EQ(audio->getReservedCount(), 20)
        << "13 ambient and fire channels, 2 + 2 + 2 + 0 + 1 for the rest";
    EXPECT_EQ(sound("CLICK").samples.size(), 1u);
    EXPECT_EQ(sound("FIRE").samples.size(), 0u) << "PROP sounds load only with -fullSound";
    EXPECT_EQ(sound("FIRE").fileNames.size(), 1u);
    const SoundData& step = sound("STEP_DIRT");
    EXPECT_EQ(step.samples.size(), 2u);
    EXPECT_EQ(step.fileNames, (std::vector<std::string>{"ui/tick", "ui/tick"}))
        << "the missing file is dropped";
    EXPECT_EQ(
        entriesAt(LOG_ERROR),
        (std::vector<std::string>{
            "Sound effect for STEP_DIRT not found, skipping: ui/no_such_step.ogg | GM::processSounds()"}));
}

// The props' check of random ambient sounds used to count loaded samples, so the same data
// passed with "-noAudio" and failed without it.
TEST_F(SoundAudioTest, DeclaredFileCountIsTheSameWithAndWithoutAudio) {
    setSoundTypes({true, true, true, true});
    loadFixturePair();
    std::map<std::string, int> withAudio = declaredCounts();
    EXPECT_EQ(sound("STEP_DIRT").samples.size(), 2u);

    clearSoundData();
    noAudio = true;
    loadFixturePair();
    EXPECT_TRUE(sound("STEP_DIRT").samples.empty());
    EXPECT_EQ(declaredCounts(), withAudio);
    EXPECT_EQ(withAudio["STEP_DIRT"], 3);
    EXPECT_EQ(withAudio["DOOR OPEN"], 1);
}

TEST_F(SoundAudioTest, OneAtATimeWaitsForItsGroup) {
    loadFixturePair();
    SoundListener listener{2, 0};
    setSoundListenerSearch([&](const Pos3D&, int, int) { return listener; });
    const SoundData* step = soundByTag("STEP_DIRT");
    const int group = internalSoundGroups[ISG_STEP]->id;
    EXPECT_FALSE(audio->isGroupPlaying(group));
    EXPECT_TRUE(playPositionalSound(Pos3D(3, 3, 0), step, ISG_STEP));
    EXPECT_TRUE(audio->isGroupPlaying(group));
    EXPECT_FALSE(playPositionalSound(Pos3D(3, 3, 0), step, ISG_STEP)) << "its group plays";
    EXPECT_TRUE(playSoundAtPos(Pos3D(3, 3, 0), step, -1)) << "without a group it is never skipped";
    audio->haltGroup(group);
    EXPECT_TRUE(playPositionalSound(Pos3D(3, 3, 0), step, ISG_STEP));
    playInternalSound(IS_CLICK);
    playInternalSound(IS_FIRE);  // a PROP sound without -fullSound: nothing
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 1u) << "only the missing step file";
}

// Channel set-up that fails switches all audio off for the rest of the run, and loading goes
// on without samples.
TEST_F(SoundAudioTest, FailedChannelSetUpSwitchesAudioOff) {
    audio = sharedAudio(false);
    loadFixturePair();
    EXPECT_TRUE(noAudio);
    std::vector<std::string> errors = entriesAt(LOG_ERROR);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0],
              "Unable to reserve 20 channels for sound groups, disabling audio | GM::processSoundGroups()");
    EXPECT_TRUE(sound("CLICK").samples.empty());
    EXPECT_NE(internalSounds[IS_EXIT], nullptr);
    // The log once blamed "-noAudio", which nobody had given.
    const std::vector<std::string> info = entriesAt(LOG_INFO);
    EXPECT_NE(std::find(info.begin(), info.end(), "Skipping sound file loading (no audio device)"),
              info.end());
}

}  // namespace
