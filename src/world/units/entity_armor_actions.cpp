// Putting on the armour held in a hand and taking off the worn one, as actions that cost time
// units: done at once when the unit has the time, else begun and carried on over its next
// turns. Either way the armour changes place at once.

#include <memory>
#include <string>

#include "data/armor_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"
#include "world/units/multiturn_action.h"

namespace {

/// The interface and combat messages of one direction: done at once, begun, finished.
struct ArmorActionMessages {
    int shownAtOnce, shownBegun;
    int atOnce, atOnceWithText;
    int begun, begunWithText;
    int finished, finishedWithText;
};
constexpr ArmorActionMessages kPutOn{kMsgArmorOn,           kMsgArmorOnStarted,     kCombatMsgArmorOn,
                                     kCombatMsgArmorOnT,    kCombatMsgArmorOnStart, kCombatMsgArmorOnStartT,
                                     kCombatMsgArmorOnDone, kCombatMsgArmorOnDoneT};
constexpr ArmorActionMessages kTakeOff{
    kMsgArmorOff,           kMsgArmorOffStarted,     kCombatMsgArmorOff,
    kCombatMsgArmorOffT,    kCombatMsgArmorOffStart, kCombatMsgArmorOffStartT,
    kCombatMsgArmorOffDone, kCombatMsgArmorOffDoneT};

const MessageTemplate* combatTemplate(int index) {
    return battleHooks.combatMessageByIndex ? battleHooks.combatMessageByIndex(index) : nullptr;
}

/// A combat message naming the armour, led by the armour's own text when it has one.
void postArmorMessage(int plain, int withText, const std::string& text, const std::string& name,
                      Entity* unit) {
    if (text.empty())
        COMBAT_MSG(plain, name, "", "", unit);
    else
        COMBAT_MSG(withText, text, name, "", unit);
}

/// Pays the armour action at once or begins it over turns (the texts: at once, begun, finished).
void payArmorAction(Entity& unit, int cost, const std::string& name, const ArmorActionMessages& m,
                    const std::string& atOnceText, const std::string& begunText,
                    const std::string& finishedText) {
    if (!unit.hasEnoughTime(cost)) unit.clearTimeReservation();
    const bool unlimited = battleScape && battleScape->isUnlimitedTU();
    if (unit.hasEnoughTime(cost) || unlimited) {
        SHOW_MSG(m.shownAtOnce, name, "", "", &unit);
        postArmorMessage(m.atOnce, m.atOnceWithText, atOnceText, name, &unit);
        unit.deductTime(cost);
        return;
    }
    SHOW_MSG(m.shownBegun, name, "", "", &unit);
    postArmorMessage(m.begun, m.begunWithText, begunText, name, &unit);
    const int remaining = cost - unit.getAttribCurrent(ATTRIB_TU);
    std::unique_ptr<MultiturnAction> action;
    if (finishedText.empty())
        action =
            std::make_unique<MultiturnAction>(remaining, combatTemplate(m.finished), name.c_str(), nullptr);
    else
        action = std::make_unique<MultiturnAction>(remaining, combatTemplate(m.finishedWithText),
                                                   finishedText.c_str(), name.c_str());
    unit.setMultiturnAction(std::move(action));
    unit.zeroTime();
}

}  // namespace

void Entity::takeOffArmor() {
    Item* worn = armor.get();
    const ArmorData* record = worn && worn->getData() ? worn->getData()->armor : nullptr;
    if (!record) {
        logError(name + " wears no armor", "Entity::takeOffArmor()");
        return;
    }
    payArmorAction(*this, getPercentOfMaxTU(record->removeCost), worn->getName(), kTakeOff,
                   record->takeOffText, record->takeOffStartText, record->takeOffFinishText);
    worn->moveToSlot(handle, getManipulableSlot(SLOT_MANIPULABLE_PRIMARY), false, ARMOR_REMOVE_DROP);
}

void Entity::putOnArmor() {
    Item* held = getImpliedArmor().get();
    const ArmorData* record = held && held->getData() ? held->getData()->armor : nullptr;
    if (!record) {
        logFatal("No implied armor found on " + name, "Entity::removeArmor()");
        return;
    }
    payArmorAction(*this, getPercentOfMaxTU(record->equipCost), held->getName(), kPutOn, record->putOnText,
                   record->putOnStartText, record->putOnFinishText);
    held->moveToArmorSlot(handle);
}
