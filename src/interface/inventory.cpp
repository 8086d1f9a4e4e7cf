/*
 * Draws the inventory window and turns clicks and keys into calls on InventoryActions. open()
 * stores the actor and shows the window; the names in its opening animation then reach trigger(),
 * which makes the header piece by piece and opens the two halves. A half runs its own animation,
 * whose load trigger makes its lines from the lists in the window's actions_. A chosen line goes
 * back to the window, which asks actions_ and passes the outcome to apply(): redraw the selection,
 * rebuild the window or close. Lines hold an index into those lists, so a change to the lists
 * calls for new lines.
 */
#include "interface/inventory.h"

#include "data/name_tables.h"
#include "engine/command.h"
#include "engine/mouse.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/window_services.h"
#include "toolkit/log.h"
#include "world/items/item.h"
#include "world/units/entity.h"

CInventory* inventoryWindow = nullptr;
CInvHalf* invEquipmentConsole = nullptr;
CInvHalf* invGroundConsole = nullptr;

namespace {

/// The key list of the inventory's keys.
constexpr int kInventoryKeyGroup = 3;
// Played on a text or button as it is put on the window, and on the ground's page buttons when
// their trigger comes.
const std::string kSweep = "A_TextSweep_INV_DATA";
const std::string kHoverOk = "INV_HOV_OK";
const std::string kHoverNo = "INV_HOV_NO";

/// A text button of the window that hovers as the window's buttons do and acts on a click.
class CInvButton : public CTextButton {
public:
    // The actions given to these buttons capture the console that is also the button's parent, so
    // a button must not outlive its parent.
    CInvButton(XConsole* parent, const Pos2D& pos, int width, const std::string& text, int alignment,
               std::function<void()> action)
        : CTextButton(parent, pos, width, text, 0, alignment), action_(std::move(action)) {}
    bool hoverBegin() override {
        hoverGlowBegin(kHoverOk);
        return true;
    }
    void hoverEnd() override { hoverGlowEnd(kHoverOk); }
    bool input(const Command& command) override {
        if (command.id != CMD_INV_SELECT_M) return false;
        XTreeHold hold;  // the action may remove this button
        if (action_) action_();
        return true;
    }

private:
    std::function<void()> action_;
};

/// "PREV" or "NEXT" down the window's side between two arrows.
class CInvCycleButton : public Console {
public:
    // One cell wide and six high: the arrows take rows 0 and 5, the letters rows 1 to 4, so "PREV"
    // has its P on row 1 and its V on row 4. The height and the loop below both count on a word of
    // four letters.
    CInvCycleButton(CInventory& window, bool previous)
        : Console(&window, 1, 6, invCornerPos[previous ? 0 : 1].x, invCornerPos[previous ? 0 : 1].y, 1),
          window_(window),
          previous_(previous) {
        const char* word = previous ? "PREV" : "NEXT";
        setGlyph(0, 0, previous ? 137 : 136);
        for (int i = 0; i < 4; ++i) setGlyph(0, i + 1, word[i]);
        setGlyph(0, 5, previous ? 138 : 135);
    }
    bool hoverBegin() override {
        spawnNamedParticle("A_ButtonHover_Begin_" + kHoverOk);
        return true;
    }
    void hoverEnd() override {
        // The group is stopped before the end animation starts, so that the two do not colour the
        // same cells together.
        particles().killGroup("fadein");
        spawnNamedParticle("A_ButtonHover_End_" + kHoverOk);
    }
    bool input(const Command& command) override {
        if (command.id != CMD_INV_SELECT_M) return false;
        XTreeHold hold;  // the member change rebuilds the window without this button
        // The button to the next member has previous_ false and so passes true. The second
        // argument stays false: marking the member done is left to the two _D key commands in
        // windowCommand().
        window_.cycleMember(!previous_, false);
        return true;
    }

private:
    CInventory& window_;
    bool previous_;
};

}  // namespace

