#pragma once
// Test support for the message datasets: a fresh log (fatal entries thrown), scratch dataset
// files, the three 2-D particle templates the styles name, and generators of the counted files.

#include <string>
#include <utility>
#include <vector>

#include "effects/particle2d_data.h"
#include "effects/particle_lines.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"

namespace msgtest {

/// The 2-D particle templates "glow" (0), "fade" (1) and "spark" (2), loaded from a scratch file
/// and indexed as the particle dataset does it, so that styles find them by name.
inline void loadParticles(ScratchFolder& scratch) {
    ASSERT_TRUE(Particle2D::loadParticles(
        scratch.write("particles2D.xt", line2D("glow") + line2D("fade") + line2D("spark"))));
    Particle2D::processParticles();
}

inline const Particle2D::ParticleData* particle(size_t i) {
    return particle2DCompendium.at(i).get();
}

/// `count` lines "<prefix><k> <rest>", k from 0.
inline std::string lines(int count, const std::string& prefix, const std::string& rest) {
    std::string text;
    for (int k = 0; k < count; ++k) text += prefix + std::to_string(k) + " " + rest + "\n";
    return text;
}

inline std::string helpFile(int count) {
    return lines(count, "TOPIC", "0 \"Help\"");
}
inline std::string interfaceFile(int count) {
    return lines(count, "IMSG_", "GLOBAL NORMAL \"Interface %1\"");
}
inline std::string combatFile(int count) {
    return lines(count, "CMSG_", "ACTION HIT \"[na] is hit.\"");
}
/// `count` special-ability style lines, all "HIT" but line 1 ("DEBUG") and the last ("KILL").
inline std::string abilityStyleFile(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += k == 0 ? "DEBUG\n" : k == count - 1 ? "KILL\n" : "HIT\n";
    return text;
}

}  // namespace msgtest

class MessageDataTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch_.open("messages");
        clearMessageDatasets();
        Particle2D::clearParticles();
        msgtest::loadParticles(scratch_);
        // The tests read only the entries of the message datasets.
        LogCapture::SetUp();
    }

    void TearDown() override {
        clearMessageDatasets();
        Particle2D::clearParticles();
        scratch_.close();
        LogCapture::TearDown();
    }

    /// Writes text to a scratch file and returns its path (kept in filePath for messages).
    std::string writeFile(const std::string& name, const std::string& text) {
        filePath = scratch_.write(name, text);
        return filePath;
    }

    bool load(bool (*loader)(const std::string&), const std::string& text) {
        return loader(writeFile("set.xt", text));
    }

    /// The FATAL entry that a call gives, "" when none; the scratch file's path as place reads "@".
    template <class F>
    std::string fatalOf(F&& call) {
        const std::string fatal = LogCapture::fatalOf(std::forward<F>(call));  // may set filePath
        return placedAt(fatal, filePath);
    }

    std::string fatalLoading(bool (*loader)(const std::string&), const std::string& text) {
        return fatalOf([&] { load(loader, text); });
    }

    /// The styles both template files refer to, from the small fixtures.
    void loadStyleFixtures() {
        ASSERT_TRUE(loadInterfaceMessageStyles(fixture("interface_styles.xt")));
        ASSERT_TRUE(loadCombatMessageStyles(fixture("combat_styles.xt")));
    }

    static std::string fixture(const std::string& name) {
        return std::string(VANGUARD_FIXTURES_DIR) + "/messages/" + name;
    }

    ScratchFolder scratch_;
    std::string filePath;
};
