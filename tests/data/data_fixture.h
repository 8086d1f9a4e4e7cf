#pragma once
// Test support for the dataset loaders: a fresh log (fatal entries thrown) and scratch dataset
// files written from text, removed after the test.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/links.h"
#include "data/pending.h"
#include "engine/color.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"

// Stand-ins for the records of the layers above data, which this test binary does not link.
class SoundData {
public:
    std::string tag;
    int files = 1;
};
class SpecialAbilityData {
public:
    std::string tag;
    int holder = 1;
    std::string trigger;
};
class SpecialAbilityEffect {
public:
    const PropData* prop = nullptr;
    const CellData* cell = nullptr;
    const ItemData* item = nullptr;
    const ItemData* ammo = nullptr;
    const EntityData* entity = nullptr;
    std::string type;
};
struct FakeParticle {
    std::string tag;
    int type = 0;
};

/// The sounds, 3-D particles and abilities a test declares, reachable through the dataset links.
struct FakeWorld {
    std::vector<std::unique_ptr<SoundData>> sounds;
    std::vector<FakeParticle> particles;
    std::vector<std::unique_ptr<SpecialAbilityData>> abilities;

    SoundData* addSound(const std::string& tag, int files = 1) {
        sounds.push_back(std::make_unique<SoundData>(SoundData{tag, files}));
        return sounds.back().get();
    }
    SpecialAbilityData* addAbility(const std::string& tag, int holder, const std::string& trigger = "") {
        abilities.push_back(std::make_unique<SpecialAbilityData>(SpecialAbilityData{tag, holder, trigger}));
        return abilities.back().get();
    }

    void install() {
        datasetLinks = DatasetLinks();
        datasetLinks.soundByTag = [this](const std::string& tag) -> SoundData* {
            for (auto& s : sounds)
                if (s->tag == tag) return s.get();
            return nullptr;
        };
        datasetLinks.soundFileCount = [](const SoundData& s) { return s.files; };
        datasetLinks.particle3DIndex = [this](const std::string& tag) {
            for (size_t i = 0; i < particles.size(); ++i)
                if (particles[i].tag == tag) return static_cast<int>(i);
            return -1;
        };
        datasetLinks.particle3DType = [this](int i) { return particles[i].type; };
        datasetLinks.abilityByTag = [this](const std::string& tag) -> SpecialAbilityData* {
            for (auto& a : abilities)
                if (a->tag == tag) return a.get();
            return nullptr;
        };
        datasetLinks.abilityHolderType = [](const SpecialAbilityData& a) { return a.holder; };
        datasetLinks.abilityTag = [](const SpecialAbilityData& a) { return a.tag; };
        datasetLinks.setEffectProp = [](SpecialAbilityEffect& e, const PropData* p) { e.prop = p; };
        datasetLinks.setEffectCell = [](SpecialAbilityEffect& e, const CellData* c) { e.cell = c; };
        datasetLinks.abilityTriggerName = [](const SpecialAbilityData& a) { return a.trigger; };
        datasetLinks.effectTypeName = [](const SpecialAbilityEffect& e) { return e.type; };
        datasetLinks.setEffectItem = [](SpecialAbilityEffect& e, const ItemData* i) { e.item = i; };
        datasetLinks.setEffectAmmo = [](SpecialAbilityEffect& e, const ItemData* i) { e.ammo = i; };
        datasetLinks.setEffectEntity = [](SpecialAbilityEffect& e, const EntityData* x) { e.entity = x; };
        datasetLinks.effectItem = [](const SpecialAbilityEffect& e) { return e.item; };
    }
};

class DataTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch_.open("data");
        DataLoaders::clearDatasets();
        clearPendingEffects();
        buildNamedColors();
        dataFolder = "data";
        world.install();
    }

    void TearDown() override {
        DataLoaders::clearDatasets();
        forgetDataTextBytes();
        clearPendingEffects();
        datasetLinks = DatasetLinks();
        scratch_.close();
        LogCapture::TearDown();
    }

    /// Writes text (bytes as given) to a scratch file and returns its path.
    std::string writeFile(const std::string& name, const std::string& text) const {
        return scratch_.write(name, text);
    }

    static void clearPendingEffects() { DataLoaders::clearPendingReferences(); }

    /// Loads text as a dataset file with a loader; the file's path is kept in filePath for messages.
    bool load(bool (*loader)(const std::string&), const std::string& text,
              const std::string& name = "set.xt") {
        filePath = writeFile(name, text);
        return loader(filePath);
    }

    /// The FATAL entry that loading text gives, "" when it loads; the file's path as place
    /// reads " | @" (see at()).
    std::string fatalLoading(bool (*loader)(const std::string&), const std::string& text) {
        const std::string fatal = fatalOf([&] { load(loader, text); });
        return placedAt(fatal, filePath);
    }

    /// entriesAt, with the last loaded file's path as place written " | @".
    std::vector<std::string> entriesAtFile(int level) const {
        std::vector<std::string> out = entriesAt(level);
        for (std::string& e : out) e = placedAt(std::move(e), filePath);
        return out;
    }

    /// A message placed at the loaded file, as fatalLoading writes it.
    static std::string at(const std::string& message) { return message + " | @"; }

    ScratchFolder scratch_;
    std::string filePath;
    FakeWorld world;
};

inline std::string fixturePath(const std::string& relative) {
    return std::string(VANGUARD_FIXTURES_DIR) + "/" + relative;
}
