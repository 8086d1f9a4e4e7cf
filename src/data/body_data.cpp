/*
 * Loads body parts from inventory slots, and anatomies from body parts. The readers resolve tags
 * to pointers at once, so slots must be loaded before body parts and body parts before anatomies.
 * Both apply the same limit of one primary and one secondary manipulable slot, first to a single
 * part and then to the whole body.
 */
#include "data/body_data.h"

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/inventory_slots.h"
#include "data/name_tables.h"
#include "data/positions.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"

Compendium<BodyPartData> bodyPartCompendium;
Compendium<AnatomyData> anatomyCompendium;

namespace {

// Takes finished counts so that a part and an anatomy can share the test. Zero and one pass; two
// fails.
void checkHands(const DatasetFile& file, const std::string& tag, int primary, int secondary) {
    if (primary > 1) file.fail(tag + " has more than one primary manipulable inventory slot");
    if (secondary > 1) file.fail(tag + " has more than one secondary manipulable inventory slot");
}

void readBodyPart(const DatasetFile& file) {
    auto part = std::make_unique<BodyPartData>();
    part->id = static_cast<int>(bodyPartCompendium.size());
    readTagAndName(file, *part);
    const std::string& tag = part->tag;
    part->orientation = file.readEnum(bodypartOrientationTypeNames, BODYPART_ORIENTATION_TYPE_COUNT,
                                      "bodypartOrientationType", tag, file.field(2));
    part->bleeding = file.intOrNone(3);
    part->accuracyPenalty = file.intOrNone(4);
    part->handSpecific = readFlag(file.field(5));
    part->tuPenalty = file.intOrNone(6);
    part->staminaPenalty = file.intOrNone(7);
    // Fields from 8 on are slot tags, as many as the record has. A "-" is skipped without ending
    // the list, so later tags still count.
    for (size_t i = 8; i < file.fieldCount(); ++i) {
        const std::string& field = file.field(i);
        if (field == "-") continue;
        InvSlotData* slot = nullptr;
        if (!getCompendiumObject(invSlotCompendium, field, slot))
            file.fail(tag + " specifies unknown inventory slot: " + field);
        if (slot->slotType != INV_SLOT_BODY)
            file.fail(tag + " specifies non-" + invSlotTypeNames[INV_SLOT_BODY] + " type of inventory slot");
        part->slots.push_back(slot);
    }
    checkHands(file, tag, countManipulableSlots(part->slots, SLOT_MANIPULABLE_PRIMARY),
               countManipulableSlots(part->slots, SLOT_MANIPULABLE_SECONDARY));
    bodyPartCompendium.push_back(std::move(part));
    // The check runs after the append, when the new record is already in the compendium; part has
    // been moved from by then and must not be used.
    checkDuplicateTag(file, bodyPartCompendium,
                      [](const BodyPartData& p) -> const std::string& { return p.tag; });
}

// The slot counts are summed over all listed parts. Two parts with one primary slot each pass on
// their own, but together they make primary 2 and the anatomy fails. A part listed twice is stored
// and counted twice.
void readAnatomy(const DatasetFile& file) {
    auto anatomy = std::make_unique<AnatomyData>();
    anatomy->id = static_cast<int>(anatomyCompendium.size());
    readTagAndName(file, *anatomy);
    const std::string& tag = anatomy->tag;
    int primary = 0, secondary = 0;
    for (size_t i = 2; i < file.fieldCount(); ++i) {
        const std::string& field = file.field(i);
        if (field == "-") continue;
        BodyPartData* part = nullptr;
        if (!getCompendiumObject(bodyPartCompendium, field, part))
            file.fail(tag + " specifies unknown bodypart: " + field);
        anatomy->bodyParts.push_back(part);
        primary += countManipulableSlots(part->slots, SLOT_MANIPULABLE_PRIMARY);
        secondary += countManipulableSlots(part->slots, SLOT_MANIPULABLE_SECONDARY);
    }
    checkHands(file, tag, primary, secondary);
    anatomyCompendium.push_back(std::move(anatomy));
    checkDuplicateTag(file, anatomyCompendium,
                      [](const AnatomyData& a) -> const std::string& { return a.tag; });
}

}  // namespace

bool DataLoaders::loadBodyParts(const std::string& path) {
    DatasetFile file(path, "Body Parts");
    return file.run([&] {
        while (file.nextRecord()) {
            // Eight fixed fields plus at least one slot field, which may be "-" for a part without
            // slots.
            file.expectAtLeast(9);
            readBodyPart(file);
        }
    });
}

bool DataLoaders::loadAnatomies(const std::string& path) {
    DatasetFile file(path, "Anatomies");
    return file.run([&] {
        while (file.nextRecord()) {
            // Only the two leading fields are required, so an anatomy that lists no body parts
            // gets through with an empty list.
            file.expectAtLeast(2);
            readAnatomy(file);
        }
    });
}
