#pragma once
// The interface content checked against the code that plays it, over the loaded 2-D particles
// and message styles: the triggers each window's opening particles send against the ones its
// class handles, the trigger times against their templates' shortest life, and the particle
// chain a combat style's line colour comes from. datacheck --strict runs them; every fault is
// one line of text, and no fault means the content fits.

#include <string>
#include <utility>
#include <vector>

/// A console class that handles triggers, and the particles that send them.
struct WindowTriggerRules {
    std::string console;  ///< the class, as the fault lines name it
    /// Per kind of opening (the first and the later ones), the particles whose triggers reach
    /// the class: the opening particle and any the class spawns from one of its triggers.
    std::vector<std::vector<std::string>> openings;
    /// Every trigger the class handles, with how often one opening must send it.
    std::vector<std::pair<std::string, int>> handled;
    /// Triggers one opening must send in this order (empty: any order).
    std::vector<std::string> order;
};

/// The game's consoles that handle triggers, read from their classes' own lists.
std::vector<WindowTriggerRules> gameWindowTriggers();

/// Per console and opening: every handled trigger sent exactly as often as the class needs it,
/// none that it does not handle, none an unfixed number of times (a repeating trigger, or one
/// on a child spawned more than once), the ordered ones in their order; and no particle with
/// triggers that opens none of the consoles (its triggers would reach a console that does not
/// know them).
std::vector<std::string> windowTriggerFaults(const std::vector<WindowTriggerRules>& consoles);

/// Every TIME trigger comes before its particle's shortest life ends, by more than one update
/// interval, whatever the life type (the loader holds the fixed lives to it already).
std::vector<std::string> triggerTimeFaults();

/// Every combat style's open particle has a first child whose first child sets a colour: the
/// colour of the style's lines in the minilog and the mission record.
std::vector<std::string> combatStyleChainFaults();
