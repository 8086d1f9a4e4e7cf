#pragma once
// The loaders of the six message datasets and the checks that run after each. Every problem in
// these files is fatal: a bad line stops loading at "Error in line n: ..." with the file's path
// as place, a failed check at its own message. Each loader returns false when the file could
// not be opened or a line was refused; each check returns false after its FATAL entry.

#include <string>

/// "core/interface/help.xt": label (not kept), auto-show, text.
bool loadHelpTexts(const std::string& path);
/// "core/messages/interface_styles.xt": tag, open particle, close particle.
bool loadInterfaceMessageStyles(const std::string& path);
/// "core/messages/interface.xt": tag, knowledge, interface style, text.
bool loadInterfaceMessages(const std::string& path);
/// "core/messages/combat_styles.xt": tag, open particle.
bool loadCombatMessageStyles(const std::string& path);
/// "core/messages/combat.xt": tag, knowledge, combat style, text.
bool loadCombatMessages(const std::string& path);
/// "core/messages/specialability_styles.xt": one combat style a line, the trigger types' first.
bool loadSpecialAbilityMessageStyles(const std::string& path);

/// Exactly kHelpTextCount help texts.
bool processHelp();
/// The interface style "DEBUG" becomes defaultInterfaceStyle.
bool processInterfaceMessageStyles();
/// At least kInterfaceMessageMinimum templates: the code posts them by index. `path` is the file
/// they were read from, which the refusal names.
bool processInterfaceMessages(const std::string& path);
/// The combat style "DEBUG" becomes defaultCombatStyle.
bool processCombatMessageStyles();
/// Exactly kCombatMessageCount templates.
bool processCombatMessages();
/// Exactly kTriggerStyleCount trigger styles and kEffectStyleCount effect styles.
bool processSpecialAbilityMessageStyles();