bool openInventory(Handle<Entity> actor) {
    if (!inventoryWindow || !actor.get()) return false;
    inventoryWindow->open(actor);
    return true;
}

// ---- Lines.

CInvSlot::CInvSlot(XConsole* half, CInventory& window, int index, const InvSlotLine& line)
    : Console(half, kInvLineWidth, 1, 1, line.y), window_(window), index_(index) {
    // The line is drawn once, here, and keeps no copy of the data, so a changed slot shows after
    // the half is rebuilt.
    drawSlotLine(*this, line);
}

// Returning false refuses the hover, so a slot that cannot take the selection gets neither glow
// nor previews. previewsFollowSelection() has the mouse try again once the selection changes.
bool CInvSlot::hoverBegin() {
    if (!showPreviews()) return false;
    spawnNamedParticle("A_ButtonHover_Begin_" + kHoverOk);
    return true;
}

void CInvSlot::hoverEnd() {
    particles().killGroup("fadein");
    // Asked again and not remembered from hoverBegin(), since the selection may have changed while
    // the pointer rested here.
    const bool ok = window_.actions().moveCode(index_) == 0;
    spawnNamedParticle("A_ButtonHover_End_" + (ok ? kHoverOk : kHoverNo));
    if (!ok) return;
    window_.clearTimeCost();
    window_.clearWeightChange();
}

// The time cost is shown for any move that may be made; the weight change needs the weight flag as
// well, which slotPreview() sets together with the delta.
bool CInvSlot::showPreviews() {
    int cost = 0, delta = 0;
    bool weight = false;
    if (!window_.actions().slotPreview(index_, cost, delta, weight)) return false;
    window_.showTimeCost(cost);
    if (weight) window_.showWeightChange(delta);
    return true;
}

bool CInvSlot::input(const Command& command) {
    if (command.id != CMD_INV_SELECT_M) return false;
    XTreeHold hold;  // a move rebuilds the halves without this line
    window_.slotChosen(index_);
    return true;
}

// Code 0 means the line can take the selection, any other code that it is refused. shownCode_
// starts at 0, so with onlyIfMarked a line at 0 that gets 0 is left alone, 0 to 2 plays the
// refusal, and 2 back to 0 plays the accepting sweep. A refusal first kills the running particles
// and clears the background, or an earlier glow would go on over the mark.
void CInvSlot::showMark(int code, bool onlyIfMarked) {
    if (onlyIfMarked && code == shownCode_) return;
    shownCode_ = code;
    if (code != 0) {
        particles().killAll();
        clearBackColors();
        spawnNamedParticle("A_TextSweep_INV_SLOT_NO");
    } else {
        spawnNamedParticle("A_TextSweep_INV_SLOT_OK");
    }
}

CInvItem::CInvItem(XConsole* half, CInventory& window, const InventoryActions::LineRef& ref,
                   const InvItemLine& line)
    : Console(half, kInvLineWidth, 1, 1, line.y), window_(window), ref_(ref) {
    drawItemLine(*this, line);
}

// Unlike a slot, an item line accepts the hover whatever the code, because it can still be chosen
// when nothing can be loaded into it; the code just picks the colour.
bool CInvItem::hoverBegin() {
    const bool ok = window_.actions().loadCode(ref_) == 0;
    spawnNamedParticle("A_ButtonHover_Begin_" + (ok ? kHoverOk : kHoverNo));
    showPreviews();
    return true;
}

void CInvItem::hoverEnd() {
    particles().killGroup("fadein");
    const bool ok = window_.actions().loadCode(ref_) == 0;
    spawnNamedParticle("A_ButtonHover_End_" + (ok ? kHoverOk : kHoverNo));
    // An item line previews time and no weight, so there is no weight change to clear here.
    if (ok) window_.clearTimeCost();
}

void CInvItem::showPreviews() {
    int cost = 0;
    if (window_.actions().itemPreview(ref_, cost)) window_.showTimeCost(cost);
}

