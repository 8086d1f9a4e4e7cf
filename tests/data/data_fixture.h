#pragma once
// Test support for the dataset loaders: a fresh log (fatal entries thrown) and scratch dataset
// files written from text, removed after the test.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/data_loaders.h"
#include "data/links.h"
#include "data/pending.h"
#include "engine/color.h"
#include "support/log_capture.h"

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
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vanguard_data_") + std::to_string(getpid()) + "_" + info->test_suite_name() +
                "_" + info->name());
        std::filesystem::create_directories(dir_);
        DataLoaders::clearDatasets();
        clearPendingEffects();
        buildNamedColors();
        dataFolder = "data";
        world.install();
    }

    void TearDown() override {
        DataLoaders::clearDatasets();
        clearPendingEffects();
        datasetLinks = DatasetLinks();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        LogCapture::TearDown();
    }

    /// Writes text (bytes as given) to a scratch file and returns its path.
    std::string writeFile(const std::string& name, const std::string& text) const {
        std::filesystem::path p = dir_ / name;
        std::ofstream out(p, std::ios::binary);
        out << text;
        return p.string();
    }

    /// Runs a call that should end in a FATAL entry and returns that entry's text ("" if none).
    template <class F>
    static std::string fatalOf(F&& call) {
        try {
            call();
        } catch (const FatalLogError& e) {
            return e.what();
        }
        return std::string();
    }

    /// Every entry of a level, in order, as "message | place".
    static std::vector<std::string> entriesAt(int level) {
        std::vector<std::string> out;
        for (int i = 0; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == level && JLog::entry(i).closeKind < 0)
                out.push_back(JLog::entry(i).text);
        return out;
    }

    static void clearPendingEffects() {
        pendingEffectPropNames.clear();
        pendingEffectPropAbilities.clear();
        pendingEffectPropEffects.clear();
        pendingEffectCellNames.clear();
        pendingEffectCellAbilities.clear();
        pendingEffectCellEffects.clear();
        pendingEffectItemNames.clear();
        pendingEffectItemAbilities.clear();
        pendingEffectItemEffects.clear();
        pendingEffectAmmoNames.clear();
        pendingEffectAmmoAbilities.clear();
        pendingEffectAmmoEffects.clear();
        pendingEffectEntityNames.clear();
        pendingEffectEntityAbilities.clear();
        pendingEffectEntityEffects.clear();
    }

    /// Loads text as a dataset file with a loader; the file's path is kept in path_ for messages.
    bool load(bool (*loader)(const std::string&), const std::string& text,
              const std::string& name = "set.xt") {
        filePath = writeFile(name, text);
        return loader(filePath);
    }

    /// The FATAL entry that loading text gives, "" when it loads; the file's path as place
    /// reads " | @" (see at()).
    std::string fatalLoading(bool (*loader)(const std::string&), const std::string& text) {
        std::string fatal = fatalOf([&] { load(loader, text); });
        const std::string place = " | " + filePath;
        if (fatal.size() >= place.size() &&
            fatal.compare(fatal.size() - place.size(), place.size(), place) == 0)
            fatal.replace(fatal.size() - place.size(), place.size(), " | @");
        return fatal;
    }

    /// entriesAt, with the last loaded file's path as place written " | @".
    std::vector<std::string> entriesAtFile(int level) const {
        std::vector<std::string> out = entriesAt(level);
        const std::string place = " | " + filePath;
        for (std::string& e : out)
            if (e.size() >= place.size() && e.compare(e.size() - place.size(), place.size(), place) == 0)
                e.replace(e.size() - place.size(), place.size(), " | @");
        return out;
    }

    /// A message placed at the loaded file, as fatalLoading writes it.
    static std::string at(const std::string& message) { return message + " | @"; }

    std::filesystem::path dir_;
    std::string filePath;
    FakeWorld world;
};

inline std::string fixturePath(const std::string& relative) {
    return std::string(VANGUARD_FIXTURES_DIR) + "/" + relative;
}
