#pragma once
// Test support for the particle datasets: a fresh log (FATAL thrown), scratch particle files,
// a few sounds and sound groups to name, and the record-line builders of particle_lines.h.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/particle2d_data.h"
#include "effects/particle3d_data.h"
#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"

#include "particle_lines.h"

class ParticleTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch_.open("particles");
        buildNamedColors();
        Particle3D::clearParticles();
        Particle2D::clearParticles();
        clearSoundData();
        addSound("boom");
        addSound("hum");
        addGroup("SHOTS", SOUND_GROUP_NORMAL, 1);
        addGroup("WIDE", SOUND_GROUP_NORMAL, 4);
        addGroup("LOOP", SOUND_GROUP_CONTINU, 1);
    }

    void TearDown() override {
        Particle3D::clearParticles();
        Particle2D::clearParticles();
        clearSoundData();
        scratch_.close();
        LogCapture::TearDown();
    }

    static void addSound(const std::string& tag) {
        auto s = std::make_unique<SoundData>();
        s->id = static_cast<int>(soundCompendium.size());
        s->tag = tag;
        soundCompendium.push_back(std::move(s));
    }
    static void addGroup(const std::string& tag, int type, int channels) {
        auto g = std::make_unique<SoundGroupData>();
        g->id = static_cast<int>(soundGroupCompendium.size());
        g->tag = tag;
        g->groupType = type;
        g->channelCount = channels;
        soundGroupCompendium.push_back(std::move(g));
    }

    std::string writeFile(const std::string& text, const std::string& name = "particles.xt") {
        path = scratch_.write(name, text);
        return path;
    }

    /// Loads text with a loader; true when it loaded.
    bool load(bool (*loader)(const std::string&), const std::string& text) { return loader(writeFile(text)); }

    /// The FATAL entry that loading gives ("" when it loads), the file's path written as "@".
    std::string fatalLoading(bool (*loader)(const std::string&), const std::string& text) {
        return atFile(fatalOf([&] { load(loader, text); }));
    }

    /// Every entry of a level as "message | place", the file's path written as "@".
    std::vector<std::string> entriesAt(int level) const {
        std::vector<std::string> out = LogCapture::entriesAt(level);
        for (std::string& e : out) e = atFile(std::move(e));
        return out;
    }

    std::string atFile(std::string text) const {
        for (size_t at = text.find(path); !path.empty() && at != std::string::npos;
             at = text.find(path, at + 1))
            text.replace(at, path.size(), "@");
        return text;
    }

    static const Particle3D::ParticleData& record3D(size_t i) { return *particle3DCompendium.at(i); }
    static const Particle2D::ParticleData& record2D(size_t i) { return *particle2DCompendium.at(i); }

    ScratchFolder scratch_;
    std::string path;
};

inline std::string particleFixture(const std::string& name) {
    return std::string(VANGUARD_FIXTURES_DIR) + "/particles/" + name;
}
