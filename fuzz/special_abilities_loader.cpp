// fuzz-links: abilities
// fuzz-seeds: 1:content/data/objects/special_abilities.xt
// Feeds arbitrary file contents to the special-abilities reader and its post-load pass, with
// small stand-ins for the datasets they name. A file either loads, or is refused with exactly
// one FATAL entry; nothing may crash, leak or leave a pending reference to a freed effect.
// The first byte picks which abilities the stand-in explosions carry (the rest is the file): an
// even byte the made-up ones, an odd byte those of the shipped blasts. The stand-ins know every
// particle, sound and explosion the shipped file names, so the shipped file, seeded behind the
// byte 1, loads whole and the success path of the reader and the post-load pass is in reach.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "abilities/loader/ability_loader.h"
#include "data/explosion_data.h"
#include "data/links.h"
#include "data/pending.h"
#include "data/trait_data.h"
#include "data_fuzz.h"
#include "toolkit/log.h"

namespace {

struct Refused {};

void throwOnFatalEntry(int level) {
    if (level == LOG_FATAL) throw Refused{};
}

int objects[8];
// "bullet" is the one PRO template; the others are GEN.
const char* const kTags3D[] = {"spark", "bullet", "GEN_PSI", "ELECTRIC"};
const char* const kTags2D[] = {"glow", "b0", "b1", "ScanBlip0", "ScanBlip1", "ScanBlip2"};
const char* const kSounds[] = {"boom", "MEDKIT", "PSI_WAVE", "SCANNER_PING"};
const char* const kExplosions[] = {
    "Frag", "Plasma", "EXP_VOLATILE", "EXP_DEATH_BURST", "EXP_FUEL_BARREL", "EXP_INCENDIARY"};
/// The abilities each explosion carries, by its index: made up, and as the shipped blasts carry them.
const std::vector<std::string> kMadeUpExplosionAbilities = {"-", "Boom|Fizz"};
const std::vector<std::string> kShippedExplosionAbilities = {
    "-", "-", "-", "-", "SA_EXPL_IGNITE", "SA_EXPL_IGNITE"};

template <size_t N>
int indexOf(const char* const (&names)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    return -1;
}

int messageCount = 0;

void linkStandIns() {
    datasetLinks.particle3DIndex = [](const std::string& tag) { return indexOf(kTags3D, tag); };
    datasetLinks.particle3DType = [](int index) { return index == 1 ? 1 : 0; };  // PRO, else GEN
    datasetLinks.soundByTag = [](const std::string& tag) -> SoundData* {
        return indexOf(kSounds, tag) < 0 ? nullptr : reinterpret_cast<SoundData*>(&objects[0]);
    };
    AbilityDatasetLinks& links = abilityDatasetLinks;
    links.findParticle2D = [](const std::string& tag, std::string& type) -> const Particle2D::ParticleData* {
        type = "GEN";
        return indexOf(kTags2D, tag) < 0 ? nullptr
                                         : reinterpret_cast<const Particle2D::ParticleData*>(&objects[1]);
    };
    links.findCombatStyle = [](const std::string& tag) -> const MessageStyle* {
        return tag == "DEBUG" ? reinterpret_cast<const MessageStyle*>(&objects[3]) : nullptr;
    };
    links.addCombatMessage = [](const std::string&, int, const MessageStyle*, const std::string&) {
        return messageCount++;
    };
    links.combatMessage = [](int id, int& knowledge, const MessageStyle*& style) {
        knowledge = 0, style = nullptr;
        return id >= 0 && id < messageCount;
    };
    // A real trait and real explosions: the loader reads those datasets directly.
    traitCompendium.clear();
    explosionCompendium.clear();
    auto trait = std::make_unique<TraitData>();
    trait->tag = "Brave";
    traitCompendium.push_back(std::move(trait));
    for (const char* tag : kExplosions) {
        auto explosion = std::make_unique<ExplosionData>();
        explosion->tag = tag;
        explosionCompendium.push_back(std::move(explosion));
    }
}

int countFatal() {
    int n = 0;
    for (int i = 0; i < JLog::entryCount(); ++i) n += JLog::entry(i).level == LOG_FATAL;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const datafuzz::ScratchFile file("abilities", data + 1, size - 1);
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_FATAL);
    JLog::setCallback(throwOnFatalEntry);
    specialAbilityCompendium.clear();
    clearPendingAbilityReferences();
    pendingExplosionAbilityNames = data[0] % 2 ? kShippedExplosionAbilities : kMadeUpExplosionAbilities;
    messageCount = 124;
    linkStandIns();

    bool refused = false;
    try {
        if (loadSpecialAbilities(file.path())) processSpecialAbilities();
    } catch (const Refused&) {
        refused = true;
    }
    if (refused != (countFatal() == 1) || countFatal() > 1) std::abort();

    // Every queued reference must point into a registered ability's effects.
    for (SpecialAbilityEffect* effect : pendingEffectPropEffects) {
        bool owned = false;
        for (const auto& a : specialAbilityCompendium)
            for (const auto& e : a->effects) owned |= e.get() == effect;
        if (!owned) std::abort();
    }
    pendingEffectEntityNames.clear(), pendingEffectEntityAbilities.clear(),
        pendingEffectEntityEffects.clear();
    pendingEffectPropNames.clear(), pendingEffectPropAbilities.clear(), pendingEffectPropEffects.clear();
    pendingEffectItemNames.clear(), pendingEffectItemAbilities.clear(), pendingEffectItemEffects.clear();
    pendingEffectAmmoNames.clear(), pendingEffectAmmoAbilities.clear(), pendingEffectAmmoEffects.clear();
    pendingEffectCellNames.clear(), pendingEffectCellAbilities.clear(), pendingEffectCellEffects.clear();
    specialAbilityCompendium.clear();
    return 0;
}
