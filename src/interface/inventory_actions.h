#pragma once
// The inventory window's rules, apart from its consoles: the lines of both halves with the
// codes and costs the selected item gives them, choosing an item (by its letter from a key, or
// by its line from a click), moving it to a slot, loading and unloading weapons, armour, paging
// and cycling through the faction's members. Every change goes through the unit's and the
// item's own operations; refusals are reported by their interface message and "CLICK_X".

#include <functional>
#include <vector>

#include "interface/inventory_lines.h"

/// What an action asks of the window.
enum invOutcome {
    INV_NOTHING = 0,  ///< nothing changed
    INV_SELECTION,    ///< the selection or the line marks changed: redraw the marks
    INV_REFRESH,      ///< the unit changed: rebuild both halves
    INV_CLOSE         ///< the unit is gone or the battle moves on: close the window
};

class InventoryActions {
public:
    /// Which half a line is in.
    enum half { EQUIPMENT = 0, GROUND = 1 };
    struct LineRef {
        int half = EQUIPMENT;
        int index = -1;
        bool operator==(const LineRef&) const = default;
    };

    /// The interface sound of a refusal or a dropped selection (the game's by default).
    static std::function<void(int internalSound)> playSound;

    /// Builds the lines of the unit's inventory and of ground page 0.
    void open(Handle<Entity> actor);
    /// Rebuilds both halves after a change (ground page 0), dropping the selection.
    void refresh();
    Handle<Entity> getActor() const { return actor_; }

    const EquipmentLines& equipment() const { return equipment_; }
    const GroundPage& ground() const { return ground_; }

    /// A typed character: kind 0 a lower-case letter, 1 a shifted one (upper case), 2 a digit.
    invOutcome typed(int code, int kind);
    /// A click on an item line: chooses that line whatever its letter.
    invOutcome chooseLine(const LineRef& line);
    /// A click on a slot line: the equipment slot of that index, or the ground slot (index -1).
    invOutcome moveToSlotLine(int slotIndex);
    /// Escape: true when it dropped a selection, false when the window should close.
    bool cancel();
    /// Pages the ground half; refused while the half is opening or no page is loaded.
    bool changePage(int delta, bool halfOpening);
    /// Tab and its kin: the next or previous member of the acting faction becomes the actor.
    invOutcome cycleMember(bool next, bool markDone);
    /// A member the cycle buttons could go to.
    bool hasMemberToward(bool next) const;

    bool hasSelection() const { return selected_.index >= 0; }
    LineRef getSelected() const { return selected_; }
    Handle<Item> getSelectedItem() const;
    /// The move code and cost of an equipment slot line (index -1: the ground slot).
    int moveCode(int slotIndex) const;
    int moveCost(int slotIndex) const;
    int loadCode(const LineRef& line) const;
    int loadCost(const LineRef& line) const;

    /// The previews while the pointer rests on a slot line: false when it shows none. The
    /// weight is the change the move would make to what the unit carries, shown when not 0.
    bool slotPreview(int slotIndex, int& cost, int& weightDelta, bool& showsWeight) const;
    /// The time preview of an item line: false when it shows none.
    bool itemPreview(const LineRef& line, int& cost) const;

private:
    const InvItemLine* lineAt(const LineRef& line) const;
    const InvSlotLine* slotLineAt(int slotIndex) const;
    void select(const LineRef& line);
    void clearSelection();
    invOutcome moveSelectedTo(const InvSlotLine& target, int code, int cost);
    invOutcome load(const LineRef& weaponLine);
    /// Unloading the selected weapon; INV_NOTHING when 'u' is an ordinary letter now.
    bool unloadApplies() const;
    invOutcome unload();
    invOutcome armour();
    invOutcome afterChange();

    Handle<Entity> actor_;
    EquipmentLines equipment_;
    GroundPage ground_;
    LineRef selected_;
    std::vector<int> slotCodes_, slotCosts_;
    int groundCode_ = 0, groundCost_ = 0;
    std::vector<int> loadCodes_[2], loadCosts_[2];
};