bool CInvItem::input(const Command& command) {
    if (command.id != CMD_INV_SELECT_M) return false;
    XTreeHold hold;  // a load rebuilds the halves without this line
    window_.lineChosen(ref_);
    return true;
}

// Works as CInvSlot::showMark() does, with the item sweeps. Passing false for onlyIfMarked replays
// the look even when the code is unchanged, which resetLineMark() needs to paint over a killed
// highlight.
void CInvItem::showMark(int code, bool onlyIfMarked) {
    if (onlyIfMarked && code == shownCode_) return;
    shownCode_ = code;
    if (code != 0) {
        particles().killAll();
        clearBackColors();
        spawnNamedParticle("A_TextSweep_INV_ITEM_NO");
    } else {
        spawnNamedParticle("A_TextSweep_INV_ITEM");
    }
}

// ---- Halves.

CInvHalf::CInvHalf(CInventory& window, bool ground)
    : Console(&window, ground ? invGroundRect : invEquipmentRect, 0, true), window_(window), ground_(ground) {
    setTitle(new ConsoleTitle(this, ground ? "Items" : "Equipment", 0, TITLE_CENTRE));
}

// bordered_ is not reset by closeNow(), so the border animation plays at the first opening alone.
// Later openings keep the frame that is already drawn, clear the inside and play the content
// animation.
void CInvHalf::show() {
    state_ = CONSOLE_OPENING;
    hidden_ = false;
    XTreeHold hold;
    if (!bordered_) {
        bordered_ = true;
        clear();
        spawnNamedParticle(windowOpeningParticle(prefix(), true));
    } else {
        clearInterior();
        spawnNamedParticle(windowOpeningParticle(prefix(), false));
    }
}

void CInvHalf::close() {
    // This just marks the state; update() goes on running the particles and calls closeNow() when
    // they have ended.
    if (state_ != CONSOLE_IDLE) state_ = CONSOLE_CLOSING;
}

void CInvHalf::closeNow() {
    XTreeHold hold;
    particles().killAll();
    // The idle state matters to the next opening: the window's open triggers refuse a half in any
    // other state.
    state_ = CONSOLE_IDLE;
    hidden_ = true;
    removeLines();
}

// The half's own particles are advanced here while it opens or closes. When they report that
// nothing is left, the state moves on, to shown or through closeNow() to idle.
void CInvHalf::update() {
    if (hidden_) return;
    XTreeHold hold;
    if (state_ == CONSOLE_OPENING || state_ == CONSOLE_OPENING_2) {
        if (!particles().update()) state_ = CONSOLE_SHOWN;
    } else if (state_ == CONSOLE_CLOSING) {
        if (!particles().update()) closeNow();
    }
    updateChildren();
}

void CInvHalf::removeLines() {
    for (CInvSlot* line : slotLines) removeChild(line);
    for (CInvItem* line : itemLines) removeChild(line);
    // The vectors and button pointers must be emptied along with the children, or they would point
    // at removed consoles and build() would take them for lines still in place.
    slotLines.clear();
    itemLines.clear();
    if (pageUpButton) removeChild(pageUpButton);
    if (pageDownButton) removeChild(pageDownButton);
    pageUpButton = pageDownButton = nullptr;
    loaded_ = false;
}

// Order matters: the old particles are killed before the new one is spawned, or the new one would
// go with them. Until the animation's load trigger calls build(), the half has no lines and
// loaded_ is false, which makes changePage() do nothing.
void CInvHalf::reload() {
    XTreeHold hold;
    removeLines();
    particles().killAll();
    state_ = CONSOLE_OPENING_2;
    clearInterior();
    spawnNamedParticle(windowOpeningParticle(prefix(), false));
}

