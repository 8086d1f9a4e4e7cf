/*
 * Owns the loaded message records and answers lookups over them by index or tag. The compendiums
 * hold the records themselves, while the default styles and the two special-ability lists only
 * borrow pointers into the style compendiums, which makes the order of clearing matter. Template
 * and help lookups log an error on a bad index; the style lists and combatMessage report a miss
 * quietly. Combat templates can also be appended after loading.
 */
#include "interface/message_data.h"

#include <utility>

#include "effects/particle2d_data.h"
#include "toolkit/log.h"

Compendium<HelpText> helpTexts;
Compendium<MessageStyle> interfaceMessageStyles;
Compendium<MessageTemplate> interfaceMessages;
Compendium<MessageStyle> combatMessageStyles;
Compendium<MessageTemplate> combatMessages;

const MessageStyle* defaultInterfaceStyle = nullptr;
const MessageStyle* defaultCombatStyle = nullptr;
std::vector<const MessageStyle*> saTriggerMessageStyles;
std::vector<const MessageStyle*> saEffectMessageStyles;

MessageTemplate::MessageTemplate(int id_, std::string tag_, int knowledge_, const MessageStyle* style_,
                                 std::string text_)
    : id(id_), tag(std::move(tag_)), knowledge(knowledge_), style(style_), text(std::move(text_)) {}

namespace {

template <class T>
const T* recordAt(const Compendium<T>& records, int index, const std::string& what, const char* place) {
    // With 124 combat templates, index 123 is found, while 124 and -1 give null and an entry such
    // as "Combat message 124 does not exist (124 loaded)".
    if (index >= 0 && static_cast<size_t>(index) < records.size())
        return records[static_cast<size_t>(index)].get();
    logError(what + " " + std::to_string(index) + " does not exist (" + std::to_string(records.size()) +
                 " loaded)",
             place);
    return nullptr;
}

// A type outside the list gives null without a log entry, as does any type while the list is still
// empty.
const MessageStyle* styleAt(const std::vector<const MessageStyle*>& styles, int type) {
    return type >= 0 && static_cast<size_t>(type) < styles.size() ? styles[static_cast<size_t>(type)]
                                                                  : nullptr;
}

}  // namespace

const MessageTemplate* interfaceMessageAt(int index, const char* place) {
    return recordAt(interfaceMessages, index, "Interface message", place);
}

const MessageTemplate* combatMessageAt(int index, const char* place) {
    return recordAt(combatMessages, index, "Combat message", place);
}

const HelpText* helpTextAt(int topic) {
    return recordAt(helpTexts, topic, "Help text", "showHelp()");
}

const Particle2D::ParticleData* styleColourParticle(const MessageStyle* style) {
    const Particle2D::ParticleData* particle = style ? style->openParticle : nullptr;
    // Takes two steps down, from the open particle to its first child and on to that one's first
    // child. A particle without children makes the pointer null, which ends the loop and becomes
    // the result.
    for (int depth = 0; depth < 2 && particle; ++depth)
        particle = particle->children.empty() ? nullptr : particle->children.front().child;
    return particle;
}

const MessageStyle* findCombatStyle(const std::string& tag) {
    MessageStyle* style = nullptr;
    getCompendiumObject(combatMessageStyles, tag, style);
    return style;
}

const MessageStyle* triggerDefaultStyle(int triggerType) {
    return styleAt(saTriggerMessageStyles, triggerType);
}

const MessageStyle* effectDefaultStyle(int effectType) {
    return styleAt(saEffectMessageStyles, effectType);
}

int addCombatMessage(const std::string& tag, int knowledge, const MessageStyle* style,
                     const std::string& text) {
    // The size before the push is the new record's index, so id and position agree: the first
    // template added after the 124 fixed ones gets id 124.
    const int id = static_cast<int>(combatMessages.size());
    combatMessages.push_back(std::make_unique<MessageTemplate>(id, tag, knowledge, style, text));
    return id;
}

bool combatMessage(int id, int& knowledge, const MessageStyle*& style) {
    if (id < 0 || static_cast<size_t>(id) >= combatMessages.size()) return false;
    const MessageTemplate& t = *combatMessages[static_cast<size_t>(id)];
    knowledge = t.knowledge;
    style = t.style;
    return true;
}

void clearMessageDatasets() {
    // Templates point at styles: drop them first.
    interfaceMessages.clear();
    combatMessages.clear();
    // These lists and defaults point into the style compendiums, so they are emptied before the
    // styles are destroyed below.
    saTriggerMessageStyles.clear();
    saEffectMessageStyles.clear();
    defaultInterfaceStyle = nullptr;
    defaultCombatStyle = nullptr;
    interfaceMessageStyles.clear();
    combatMessageStyles.clear();
    helpTexts.clear();
}
