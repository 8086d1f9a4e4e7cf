/*
 * Loads materials and sound classes into two global compendiums and rolls whether a material
 * catches fire. Both loaders give a record its index in the compendium as its id. The two datasets
 * meet in classSounds, a table inside each material with one row per sound type and one column per
 * sound class. Loading a sound class widens that table in every material, so materials should be
 * loaded first.
 */
#include "data/material_data.h"

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/links.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/random.h"

const char* const soundClassSoundTypeNames[SOUND_CLASS_SOUND_TYPE_COUNT] = {"FALL", "DROP", "PICK_UP",
                                                                            "MELEE_HIT"};

Compendium<MaterialData> materialCompendium;
Compendium<SoundClassData> soundClassCompendium;

bool DataLoaders::loadMaterials(const std::string& path) {
    DatasetFile file(path, "Materials");
    return file.run([&] {
        while (file.nextRecord()) {
            // Field 0 is the tag, 1 to 3 are numbers, 4 to 15 the twelve damage percentages, 16
            // the traits, 17 the footstep, 18 and 19 projectile sounds, 20 to 22 shell sounds: 23
            // in all. A new column shifts the indices after it.
            file.expectCount(23);
            auto m = std::make_unique<MaterialData>();
            m->id = static_cast<int>(materialCompendium.size());
            m->tag = file.field(0);
            m->ignitionThreshold = file.intOrNone(1);
            m->burnFuel = file.intOrNone(2);
            m->destructionSmoke = file.intOrNone(3);
            for (int i = 0; i < kMaterialDamageTypes; ++i) m->damageTypePercent[i] = file.intOrNone(4 + i);
            parseTraitList(path, file.lineNumber(), file.field(16), m->tag, m->traits, 16);
            m->footstepSound = readSound(file, file.field(17), m->tag, "footstep");
            for (int i = 0; i < 2; ++i)
                m->projectileImpactSounds[i] =
                    readSound(file, file.field(18 + i), m->tag, "projectile impact sound");
            for (int i = 0; i < 3; ++i)
                m->shellImpactSounds[i] = readSound(file, file.field(20 + i), m->tag, "shell impact sound");
            // Materials loaded after the first sound class would miss its entries; give them the
            // lists every material has.
            m->classSounds.assign(
                materialCompendium.empty() ? 0 : materialCompendium.front()->classSounds.size(),
                std::vector<SoundData*>(soundClassCompendium.size(), nullptr));
            materialCompendium.push_back(std::move(m));
            checkDuplicateTag(file, materialCompendium,
                              [](const MaterialData& r) -> const std::string& { return r.tag; });
        }
    });
}

bool DataLoaders::loadSoundClasses(const std::string& path) {
    DatasetFile file(path, "Sound Classes");
    std::vector<MaterialData*> header;
    SoundClassData* current = nullptr;
    return file.run([&] {
        while (file.nextRecord()) {
            // The first record is the header: its fields name materials already in the compendium,
            // and their order decides which material each later sound column belongs to.
            if (header.empty()) {
                for (const std::string& name : file.fields()) {
                    MaterialData* material = nullptr;
                    if (!getCompendiumObject(materialCompendium, name, material))
                        file.fail("Unknown material provided as header in " + dataFolder +
                                  "/objects/sound_classes.xt: " + name);
                    header.push_back(material);
                }
                continue;
            }
            file.expectCount(2 + header.size());
            // A tag starts a new class, while "+" adds another sound type to the class above it.
            // For example, a row with "+" and "DROP" fills row 1 of classSounds for the current
            // class.
            if (file.field(0) != "+") {
                auto c = std::make_unique<SoundClassData>();
                c->id = static_cast<int>(soundClassCompendium.size());
                c->tag = file.field(0);
                // Materials the header leaves out get the column too, so their lists stay as long
                // as the others and simply hold null for this class.
                for (auto& material : materialCompendium) {
                    if (material->classSounds.empty())
                        material->classSounds.resize(SOUND_CLASS_SOUND_TYPE_COUNT);
                    for (auto& list : material->classSounds) list.push_back(nullptr);
                }
                current = c.get();
                soundClassCompendium.push_back(std::move(c));
                checkDuplicateTag(file, soundClassCompendium,
                                  [](const SoundClassData& r) -> const std::string& { return r.tag; });
            } else if (!current) {
                file.fail("continuation line without a sound class");
            }
            int type = file.readEnum(soundClassSoundTypeNames, SOUND_CLASS_SOUND_TYPE_COUNT,
                                     "soundClassSoundType", current->tag, file.field(1));
            for (size_t i = 0; i < header.size(); ++i) {
                const std::string& field = file.field(2 + i);
                // A dash leaves the entry as it is, which is null unless an earlier row of the
                // same class and type set it.
                if (field == "-") continue;
                SoundData* sound = findSound(field);
                if (!sound)
                    file.fail(header[i]->tag + " specifies unknown sound (" + field +
                              ") for type: " + soundClassSoundTypeNames[type]);
                header[i]->classSounds[type][current->id] = sound;
            }
        }
    });
}

bool MaterialData::rollIgnition(int heat) const {
    // The heat test also keeps the division below from dividing by zero, and an early return draws
    // no random number.
    if (ignitionThreshold < 0 || burnFuel == 0 || heat <= 0) return false;
    // The division drops the remainder: threshold 20 gives 10 - 3 = 7 percent at heat 6 and 10 - 6
    // = 4 percent at heat 3. Threshold 0 gives 10 percent at any positive heat.
    return randomGen.percent(10 - ignitionThreshold / heat);
}