void CInvHalf::build() {
    if (!slotLines.empty() || !itemLines.empty()) {
        // Each kind of line in the way is named. The ground's page is its items: they come
        // first there, and its own ground line is named alone (a page without items), where a
        // second one would be stacked on it.
        if (!slotLines.empty() && !(ground_ && !itemLines.empty()))
            logError("Unable to open, slot consoles already exist", place() + "::open()");
        if (!itemLines.empty()) logError("Unable to open, item consoles already exist", place() + "::open()");
        return;
    }
    loaded_ = true;
    const InventoryActions& a = window_.actions();
    const int h = ground_ ? InventoryActions::GROUND : InventoryActions::EQUIPMENT;
    if (ground_) {
        const GroundPage& page = a.ground();
        // Index -1 marks the ground's own line; the equipment's slots count from 0.
        slotLines.push_back(new CInvSlot(this, window_, -1, page.groundSlot));
        // A row of 0 means that the page has no such button, and the pointer then stays null.
        if (page.pageUpY)
            pageUpButton = new CInvButton(this, Pos2D(1, page.pageUpY), kInvLineWidth, "<PgUp>", ALIGN_CENTER,
                                          [this] { changePage(-1); });
        if (page.pageDownY)
            pageDownButton = new CInvButton(this, Pos2D(1, page.pageDownY), kInvLineWidth, "<PgDn>",
                                            ALIGN_CENTER, [this] { changePage(1); });
    } else {
        for (size_t s = 0; s < a.equipment().slots.size(); ++s)
            slotLines.push_back(new CInvSlot(this, window_, static_cast<int>(s), a.equipment().slots[s]));
    }
    const auto& items = ground_ ? a.ground().items : a.equipment().items;
    // The index counts within the list shown now: on the ground, 0 is the first item of the
    // present page, so after a page turn the same reference names another item.
    for (size_t i = 0; i < items.size(); ++i)
        itemLines.push_back(new CInvItem(this, window_, {h, static_cast<int>(i)}, items[i]));
}

// The two halves name their triggers differently but in the same order, so one enum serves both:
// "load_equipment" and "load_items" are both index 0. A trigger missing from the half's own list,
// such as "show_buttons" for the equipment, is logged as unrecognized.
void CInvHalf::trigger(const std::string& name) {
    const int index = ground_ ? handledTriggerIndex(invGroundTriggers, name)
                              : handledTriggerIndex(invEquipmentTriggers, name);
    switch (index) {
        case HALF_TRIGGER_LOAD:
            build();
            break;
        case HALF_TRIGGER_SHOW_SLOTS:
            // build() gives the ground one slot line, so an empty list here means that the load
            // trigger has not come first.
            if (ground_ && slotLines.empty()) {
                logError("Slot does not exist", "CInvGround::trigger()");
                return;
            }
            // False is needed here: a new line has shownCode_ 0 and would skip its opening sweep
            // if it were asked to compare codes.
            for (CInvSlot* line : slotLines) line->showMark(0, false);
            break;
        case HALF_TRIGGER_SHOW_ITEMS:
            for (CInvItem* line : itemLines) line->showMark(0, false);
            break;
        case HALF_TRIGGER_SHOW_BUTTONS:
            for (Console* b : {pageUpButton, pageDownButton})
                if (b) b->spawnNamedParticle(kSweep);
            break;
        default:
            logError("Unrecognized triggerName: " + name, place() + "::trigger()");
            break;
    }
}

// The selected line is read first, because turning the page cancels the selection and
// pageChanged() still needs to know where it was. pageChanged() runs before reload(), while the
// old lines still exist. The flag passed on is true during the opening from show() but not during
// a reload, which runs as CONSOLE_OPENING_2.
void CInvHalf::changePage(int delta) {
    if (!ground_ || !loaded_) return;
    XTreeHold hold;
    const InventoryActions::LineRef selected = window_.actions().getSelected();
    if (!window_.actions().changePage(delta, state_ == CONSOLE_OPENING)) return;
    window_.pageChanged(selected);
    reload();
}

