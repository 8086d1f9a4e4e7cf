/*
 * Turns key presses and clicks into changes to the acting unit's inventory, and tells the caller
 * through an invOutcome how much to redraw. open sets the actor, refresh builds the lines of both
 * halves, and clearSelection then sizes the code and cost arrays to match them. select fills those
 * arrays in advance for the chosen item, so later moves, loads and previews read stored answers
 * instead of asking the unit again. Code 0 means allowed; other codes go to the unit's message
 * functions. Because the arrays run parallel to the lines, whatever rebuilds a list must call
 * clearSelection afterwards.
 */
#include "interface/inventory_actions.h"

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "effects/sound_data.h"
#include "effects/sound_playback.h"
#include "interface/window_services.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

// Both call sites test this for emptiness first, because invoking an empty std::function throws
// std::bad_function_call. Assigning an empty function therefore silences the refusal and
// deselection sounds.
std::function<void(int)> InventoryActions::playSound = [](int sound) { playInternalSound(sound); };

namespace {

// A null slot gives an empty name, so the move message can still be built when getSlot returns
// null.
std::string slotName(const InvSlotData* slot) {
    return slot ? slot->name : std::string();
}

void refuse() {
    if (InventoryActions::playSound) InventoryActions::playSound(IS_CLICK_X);
}

}  // namespace

void InventoryActions::open(Handle<Entity> actor) {
    actor_ = actor;
    refresh();
}

void InventoryActions::refresh() {
    // Emptying both halves first means that an actor handle that no longer resolves leaves empty
    // lists, not the previous unit's lines.
    equipment_ = EquipmentLines();
    ground_ = GroundPage();
    if (const Entity* unit = actor_.get()) {
        equipment_ = equipmentLines(*unit);
        ground_ = groundPage(*unit, 0);
    }
    clearSelection();
}

