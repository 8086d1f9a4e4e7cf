#pragma once
// Test support for the particle datasets: a fresh log (FATAL thrown), scratch particle files,
// a few sounds and sound groups to name, and record lines built from a valid default with
// some columns changed.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/links.h"
#include "effects/particle2d_data.h"
#include "effects/particle3d_data.h"
#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"

class ParticleTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch_.open("particles");
        buildNamedColors();
        Particle3D::clearParticles();
        Particle2D::clearParticles();
        clearSoundData();
        datasetLinks = DatasetLinks();
        datasetLinks.soundByTag = soundByTag;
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
        datasetLinks = DatasetLinks();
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

    /// A record line: the default's columns (1-based) with some replaced.
    static std::string line(std::vector<std::string> columns, const std::map<int, std::string>& changes) {
        for (const auto& [column, value] : changes) columns.at(static_cast<size_t>(column - 1)) = value;
        std::string out;
        for (const std::string& c : columns) out += (out.empty() ? "" : " ") + c;
        return out + "\n";
    }

    /// A static generic 3-D particle with an endless life and nothing else: 55 columns.
    static std::string line3D(const std::string& tag, const std::map<int, std::string>& changes = {}) {
        std::vector<std::string> c(55, "-");
        c[0] = tag, c[1] = "GEN", c[2] = "INF", c[5] = "STATIC", c[9] = "0", c[10] = "NONE", c[13] = "0";
        c[14] = c[19] = c[24] = c[29] = "NONE";
        return line(c, changes);
    }

    /// A static generic 2-D particle with an endless life and nothing else: 61 columns.
    static std::string line2D(const std::string& tag, const std::map<int, std::string>& changes = {}) {
        std::vector<std::string> c(61, "-");
        c[0] = tag, c[1] = "GEN", c[2] = "NONE", c[3] = "INF", c[6] = "STATIC", c[10] = "NONE", c[13] = "0";
        c[14] = c[19] = c[24] = c[29] = "NONE";
        return line(c, changes);
    }

    static const Particle3D::ParticleData& record3D(size_t i) { return *particle3DCompendium.at(i); }
    static const Particle2D::ParticleData& record2D(size_t i) { return *particle2DCompendium.at(i); }

    ScratchFolder scratch_;
    std::string path;
};

inline std::string particleFixture(const std::string& name) {
    return std::string(VANGUARD_FIXTURES_DIR) + "/particles/" + name;
}
