/*
 * Builds the small world the ability loader runs against and takes it down again. SetUp empties
 * the shared compendiums and pending lists, fills in a few traits and explosions, and points the
 * two link tables at lambdas that answer from the tables below. load writes the text to a
 * temporary file and runs the loader on it; process runs the pass that follows. Both turn a FATAL
 * entry, thrown as FatalLogError, into its message. SetUp may be called again within a test, so it
 * resets state without relying on TearDown.
 */
#include "ability_fixture.h"

#include <sstream>

#include "toolkit/log.h"

namespace {

struct Particle {
    const char* tag;
    int type;
};
// 3-D templates by index; type 0 is GEN, 1 PRO.
const Particle kParticles3D[] = {{"spark", 0}, {"bullet", 1}, {"smoke", 0}};
// 2-D templates: a blip series and one that is not generic.
const Particle kParticles2D[] = {{"glow", 0}, {"b0", 0},   {"b1", 0}, {"b2", 0},
                                 {"blip", 0}, {"bli1", 0}, {"arc", 1}};

}  // namespace

void AbilityLoaderTest::SetUp() {
    LogCapture::SetUp();
    specialAbilityCompendium.clear();
    clearPendingAbilityReferences();
    // Traits with ids 0 to 7 ("Brave" 4, "Camo" 7) and two explosions: the loader reads those
    // datasets directly.
    traitCompendium.clear();
    for (const char* tag : {"t0", "t1", "t2", "t3", "Brave", "t5", "t6", "Camo"}) {
        auto trait = std::make_unique<TraitData>();
        // The size before the push is the new trait's index, so id and position agree: Camo, the
        // eighth, gets 7.
        trait->id = static_cast<int>(traitCompendium.size());
        trait->tag = tag;
        traitCompendium.push_back(std::move(trait));
    }
    explosionCompendium.clear();
    for (const char* tag : {"Frag", "Plasma"}) {
        auto explosion = std::make_unique<ExplosionData>();
        explosion->tag = tag;
        explosionCompendium.push_back(std::move(explosion));
    }
    pendingExplosionAbilityNames = {"-", "-"};
    for (auto* names : {&pendingEffectEntityNames, &pendingEffectPropNames, &pendingEffectItemNames,
                        &pendingEffectAmmoNames, &pendingEffectCellNames})
        names->clear();
    // Entry i of a names list belongs with entry i of its abilities and effects lists, so the
    // three are emptied together.
    pendingEffectEntityAbilities.clear(), pendingEffectEntityEffects.clear();
    pendingEffectPropAbilities.clear(), pendingEffectPropEffects.clear();
    pendingEffectItemAbilities.clear(), pendingEffectItemEffects.clear();
    pendingEffectAmmoAbilities.clear(), pendingEffectAmmoEffects.clear();
    pendingEffectCellAbilities.clear(), pendingEffectCellEffects.clear();

    // The fixed messages take ids 0 to 123, so the first one a loaded ability adds gets id 124.
    messages.assign(kFixedCombatMessages, Template{"fixed", 0, nullptr, ""});
    datasetLinks = DatasetLinks{};
    datasetLinks.particle3DIndex = [](const std::string& tag) {
        for (int i = 0; i < 3; ++i)
            if (tag == kParticles3D[i].tag) return i;
        return -1;
    };
    datasetLinks.particle3DType = [](int index) { return kParticles3D[index].type; };
    datasetLinks.soundByTag = [](const std::string& tag) -> SoundData* {
        // Only the address counts: the slot is an int, so the pointer may be compared but never
        // dereferenced. Slot 0 is the sound, slots 1 to 7 the 2-D templates.
        return tag == "boom" ? reinterpret_cast<SoundData*>(&objects_[0]) : nullptr;
    };

    AbilityDatasetLinks& links = abilityDatasetLinks;
    links = AbilityDatasetLinks{};
    links.findParticle2D = [](const std::string& tag,
                              std::string& typeName) -> const Particle2D::ParticleData* {
        for (int i = 0; i < 7; ++i)
            if (tag == kParticles2D[i].tag) {
                // typeName is written only on a match; arc, with type 1, gives MOV, the word the
                // loader's refusal then quotes.
                typeName = kParticles2D[i].type == 0 ? "GEN" : "MOV";
                return dummyRecord<Particle2D::ParticleData>(&objects_[1 + i]);
            }
        return nullptr;
    };
    links.findCombatStyle = [](const std::string& tag) -> const MessageStyle* {
        if (tag == "DEBUG") return style(0);
        if (tag == "ALERT") return style(1);
        logError("Object not found: " + tag, "getCompendiumObject()");
        return nullptr;
    };
    // Triggers and effects have a slot per type, so a test can tell by address which default was
    // used.
    links.triggerDefaultStyle = [](int t) { return triggerStyle(t); };
    links.effectDefaultStyle = [](int e) { return effectStyle(e); };
    links.addCombatMessage = [this](const std::string& tag, int knowledge, const MessageStyle* s,
                                    const std::string& text) {
        messages.push_back({tag, knowledge, s, text});
        return static_cast<int>(messages.size()) - 1;
    };
    links.combatMessage = [this](int id, int& knowledge, const MessageStyle*& s) {
        if (id < 0 || id >= static_cast<int>(messages.size())) return false;
        knowledge = messages[static_cast<size_t>(id)].knowledge;
        s = messages[static_cast<size_t>(id)].style;
        return true;
    };

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataPath_ = std::filesystem::temp_directory_path() /
                (std::string("vanguard_sa_") + info->test_suite_name() + "_" + info->name() + ".xt");
}