// The pointer refers into the current list and goes stale once refresh or changePage replaces that
// list. An index outside it, including the default -1, gives null.
const InvItemLine* InventoryActions::lineAt(const LineRef& line) const {
    const auto& list = line.half == GROUND ? ground_.items : equipment_.items;
    if (line.index < 0 || static_cast<size_t>(line.index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(line.index)];
}

const InvSlotLine* InventoryActions::slotLineAt(int slotIndex) const {
    if (slotIndex < 0) return &ground_.groundSlot;
    if (static_cast<size_t>(slotIndex) >= equipment_.slots.size()) return nullptr;
    return &equipment_.slots[static_cast<size_t>(slotIndex)];
}

Handle<Item> InventoryActions::getSelectedItem() const {
    const InvItemLine* line = hasSelection() ? lineAt(selected_) : nullptr;
    return line ? line->item : Handle<Item>();
}

// An index past the stored slots also yields 0, the same value as an allowed move. A 0 therefore
// means something only when there is a selection and the slot line exists, which moveToSlotLine
// and slotPreview check for themselves.
int InventoryActions::moveCode(int slotIndex) const {
    if (slotIndex < 0) return groundCode_;
    return static_cast<size_t>(slotIndex) < slotCodes_.size() ? slotCodes_[static_cast<size_t>(slotIndex)]
                                                              : 0;
}

int InventoryActions::moveCost(int slotIndex) const {
    if (slotIndex < 0) return groundCost_;
    return static_cast<size_t>(slotIndex) < slotCosts_.size() ? slotCosts_[static_cast<size_t>(slotIndex)]
                                                              : 0;
}

int InventoryActions::loadCode(const LineRef& line) const {
    const auto& codes = loadCodes_[line.half == GROUND ? 1 : 0];
    return line.index >= 0 && static_cast<size_t>(line.index) < codes.size()
               ? codes[static_cast<size_t>(line.index)]
               : 0;
}

int InventoryActions::loadCost(const LineRef& line) const {
    const auto& costs = loadCosts_[line.half == GROUND ? 1 : 0];
    return line.index >= 0 && static_cast<size_t>(line.index) < costs.size()
               ? costs[static_cast<size_t>(line.index)]
               : 0;
}

// assign both zeroes and resizes. select writes into these arrays by index without bounds checks,
// so this must have run since the lists last changed.
void InventoryActions::clearSelection() {
    selected_ = LineRef();
    slotCodes_.assign(equipment_.slots.size(), 0);
    slotCosts_.assign(equipment_.slots.size(), 0);
    groundCode_ = groundCost_ = 0;
    loadCodes_[0].assign(equipment_.items.size(), 0);
    loadCosts_[0].assign(equipment_.items.size(), 0);
    loadCodes_[1].assign(ground_.items.size(), 0);
    loadCosts_[1].assign(ground_.items.size(), 0);
}

// Leaves the selection as it was when the actor or the item no longer resolves. It does not reset
// earlier results itself; chooseLine clears them before calling it.
void InventoryActions::select(const LineRef& line) {
    const Entity* unit = actor_.get();
    const Item* item = lineAt(line) ? lineAt(line)->item.get() : nullptr;
    if (!unit || !item) return;
    selected_ = line;
    const Handle<Item> handle = item->getHandle();
    auto evaluate = [&](const InvSlotLine& slotLine, int& code, int& cost) {
        code = unit->getMoveItemValidity(handle, slotLine.slot, false);
        // A refused move stores cost 0, so a cost is only meaningful beside a code of 0.
        cost = code == 0 ? slotMoveTU(item->getSlot(), slotLine.slot) : 0;
    };
    for (size_t s = 0; s < equipment_.slots.size(); ++s)
        evaluate(equipment_.slots[s], slotCodes_[s], slotCosts_[s]);
    evaluate(ground_.groundSlot, groundCode_, groundCost_);
    // For other item types the load codes keep the zeros from clearSelection. A zero load code
    // alone is thus no proof that loading is possible, and callers also check that the selected
    // item is ammunition.
    if (item->getItemType() != ITEM_AM) return;
    const std::vector<InvItemLine>* lists[2] = {&equipment_.items, &ground_.items};
    for (int h = 0; h < 2; ++h)
        for (size_t i = 0; i < lists[h]->size(); ++i) {
            const int code = unit->getLoadAmmoValidity(handle, (*lists[h])[i].item);
            loadCodes_[h][i] = code;
            loadCosts_[h][i] = code == 0 ? slotMoveTU(item->getSlot(), chamberSlotRecord) : 0;
        }
}

// With ammunition selected, choosing a weapon that accepts it loads the weapon; otherwise the
// chosen line simply replaces the selection. Choosing the selected line again changes nothing.
invOutcome InventoryActions::chooseLine(const LineRef& line) {
    const InvItemLine* chosen = lineAt(line);
    if (!chosen || !actor_.get()) return INV_NOTHING;
    if (hasSelection()) {
        if (line == selected_) return INV_NOTHING;
        const Item* sel = getSelectedItem().get();
        const Item* target = chosen->item.get();
        if (sel && target && sel->getItemType() == ITEM_AM && target->getItemType() == ITEM_WE &&
            target->isCompatibleAmmo(sel->getData())) {
            const int code = loadCode(line);
            if (code == 0) return load(line);
            actor_.get()->showLoadAmmoValidityMsg(code, sel->getHandle(), target->getHandle());
            refuse();
        }
        // A refused load also arrives here: after the message and the sound, the weapon that could
        // not be loaded becomes the new selection.
        clearSelection();
    }
    select(line);
    return INV_SELECTION;
}

invOutcome InventoryActions::load(const LineRef& weaponLine) {
    Entity* unit = actor_.get();
    Item* ammo = getSelectedItem().get();
    const InvItemLine* line = lineAt(weaponLine);
    Item* weapon = line ? line->item.get() : nullptr;
    if (!unit || !ammo || !weapon) return INV_NOTHING;
    // The cost must be read before refresh, which resets the arrays to zero.
    const int cost = loadCost(weaponLine);
    const std::string weaponName = weapon->getName(), ammoName = ammo->getName();
    const std::string text = ammo->getData()->ammoTransferText;
    // Time is deducted only after moveToChamber succeeds, so a failed load costs the unit nothing.
    if (!ammo->moveToChamber(weapon->getHandle())) return INV_NOTHING;
    unit->deductTime(cost);
    if (text.empty()) {
        SHOW_MSG(kMsgLoaded, weaponName, ammoName, "", unit);
        COMBAT_MSG(kCombatMsgLoads, weaponName, ammoName, "", unit);
    } else {
        SHOW_MSG(kMsgLoadedText, weaponName, ammoName, text, unit);
        COMBAT_MSG(kCombatMsgLoadsT, weaponName, ammoName, text, unit);
    }
    refresh();
    return INV_REFRESH;
}

invOutcome InventoryActions::moveToSlotLine(int slotIndex) {
    const InvSlotLine* target = slotLineAt(slotIndex);
    if (!hasSelection() || !target) return INV_NOTHING;
    return moveSelectedTo(*target, moveCode(slotIndex), moveCost(slotIndex));
}

// target refers to an entry in the current lines, which afterChange may replace through refresh,
// so it must not be read after that call. A nonzero code stops the move before any time is spent.
invOutcome InventoryActions::moveSelectedTo(const InvSlotLine& target, int code, int cost) {
    Entity* unit = actor_.get();
    Item* item = getSelectedItem().get();
    if (!unit || !item) return INV_NOTHING;
    if (code != 0) {
        unit->showMoveItemValidityMsg(code, item->getHandle(), target.slot);
        refuse();
        return INV_NOTHING;
    }
    // The old slot is fetched before the move, because both the message and the last argument of
    // moveToSlot depend on where the item came from.
    const InvSlotData* from = item->getSlot();
    SHOW_MSG(kMsgItemMoved, item->getName(), slotName(from), slotName(target.slot), unit);
    unit->deductTime(cost);
    // The ground is reached through a map cell instead of a slot: the battlescape picks the
    // landing cell, and without a battlescape the unit's own position is used.
    if (target.slot == groundSlotRecord) {
        const Pos3D origin = unit->getOrigin();
        const Pos3D landing = battleScape ? battleScape->findItemLandingPos(origin) : origin;
        item->moveToCell(landing, ITEM_MOVE_DROPPED, origin.z);
    } else {
        item->moveToSlot(actor_, target.slot, from == groundSlotRecord);
    }
    return afterChange();
}

// On INV_CLOSE the lines are not rebuilt, so they still show the state before the change and
// should not be drawn again.
invOutcome InventoryActions::afterChange() {
    const Entity* unit = actor_.get();
    if (!unit || unit->getLifeState() != 0 || (battleScape && battleScape->isBusyOrReacting()))
        return INV_CLOSE;
    refresh();
    return INV_REFRESH;
}

bool InventoryActions::unloadApplies() const {
    const Item* weapon = getSelectedItem().get();
    return weapon && weapon->getItemType() == ITEM_WE && weapon->getAmmoFlag() && weapon->getAmmo().get();
}

// Puts the loaded ammunition into the first slot, in inventory order, that is marked as an unload
// target and accepts it. The selected weapon stays where it is.
invOutcome InventoryActions::unload() {
    Entity* unit = actor_.get();
    Item* weapon = getSelectedItem().get();
    Item* ammo = weapon ? weapon->getAmmo().get() : nullptr;
    if (!unit || !ammo) return INV_NOTHING;
    const InvSlotData* into = nullptr;
    int lastCode = 0;
    for (const InvSlotData* slot : unit->getInventory()) {
        if (!slot || !slot->unloadTarget) continue;
        lastCode = unit->getMoveItemValidity(ammo->getHandle(), slot, false);
        if (lastCode == 0) {
            into = slot;
            break;
        }
    }
    const std::string weaponName = weapon->getName();
    if (!into) {
        // The message follows the last slot tried, not the first: codes 8 and then 7 report
        // kMsgUnloadNoSlot. If no slot is an unload target, lastCode is still 0 and the final
        // branch reports kMsgUnloadNoRoom.
        if (lastCode == 7)
            SHOW_MSG(kMsgUnloadNoSlot, weaponName, "", "", unit);
        else if (lastCode == 8)
            SHOW_MSG(kMsgNoTu, "", "", "", unit);
        else
            SHOW_MSG(kMsgUnloadNoRoom, weaponName, "", "", unit);
        refuse();
        return INV_NOTHING;
    }
    const std::string ammoName = ammo->getName();
    const std::string text = ammo->getData()->ammoTransferText;
    const int cost = slotMoveTU(chamberSlotRecord, into);
    ammo->moveToSlot(actor_, into, false);
    unit->deductTime(cost);
    if (text.empty()) {
        SHOW_MSG(kMsgUnloaded, weaponName, ammoName, "", unit);
        COMBAT_MSG(kCombatMsgUnloads, weaponName, ammoName, "", unit);
    } else {
        SHOW_MSG(kMsgUnloadedText, weaponName, ammoName, text, unit);
        COMBAT_MSG(kCombatMsgUnloadsT, weaponName, ammoName, text, unit);
    }
    refresh();
    return INV_REFRESH;
}

// Toggles: worn armour is taken off, otherwise armour is put on, each after its own validity
// check. A unit that cannot use items gets no message and no sound.
invOutcome InventoryActions::armour() {
    Entity* unit = actor_.get();
    if (!unit || unit->cannotUseItems()) return INV_NOTHING;
    if (unit->getArmor().get()) {
        const int code = unit->getRemoveArmorValidity();
        if (code != 0) {
            unit->showRemoveArmorValidityMsg(code);
            refuse();
            return INV_NOTHING;
        }
        unit->takeOffArmor();
    } else {
        const int code = unit->getEquipArmorValidity();
        if (code != 0) {
            unit->showEquipArmorValidityMsg(code);
            refuse();
            return INV_NOTHING;
        }
        unit->putOnArmor();
    }
    return afterChange();
}

invOutcome InventoryActions::typed(int code, int kind) {
    if (kind < 0 || kind > 2 || !actor_.get()) return INV_NOTHING;
    if (kind == 2) {
        if (code == '0') return moveToSlotLine(-1);
        for (size_t s = 0; s < equipment_.slots.size(); ++s)
            if (equipment_.slots[s].letter == code) return moveToSlotLine(static_cast<int>(s));
        return INV_NOTHING;
    }
    // Commands are tested before item letters. Ground letters stop at 'Y' with 25 items to a page,
    // so 'Z' never hides a ground line. 'U' does take precedence over the ground item with that
    // letter, but only while a loaded weapon is selected.
    if (code == 'z' || code == 'Z') return armour();
    if ((code == 'u' || code == 'U') && unloadApplies()) return unload();
    const bool lower = kind == 0 && code >= 'a' && code <= 'z';
    const auto& list = lower ? equipment_.items : ground_.items;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].letter == code) return chooseLine({lower ? EQUIPMENT : GROUND, static_cast<int>(i)});
    return INV_NOTHING;
}

