/*
 * Builds the armour table from its dataset and ties each armour to the item it describes.
 * loadArmors passes each record to readArmor, which resolves tags against the item, anatomy and
 * inventory slot compendiums, so those must be loaded first. processArmors then makes the checks
 * that need the finished tables, and so has to run after loading. Code following a failed check
 * uses the value that was checked, so it depends on file.fail not returning.
 */
#include "data/armor_data.h"

#include <cstring>

#include "data/body_data.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "data/positions.h"
#include "data/race_data.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

// A character's index is the operator's value, so the order must match the enum: '=' gives 4. The
// search stops at the first match, so 'E' gives 5 and never 6.
const char* const armorOperatorChars = "+-*/=EE";

Compendium<ArmorData> armorCompendium;

namespace {

// Splits the field into one operator character and an integer: "*2" stores operator 2 and value
// 2.0. A lone "-" means no modifier and keeps the defaults, while "-3" is a subtraction with
// operator 1 and value 3.0.
void readViewRangeMod(const DatasetFile& file, ArmorData& a, const std::string& tag,
                      const std::string& field) {
    if (field == "-") return;
    const char* at = std::strchr(armorOperatorChars, field[0]);
    // strchr also finds the terminating null, so an empty field would pass the first test and give
    // operator 7; the second test catches that.
    if (!at || field[0] == '\0') file.fail(tag + " specifies unknown operatorType: " + field.substr(0, 1));
    a.viewRangeModOperator = static_cast<int>(at - armorOperatorChars);
    if (field.size() < 2) file.fail(tag + " syntax error in SR mod: " + field);
    a.viewRangeModValue = static_cast<float>(file.intIn(10, field.substr(1)));
}

void readArmor(const DatasetFile& file) {
    const auto& f = file.fields();
    auto armor = std::make_unique<ArmorData>();
    ArmorData& a = *armor;
    // The id equals the index the record will have, because the record is appended at the end of
    // this function and nothing is appended in between.
    a.id = static_cast<int>(armorCompendium.size());
    int itemIndex = getCompendiumIndex(itemCompendium, f[0]);
    if (itemIndex < 0) file.fail("Armor is not a known item: " + f[0]);
    // The reference is not const because the item receives its link to the armour further down.
    ItemData& item = *itemCompendium[static_cast<size_t>(itemIndex)];
    if (item.itemType != ITEM_AR) file.fail(f[0] + " armor data specifies non-armor item");
    a.item = &item;
    const std::string& tag = item.tag;
    a.material = readMaterial(file, tag, f[1]);
    // Fields 2 to 6 hold the sides in the order of the armor array, so side 3, the rear, comes
    // from field 5.
    for (int side = 0; side < 5; ++side) a.armor[side] = file.intOrNone(2 + side);
    a.blocksCriticals = readFlag(f[7]);
    a.flightMode = file.intField(8);
    a.fovShape = f[9] == "-"
                     ? FOV_SHAPE_TYPE_COUNT
                     : file.readEnum(fovShapeTypeNames, FOV_SHAPE_TYPE_COUNT, "fovShapeType", tag, f[9]);
    readViewRangeMod(file, a, tag, f[10]);
    a.hidesOwnLight = readFlag(f[11]);
    a.light = readLight(file, 12);
    // Anatomy tags are separated by '|'. A "-" leaves the list empty, and one unknown tag fails
    // the record.
    if (f[14] != "-") {
        std::vector<std::string> tags;
        splitString(f[14], '|', tags);
        for (const std::string& t : tags) {
            AnatomyData* anatomy = nullptr;
            if (!getCompendiumObject(anatomyCompendium, t, anatomy))
                file.fail(tag + " specifies unknown compatible anatomy: " + t);
            a.compatibleAnatomies.push_back(anatomy);
        }
    }
    a.equipCost = file.intOrNone(15);
    a.oneTurnEquip = readFlag(f[16]);
    // The cost is a percentage of the wearer's maximum time units, so anything above 100 could not
    // be paid within one turn: 100 passes, 101 fails. Removal follows the same rule below.
    if (a.oneTurnEquip && a.equipCost > 100)
        file.fail(tag + " requires one-turn equipping, but cost is > 100%");
    a.removableType =
        file.readEnum(slotRemovableTypeNames, SLOT_REMOVABLE_TYPE_COUNT, "slotRemovableType", tag, f[17]);
    a.removeCost = file.intOrNone(18);
    a.oneTurnRemove = readFlag(f[19]);
    if (a.oneTurnRemove && a.removeCost > 100)
        file.fail(tag + " requires one-turn removal, but cost is > 100%");
    if (f[20] != "-") {
        std::vector<std::string> tags;
        splitString(f[20], '|', tags);
        for (const std::string& t : tags) {
            InvSlotData* slot = nullptr;
            if (!getCompendiumObject(invSlotCompendium, t, slot))
                file.fail(tag + " specifies unknown inventory slot: " + t);
            // An armour may bring only slots of the armour type; body slots belong to body parts.
            if (slot->slotType != INV_SLOT_ARMOR)
                file.fail(tag + " specifies non-" + invSlotTypeNames[INV_SLOT_ARMOR] +
                          " type of inventory slot");
            a.inventorySlots.push_back(slot);
        }
    }
    // Counted over the finished list, so the limit of one primary and one secondary slot holds for
    // the armour as a whole.
    if (countManipulableSlots(a.inventorySlots, SLOT_MANIPULABLE_PRIMARY) > 1)
        file.fail(tag + " has more than one primary manipulable inventory slot");
    if (countManipulableSlots(a.inventorySlots, SLOT_MANIPULABLE_SECONDARY) > 1)
        file.fail(tag + " has more than one secondary manipulable inventory slot");
    parseTraitList(file.path(), file.lineNumber(), f[21], tag, a.traits, 21);
    readSpecialAbilities(file, tag, f[22], SA_HOLDER_ENTITY, "entities", a.specialAbilities);
    a.silent = readFlag(f[23]);
    // The silent flag has to be read first because readFootstep takes it into account.
    a.footstep = readFootstep(file, tag, f[24], a.silent);
    a.putOnText = textOrEmpty(f[25]);
    a.putOnStartText = textOrEmpty(f[26]);
    a.putOnFinishText = textOrEmpty(f[27]);
    a.takeOffText = textOrEmpty(f[28]);
    a.takeOffStartText = textOrEmpty(f[29]);
    a.takeOffFinishText = textOrEmpty(f[30]);
    // What an armour action puts into the combat log: these texts and the armour's name.
    for (const std::string* text : {&item.name, &a.putOnText, &a.putOnStartText, &a.putOnFinishText,
                                    &a.takeOffText, &a.takeOffStartText, &a.takeOffFinishText})
        noteDataText(DataTexts::ArmorTexts, *text);
    // Moving the unique_ptr transfers ownership but leaves the object where it is, so this address
    // stays valid. processArmors relies on the link to find armour items without data.
    item.armor = &a;
    armorCompendium.push_back(std::move(armor));
}

}  // namespace

