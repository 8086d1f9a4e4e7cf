/*
 * Computes the rows of both halves of the inventory window and draws single slot and item lines.
 * equipmentLines and groundPage read the unit and the cells it occupies, and return rows that
 * carry a letter and a y position. Ground letters restart on each page, so a letter identifies a
 * line only within the current result. Item labels end in labelWithSuffix, which holds them to a
 * length limit, and drawItemLine relies on that limit to keep its size column clear.
 */
#include "interface/inventory_lines.h"

#include <algorithm>

#include "data/inventory_slots.h"
#include "data/name_tables.h"
#include "engine/console.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

EquipmentLines equipmentLines(const Entity& unit) {
    EquipmentLines out;
    const auto& slots = unit.getInventory();
    const auto& carried = unit.getItems();
    // y is the next free row. A first slot with two items takes row 1 for itself and rows 2 and 3
    // for the items, so the second slot starts at row 4.
    int y = 1;
    int itemCount = 0;
    for (size_t s = 0; s < slots.size() && y <= kInvListLastRow && s < static_cast<size_t>(kInvMaxSlots);
         ++s) {
        const InvSlotData* slot = slots[s];
        std::vector<Handle<Item>> inSlot;
        int load = 0;
        for (const Handle<Item>& h : carried) {
            const Item* item = h.get();
            if (!item || item->getSlot() != slot) continue;
            inSlot.push_back(h);
            // The load is summed over all items in the slot before any are listed, so it stays
            // right even when the last row cuts the list short.
            load += item->getSize();
        }
        out.slots.push_back({slot, static_cast<char>('1' + s), load, y});
        for (const Handle<Item>& h : inSlot) {
            if (y + 1 > kInvListLastRow) break;
            ++y;
            out.items.push_back({h, static_cast<char>('a' + itemCount), y});
            ++itemCount;
        }
        ++y;
    }
    return out;
}

GroundPage groundPage(const Entity& unit, int page) {
    GroundPage out;
    out.page = std::max(page, 0);
    out.groundSlot = {groundSlotRecord, '0', 0, 1};
    int y = 2;
    // The page-up button takes row 2 and pushes the items down to row 3; on page 0 the items start
    // at row 2.
    if (out.page > 0) out.pageUpY = y++;
    out.firstIndex = out.page * kInvGroundPageSize;
    // Every occupied cell counts towards the total, also those after the page has filled:
    // otherwise the items of the later cells would never get a page of their own.
    int index = 0;
    for (const Pos3D& p : unit.getOccupied()) {
        if (!cellMap.inBounds(p.x, p.y, p.z)) continue;
        const Cell* cell = cellMap.at(p).get();
        if (!cell) continue;
        const auto& items = cell->getItems();
        out.itemTotal += static_cast<int>(items.size());
        for (const Handle<Item>& h : items) {
            const int here = index++;
            // Skipped items still advance index, which numbers items across all the cells. Page 1
            // therefore starts at item 25 wherever the cell boundaries fall.
            if (here < out.firstIndex || static_cast<int>(out.items.size()) >= kInvGroundPageSize) continue;
            out.items.push_back({h, static_cast<char>('A' + out.items.size()), y++});
        }
    }
    // A page without items gets lastIndex one below firstIndex, which is -1 on page 0.
    out.lastIndex = out.firstIndex - 1 + static_cast<int>(out.items.size());
    if (out.lastIndex < out.itemTotal - 1) out.pageDownY = y;
    return out;
}

SlotMarks slotMarks(int capacity, int load) {
    if (capacity <= 0) return {};
    SlotMarks m;
    m.shown = std::min(capacity, kInvMaxMarks);
    // Above nine the marks show the top of the scale; a slot loaded past its capacity (one the
    // capacity test spares) fills its marks and no more, so they never cover its name.
    m.used = std::clamp(load - std::max(0, capacity - kInvMaxMarks), 0, m.shown);
    return m;
}

std::string labelWithSuffix(const std::string& name, const std::string& suffix, int maxLength) {
    // The name gives way to the suffix: with a limit of 25 and the suffix " (12)", 20 characters
    // of the name remain. Only a suffix longer than the limit is itself cut.
    const int room = std::max(0, maxLength - static_cast<int>(suffix.size()));
    std::string text = name.substr(0, std::min(name.size(), static_cast<size_t>(room))) + suffix;
    if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<size_t>(std::max(maxLength, 0)));
    return text;
}

