/*
 * Reads the explosions, one per line of 14 fields, into explosionCompendium. Numbers are checked
 * against the limits of the header and particles against the type their role needs, so a bad value
 * stops loading at its own line. Special abilities load later than explosions, so their names are
 * only put aside in a pending list here.
 */
#include "data/explosion_data.h"

#include <tuple>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/record_fields.h"

Compendium<ExplosionData> explosionCompendium;

bool DataLoaders::loadExplosions(const std::string& path) {
    DatasetFile file(path, "Explosions");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(14);
            auto e = std::make_unique<ExplosionData>();
            // Refers to the reader's field, not to the record, so it stays usable after the record
            // is moved away, but only until the next line is read.
            const std::string& tag = file.field(0);
            e->tag = tag;
            e->damageType =
                file.readEnum(damageTypeNames, DAMAGE_TYPE_COUNT, "damageType", tag, file.field(1));
            e->power = file.intOrNone(2);
            e->powerSpread = file.intOrNone(3);
            // Checks both numbers with one test and one message, with the column kept alongside to
            // quote the text as written. A "-" was read as 0 and passes, as does 10000; -1 and
            // 10001 are fatal.
            for (const auto& [value, column, name] :
                 {std::tuple{e->power, 2, "power"}, std::tuple{e->powerSpread, 3, "power spread"}})
                if (value < 0 || value > kMaxExplosionPower)
                    file.fail(tag + " specifies a " + name + " of " + file.field(column) +
                              " (expected 0 to " + std::to_string(kMaxExplosionPower) + ")");
            e->radius = file.intOrNone(4);
            if (e->radius < 0 || e->radius > kMaxExplosionRadius)
                file.fail(tag + " specifies a radius of " + file.field(4) + " (expected 0 to " +
                          std::to_string(kMaxExplosionRadius) + ", the largest map side)");
            e->ignoresTerrain = readFlag(file.field(5));
            e->noFusedItem = true;
            // A "-" leaves the index at -1, meaning no particle. For a name, the not-found test
            // has to come before the type test, because -1 is no index to ask a type for.
            if (const std::string& f = file.field(6); f != "-") {
                e->particle = findParticle3D(f);
                if (e->particle < 0) file.fail(tag + " specifies unknown particle (" + f + ")");
                if (particle3DType(e->particle) != PARTICLE_BLA)
                    file.fail(tag + " specifies non-explosion particle (" + f + ")");
            }
            if (const std::string& f = file.field(7); f != "-") {
                e->fluffParticle = findParticle3D(f);
                if (e->fluffParticle < 0) file.fail(tag + " specifies unknown fluff particle (" + f + ")");
                if (particle3DType(e->fluffParticle) != PARTICLE_GEN)
                    file.fail(tag + " specifies non-generic fluff particle (" + f + ")");
            }
            e->sound = readSound(file, file.field(8), tag, "sound");
            e->noViewFocus = readFlag(file.field(9));
            // Pushed for every explosion, even when the field is "-", so the names stay in step
            // with the records in loading order.
            pendingExplosionAbilityNames.push_back(file.field(10));
            e->combatText1 = textOrEmpty(file.field(11));
            e->combatText2 = textOrEmpty(file.field(12));
            e->combatText3 = textOrEmpty(file.field(13));
            // The pointer e is empty after this line, so the duplicate check reads the record
            // through the compendium.
            explosionCompendium.push_back(std::move(e));
            checkDuplicateTag(file, explosionCompendium,
                              [](const ExplosionData& r) -> const std::string& { return r.tag; });
        }
    });
}