bool DataLoaders::loadArmors(const std::string& path) {
    DatasetFile file(path, "Armors");
    return file.run([&] {
        while (file.nextRecord()) {
            // The count is checked before readArmor indexes the fields directly, up to f[30].
            file.expectCount(31);
            readArmor(file);
        }
    });
}

// Compares each pair of armours once, since j starts after i: three records give 0-1, 0-2 and 1-2.
// readArmor does not test whether an item already has armour, so two records for one item are
// caught only here.
void DataLoaders::processArmors() {
    DatasetFile::runStep([] {
        const std::string place = "GM::processArmors()";
        for (size_t i = 0; i < armorCompendium.size(); ++i) {
            for (size_t j = i + 1; j < armorCompendium.size(); ++j) {
                if (armorCompendium[i]->item->tag == armorCompendium[j]->item->tag)
                    DatasetFile::failAt("Duplicate names used in " + dataFolder + "/objects/armor.xt (\"" +
                                            armorCompendium[i]->item->tag + "\")",
                                        place);
            }
        }
        // This is the reverse direction: readArmor proves that each armour has an item, this loop
        // that each AR item has an armour.
        for (const auto& item : itemCompendium) {
            if (item->itemType == ITEM_AR && !item->armor)
                DatasetFile::failAt(item->tag + " is of armor type, but no matching armor data was found",
                                    place);
        }
    });
}