// ---- The window.

CInventory::CInventory(XConsole* parent)
    : CWindow(parent, inventoryRect, 0, -1, "CInventory", CMD_DOMAIN_INVENTORY, HELP_INVENTORY) {
    setTitle(new ConsoleTitle(this, "Inventory", 0, TITLE_CENTRE));
    // The halves and the two buttons below are made once and live as long as the window; opening
    // and closing shows or hides them, while the lines and header texts are made anew.
    equipment_ = invEquipmentConsole = new CInvHalf(*this, false);
    ground_ = invGroundConsole = new CInvHalf(*this, true);
    commandsButton_ = new CCommandsButton(this, commandsButtonColor, kInventoryKeyGroup);
    closeButton_ = new CCloseButton(this, closeButtonColor);
    inventoryWindow = this;
}

// Each pointer is cleared if it is still this window's own, so a window made before this one goes
// keeps its registration.
CInventory::~CInventory() {
    if (inventoryWindow == this) inventoryWindow = nullptr;
    if (invEquipmentConsole == equipment_) invEquipmentConsole = nullptr;
    if (invGroundConsole == ground_) invGroundConsole = nullptr;
}

void CInventory::open(Handle<Entity> actor) {
    // The actor comes before show(), because the triggers of the opening animation read it. From
    // the next lines on, typed characters come to this window until closingEnded() gives the
    // receiver up.
    actions_.open(actor);
    show();
    if (commandMgr) commandMgr->setAsciiReceiver(this);
}

void CInventory::remove(XConsole* console) {
    if (console) removeChild(console);
}

// Setting the pointers to null is what allows the header to be made again: makeText() and
// trigger() take a pointer that is set for a trigger that has already run.
void CInventory::removeHeader() {
    removeAndClear(nameText_);
    removeAndClear(timeText_);
    removeAndClear(timeCostText_);
    removeAndClear(weightText_);
    removeAndClear(weightChangeText_);
    removeAndClear(armorLabel_);
    removeAndClear(armorButton_);
    removeAndClear(prevButton_);
    removeAndClear(nextButton_);
}

void CInventory::makeText(CText*& slot, const std::string& name, const Pos2D& pos, const std::string& text) {
    if (slot) {
        alreadyTriggered(name, true);
        return;
    }
    slot = new CText(this, pos, text, 0);
    slot->spawnNamedParticle(kSweep);
}

