/*
 * Reads the message datasets record by record into the global compendiums and lists, then checks
 * what was loaded. A loader hands DatasetFile::run a loop that checks the column count, resolves
 * names to pointers and appends; the process functions compare counts or pick the "DEBUG" style
 * inside runStep, and both report failure as false. Names are resolved at once, so particles must
 * be loaded before styles, and styles before the templates and special-ability list that name
 * them.
 */
#include "interface/message_loaders.h"

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "effects/particle2d_data.h"
#include "interface/message_data.h"

namespace {

// Given to checkDuplicateTag so that it can get at the tag of a style; tagOfTemplate does the same
// for templates.
const std::string& tagOf(const MessageStyle& s) {
    return s.tag;
}
const std::string& tagOfTemplate(const MessageTemplate& t) {
    return t.tag;
}

/// The particle of a style's column; a miss stops loading at the line.
const Particle2D::ParticleData* readParticle(const DatasetFile& file, const std::string& tag,
                                             const std::string& name, const char* which) {
    const Particle2D::ParticleData* p = nullptr;
    if (!getParticle2D(name, p)) file.fail(tag + " specifies unknown " + which + " particle: " + name);
    return p;
}

// Serves both style files. With closeParticle set a line has three columns; without it there are
// two, and the record's closeParticle stays null.
bool loadStyles(const std::string& path, const char* displayName, Compendium<MessageStyle>& styles,
                bool closeParticle) {
    DatasetFile file(path, displayName);
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(closeParticle ? 3 : 2);
            auto s = std::make_unique<MessageStyle>();
            // Taken before the push, so ids count up from 0 in line order and equal the record's
            // index.
            s->id = static_cast<int>(styles.size());
            s->tag = file.field(0);
            s->openParticle = readParticle(file, s->tag, file.field(1), "open");
            if (closeParticle) s->closeParticle = readParticle(file, s->tag, file.field(2), "close");
            styles.push_back(std::move(s));
            // Runs once the new record is in the compendium, so the check sees it together with
            // the earlier ones.
            checkDuplicateTag(file, styles, tagOf);
        }
    });
}

/// Interface and combat templates: each kind looks its style up among its own styles only.
bool loadTemplates(const std::string& path, const char* displayName, Compendium<MessageTemplate>& templates,
                   const Compendium<MessageStyle>& styles) {
    DatasetFile file(path, displayName);
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(4);
            const std::string& tag = file.field(0);
            const int knowledge = file.readEnum(msgKnowledgeTypeNames, MSG_KNOWLEDGE_TYPE_COUNT,
                                                "msgKnowledgeType", tag, file.field(1));
            MessageStyle* style = nullptr;
            // An unknown style is refused here instead of being kept as null. If the styles have
            // not been loaded yet, the first template line already fails.
            if (!getCompendiumObject(styles, file.field(2), style))
                file.fail(tag + " specifies unknown style: " + file.field(2));
            // The id is the size before the push, which is the index code uses to post the
            // template; moving a line in the file therefore changes which message an index means.
            templates.push_back(std::make_unique<MessageTemplate>(static_cast<int>(templates.size()), tag,
                                                                  knowledge, style, file.field(3)));
            checkDuplicateTag(file, templates, tagOfTemplate);
        }
    });
}

bool requireDebugStyle(const Compendium<MessageStyle>& styles, const MessageStyle*& out, const char* place) {
    return DatasetFile::runStep([&] {
        MessageStyle* style = nullptr;
        if (!getCompendiumObject(styles, "DEBUG", style))
            DatasetFile::failAt("Could not find \"DEBUG\" style", place);
        // The default borrows a record owned by `styles`, so it has to be reset whenever that
        // compendium is cleared.
        out = style;
    });
}

bool requireCount(size_t have, size_t expected, const std::string& what, const char* place) {
    return DatasetFile::runStep([&] {
        // The match is exact: with 10 expected, both 9 and 11 fail.
        if (have != expected)
            DatasetFile::failAt("Invalid number of " + what + " (expected " + std::to_string(expected) + ")",
                                place);
    });
}

}  // namespace

