#pragma once
// The records of the message datasets: help texts, message styles and message templates, the
// compendiums that own them, the default styles, and the lookups by index and tag that the
// message calls and the special-abilities loader use. Code names templates by index (their
// line order), so every index lookup here is checked against what was loaded.

#include <string>
#include <vector>

#include "data/name_tables.h"
#include "toolkit/compendium.h"
#include "world/message_ids.h"

namespace Particle2D {
struct ParticleData;
}

/// One help panel's text; its id is the help topic it explains.
struct HelpText {
    int id = 0;
    bool autoShow = false;
    std::string text;
};

/// How a message looks when it appears (and, on the interface strip, when it goes): the 2-D
/// particle templates spawned over it. Combat styles have no close particle.
class MessageStyle {
public:
    int id = 0;
    std::string tag;
    const Particle2D::ParticleData* openParticle = nullptr;
    const Particle2D::ParticleData* closeParticle = nullptr;
};

/// A message as the data files write it: its text still holds the variable, actor and article
/// codes that posting resolves.
class MessageTemplate {
public:
    /// Empty tag and text; the loaders fill the fields in.
    MessageTemplate() = default;
    MessageTemplate(int id, std::string tag, int knowledge, const MessageStyle* style, std::string text);

    int id = 0;
    std::string tag;
    int knowledge = MSG_KNOWLEDGE_GLOBAL;  ///< msgKnowledgeType
    const MessageStyle* style = nullptr;
    std::string text;
};

inline constexpr int kHelpTextCount = 10;
inline constexpr int kCombatMessageCount = 124;
/// The interface messages the code posts by index run from 0 to the last name of
/// world/message_ids.h.
inline constexpr int kInterfaceMessageMinimum = kInterfaceMessagesPosted;
inline constexpr int kTriggerStyleCount = 93;
inline constexpr int kEffectStyleCount = 49;

extern Compendium<HelpText> helpTexts;
extern Compendium<MessageStyle> interfaceMessageStyles;
extern Compendium<MessageTemplate> interfaceMessages;
extern Compendium<MessageStyle> combatMessageStyles;
/// The 124 fixed combat messages, then the templates the special-abilities loader appends.
extern Compendium<MessageTemplate> combatMessages;

/// The "DEBUG" styles: messages without a template are shown in them.
extern const MessageStyle* defaultInterfaceStyle;
extern const MessageStyle* defaultCombatStyle;
/// The default combat style of each special-ability trigger type and effect type, in type order.
extern std::vector<const MessageStyle*> saTriggerMessageStyles;
extern std::vector<const MessageStyle*> saEffectMessageStyles;

/// The interface template of an index, or null after an ERROR entry at `place` when no such
/// template was loaded (the message is then not shown).
const MessageTemplate* interfaceMessageAt(int index, const char* place = "SHOW_MSG()");
/// The same over the combat templates (-1, "no message", is out of range too).
const MessageTemplate* combatMessageAt(int index, const char* place = "COMBAT_MSG()");
/// The help text of a topic, or null after an ERROR entry.
const HelpText* helpTextAt(int topic);

// What the special-abilities loader needs of the combat messages.
/// The combat style with the tag, or null after ERROR "Object not found: ".
const MessageStyle* findCombatStyle(const std::string& tag);
/// The default style of a trigger type or an effect type; null for a type outside the lists.
const MessageStyle* triggerDefaultStyle(int triggerType);
const MessageStyle* effectDefaultStyle(int effectType);
/// Where a style's line colour comes from (the minilog's lines, the mission record's): the
/// foreBlend colour of its open particle's first child's first child. Null when a link of that
/// chain is missing.
const Particle2D::ParticleData* styleColourParticle(const MessageStyle* style);
/// Appends a combat template; returns its id (its index in combatMessages).
int addCombatMessage(const std::string& tag, int knowledge, const MessageStyle* style,
                     const std::string& text);
/// The knowledge and style of a combat template; false (outputs untouched) for an unknown id.
bool combatMessage(int id, int& knowledge, const MessageStyle*& style);

/// Deletes every record of the six message datasets and forgets the defaults, as at start-up.
void clearMessageDatasets();