void CInventory::trigger(const std::string& name) {
    // A fade begun while the window opened leaves its frame's animation running: what it would
    // still open would show over the fade and stay open after it.
    if (state_ == CONSOLE_CLOSING) return;
    // The handle may no longer lead to a unit; the texts are then empty and the armour button
    // reads "None".
    const Entity* unit = actions_.getActor().get();
    switch (handledTriggerIndex(inventoryTriggers, name)) {
        case INV_TRIGGER_ACTOR_NAME:
            makeText(nameText_, name, invDataPos[0], unit ? unit->getName() : std::string());
            break;
        // With 42 time units left of 60 this reads "42/60 TU".
        case INV_TRIGGER_ACTOR_TIME:
            makeText(timeText_, name, invDataPos[1],
                     unit ? std::to_string(unit->getAttribCurrent(ATTRIB_TU)) + "/" +
                                std::to_string(unit->getAttribMax(ATTRIB_TU)) + " TU"
                          : std::string());
            break;
        // The carried weight stands against the current value of ATTRIB_ST, not its maximum: 18
        // carried at a current 35 reads "18/35 Weight".
        case INV_TRIGGER_ACTOR_WEIGHT:
            makeText(weightText_, name, invDataPos[2],
                     unit ? std::to_string(unit->getCarriedWeight()) + "/" +
                                std::to_string(unit->getAttribCurrent(ATTRIB_ST)) + " Weight"
                          : std::string());
            break;
        case INV_TRIGGER_ACTOR_ARMOR:
            makeText(armorLabel_, name, invDataRightPos[0], "Armor");
            break;
        case INV_TRIGGER_ACTOR_ARMOR_ITEM: {
            if (armorButton_) {
                alreadyTriggered(name, true);
                return;
            }
            const Item* worn = unit ? unit->getArmor().get() : nullptr;
            // The click goes through typed() as the z key does, so both meet the same checks and
            // have the same effect.
            armorButton_ = new CInvButton(this, invDataRightPos[1], invDataRightWidth,
                                          " z] " + (worn ? worn->getName() : std::string("None")), ALIGN_LEFT,
                                          [this] { typed('z', 0); });
            armorButton_->spawnNamedParticle(kSweep);
            break;
        }
        case INV_TRIGGER_OPEN_EQUIPMENT:
        case INV_TRIGGER_OPEN_GROUND: {
            CInvHalf* half = name == inventoryTriggers[INV_TRIGGER_OPEN_EQUIPMENT] ? equipment_ : ground_;
            // Showing a half that is already open would restart its animation, and its load
            // trigger would find the old lines in the way.
            if (half->getState() != CONSOLE_IDLE) {
                alreadyTriggered(name, false);
                return;
            }
            half->show();
            break;
        }
        case INV_TRIGGER_COMMANDS_BUTTON:
            commandsButton_->setHidden(false);
            break;
        case INV_TRIGGER_CLOSE_BUTTON:
            closeButton_->setHidden(false);
            break;
        case INV_TRIGGER_CYCLE_BUTTONS: {
            // Pointers to the two members let one loop fill both: i = 0 is the previous button, i
            // = 1 the next. A button already there is reported and the loop goes on to the other;
            // a direction without a member gets no button.
            Console** buttons[2] = {&prevButton_, &nextButton_};
            for (int i = 0; i < 2; ++i) {
                if (*buttons[i]) {
                    alreadyTriggered(name, true);
                    continue;
                }
                if (!actions_.hasMemberToward(i == 1)) continue;
                *buttons[i] = new CInvCycleButton(*this, i == 0);
                (*buttons[i])->spawnNamedParticle("A_CycleMember");
            }
            break;
        }
        default:
            unrecognizedTrigger(name);
            break;
    }
}

// Rebuilds the open window in place, for example after a move or a change of member. The header
// goes first, or the triggers run below would report its parts as already made. The state is set
// before them too, since trigger() does nothing in a closing window.
void CInventory::refresh() {
    XTreeHold hold;
    removeHeader();
    closeButton_->setHidden(true);
    commandsButton_->setHidden(true);
    dropSelectionConsoles();
    clearInterior();
    state_ = CONSOLE_OPENING_2;
    equipment_->reload();
    ground_->reload();
    // The header again; the halves reload on their own.
    for (size_t i = 0; i < inventoryTriggers.size(); ++i)
        if (i != INV_TRIGGER_OPEN_EQUIPMENT && i != INV_TRIGGER_OPEN_GROUND) trigger(inventoryTriggers[i]);
    // The line now under the pointer gets its hover again.
    if (mouse) mouse->poll();
}

// The time cost is also among the header's texts; refresh() runs both removals, which is harmless
// because remove() skips a null pointer.
void CInventory::dropSelectionConsoles() {
    removeAndClear(timeCostText_);
    removeAndClear(selectionText_);
    removeAndClear(ammoButton_);
}

// Slots are marked by whether the selection can move there, items by whether it can be loaded into
// them, so this must run after actions_ has its new selection.
void CInventory::syncMarks(bool onlyIfMarked) {
    for (CInvHalf* half : {equipment_, ground_}) {
        for (CInvSlot* line : half->slotLines)
            line->showMark(actions_.moveCode(line->getIndex()), onlyIfMarked);
        for (CInvItem* line : half->itemLines)
            line->showMark(actions_.loadCode(line->getRef()), onlyIfMarked);
    }
}

