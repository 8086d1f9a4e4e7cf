#pragma once
// A fresh special-abilities dataset per test, with small stand-ins for the datasets the loader
// names: particles, sounds and combat messages, and a few real traits and explosions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "abilities/ability_tables.h"
#include "abilities/loader/ability_loader.h"
#include "data/explosion_data.h"
#include "data/links.h"
#include "data/pending.h"
#include "data/trait_data.h"
#include "support/log_capture.h"

class AbilityLoaderTest : public LogCapture {
protected:
    struct Template {
        std::string tag;
        int knowledge;
        const MessageStyle* style;
        std::string text;
    };

    static constexpr int kFixedCombatMessages = 124;

    void SetUp() override;
    void TearDown() override;

    /// Loads text as the dataset file; "" when it loads, else the FATAL entry's message
    /// (without its place).
    std::string load(const std::string& text);
    /// The same for a fixture file under tests/fixtures/abilities.
    std::string loadFixture(const std::string& name);
    /// Runs the post-load pass; "" or the FATAL entry's message.
    std::string process();

    /// Every entry of the given level, as "message | place".
    static std::vector<std::string> entries(int level);

    const SpecialAbilityData& ability(const std::string& tag) const;
    static const MessageStyle* style(int n) { return reinterpret_cast<const MessageStyle*>(&styles_[n]); }
    static const MessageStyle* triggerStyle(int t) {
        return reinterpret_cast<const MessageStyle*>(&triggerStyles_[t]);
    }
    static const MessageStyle* effectStyle(int e) {
        return reinterpret_cast<const MessageStyle*>(&effectStyles_[e]);
    }

    std::vector<Template> messages;
    std::filesystem::path dataPath_;

    static inline int styles_[2];
    static inline int triggerStyles_[SA_TRIGGER_COUNT];
    static inline int effectStyles_[SA_EFFECT_COUNT];
    static inline int objects_[16];
};

/// A dummy record pointer for the stand-in compendiums of incomplete types.
template <typename T>
const T* dummyRecord(int* slot) {
    return reinterpret_cast<const T*>(slot);
}
