#pragma once
// The Cataclysm spawning script: its top level reads the lines (conditions, global lists, areas,
// targets, commands) and hands the spawning commands to the blocks; and, once for every block,
// how a block finds the slots it spawns into and turns script coordinates into map coordinates.

#include <iosfwd>
#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class BattleScape;
class Entity;

/// 0: every slot holding the current area; 1: the whole map; 2 to 7: one slot drawn by spawn
/// weight 1 to 6.
extern int spawnTarget;
/// Per spawn weight, its sum over the slots of the map (at least 1).
extern int areaWeightTotals[6];

/// What a script run keeps between lines; the blocks read and change it.
struct CataclysmScriptRun {
    /// Index in cataclysmAreas of the area last named by an area line.
    int area = 999999;
    /// The current target's lists, in area coordinates; emptied by every area or target line.
    std::vector<Cube> cubes;
    std::vector<std::string> items;
    std::vector<std::string> entities;
    /// The unit last spawned as a leader; kept for the whole run.
    Handle<Entity> leader;
};

/// The spawning blocks. Each is handed the line's tokens (the first without its condition
/// prefix) and the line number; false means it ended in a FATAL entry and the run stops.
class CataclysmScriptBlocks {
public:
    virtual ~CataclysmScriptBlocks() = default;
    virtual bool spawnItem(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                           int lineNumber) = 0;
    virtual bool spawnItems(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                            int lineNumber) = 0;
    virtual bool spawnEntity(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                             int lineNumber) = 0;
    virtual bool spawnEntities(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                               int lineNumber) = 0;
    virtual bool spawnProp(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                           int lineNumber) = 0;
};

/// Runs the data folder's "/maps/cataclysm_spawning.xt" (the Cataclysm forces of the set-up).
/// False after a FATAL entry.
bool runCataclysmSpawningScript(BattleScape& battle, CataclysmScriptBlocks& blocks);
/// Runs a script read from the stream; the messages name the spawning script all the same.
/// Every count, position and cube is read first with the blocks' own readers, on every line
/// whether it runs or not, so a number no map can hold is refused whatever the layout.
bool runCataclysmSpawningScript(BattleScape& battle, CataclysmScriptBlocks& blocks, std::istream& in);
/// Reads every line of the script as a run would, each condition holding and each area on the
/// map, with blocks that read their lines without spawning (BattleScriptBlocks::readOnly): the
/// lines a layout or a draw skips are read too. False after the FATAL entry (file and line) of
/// the first line a run would refuse.
bool checkCataclysmSpawningScript(BattleScape& battle, CataclysmScriptBlocks& blocks, std::istream& in);

/// Resolves spawnTarget to a slot: 0 leaves x and y alone (every slot of the area is meant), 1
/// gives (0, 0), 2 to 7 draws one by its spawn weight. False when nothing can be drawn.
bool cataclysmPickAreaSlot(const BattleScape& battle, int& x, int& y);
/// The slots a block spawns into: every slot holding the area (x outer) for target 0, else the
/// one slot picked. False (no slots) when the pick fails.
bool cataclysmTargetSlots(const BattleScape& battle, int area, std::vector<Pos2D>& slots);
/// A script position in the slot as a map position: unchanged for the whole-map target, else
/// turned with the slot and moved to its origin.
Pos3D cataclysmScriptPos(const BattleScape& battle, const Pos2D& slot, const Pos3D& position);
/// The same for both corners of a cube, first corner first; they may come out in either order.
Cube cataclysmScriptCube(const BattleScape& battle, const Pos2D& slot, const Cube& cube);
