/*
 * Takes the program from a started engine to a running game and back. After initialize, startGame
 * fills the globals gameData and battleScape, with a fresh Battle or through unserialize, and
 * endGame empties them. Because unserialize refuses to run while either global is set, endGame
 * must come between two games. A startGame that fails leaves what it had already created for
 * endGame to clear, which is how loadGame handles it.
 */
#include "game/gm.h"

#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "effects/particle3d_engine.h"
#include "effects/sound_commands.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "game/command_help.h"
#include "game/dataset_registration.h"
#include "game/engine_hooks.h"
#include "game/help_history.h"
#include "game/mission_console.h"
#include "interface/mission_results.h"
#include "missions/spawners.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/world_objects.h"

GM* gm = nullptr;
GameData* gameData = nullptr;
XColor panicColors[4];
std::function<bool()> datasetLoader = [] { return DataLoaders::loadDataset(); };

namespace {

const char* const kInitPlace = "GM::initialize()";

/// The glyph codes past 127 that the fonts draw from other places of their sheets: codes 128 to
/// 157 are the named glyphs of the data files.
void mapNonStandardGlyphs() {
    // Fonts 0 and 1 share codes 128 to 157; font 1 alone goes on from 158 to 238, each range
    // starting where the one before ended.
    for (int font = 0; font <= 1; ++font) {
        engine.mapGlyphRange(font, 128, 140, 8, 4);
        engine.mapGlyphRange(font, 141, 152, 8, 5);
        engine.mapGlyphRange(font, 153, 155, 11, 1);
        engine.mapGlyphRange(font, 156, 157, 30, 2);
    }
    engine.mapGlyphRange(1, 158, 165, 0, 4);
    engine.mapGlyphRange(1, 166, 173, 0, 5);
    engine.mapGlyphRange(1, 174, 181, 0, 6);
    engine.mapGlyphRange(1, 182, 189, 0, 7);
    // Neighbouring places alternate between two runs of codes: with j = 3, code 193 goes to (14,
    // 6) and code 201 to (15, 6), beside it.
    for (int j = 0; j < 8; ++j) {
        engine.mapGlyph(1, 190 + j, 8 + 2 * j, 6);
        engine.mapGlyph(1, 198 + j, 9 + 2 * j, 6);
        engine.mapGlyph(1, 206 + j, 8 + 2 * j, 7);
        engine.mapGlyph(1, 214 + j, 9 + 2 * j, 7);
    }
    engine.mapGlyphRange(1, 222, 229, 21, 5);
    engine.mapGlyphRange(1, 230, 232, 29, 5);
    engine.mapGlyphRange(1, 233, 235, 29, 6);
    engine.mapGlyphRange(1, 236, 238, 29, 7);
    engine.mapGlyphRange(2, 0, 255, 0, 0);
}

}  // namespace

// The game's objects go first, while the dataset records still exist.
GM::~GM() {
    endGame();
    clearDatasetRecords();
}

bool GM::initialize() {
    logOpenBlock("Initializing game", kInitPlace);
    randomGen.seedFromTime();
    logInfo("Mapping non-standard glyphs", kInitPlace);
    mapNonStandardGlyphs();
    panicColors[0] = gray9;
    panicColors[1] = panicColors[2] = yellow5;
    panicColors[3] = red5;
    logInfo("Reading help history", kInitPlace);
    readHelpHistory();
    logInfo("Building command help table", kInitPlace);
    initCommandHelpTable();

    // Must precede the load: a dataset without a registered loader is only opened and reported as
    // not built.
    registerDatasetLoaders();
    if (!datasetLoader()) {
        logFatal("Failed to load objects", kInitPlace);
        JLog::closeBlock(2);
        return false;
    }
    logInfo("Creating game consoles", kInitPlace);
    missionConsole = new CMission();
    if (audio) audio->setVolume(masterVolume);
    engine.setFontSetHook(onFontSetChanged);
    engine.setNoOtherFontSetHook(onNoOtherFontSet);
    // The path-search costs of unit movement and support come with the movement rules.
    JLog::closeBlock(2);
    return true;
}

bool GM::startGame(bool newGame, const std::string& savePath) {
    logOpenBlock("Starting game", "GM::startGame()");
    logInfo("Starting 3D particle engines", "GM::startGame()");
    createParticleEngines();
    if (newGame) {
        logInfo("Preparing new game data", "GM::startGame()");
        gameData = new GameData();
        const Pos3D size = battleMapSize(gameMode);
        auto* battle = new Battle();
        // The global is set before the battle initializes, so one that fails here is still deleted
        // by endGame.
        battleScape = battle;
        if (!battle->initialize(size.x, size.y, size.z)) {
            logFatal("Failed to initialize BattleScape", "GM::startGame()");
            JLog::closeBlock(2);
            return false;
        }
    } else if (!unserialize(savePath)) {
        JLog::closeBlock(2);
        return false;
    } else {
        restartAnimations();
    }
    JLog::closeBlock(2);
    return true;
}

void GM::restartAnimations() {
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                Cell* cell = cellMap.at(x, y, z).get();
                if (!cell) continue;
                if (Prop* prop = cell->getProp().get()) prop->startAnimation();
                // Handles that resolve to no item are passed over.
                for (Handle<Item> h : cell->getItems())
                    if (Item* item = h.get()) item->startAnimation();
            }
}

// May run several times in a row, as when loadGame fails to load: deleting a null pointer does
// nothing, and both globals are nulled here. It also resets the two unique-unit flags, so loadGame
// copies them beforehand to put them back with the restored game.
void GM::endGame() {
    logOpenBlock("Ending game", "GM::endGame()");
    writeHelpHistory();
    // The shared sound loops and the ambient sound lose their channels with the game.
    stopAllSounds();
    deleteParticleEngines();
    clearWorldObjects();
    delete gameData;
    gameData = nullptr;
    delete battleScape;
    battleScape = nullptr;
    scorekeeper.reset();
    // The battle's save does not hold them: a loaded battle offers both units again.
    arrpFirstUniqueSpawned = arrpSecondUniqueSpawned = false;
    JLog::closeBlock(2);
}