void CInventory::resetLineMark(const InventoryActions::LineRef& line) {
    // A negative index names no item line, as when nothing was selected before.
    if (line.index < 0) return;
    for (CInvHalf* half : {equipment_, ground_})
        for (CInvItem* l : half->itemLines)
            if (l->getRef() == line) l->showMark(actions_.loadCode(line), false);
}

// Serves a new selection and a cancelled one alike: the old glow, texts and marks are taken off
// first, and with no item selected it stops there. The highlight is spawned last because a refused
// mark kills the particles on its line and would take the highlight with it.
void CInventory::showSelection(const InventoryActions::LineRef& wasSelected) {
    for (CInvHalf* half : {equipment_, ground_})
        for (CInvItem* line : half->itemLines) line->particles().killGroup("glow");
    dropSelectionConsoles();
    syncMarks(true);
    // The killed highlight leaves its last colours on the line: only a fresh mark takes them off.
    if (!(wasSelected == actions_.getSelected())) resetLineMark(wasSelected);
    previewsFollowSelection();
    const Item* item = actions_.getSelectedItem().get();
    if (!item) return;
    selectionText_ = new CText(this, invDataRightPos[2], selectionLabel(*item), 0, invDataRightWidth);
    selectionText_->spawnNamedParticle(kSweep);
    // The ammunition button is for an ITEM_WE item with ammunition in it; its click acts as the u
    // key.
    if (item->getItemType() == ITEM_WE && item->getAmmo().get()) {
        ammoButton_ = new CInvButton(this, invDataRightPos[3], invDataRightWidth, ammoButtonText(*item),
                                     ALIGN_LEFT, [this] { typed('u', 0); });
        ammoButton_->spawnNamedParticle(kSweep);
    }
    const InventoryActions::LineRef ref = actions_.getSelected();
    CInvHalf* half = ref.half == InventoryActions::GROUND ? ground_ : equipment_;
    for (CInvItem* line : half->itemLines)
        if (line->getRef() == ref) line->spawnNamedParticle("A_HighlightItem");
}

// Both previews are cleared before the search, so none is left from the former selection when no
// line is under the pointer. The pointer rests on one line at most, so the first match ends the
// search.
void CInventory::previewsFollowSelection() {
    clearTimeCost();
    clearWeightChange();
    if (!mouse) return;
    for (CInvHalf* half : {equipment_, ground_}) {
        for (CInvSlot* line : half->slotLines)
            if (mouse->isHovering(line)) {
                line->showPreviews();
                return;
            }
        for (CInvItem* line : half->itemLines)
            if (mouse->isHovering(line)) {
                line->showPreviews();
                return;
            }
    }
    // A slot line refuses the hover of a selection that cannot come to it: the pointer may rest
    // on one that takes this selection's.
    mouse->updateHover();
}

// Only INV_SELECTION uses wasSelected; a refresh makes new lines, which have no old highlight to
// remove.
void CInventory::apply(invOutcome outcome, const InventoryActions::LineRef& wasSelected) {
    switch (outcome) {
        case INV_SELECTION:
            showSelection(wasSelected);
            break;
        case INV_REFRESH:
            refresh();
            break;
        case INV_CLOSE:
            close();
            break;
        default:
            break;
    }
}

void CInventory::lineChosen(const InventoryActions::LineRef& line) {
    // Choices are dropped until the window has settled, as its lines may still be on their way in
    // or out.
    if (!isSettled()) return;
    // Copied before chooseLine() changes the selection; showSelection() needs the old line to
    // restore its look.
    const InventoryActions::LineRef was = actions_.getSelected();
    apply(actions_.chooseLine(line), was);
}

void CInventory::slotChosen(int index) {
    if (!isSettled()) return;
    apply(actions_.moveToSlotLine(index));
}