bool InventoryActions::cancel() {
    if (!hasSelection()) return false;
    clearSelection();
    if (playSound) playSound(IS_UNSEL);
    return true;
}

// With 30 ground items, page 0 ends at index 24, below 29, so paging forward works; page 1 ends at
// 29 and a further step is refused. An empty ground has lastIndex -1 and never pages.
bool InventoryActions::changePage(int delta, bool halfOpening) {
    const Entity* unit = actor_.get();
    if (delta == 0 || !unit || halfOpening || ground_.lastIndex < 0) return false;
    if (delta < 0 && ground_.page == 0) return false;
    if (delta > 0 && ground_.lastIndex >= ground_.itemTotal - 1) return false;
    clearSelection();
    ground_ = groundPage(*unit, ground_.page + (delta > 0 ? 1 : -1));
    // The second call is needed because the new page may have a different number of items, for
    // example 5 after 25, and the load arrays must match it.
    clearSelection();
    return true;
}

bool InventoryActions::hasMemberToward(bool next) const {
    const Faction* faction = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    if (!faction) return false;
    return (next ? faction->findNextActor() : faction->findPrevActor()).get() != nullptr;
}

// moved can only be true when there is a faction, which is why faction is used below without
// another null test. The actor is read back from the faction after the switch, and refresh then
// rebuilds the lines for it.
invOutcome InventoryActions::cycleMember(bool next, bool markDone) {
    Faction* faction = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    const bool moved =
        faction && (next ? faction->selectNextActor(markDone) : faction->selectPrevActor(markDone));
    if (!moved) {
        showMsgDirect(kMsgNoNextMember);
        return INV_NOTHING;
    }
    mapViewService().viewActingUnit();
    actor_ = faction->getActor();
    refresh();
    return INV_REFRESH;
}

// The output arguments are written only when the result is true; on false the caller's values stay
// as they were.
bool InventoryActions::slotPreview(int slotIndex, int& cost, int& weightDelta, bool& showsWeight) const {
    const InvSlotLine* line = slotLineAt(slotIndex);
    const Item* item = getSelectedItem().get();
    const Entity* unit = actor_.get();
    if (!line || !item || !unit || moveCode(slotIndex) != 0) return false;
    cost = moveCost(slotIndex);
    // The very rule that weighs the load, before and after: a weightless slot, the ground and
    // loaded ammunition come out as the move makes them.
    weightDelta = unit->getCarriedWeightAfterMove(item, line->slot) - unit->getCarriedWeight();
    showsWeight = weightDelta != 0;
    return true;
}

bool InventoryActions::itemPreview(const LineRef& line, int& cost) const {
    const Item* item = getSelectedItem().get();
    // The ammunition test matters because load codes stay 0 for other item types, which would
    // otherwise show a cost of 0 on their lines.
    if (!lineAt(line) || !item || item->getItemType() != ITEM_AM || loadCode(line) != 0) return false;
    cost = loadCost(line);
    return true;
}
