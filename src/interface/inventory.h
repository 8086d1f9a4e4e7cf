#pragma once
// The inventory window: the acting unit's equipment and the ground beneath it in two halves,
// the unit's name, time and weight, its armour, the selected item and its ammunition, and the
// buttons to page the ground and to go to the faction's next or previous member. The rules are
// InventoryActions'; these consoles draw its lines, play the sweeps and route keys and clicks.

#include <string>
#include <vector>

#include "interface/inventory_actions.h"
#include "interface/widgets.h"
#include "interface/window.h"

class CInventory;
class CInvGround;

/// The name the inventory's particles go by: its opening particles are this + "_Border" and
/// + "_Content". It logs by its class's own name, "CInventory".
inline constexpr const char* kInventoryClass = "CInv";
/// What the window's opening particles make it do, each once per opening.
enum inventoryTrigger {
    INV_TRIGGER_ACTOR_NAME = 0,
    INV_TRIGGER_ACTOR_ARMOR,
    INV_TRIGGER_ACTOR_TIME,
    INV_TRIGGER_ACTOR_ARMOR_ITEM,
    INV_TRIGGER_ACTOR_WEIGHT,
    INV_TRIGGER_OPEN_EQUIPMENT,
    INV_TRIGGER_OPEN_GROUND,
    INV_TRIGGER_COMMANDS_BUTTON,
    INV_TRIGGER_CLOSE_BUTTON,
    INV_TRIGGER_CYCLE_BUTTONS
};
inline constexpr std::array<const char*, 10> inventoryTriggers = {
    "actor_name",     "actor_armor", "actor_time",      "actor_armor_item", "actor_weight",
    "open_equipment", "open_ground", "commands_button", "close_button",     "cycle_buttons"};
/// What a half's opening particles make it do, each once per opening; the equipment half has
/// no page buttons, so its list stops before the last.
enum invHalfTrigger {
    HALF_TRIGGER_LOAD = 0,
    HALF_TRIGGER_SHOW_SLOTS,
    HALF_TRIGGER_SHOW_ITEMS,
    HALF_TRIGGER_SHOW_BUTTONS
};
inline constexpr std::array<const char*, 3> invEquipmentTriggers = {"load_equipment", "show_slots",
                                                                    "show_items"};
inline constexpr std::array<const char*, 4> invGroundTriggers = {"load_items", "show_slots", "show_items",
                                                                 "show_buttons"};

/// One slot line; index -1 is the ground slot.
class CInvSlot : public Console {
public:
    CInvSlot(XConsole* half, CInventory& window, int index, const InvSlotLine& line);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;
    /// Shows whether the selected item may come here; onlyIfMarked leaves unmarked lines alone.
    void showMark(int code, bool onlyIfMarked);
    /// The time and weight previews of moving the selection here; false when it may not come.
    bool showPreviews();
    int getIndex() const { return index_; }

private:
    CInventory& window_;
    int index_;
    int shownCode_ = 0;
};

/// One item line of either half.
class CInvItem : public Console {
public:
    CInvItem(XConsole* half, CInventory& window, const InventoryActions::LineRef& ref,
             const InvItemLine& line);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;
    void showMark(int code, bool onlyIfMarked);
    /// The time preview of loading the selected ammunition into this line's weapon.
    void showPreviews();
    const InventoryActions::LineRef& getRef() const { return ref_; }

private:
    CInventory& window_;
    InventoryActions::LineRef ref_;
    int shownCode_ = 0;
};

/// One half: the equipment ("Equipment") or the ground ("Items").
class CInvHalf : public Console {
public:
    CInvHalf(CInventory& window, bool ground);
    void show() override;
    /// An open half goes once its animation has ended; a half not opened yet stays idle.
    void close() override;
    /// The half as if never opened, at once: idle, hidden, without lines or particles.
    void closeNow();
    void update() override;
    void trigger(const std::string& name) override;
    /// Drops every line and builds them again through the half's content animation.
    void reload();
    /// The ground half only: the next (+1) or previous (-1) page.
    void changePage(int delta);
    /// A half's opening particles are this + "_Border" and + "_Content".
    static const char* particlePrefix(bool ground) { return ground ? "CGr" : "CEq"; }

