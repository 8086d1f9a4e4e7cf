#pragma once
// Test support for the sounds: a fresh log (FATAL thrown), empty sound tables, audio off and
// the default sound types, scratch dataset files, and the fixture pair under
// tests/fixtures/sounds/core/audio.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "effects/sound_playback.h"
#include "support/log_capture.h"

class SoundTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vanguard_sound_") + std::to_string(getpid()) + "_" + info->test_suite_name() +
                "_" + info->name());
        std::filesystem::create_directories(dir_);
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
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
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
        std::filesystem::path p = dir_ / name;
        std::ofstream out(p, std::ios::binary);
        out << text;
        return p.string();
    }

    /// The FATAL entry that loading the text gives ("" when it loads), the file's path as place
    /// written "@".
    std::string fatalLoading(bool (*loader)(const std::string&), const std::string& text) {
        const std::string path = writeFile("set.xt", text);
        std::string fatal;
        try {
            loader(path);
        } catch (const FatalLogError& e) {
            fatal = e.what();
        }
        const std::string place = " | " + path;
        if (fatal.size() >= place.size() &&
            fatal.compare(fatal.size() - place.size(), place.size(), place) == 0)
            fatal.replace(fatal.size() - place.size(), place.size(), " | @");
        return fatal;
    }

    /// Every entry of a level, in order, as "message | place".
    static std::vector<std::string> entriesAt(int level) {
        std::vector<std::string> out;
        for (int i = 0; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == level && JLog::entry(i).closeKind < 0)
                out.push_back(JLog::entry(i).text);
        return out;
    }

    static SoundData& sound(const std::string& tag) {
        SoundData* s = soundByTag(tag);
        if (!s) throw std::runtime_error("no sound " + tag);
        return *s;
    }

    std::filesystem::path dir_;
};
