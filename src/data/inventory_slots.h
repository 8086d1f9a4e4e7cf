#pragma once
// Inventory slots (hands, body slots and the three slots the rules use) and the time units it
// costs to move an item from any slot to any slot.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/compendium.h"
#include "toolkit/grid.h"

struct InvSlotData {
    int id = 0;
    std::string tag;
    std::string name;
    int slotType = 0;
    /// Sum of the item sizes in the slot; 0 no limit.
    int capacity = 0;
    /// 0: no limit.
    int maxItemSize = 0;
    /// 0: no limit.
    int maxItems = 0;
    int manipulable = 0;
    int useType = 0;
    bool canAttack = false;
    bool canThrow = false;
    bool pickUpFromGround = false;
    bool unloadTarget = false;
    int removable = 0;
    bool weightless = false;
};

extern Compendium<InvSlotData> invSlotCompendium;
/// Time units to move an item, at (source slot id, target slot id).
extern Matrix2D<int> slotTUMatrix;
/// The time units of moving an item between two slots; 0 for a slot the table does not cover.
int slotMoveTU(const InvSlotData* from, const InvSlotData* to);
extern const InvSlotData* groundSlotRecord;
extern const InvSlotData* chamberSlotRecord;
extern const InvSlotData* armorSlotRecord;
