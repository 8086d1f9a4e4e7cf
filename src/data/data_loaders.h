#pragma once
// The loaders and processing steps of the datasets that the data layer defines. The game
// manager inherits them (class GM : public DataLoaders ...), so they are called as GM members
// (GM::loadProps); each takes the dataset's path as the loading driver builds it and returns
// false only when the file could not be read to its end.

#include <string>

class DataLoaders {
public:
    static bool loadExplosions(const std::string& path);
    static bool loadTraits(const std::string& path);
    static bool loadMaterials(const std::string& path);
    static bool loadSoundClasses(const std::string& path);
    static bool loadProps(const std::string& path);
    /// Map keys unique among props; the props that special-ability effects name.
    static void processProps();
    static bool loadCells(const std::string& path);
    /// Ids, map keys unique, the "Empty" type, the cells that special-ability effects name.
    static void processCells();
    static bool loadInventorySlots(const std::string& path);
    /// The slots the rules need by tag: "Ground", "ITEM_CHAMBER", "ENTITY_ARMOR".
    static void findRequiredSlots();
    static bool loadProfiles(const std::string& path);
    static bool loadItems(const std::string& path);
    /// Compatible ammunition, fused explosions, the detonator, the items effects name.
    static void processItems();
    static bool loadBodyParts(const std::string& path);
    static bool loadAnatomies(const std::string& path);
    static bool loadRaces(const std::string& path);
    static bool loadArmors(const std::string& path);
    /// Armour records and AR items must match one to one.
    static void processArmors();
    static bool loadNamesets(const std::string& path);
    static bool loadEntities(const std::string& path);
    /// The entity kinds that special-ability effects name.
    static void processEntities();

    /// Loads every dataset of the dataset table in order inside the "Loading static objects"
    /// log block, each followed by its count line and its processing step.
    static bool loadDataset();
    /// Empties every pending list, once all datasets are loaded.
    static void clearPendingReferences();

    /// Deletes every record these loaders made and empties their tables, as at start-up.
    static void clearDatasets();
};

/// "data", or "data-" + the mod's name: the folder in front of every dataset path outside "core".
extern std::string dataFolder;