    std::vector<CInvSlot*> slotLines;
    std::vector<CInvItem*> itemLines;
    CTextButton* pageUpButton = nullptr;
    CTextButton* pageDownButton = nullptr;

private:
    void removeLines();
    void build();
    std::string prefix() const { return particlePrefix(ground_); }
    std::string place() const { return ground_ ? "CInvGround" : "CInvEquipment"; }

    CInventory& window_;
    bool ground_;
    bool bordered_ = false;
    /// The lines of the present page are built (false from a reload until its trigger).
    bool loaded_ = false;
};

class CInventory : public CWindow {
public:
    explicit CInventory(XConsole* parent);
    ~CInventory() override;

    /// Shows the window for a unit; the map view's "inventory" command calls it.
    void open(Handle<Entity> actor);
    /// Nothing while closing: a closing window opens none of its parts.
    void trigger(const std::string& name) override;

    InventoryActions& actions() { return actions_; }
    Handle<Entity> getActor() const { return actions_.getActor(); }
    CInvHalf* getEquipment() const { return equipment_; }
    CInvHalf* getGround() const { return ground_; }
    CText* getSelectionText() const { return selectionText_; }

    // What the lines and buttons ask of the window.
    void lineChosen(const InventoryActions::LineRef& line);
    void slotChosen(int index);
    /// The ground half turned a page, cancelling the selection that was on `wasSelected`.
    void pageChanged(const InventoryActions::LineRef& wasSelected);
    void cycleMember(bool next, bool markDone);
    void typeKey(int code, int kind) { typed(code, kind); }
    void showTimeCost(int cost);
    void showWeightChange(int delta);
    void clearTimeCost();
    void clearWeightChange();

protected:
    bool windowCommand(const Command& command) override;
    void typed(int code, int kind) override;
    void closingStarted() override;
    void closingEnded() override;
    /// Its particles go by kInventoryClass, not by the class's own name.
    std::string openingParticle(bool first) const override {
        return windowOpeningParticle(kInventoryClass, first);
    }

private:
    /// `wasSelected`: the line selected before the action, whose highlight an ended selection
    /// takes off.
    void apply(invOutcome outcome, const InventoryActions::LineRef& wasSelected = {});
    void refresh();
    void showSelection(const InventoryActions::LineRef& wasSelected);
    /// The previews are the selection's: the line under the pointer shows the present
    /// selection's, or none.
    void previewsFollowSelection();
    /// The line's own look again, its highlight's colours gone.
    void resetLineMark(const InventoryActions::LineRef& line);
    void dropSelectionConsoles();
    void syncMarks(bool onlyIfMarked);
    void removeHeader();
    void makeText(CText*& slot, const std::string& name, const Pos2D& pos, const std::string& text);
    void remove(XConsole* console);
    template <class T>
    void removeAndClear(T*& console) {
        remove(console);
        console = nullptr;
    }

    InventoryActions actions_;
    CInvHalf* equipment_ = nullptr;
    CInvHalf* ground_ = nullptr;
    CCommandsButton* commandsButton_ = nullptr;
    CCloseButton* closeButton_ = nullptr;
    CText* nameText_ = nullptr;
    CText* timeText_ = nullptr;
    CText* timeCostText_ = nullptr;
    CText* weightText_ = nullptr;
    CText* weightChangeText_ = nullptr;
    CText* armorLabel_ = nullptr;
    CTextButton* armorButton_ = nullptr;
    Console* prevButton_ = nullptr;
    Console* nextButton_ = nullptr;
    CText* selectionText_ = nullptr;
    CTextButton* ammoButton_ = nullptr;
};

/// The map view's "inventory" order: the window opens for the acting unit when there is one
/// and the window exists; false when it did not open.
bool openInventory(Handle<Entity> actor);

/// The inventory window, while it exists.
extern CInventory* inventoryWindow;
extern CInvHalf* invEquipmentConsole;
extern CInvHalf* invGroundConsole;
