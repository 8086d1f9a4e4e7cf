#pragma once
// What the two halves of the inventory window show, computed from the unit and the ground alone:
// the equipment lines (slots with their loads, the items of each slot lettered 'a' onwards
// across the slots), a ground page of at most 25 items lettered 'A' onwards, the capacity marks
// of a slot line, item labels with their suffixes and the previews' texts. The consoles only
// draw these.

#include <string>
#include <vector>

#include "toolkit/handles.h"

class Entity;
class Item;
class XConsole;
struct InvSlotData;

/// Lines 1 to 39 of the equipment half hold lines; at most ten slots are listed.
inline constexpr int kInvListLastRow = 39;
inline constexpr int kInvMaxSlots = 10;
/// Ground items to a page.
inline constexpr int kInvGroundPageSize = 25;
/// Slot and item lines are this wide.
inline constexpr int kInvLineWidth = 31;
/// Capacity marks at most.
inline constexpr int kInvMaxMarks = 9;
inline constexpr int kInvMarkUsedGlyph = 157;
inline constexpr int kInvMarkFreeGlyph = 156;

struct InvSlotLine {
    const InvSlotData* slot = nullptr;
    char letter = 0;
    int load = 0;
    int y = 0;
};

struct InvItemLine {
    Handle<Item> item;
    char letter = 0;
    int y = 0;
};

struct EquipmentLines {
    std::vector<InvSlotLine> slots;
    std::vector<InvItemLine> items;
};

/// The slots in order, each followed by its items in the order the unit carries them.
EquipmentLines equipmentLines(const Entity& unit);

struct GroundPage {
    int page = 0;
    /// Items in every cell the unit occupies.
    int itemTotal = 0;
    int firstIndex = 0;
    int lastIndex = -1;
    InvSlotLine groundSlot;
    /// Rows of the paging buttons; 0 for a button the page lacks.
    int pageUpY = 0;
    int pageDownY = 0;
    std::vector<InvItemLine> items;
};

/// One page of the items under the unit, cell by cell in the order of its occupied cells.
GroundPage groundPage(const Entity& unit, int page);

/// The capacity marks of a slot line: how many are shown and how many of them are used.
struct SlotMarks {
    int shown = 0;
    int used = 0;
};
SlotMarks slotMarks(int capacity, int load);

/// The name cut from its end so that name + suffix is at most maxLength characters.
std::string labelWithSuffix(const std::string& name, const std::string& suffix, int maxLength);
std::string labelWithCount(const std::string& name, int count, int maxLength);
/// " (P)" for a proximity grenade, else " (T-" + count + ")".
std::string labelWithFuse(const std::string& name, const Item& item, int maxLength);
std::string labelWithSlashCount(const std::string& name, int count, int maxLength);

/// An item line's label (at most 25 characters): the name and its rounds, count or fuse.
std::string itemLineLabel(const Item& item);
/// The selection's text (at most 33): as the line's, but a loaded weapon shows no count.
std::string selectionLabel(const Item& item);
/// The ammunition button's text: " u] " + ammunition name + "/" + the weapon's rounds.
std::string ammoButtonText(const Item& weapon);

/// "-" + cost.
std::string timeCostText(int cost);
/// The number with its sign, "+0" for zero.
std::string weightChangeText(int delta);

/// Draws a slot line: letter, "-", name, and the marks from the right end.
void drawSlotLine(XConsole& line, const InvSlotLine& slot);
/// Draws an item line: " a] label", a blank at 29, the size right-aligned at 30.
void drawItemLine(XConsole& line, const InvItemLine& item);