void AbilityLoaderTest::TearDown() {
    specialAbilityCompendium.clear();
    clearPendingAbilityReferences();
    traitCompendium.clear();
    explosionCompendium.clear();
    // The message lambdas hold this fixture's address, so the links must be emptied before the
    // object goes.
    abilityDatasetLinks = AbilityDatasetLinks{};
    datasetLinks = DatasetLinks{};
    std::error_code ec;
    std::filesystem::remove(dataPath_, ec);
    LogCapture::TearDown();
}

namespace {

std::string withoutPlace(const std::string& entry) {
    // The last bar is the one before the place, so a message with a bar of its own stays whole.
    size_t bar = entry.rfind(" | ");
    return bar == std::string::npos ? entry : entry.substr(0, bar);
}

}  // namespace

std::string AbilityLoaderTest::load(const std::string& text) {
    {
        // The block closes the stream, which hands the text to the file before the loader opens
        // it.
        std::ofstream out(dataPath_, std::ios::binary);
        out << text;
    }
    try {
        EXPECT_TRUE(loadSpecialAbilities(dataPath_.string()));
    } catch (const FatalLogError& e) {
        EXPECT_EQ(std::string(e.what()).substr(std::string(e.what()).rfind(" | ") + 3), dataPath_.string());
        return withoutPlace(e.what());
    }
    return "";
}

std::string AbilityLoaderTest::loadFixture(const std::string& name) {
    std::ifstream in(std::string(VANGUARD_FIXTURES_DIR) + "/abilities/" + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return load(s.str());
}

std::string AbilityLoaderTest::process() {
    try {
        processSpecialAbilities();
    } catch (const FatalLogError& e) {
        std::string text = e.what();
        EXPECT_EQ(text.substr(text.rfind(" | ") + 3), "GM::processSpecialAbilities()");
        return withoutPlace(text);
    }
    return "";
}

std::vector<std::string> AbilityLoaderTest::entries(int level) {
    std::vector<std::string> out;
    // Entries with a closeKind of 0 or more are left out even when the level matches.
    for (int i = 0; i < JLog::entryCount(); ++i)
        if (JLog::entry(i).level == level && JLog::entry(i).closeKind < 0) out.push_back(JLog::entry(i).text);
    return out;
}

const SpecialAbilityData& AbilityLoaderTest::ability(const std::string& tag) const {
    for (const auto& a : specialAbilityCompendium)
        if (a->tag == tag) return *a;
    ADD_FAILURE() << "no ability " << tag;
    // Static, so the reference stays valid for a test that goes on after the failure.
    static SpecialAbilityData none;
    return none;
}
