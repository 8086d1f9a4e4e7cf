/*
 * Holds the table that drives data loading: each row ties a dataset's number, name and path to the
 * functions that read, count, process and search its records. The table is built on the first
 * datasetTable() call and kept from then on, so a row changed later stays changed. Rows of the
 * data layer's own records get their loaders while the table is built. Rows with an empty loader
 * wait for registerDatasetLoader and registerDatasetLookups, which write into the same table and
 * so must run before the row is used.
 */
#include "data/dataset_table.h"

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/explosion_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/nameset_data.h"
#include "data/object_profiles.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"

namespace {

// Makes a row's count function. The compendium must outlive every call of the result, so pass a
// global one and never a temporary.
template <class C>
std::function<size_t()> sizeOf(const C& compendium) {
    // Captured by reference because the table exists before its loaders have run: the size is
    // taken when the count is asked for, not when the row is made.
    return [&compendium] { return compendium.size(); };
}

// A row's index is its dataset number less one, and both the lookups below and the register
// functions rely on that: races are number 22 and so t[21]. Inserting or moving a row means
// renumbering the rows after it and shifting each index below to match.
std::vector<DatasetEntry> buildTable() {
    using L = DataLoaders;
    // clang-format off
    std::vector<DatasetEntry> t = {
        {1, "Sound Groups", "core/audio/groups.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {2, "Sounds", "core/audio/sounds.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {3, "3D Particles", "/objects/particles3D.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {4, "2D Particles", "core/interface/particles2D.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {5, "Help Text", "core/interface/help.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {6, "Interface Message Styles", "core/messages/interface_styles.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {7, "Interface Messages", "core/messages/interface.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {8, "Combat Message Styles", "core/messages/combat_styles.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {9, "Combat Messages", "core/messages/combat.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {10, "Special Ability Combat Message Styles", "core/messages/specialability_styles.xt", {}, {}, {}, {},
         CountLine::LoadingComplete, {}},
        {11, "Explosions", "/objects/explosions.xt", L::loadExplosions, sizeOf(explosionCompendium), {}, {},
         CountLine::Records, {}},
        {12, "Traits", "/objects/traits.xt", L::loadTraits, sizeOf(traitCompendium), {}, {}, CountLine::Records, {}},
        {13, "Materials", "/objects/materials.xt", L::loadMaterials, sizeOf(materialCompendium), {}, {},
         CountLine::Records, {}},
        {14, "Sound Classes", "/objects/sound_classes.xt", L::loadSoundClasses, sizeOf(soundClassCompendium), {}, {},
         CountLine::Records, {}},
        {15, "Special Abilities", "/objects/special_abilities.xt", {}, {}, {}, {}, CountLine::Records, {}},
        {16, "Props", "/objects/props.xt", L::loadProps, sizeOf(propCompendium), L::processProps, {},
         CountLine::Records, {}},
        {17, "Cells", "/objects/cells.xt", L::loadCells, sizeOf(cellCompendium), L::processCells, {},
         CountLine::Records, {}},
        {18, "Items", "/objects/items.xt", L::loadItems, sizeOf(itemCompendium), L::processItems, {},
         CountLine::Records, {}},
        {19, "Inventory Slots", "/mechanics/inventory.xt", L::loadInventorySlots, sizeOf(invSlotCompendium),
         L::findRequiredSlots, {}, CountLine::Records, {}},
        {20, "Body Parts", "/mechanics/bodyparts.xt", L::loadBodyParts, sizeOf(bodyPartCompendium), {}, {},
         CountLine::Records, {}},
        {21, "Anatomies", "/mechanics/anatomy.xt", L::loadAnatomies, sizeOf(anatomyCompendium), {}, {},
         CountLine::Records, {}},
        {22, "Races", "/objects/races.xt", L::loadRaces, sizeOf(raceCompendium), {}, {}, CountLine::Records, {}},
        {23, "Armors", "/objects/armor.xt", L::loadArmors, sizeOf(armorCompendium), L::processArmors, {},
         CountLine::Records, {}},
        {24, "Entity Namesets", "/objects/names.xt", L::loadNamesets, sizeOf(namesetCompendium), {}, {},
         CountLine::Records, {}},
        {25, "Entities", "/objects/entities.xt", L::loadEntities, sizeOf(entityCompendium), L::processEntities, {},
         CountLine::Records, {}},
        // The profiles are a fixed set; the count line names all of them whatever the file holds.
        {26, "Profiles", "/objects/profiles.xt", L::loadProfiles, [] { return objectProfiles.size(); }, {}, {},
         CountLine::Records, {}},
    };
    // clang-format on
    t[10].lookups = fieldLookups(explosionCompendium);
    t[11].lookups = fieldLookups(traitCompendium);
    t[12].lookups = fieldLookups(materialCompendium);
    t[13].lookups = fieldLookups(soundClassCompendium);
    // Index 14, the special abilities, is passed over because that row has no compendium here;
    // registerDatasetLookups can fill it.
    t[15].lookups = fieldLookups(propCompendium);
    t[16].lookups = fieldLookups(cellCompendium);
    t[17].lookups = fieldLookups(itemCompendium);
    t[18].lookups = fieldLookups(invSlotCompendium);
    t[19].lookups = fieldLookups(bodyPartCompendium);
    t[20].lookups = fieldLookups(anatomyCompendium);
    t[21].lookups = fieldLookups(raceCompendium);
    // An armour is named by its item.
    t[22].lookups["tag"] = [](const std::string& text) {
        // fieldLookups would read the tag from the record itself, so the armour needs its own
        // walk. A null record, or an armour with no item linked, is skipped and cannot be found by
        // any text.
        for (const auto& a : armorCompendium)
            if (a && a->item && a->item->tag == text) return true;
        return false;
    };
    // The same walk over the item's display name; it stops at the first match, so armours that
    // share a name need no special care.
    t[22].lookups["name"] = [](const std::string& text) {
        for (const auto& a : armorCompendium)
            if (a && a->item && a->item->name == text) return true;
        return false;
    };
    t[23].lookups = fieldLookups(namesetCompendium);
    t[24].lookups = fieldLookups(entityCompendium);
    // Rows 1 to 10, 15 and 26 leave here with an empty lookup map.
    return t;
}

}  // namespace

// rfind with start position 0 can match only at the very beginning, which makes it a prefix test.
// "core/audio/sounds.xt" comes back unchanged, while "/objects/items.xt" gets the data folder in
// front; the path brings its own slash.
std::string DatasetEntry::fullPath() const {
    std::string p = path;
    return p.rfind("core/", 0) == 0 ? p : dataFolder + p;
}

std::vector<DatasetEntry>& datasetTable() {
    // A local static is built on first use, so a register call made during start-up finds a
    // complete table. Building it only binds references to the compendia and reads none of their
    // records.
    static std::vector<DatasetEntry> table = buildTable();
    return table;
}

// Replaces all four functions of the row at once: leaving out the processing step or the clearer
// empties whatever the row held there. Name, path, count line and lookups stay as they are.
void registerDatasetLoader(int number, std::function<bool(const std::string&)> load,
                           std::function<size_t()> count, std::function<void()> process,
                           std::function<void()> clearPending) {
    auto& table = datasetTable();
    // Tested before the subtraction below, since 0 would become -1 and then a huge unsigned index.
    // Numbers 1 to 26 reach indices 0 to 25; 0 or 27 is logged and the table stays untouched.
    if (number < 1 || number > static_cast<int>(table.size())) {
        logError("No dataset number " + std::to_string(number), "registerDatasetLoader()");
        return;
    }
    DatasetEntry& e = table[static_cast<size_t>(number - 1)];
    e.load = std::move(load);
    e.count = std::move(count);
    e.process = std::move(process);
    e.clearPending = std::move(clearPending);
}

// Replaces the row's whole lookup map instead of adding to it, so pass every field in one call. It
// touches nothing that registerDatasetLoader sets, so the two may be called in either order.
void registerDatasetLookups(int number, FieldLookups lookups) {
    auto& table = datasetTable();
    if (number < 1 || number > static_cast<int>(table.size())) {
        logError("No dataset number " + std::to_string(number), "registerDatasetLookups()");
        return;
    }
    table[static_cast<size_t>(number - 1)].lookups = std::move(lookups);
}
