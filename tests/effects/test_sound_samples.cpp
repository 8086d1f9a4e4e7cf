// The game's shipped audio: every sample under content/core/audio is a mono 22,050 Hz Ogg
// Vorbis stream that the mixer decodes to its full length, and the shipped groups.xt and
// sounds.xt load with the game's own loaders and name exactly those samples.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "sound_device_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(VANGUARD_SOURCE_DIR) / "content";
const fs::path kAudio = kContent / "core" / "audio";

/// Sample paths below content/core/audio without ".ogg", as sounds.xt names them.
std::vector<std::string> sampleNames() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(kAudio))
        if (e.is_regular_file() && e.path().extension() == ".ogg") {
            std::string rel = fs::relative(e.path(), kAudio).generic_string();
            out.push_back(rel.substr(0, rel.size() - 4));
        }
    std::sort(out.begin(), out.end());
    return out;
}

struct OggFacts {
    std::string error;  ///< "" when the stream's framing and Vorbis header read cleanly
    int channels = 0;
    uint32_t rate = 0;
    int64_t samples = 0;  ///< granule position of the last page: the stream's length in samples
};

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

/// Walks the Ogg pages of a file: the first must begin the stream with a Vorbis identification
/// header, the last must end it; every page must fit the file.
OggFacts readOgg(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OggFacts f;
    size_t pos = 0;
    bool first = true, ended = false;
    while (pos < b.size()) {
        if (ended) return f.error = "data after the end-of-stream page", f;
        if (pos + 27 > b.size() || b.compare(pos, 4, "OggS") != 0) return f.error = "bad page header", f;
        const unsigned flags = static_cast<unsigned char>(b[pos + 5]);
        const int64_t granule =
            static_cast<int64_t>(le32(b, pos + 6)) | static_cast<int64_t>(le32(b, pos + 10)) << 32;
        const size_t segments = static_cast<unsigned char>(b[pos + 26]);
        if (pos + 27 + segments > b.size()) return f.error = "truncated segment table", f;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(b[pos + 27 + i]);
        const size_t data = pos + 27 + segments;
        if (data + body > b.size()) return f.error = "truncated page", f;
        if (first) {
            if (!(flags & 0x02)) return f.error = "first page does not begin the stream", f;
            if (body < 30 || b[data] != 1 || b.compare(data + 1, 6, "vorbis") != 0)
                return f.error = "no Vorbis identification header", f;
            f.channels = static_cast<unsigned char>(b[data + 11]);
            f.rate = le32(b, data + 12);
            first = false;
        }
        if (granule >= 0) f.samples = granule;
        ended = flags & 0x04;
        pos = data + body;
    }
    if (!ended) f.error = "no end-of-stream page";
    return f;
}

TEST(SoundSampleFiles, EveryFileIsAMono22050HzVorbisStream) {
    const auto names = sampleNames();
    ASSERT_GE(names.size(), 100u) << "the game's samples are missing from " << kAudio;
    uintmax_t bytes = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path path = kAudio / (name + ".ogg");
        bytes += fs::file_size(path);
        const OggFacts f = readOgg(path);
        ASSERT_EQ(f.error, "");
        EXPECT_EQ(f.channels, 1);
        EXPECT_EQ(f.rate, 22050u);
        EXPECT_GT(f.samples, 22050 / 100) << "shorter than 10 ms";
        EXPECT_LT(f.samples, 22050 * 10) << "longer than 10 s";
    }
    // Short samples at low quality: the whole folder stays a small part of the download.
    EXPECT_LT(bytes, 3u * 1024 * 1024);
}

// One mixer for the whole binary, on SDL's dummy driver. Constructing it allocates the mixer's
// channels afresh, so it is made only when these tests first run (they register after the
// other sound tests of this binary).
class ShippedSoundsTest : public SoundDeviceTest {
protected:
    XAudio* mixer() override {
        static XAudio* const shared = openDummyAudio();
        return shared;
    }
    std::string baseDir() const override { return kContent.string(); }
};

// Every file goes through the same path as the game's samples (the virtual file system and
// Mix_LoadWAV_RW); a file the mixer cannot decode is FATAL there. Decoded at the device's
// 22,050 Hz, the length must match the stream's own sample count.
TEST_F(ShippedSoundsTest, EveryFileDecodesThroughTheMixerToItsFullLength) {
    for (const std::string& name : sampleNames()) {
        SCOPED_TRACE(name);
        const OggFacts f = readOgg(kAudio / (name + ".ogg"));
        const int ms = audio->measureSound("core/audio/" + name + ".ogg");
        EXPECT_NEAR(ms, static_cast<double>(f.samples) * 1000 / 22050, 2.0);
    }
}

TEST_F(ShippedSoundsTest, ShippedFilesLoadWithEverySampleAndTheCodesNames) {
    setSoundTypes({true, true, true, true});  // "-fullSound": every type loads its samples
    noAudio = false;
    ASSERT_TRUE(loadSoundGroups((kAudio / "groups.xt").string()));
    processSoundGroups();
    ASSERT_TRUE(loadSounds((kAudio / "sounds.xt").string()));
    processSounds();
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{}) << "a missing file, group or internal name";
    ASSERT_FALSE(noAudio) << "the groups could not get their channels";

    // The ambient system halts its loops by mixer tag 0..12: those must be these groups.
    for (int i = 0; i < INTERNAL_SOUND_GROUP_COUNT; ++i) {
        ASSERT_NE(internalSoundGroups[static_cast<size_t>(i)], nullptr) << internalSoundGroupNames[i];
        if (i <= ISG_FIRE) {
            EXPECT_EQ(internalSoundGroups[static_cast<size_t>(i)]->id, i) << internalSoundGroupNames[i];
        }
    }
    for (int i = 0; i < INTERNAL_SOUND_COUNT; ++i) EXPECT_NE(internalSounds[static_cast<size_t>(i)], nullptr);

    std::set<std::string> named;
    for (const auto& s : soundCompendium) {
        SCOPED_TRACE(s->tag);
        EXPECT_EQ(s->samples.size(), static_cast<size_t>(s->declaredFileCount)) << "every file loaded";
        named.insert(s->fileNames.begin(), s->fileNames.end());
        // Props refuse an ambient sound that may play different files.
        if (s->soundType == SOUND_PROP) {
            EXPECT_EQ(s->fileNames.size(), 1u);
        }
    }
    const auto names = sampleNames();
    EXPECT_EQ(named, std::set<std::string>(names.begin(), names.end())) << "a sample no sound plays";
}

}  // namespace