void CInventory::pageChanged(const InventoryActions::LineRef& wasSelected) {
    // The selection is gone: no line keeps its glow, and the line that was selected gets its
    // own look back (a refused mark from the selection included).
    for (CInvHalf* half : {equipment_, ground_})
        for (CInvItem* line : half->itemLines) line->particles().killGroup("glow");
    dropSelectionConsoles();
    syncMarks(true);
    resetLineMark(wasSelected);
    previewsFollowSelection();
}

void CInventory::cycleMember(bool next, bool markDone) {
    apply(actions_.cycleMember(next, markDone));
}

void CInventory::typed(int code, int kind) {
    // A negative kind is ignored; the window's own buttons pass 0.
    if (!isSettled() || kind < 0) return;
    const InventoryActions::LineRef was = actions_.getSelected();
    apply(actions_.typed(code, kind), was);
}

bool CInventory::windowCommand(const Command& command) {
    switch (command.id) {
        case CMD_INV_CANCEL:
            // Cancelling goes in two steps: with something selected it drops the selection and
            // keeps the window, otherwise it closes the window. The old line is read before
            // cancel() clears it.
            if (const InventoryActions::LineRef was = actions_.getSelected(); actions_.cancel()) {
                showSelection(was);
            } else {
                close();
            }
            return true;
        case CMD_INV_PGDN:
        case CMD_INV_PGUP:
            ground_->changePage(command.id == CMD_INV_PGDN ? 1 : -1);
            return true;
        case CMD_INV_NEXT_MEM:
        case CMD_INV_NEXT_MEM_D:
        case CMD_INV_PREV_MEM:
        case CMD_INV_PREV_MEM_D:
            // The first argument is the direction, the second whether to mark the member done:
            // CMD_INV_PREV_MEM_D gives false, true.
            cycleMember(command.id == CMD_INV_NEXT_MEM || command.id == CMD_INV_NEXT_MEM_D,
                        command.id == CMD_INV_NEXT_MEM_D || command.id == CMD_INV_PREV_MEM_D);
            return true;
        default:
            return false;
    }
}

// The old text goes first, so one cost shows at a time. The new one is placed from the time text
// and is left out while that is missing: after a text 8 cells wide it starts 9 cells from the
// text's left edge, with one blank between.
void CInventory::showTimeCost(int cost) {
    removeAndClear(timeCostText_);
    if (!timeText_) return;
    timeCostText_ = new CText(this, Pos2D(invDataPos[1].x + timeText_->getWidth() + 1, invDataPos[1].y),
                              timeCostText(cost), 0);
    timeCostText_->spawnNamedParticle("A_ValueChange");
}

// Placed after the weight text in the same way, and left out without it.
void CInventory::showWeightChange(int delta) {
    removeAndClear(weightChangeText_);
    if (!weightText_) return;
    weightChangeText_ = new CText(this, Pos2D(invDataPos[2].x + weightText_->getWidth() + 1, invDataPos[2].y),
                                  weightChangeText(delta), 0);
    weightChangeText_->spawnNamedParticle("A_ValueChange");
}

void CInventory::clearTimeCost() {
    removeAndClear(timeCostText_);
}

void CInventory::clearWeightChange() {
    removeAndClear(weightChangeText_);
}

void CInventory::closingStarted() {
    equipment_->close();
    ground_->close();
}

void CInventory::closingEnded() {
    // The receiver is given up if it is still this window; one that took over in the meantime
    // keeps it.
    if (commandMgr && commandMgr->getAsciiReceiver() == this) commandMgr->setAsciiReceiver(nullptr);
    // A hidden window updates no half: a half the window closed at once, or whose animation
    // outlasted the fade, ends its closing here, or the next opening finds it still open.
    equipment_->closeNow();
    ground_->closeNow();
    commandsButton_->setHidden(true);
    closeButton_->setHidden(true);
    removeHeader();
    dropSelectionConsoles();
    // Drops the actor and the selection, so the closed window holds on to no unit until the next
    // open().
    actions_ = InventoryActions();
}
