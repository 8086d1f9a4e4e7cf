#pragma once
// Test support for the sounds: a fresh log (FATAL thrown), empty sound tables, audio off and
// the default sound types, scratch dataset files, and the fixture pair under
// tests/fixtures/sounds/core/audio.

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "effects/sound_playback.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"

class SoundTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch_.open("sound");
        clearSoundData();
        noAudio = true;
        setSoundTypes({true, false, false, false});
        setSoundListenerSearch(nullptr);
    }

    void TearDown() override {
        clearSoundData();
        noAudio = false;
        setSoundTypes({true, false, false, false});
        setSoundListenerSearch(nullptr);
        scratch_.close();
        LogCapture::TearDown();
    }

    static void setSoundTypes(std::array<bool, SOUND_TYPE_COUNT> types) {
        for (int i = 0; i < SOUND_TYPE_COUNT; ++i) soundTypeEnabled[i] = types[static_cast<size_t>(i)];
    }

    static std::string fixtureRoot() { return std::string(VANGUARD_FIXTURES_DIR) + "/sounds"; }
    static std::string fixtureGroups() { return fixtureRoot() + "/core/audio/groups.xt"; }
    static std::string fixtureSounds() { return fixtureRoot() + "/core/audio/sounds.xt"; }

    /// Loads and processes the fixture pair as the loading driver does.
    static void loadFixturePair() {
        ASSERT_TRUE(loadSoundGroups(fixtureGroups()));
        processSoundGroups();
        ASSERT_TRUE(loadSounds(fixtureSounds()));
        processSounds();
    }

    std::string writeFile(const std::string& name, const std::string& text) const {
        return scratch_.write(name, text);
    }

    /// The FATAL entry that loading the text gives ("" when it loads), the file's path as place
    /// written "@".
    std::string fatalLoading(bool (*loader)(const std::string&), const std::string& text) {
        const std::string path = writeFile("set.xt", text);
        return placedAt(fatalOf([&] { loader(path); }), path);
    }

    static SoundData& sound(const std::string& tag) {
        SoundData* s = soundByTag(tag);
        if (!s) throw std::runtime_error("no sound " + tag);
        return *s;
    }

    ScratchFolder scratch_;
};
