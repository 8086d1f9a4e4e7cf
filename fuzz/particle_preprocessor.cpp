// fuzz-links: effects
// Feeds arbitrary file contents to both particle loaders (global variables, templates, deferred
// child lines, record, sound and trigger lines) and their post-load steps, with two sounds and
// two sound groups to name. A file either loads or is refused with exactly one FATAL entry;
// nothing may crash, hang or read outside a line.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "data_fuzz.h"
#include "effects/particle2d_data.h"
#include "effects/particle3d_data.h"
#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "engine/color.h"
#include "toolkit/log.h"

namespace {

struct Refused {};

void throwOnFatalEntry(int level) {
    if (level == LOG_FATAL) throw Refused{};
}

int countFatal() {
    int n = 0;
    for (int i = 0; i < JLog::entryCount(); ++i) n += JLog::entry(i).level == LOG_FATAL;
    return n;
}

void addSounds() {
    clearSoundData();
    for (const char* tag : {"boom", "hum"}) {
        auto s = std::make_unique<SoundData>();
        s->id = static_cast<int>(soundCompendium.size());
        s->tag = tag;
        soundCompendium.push_back(std::move(s));
    }
    int type = SOUND_GROUP_NORMAL;
    for (const char* tag : {"SHOTS", "LOOP"}) {
        auto g = std::make_unique<SoundGroupData>();
        g->id = static_cast<int>(soundGroupCompendium.size());
        g->tag = tag;
        g->groupType = type++;
        g->channelCount = 1;
        soundGroupCompendium.push_back(std::move(g));
    }
}

/// One loader and its post-load step; true when a FATAL entry refused the file.
bool run(bool (*loader)(const std::string&), void (*process)(), const std::string& path) {
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_FATAL);
    JLog::setCallback(throwOnFatalEntry);
    bool refused = false;
    try {
        if (loader(path)) process();
    } catch (const Refused&) {
        refused = true;
    }
    if (refused != (countFatal() == 1) || countFatal() > 1) std::abort();
    return refused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool colors = (buildNamedColors(), addSounds(), true);
    (void)colors;
    const std::string path = datafuzz::writeScratch("particles", data, size);
    Particle3D::clearParticles();
    run(Particle3D::loadParticles, Particle3D::processParticles, path);
    // Every child points at a record of the compendium.
    for (const auto& p : particle3DCompendium)
        for (const auto& c : p->children) {
            bool owned = false;
            for (const auto& q : particle3DCompendium) owned |= q.get() == c.child;
            if (!owned) std::abort();
        }
    Particle3D::clearParticles();

    Particle2D::clearParticles();
    if (!run(Particle2D::loadParticles, Particle2D::processParticles, path)) {
        // The index finds every record by its tag.
        for (const auto& p : particle2DCompendium) {
            const Particle2D::ParticleData* found = nullptr;
            if (!getParticle2D(p->tag, found) || found->tag != p->tag) std::abort();
        }
    }
    Particle2D::clearParticles();
    return 0;
}
