/*
 * Reads the inventory file, which has two parts: the slot list, ended by the ENTITY_ARMOR slot,
 * and a square matrix of the time units for moving an item from one slot to another. The number of
 * slots read fixes the size of the matrix, and a slot's id is its row and column there. After
 * loading, findRequiredSlots points three globals at slots that must exist.
 */
#include "data/inventory_slots.h"

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/name_tables.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"

Compendium<InvSlotData> invSlotCompendium;
Matrix2D<int> slotTUMatrix;

// The row is the slot moved from and the column the slot moved to, so the two directions can cost
// differently: from id 2 to id 5 reads row 2, column 5. A null slot, or an id outside the matrix,
// costs 0.
int slotMoveTU(const InvSlotData* from, const InvSlotData* to) {
    if (!from || !to || !slotTUMatrix.inBounds(from->id, to->id)) return 0;
    return slotTUMatrix.at(from->id, to->id);
}
// These three stay null until findRequiredSlots has run.
const InvSlotData* groundSlotRecord = nullptr;
const InvSlotData* chamberSlotRecord = nullptr;
const InvSlotData* armorSlotRecord = nullptr;

namespace {

/// One slot line; true when it ends the slot list.
bool readSlot(const DatasetFile& file) {
    // Checked per slot line and not for the whole file, because matrix lines have a width of their
    // own.
    file.expectCount(14);
    auto s = std::make_unique<InvSlotData>();
    s->id = static_cast<int>(invSlotCompendium.size());
    readTagAndName(file, *s);
    const std::string& tag = s->tag;
    s->slotType = file.readEnum(invSlotTypeNames, INV_SLOT_TYPE_COUNT, "invSlotType", tag, file.field(2));
    s->capacity = file.intOrNone(3);
    s->maxItemSize = file.intOrNone(4);
    s->maxItems = file.intOrNone(5);
    s->manipulable = file.readEnum(slotManipulableTypeNames, SLOT_MANIPULABLE_TYPE_COUNT,
                                   "slotManipulableType", tag, file.field(6));
    s->useType = file.readEnum(slotUseTypeNames, SLOT_USE_TYPE_COUNT, "slotUseType", tag, file.field(7));
    s->canAttack = readFlag(file.field(8));
    s->canThrow = readFlag(file.field(9));
    s->pickUpFromGround = readFlag(file.field(10));
    s->unloadTarget = readFlag(file.field(11));
    s->removable = file.readEnum(slotRemovableTypeNames, SLOT_REMOVABLE_TYPE_COUNT, "slotRemovableType", tag,
                                 file.field(12));
    s->weightless = readFlag(file.field(13));
    // Read before the move below empties s. This tag closes the list, so the slot must stay last
    // in the file: a slot line after it would be taken for a matrix row.
    bool last = s->tag == "ENTITY_ARMOR";
    invSlotCompendium.push_back(std::move(s));
    checkDuplicateTag(file, invSlotCompendium,
                      [](const InvSlotData& r) -> const std::string& { return r.tag; });
    logVerbose("..." + invSlotCompendium.back()->tag);
    return last;
}

}  // namespace

bool DataLoaders::loadInventorySlots(const std::string& path) {
    DatasetFile file(path, "Inventory Slots");
    return file.run([&] {
        while (file.nextRecord())
            if (readSlot(file)) break;

        const int n = static_cast<int>(invSlotCompendium.size());
        const std::string expected = "(expected " + std::to_string(n) + ")";
        slotTUMatrix.resize(n, n);
        int row = 0;
        // Goes on at the line after the last slot. If the file ended before the closing slot, no
        // rows follow and the height check after the loop reports it.
        while (file.nextRecord()) {
            // Tested before anything is written, as row n lies outside the matrix: with 10 slots,
            // rows 0 to 9 fit and an eleventh line is fatal.
            if (row == n) file.fail("TU Matrix height too large " + expected);
            if (static_cast<int>(file.fieldCount()) != n)
                file.fail("Incorrect TU matrix width in line: \"" + file.lineText() + "\"");
            for (int col = 0; col < n; ++col) slotTUMatrix.at(row, col) = file.intField(col);
            ++row;
        }
        if (row < n) file.fail("TU Matrix height too small " + expected);
        logInfo("...TU Matrix loaded");
    });
}

void DataLoaders::findRequiredSlots() {
    DatasetFile::runStep([] {
        const struct {
            const char* tag;
            const InvSlotData** record;
        } required[] = {{"Ground", &groundSlotRecord},
                        {"ITEM_CHAMBER", &chamberSlotRecord},
                        {"ENTITY_ARMOR", &armorSlotRecord}};
        // Sets the globals in list order and stops at the first missing slot, so those after it
        // keep their old value. The fault belongs to no line, hence a message with its own place.
        for (const auto& r : required) {
            InvSlotData* slot = nullptr;
            if (!getCompendiumObject(invSlotCompendium, r.tag, slot))
                DatasetFile::failAt(std::string("Required slot not found: ") + r.tag, "GM::loadDataset()");
            *r.record = slot;
        }
    });
}
