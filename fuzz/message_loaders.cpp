// fuzz-links: interface
// fuzz-seeds: 2:content/core/messages/interface.xt
// Arbitrary bytes as one of the six message datasets (the first byte picks which; the rest is
// the file), loaded after the styles it names and followed by its check. A file either loads or
// stops at exactly one FATAL entry; every record must then be whole and every index lookup safe.
// The shipped interface messages seed it behind the byte that picks their dataset, so the count
// check's success path is in reach from the start.
#include <cstdlib>
#include <memory>

#include "data_fuzz.h"
#include "effects/particle2d_data.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"

namespace {

/// The 2-D particle templates the styles may name, indexed as the particle dataset does it.
void addParticles() {
    Particle2D::clearParticles();
    for (const char* tag : {"glow", "fade"}) {
        auto p = std::make_unique<Particle2D::ParticleData>();
        p->id = static_cast<int>(particle2DCompendium.size());
        p->tag = tag;
        particle2DCompendium.push_back(std::move(p));
    }
    Particle2D::processParticles();
}

struct Dataset {
    bool (*load)(const std::string&);
    bool (*check)(const std::string& path);
};
const Dataset kDatasets[] = {
    {loadHelpTexts, [](const std::string&) { return processHelp(); }},
    {loadInterfaceMessageStyles, [](const std::string&) { return processInterfaceMessageStyles(); }},
    {loadInterfaceMessages, processInterfaceMessages},
    {loadCombatMessageStyles, [](const std::string&) { return processCombatMessageStyles(); }},
    {loadCombatMessages, [](const std::string&) { return processCombatMessages(); }},
    {loadSpecialAbilityMessageStyles,
     [](const std::string&) { return processSpecialAbilityMessageStyles(); }},
};

int countFatal() {
    int n = 0;
    for (int i = 0; i < JLog::entryCount(); ++i) n += JLog::entry(i).level == LOG_FATAL;
    return n;
}

template <class C, class S>
void checkTemplates(const C& templates, const S& styles) {
    for (size_t i = 0; i < templates.size(); ++i) {
        const MessageTemplate& t = *templates[i];
        if (t.id != static_cast<int>(i) || t.knowledge < 0 || t.knowledge >= MSG_KNOWLEDGE_TYPE_COUNT)
            std::abort();
        bool known = false;
        for (const auto& s : styles) known |= s.get() == t.style;
        if (!known) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Dataset& dataset = kDatasets[data[0] % std::size(kDatasets)];
    datafuzz::freshLog();
    static const bool particles = (addParticles(), true);
    (void)particles;
    clearMessageDatasets();

    bool refused = false;
    try {
        // The styles every template and default-style file may name, the shipped file's among them.
        datafuzz::loadText(loadInterfaceMessageStyles, "message-styles",
                           "DEBUG glow fade\nNORMAL fade glow\nINFO glow fade\nREFUSE fade glow\n"
                           "DONE glow fade\nALERT fade glow\n");
        datafuzz::loadText(loadCombatMessageStyles, "message-styles", "DEBUG glow\nHIT fade\n");
        if (dataset.load == loadInterfaceMessageStyles) interfaceMessageStyles.clear();
        if (dataset.load == loadCombatMessageStyles) combatMessageStyles.clear();
        const std::string path = datafuzz::writeScratch("messages", data + 1, size - 1);
        if (dataset.load(path)) dataset.check(path);
    } catch (const FatalLogError&) {
        refused = true;
    }
    if (refused != (countFatal() == 1) || countFatal() > 1) std::abort();

    checkTemplates(interfaceMessages, interfaceMessageStyles);
    checkTemplates(combatMessages, combatMessageStyles);
    // The last message the code posts and the first past it.
    for (int index : {-1, 0, kInterfaceMessageMinimum - 1, kInterfaceMessageMinimum}) {
        interfaceMessageAt(index);
        combatMessageAt(index);
        helpTextAt(index);
    }
    int knowledge = 0;
    const MessageStyle* style = nullptr;
    for (int type : {-1, 0, 92, 93, 48, 49}) {
        triggerDefaultStyle(type);
        effectDefaultStyle(type);
        combatMessage(type, knowledge, style);
    }
    clearMessageDatasets();
    return 0;
}
