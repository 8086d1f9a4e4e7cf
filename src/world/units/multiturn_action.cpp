#include "world/units/multiturn_action.h"

#include "data/dataset.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/saved_numbers.h"

MultiturnAction::MultiturnAction(int32_t remaining, const MessageTemplate* message, const char* t1,
                                 const char* t2)
    : remainingTU(remaining), completionMessage(message), text1(t1 ? t1 : ""), text2(t2 ? t2 : "") {}

MultiturnAction::MultiturnAction(std::istream& in) {
    if (!readLE32(in, remainingTU)) {
        failRead(in);
        return;
    }
    // An action left over for later turns still has time to pay (what a turn's time units
    // could not), at most an armour's price.
    if (!savedNumberWithin(in, "armour action time units", remainingTU, 1, kMaxSavedLevel)) return;
    // Without the message datasets the save cannot be played here either.
    const bool named = battleHooks.readCombatMessageRef
                           ? battleHooks.readCombatMessageRef(in, completionMessage)
                           : readRefToNoRecord(in);
    if (!named || !readString(in, text1) || !readString(in, text2)) {
        failRead(in);
        return;
    }
    // The armour's name and text, which its completion puts into the combat log: a control byte
    // only the armours' texts and names hold, a line break too (the log would break the line there
    // and show the rest as a line of its own).
    if (!savedTextAsWritten(in, "armour action text 1", text1, DataTexts::ArmorTexts) ||
        !savedTextAsWritten(in, "armour action text 2", text2, DataTexts::ArmorTexts))
        failRead(in);
}

void MultiturnAction::serialize(std::ostream& out) const {
    writeLE32(out, remainingTU);
    writeBinary(out, completionMessage != nullptr);
    if (completionMessage) {
        const int id = battleHooks.combatMessageId ? battleHooks.combatMessageId(*completionMessage) : 0;
        writeLE32(out, static_cast<int32_t>(id));
        writeString(out, battleHooks.combatMessageTag ? battleHooks.combatMessageTag(*completionMessage)
                                                      : std::string());
    }
    writeString(out, text1);
    writeString(out, text2);
}