bool loadHelpTexts(const std::string& path) {
    DatasetFile file(path, "Help Text");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(3);
            auto h = std::make_unique<HelpText>();
            // The id, and so the help topic, comes from the line's position and not from its
            // label.
            h->id = static_cast<int>(helpTexts.size());
            h->autoShow = parseIntOrNone(file.field(1)) != 0;
            h->text = file.field(2);
            helpTexts.push_back(std::move(h));
        }
    });
}

bool loadInterfaceMessageStyles(const std::string& path) {
    return loadStyles(path, "Interface Message Styles", interfaceMessageStyles, true);
}

bool loadInterfaceMessages(const std::string& path) {
    return loadTemplates(path, "Interface Messages", interfaceMessages, interfaceMessageStyles);
}

bool loadCombatMessageStyles(const std::string& path) {
    return loadStyles(path, "Combat Message Styles", combatMessageStyles, false);
}

bool loadCombatMessages(const std::string& path) {
    return loadTemplates(path, "Combat Messages", combatMessages, combatMessageStyles);
}

bool loadSpecialAbilityMessageStyles(const std::string& path) {
    DatasetFile file(path, "Special Ability Combat Message Styles");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(1);
            MessageStyle* style = nullptr;
            if (!getCompendiumObject(combatMessageStyles, file.field(0), style))
                file.fail("unknown combat message style: " + file.field(0));
            // No column tells the two kinds apart, so position decides: the first 93 records
            // become trigger types 0 to 92, and the 94th becomes effect type 0. Both lists must be
            // empty when loading starts, or the split falls in the wrong place.
            if (saTriggerMessageStyles.size() < static_cast<size_t>(kTriggerStyleCount))
                saTriggerMessageStyles.push_back(style);
            else
                saEffectMessageStyles.push_back(style);
        }
    });
}

bool processHelp() {
    return requireCount(helpTexts.size(), kHelpTextCount, "help text messages", "GM::processHelp()");
}

bool processInterfaceMessageStyles() {
    return requireDebugStyle(interfaceMessageStyles, defaultInterfaceStyle,
                             "GM::processInterfaceMessageStyles()");
}

// More templates than the minimum are accepted here, unlike the exact counts of the other checks.
bool processInterfaceMessages(const std::string& path) {
    return DatasetFile::runStep([&] {
        // A message the code posts that the file lacks would show nothing where it is due.
        if (interfaceMessages.size() < static_cast<size_t>(kInterfaceMessageMinimum))
            DatasetFile::failAt("Invalid number of interface messages in " + path + ": " +
                                    std::to_string(interfaceMessages.size()) + " (expected at least " +
                                    std::to_string(kInterfaceMessageMinimum) + ", the game posts 0 to " +
                                    std::to_string(kInterfaceMessageMinimum - 1) + ")",
                                "GM::processInterfaceMessages()");
    });
}

bool processCombatMessageStyles() {
    return requireDebugStyle(combatMessageStyles, defaultCombatStyle, "GM::processCombatMessageStyles()");
}

bool processCombatMessages() {
    // Has to run before addCombatMessage appends anything: with one template added the count is
    // 125 and the check fails.
    return requireCount(combatMessages.size(), kCombatMessageCount, "combat messages",
                        "GM::processCombatMessages()");
}

bool processSpecialAbilityMessageStyles() {
    const char* place = "GM::processSpecialAbilityMessageStyles()";
    // A full file has 93 + 49 = 142 records. The loader fills the trigger list first, so if one
    // trigger line is left out, the first effect style slides into its place and the gap shows up
    // as 48 effect styles in the second check.
    return requireCount(saTriggerMessageStyles.size(), kTriggerStyleCount, "default trigger styles", place) &&
           requireCount(saEffectMessageStyles.size(), kEffectStyleCount, "default effect styles", place);
}
