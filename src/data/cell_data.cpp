/*
 * Reads the cell types of the battle map, one record of 33 fields per line, and then ties them
 * together. loadCells fills a heap-held CellData column by column and appends it to
 * cellCompendium, so a later line can refer to an earlier one by tag. processCells has to run once
 * the table is full, since it numbers the records by position and hands cells to the
 * special-ability effects waiting for them by name. A fatal fault in either throws out of the
 * step, and DatasetFile catches it.
 */
#include "data/cell_data.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/links.h"
#include "data/pending.h"
#include "data/pending_lookup.h"
#include "data/prop_data.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"

// Listed in the order of zMoveType, because readEnum returns the index of the matching word as the
// value: "SLOPE=" is entry 3, ZMOVE_SLOPE_LEVEL.
const char* const zMoveTypeNames[ZMOVE_TYPE_COUNT] = {"NONE", "VERT", "SLOPE", "SLOPE="};

Compendium<CellData> cellCompendium;
// Points into cellCompendium without owning the record, so it must be reset whenever that table is
// emptied.
const CellData* emptyCellRecord = nullptr;

namespace {

void resolveCells() {
    const std::string place = "GM::processCells()";
    for (size_t i = 0; i < cellCompendium.size(); ++i) cellCompendium[i]->id = static_cast<int>(i);
    checkMapKeysUnique(cellCompendium, place);
    int empty = getCompendiumIndex(cellCompendium, "Empty");
    // failAt throws, so the index below is never negative when it is used.
    if (empty < 0) DatasetFile::failAt("Empty cell record not found among objects", place);
    emptyCellRecord = cellCompendium[empty].get();
    logInfo("Finding special ability effect cells...");
    resolvePendingEffects(
        cellCompendium, "cell", pendingEffectCellNames, pendingEffectCellAbilities, pendingEffectCellEffects,
        place, [&](size_t index, const SpecialAbilityData* ability, SpecialAbilityEffect* effect) {
            // Compared by address, which is why emptyCellRecord must be set before the effects are
            // resolved.
            if (cellCompendium[index].get() == emptyCellRecord)
                DatasetFile::failAt(abilityTag(ability) + " not allowed to set EMPTY_CELL as target", place);
            // The link is a hook that may be unset, and the effect may be null; the check above
            // applies even then.
            if (datasetLinks.setEffectCell && effect)
                datasetLinks.setEffectCell(*effect, cellCompendium[index].get());
        });
}

}  // namespace

bool DataLoaders::loadCells(const std::string& path) {
    DatasetFile file(path, "Cells");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(33);
            auto owned = std::make_unique<CellData>();
            CellData& c = *owned;
            readTagAndName(file, c);
            // The longest name noted here sets the limit for cell names in saved games: 20 letters
            // plus the 8 of ", sloped" allow 28.
            noteDataText(DataTexts::CellNames, c.name);
            const std::string& tag = c.tag;

            c.mapKey = decodeMapKey(file.field(2));
            c.ascii = decodeAsciiType(file.field(3));
            c.sideAscii = decodeAsciiType(file.field(4));
            c.color = file.colorField(5);
            c.material = readMaterial(file, tag, file.field(6));
            c.verticalSupport = file.intField(7);
            c.sideSupport = file.intField(8);
            c.stability = file.intOrNone(9);
            c.integrity = file.intOrNone(10);
            c.smashThreshold = file.intOrNone(11);

            const std::string& destroyed = file.field(12);
            // A leading '-' means that there is none, so no tag used here may begin with one. The
            // record being read is not in the table yet, so naming its own tag does not find it.
            if (!destroyed.empty() && destroyed[0] != '-') {
                c.destroyedCell = getCompendiumIndex(cellCompendium, destroyed);
                if (c.destroyedCell < 0)
                    file.fail(tag + " specifies unknown destroyedCell type: " + destroyed);
            }
            const std::string& rubble = file.field(13);
            if (!rubble.empty() && rubble[0] != '-') {
                c.rubble = readRubbleProp(file, tag, rubble);
            }

            c.announceDestruction = readFlag(file.field(14));
            c.blastResistance = file.intOrNone(15);
            c.transparent = readFlag(file.field(16));
            c.floorTransparent = readFlag(file.field(17));
            c.blocksProjectiles = readFlag(file.field(18));
            c.floorBlocksProjectiles = readFlag(file.field(19));
            c.blocksExplosions = readFlag(file.field(20));
            c.floorBlocksExplosions = readFlag(file.field(21));
            c.blocksSmoke = readFlag(file.field(22));
            c.floorBlocksSmoke = readFlag(file.field(23));
            c.passable = readFlag(file.field(24));
            c.moveCost = file.intOrNone(25);
            c.blocksUpperBody = readFlag(file.field(26));
            c.zMove = file.readEnum(zMoveTypeNames, ZMOVE_TYPE_COUNT, "zMoveType", tag, file.field(27));
            // Depends on both the glyph and zMove having been read; the fault is fatal and ends
            // the loading of the cells.
            if ((c.zMove == ZMOVE_SLOPE || c.zMove == ZMOVE_SLOPE_LEVEL) && c.ascii != '.')
                DatasetFile::failAt(
                    "Cell \"" + tag + "\" is slope-enabled but uses ASCII char other than '.'",
                    "GM::loadDataset()");
            c.shaded = readFlag(file.field(28));
            parseTraitList(path, file.lineNumber(), file.field(29), tag, c.traits, 29);
            c.silent = readFlag(file.field(30));
            // The silent flag is an input to the footstep reader, so column 30 has to be read
            // before column 31.
            c.footstep = readFootstep(file, tag, file.field(31), c.silent);
            c.destructionSound = readSound(file, file.field(32), tag, "destruction sound");

            cellCompendium.push_back(std::move(owned));
            // Runs after the append, so the new record is the last one in the table being checked.
            // From the move on, owned is null and the record is reached through back().
            checkDuplicateTag(file, cellCompendium,
                              [](const CellData& r) -> const std::string& { return r.tag; });
            logVerbose("..." + cellCompendium.back()->tag);
        }
    });
}

void DataLoaders::processCells() {
    DatasetFile::runStep(resolveCells);
}