std::string labelWithCount(const std::string& name, int count, int maxLength) {
    return labelWithSuffix(name, " (" + std::to_string(count) + ")", maxLength);
}

std::string labelWithFuse(const std::string& name, const Item& item, int maxLength) {
    if (item.getGrenadeUseType() == GRENADE_USE_PROXY) return labelWithSuffix(name, " (P)", maxLength);
    return labelWithSuffix(name, " (T-" + std::to_string(item.getCount()) + ")", maxLength);
}

std::string labelWithSlashCount(const std::string& name, int count, int maxLength) {
    return labelWithSuffix(name, "/" + std::to_string(count), maxLength);
}

namespace {

// The lead such as " a] " takes 4 columns, so a 25-character label ends at column 28, just before
// the blank that drawItemLine sets.
constexpr int kItemLabelLength = kInvLineWidth - 6;
constexpr int kSelectionLength = 33;

bool showsFuse(const Item& item) {
    const int use = item.getGrenadeUseType();
    return (use == GRENADE_USE_PROXY || use == GRENADE_USE_PRIME) && item.getCount() != -1;
}

std::string label(const Item& item, int maxLength, bool loadedWeaponCounts) {
    const std::string name = item.getName(maxLength);
    const int type = item.getItemType();
    if (type == ITEM_AM) return labelWithCount(name, item.getCount(), maxLength);
    // When loadedWeaponCounts is false, a loaded weapon falls through to the fuse test and then to
    // the plain name; ammoButtonText gives its rounds.
    if (type == ITEM_WE && item.getAmmoCount() != -1 && (loadedWeaponCounts || !item.getAmmo().get()))
        return labelWithCount(name, item.getAmmoCount(), maxLength);
    if (showsFuse(item)) return labelWithFuse(name, item, maxLength);
    return labelWithSuffix(name, "", maxLength);
}

}  // namespace

std::string itemLineLabel(const Item& item) {
    return label(item, kItemLabelLength, true);
}

std::string selectionLabel(const Item& item) {
    return label(item, kSelectionLength, false);
}

std::string ammoButtonText(const Item& weapon) {
    const Item* ammo = weapon.getAmmo().get();
    const std::string lead = " u] ";
    // The lead's 4 characters come off the limit, leaving 29 for name and count. Without
    // ammunition the name is empty and only the slash and count follow.
    return lead + labelWithSlashCount(ammo ? ammo->getName() : std::string(), weapon.getAmmoCount(),
                                      kSelectionLength - static_cast<int>(lead.size()));
}

std::string timeCostText(int cost) {
    return "-" + std::to_string(cost);
}

std::string weightChangeText(int delta) {
    // std::to_string already writes the minus sign, so only zero and positive numbers need one
    // added.
    return (delta >= 0 ? "+" : "") + std::to_string(delta);
}

void drawSlotLine(XConsole& line, const InvSlotLine& slot) {
    if (!slot.slot) return;
    line.printText(std::string(1, slot.letter) + "-" + slot.slot->name, 0, 0, line.getWidth(), 1, 0, false,
                   false, false);
    const SlotMarks marks = slotMarks(slot.slot->capacity, slot.load);
    const int right = line.getWidth() - 1;
    for (int i = 0; i < marks.shown; ++i)
        line.setGlyph(right - i, 0, i < marks.used ? kInvMarkUsedGlyph : kInvMarkFreeGlyph);
}

void drawItemLine(XConsole& line, const InvItemLine& item) {
    const Item* it = item.item.get();
    if (!it) return;
    line.printText(std::string(" ") + item.letter + "] " + itemLineLabel(*it), 0, 0, line.getWidth(), 1, 0,
                   false, false, false);
    line.setGlyph(29, 0, ' ');
    const std::string size = std::to_string(it->getSize());
    // The size ends at column 30, so a two-digit size starts at 29 and replaces the blank.
    line.printText(size, 31 - static_cast<int>(size.size()), 0, static_cast<int>(size.size()), 1, 0, false,
                   false, false);
}
