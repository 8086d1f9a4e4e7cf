// The battle's world from the mode's two character grids: one cell per position, the props in
// their cells, slopes, oriented glyphs and the support links that falling and collapse rest on.

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/map_keys.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/world_factories.h"

namespace {

const char* const kBuildPlace = "BS::initialize()";

/// Which part of the map a position lies in, for the messages about unknown keys: the Cataclysm
/// area of its 10 by 10 block where the battle has an area grid covering it, else the mode.
std::string areaName(const BattleScape& battle, int x, int y) {
    const Matrix2D<int32_t>& areas = battle.cataclysmAreaTypes;
    if (areas.inBounds(x / 10, y / 10) && battleHooks.cataclysmAreaName) {
        const std::string name = battleHooks.cataclysmAreaName(areas.at(x / 10, y / 10));
        if (!name.empty()) return name;
    }
    return gameMode >= 0 && gameMode < kGameModeCount ? gameModeNames[gameMode] : "unknown mode";
}

/// Where the key at a position was read, as " (FILE, line N)", when the map's loader said so.
std::string keySource(const BattleScape& battle, int x, int y, int z) {
    const Matrix3D<int32_t>& lines = battle.mapKeyLines;
    if (battle.mapKeyFile.empty() || !lines.inBounds(x, y, z) || lines.at(x, y, z) <= 0) return "";
    return " (" + printableText(battle.mapKeyFile) + ", line " + intToString(lines.at(x, y, z)) + ")";
}

std::string keyText(int key) {
    return printableText(std::string(1, static_cast<char>(key)));
}

template <typename F>
void forEachPosition(F&& visit) {
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z) visit(x, y, z);
}

}  // namespace

bool Battle::buildMapFromChars(const Matrix3D<int>& cellChars, const Matrix3D<int>& propChars) {
    const int sizeX = cellMap.getSizeX(), sizeY = cellMap.getSizeY(), sizeZ = cellMap.getSizeZ();
    const Pos3D size(sizeX, sizeY, sizeZ);
    if (cellChars.getMaxPos() != cellMap.getMaxPos() || propChars.getMaxPos() != cellMap.getMaxPos()) {
        logError("Character grids of another size than the map " + toString(size), kBuildPlace);
        return false;
    }

    const MapKeys keys;
    for (int x = 0; x < sizeX; ++x)
        for (int y = 0; y < sizeY; ++y)
            for (int z = 0; z < sizeZ; ++z) {
                const int key = cellChars.at(x, y, z);
                const CellData* type = keys.cell(key);
                if (!type) {
                    logFatal("Read unknown map Cell key from area " + areaName(*this, x, y) + ", floor " +
                                 intToString(z) + ": '" + keyText(key) + "'" + keySource(*this, x, y, z),
                             kBuildPlace);
                    return false;
                }
                auto cell = std::make_unique<Cell>(type);
                cell->setPos(x, y, z);
                cellMap.at(x, y, z) = std::move(cell);
            }
    logInfo("...created " + std::to_string(int64_t{sizeX} * sizeY * sizeZ) + " cells", kBuildPlace);

    adjustSlopes(Pos3D(0, 0, 0), size);
    logInfo("...adjusted slopes", kBuildPlace);

    logInfo("Loading props...", kBuildPlace);
    int placed = 0;
    forEachPosition([&](int x, int y, int z) {
        const int key = propChars.at(x, y, z);
        if (MapKeys::isNoProp(key)) return;
        const PropData* type = keys.prop(key);
        if (!type) {
            logFatal("Read unknown map Prop key from area " + areaName(*this, x, y) + ", floor " +
                         intToString(z) + ": '" + keyText(key) + "'" + keySource(*this, x, y, z),
                     kBuildPlace);
            return;
        }
        const Handle<Prop> h = WorldFactories::createProp(type);
        Prop* prop = h.get();
        if (!prop) return;
        cellMap.at(x, y, z)->setProp(h);
        prop->setPos(x, y, z);
        prop->startEffects();
        if (key == type->openMapKey) prop->setOpenLook();
        ++placed;
    });
    logInfo("...created " + intToString(placed) + " props", kBuildPlace);

    forEachPosition([&](int x, int y, int z) {
        setOrientedAsciiCell(x, y, z);
        setOrientedAsciiProp(Pos3D(x, y, z));
    });
    logInfo("...special cells/props modified", kBuildPlace);

    // Every link must exist before any count: a count looks at the neighbours' links.
    forEachPosition([](int x, int y, int z) {
        Cell& cell = *cellMap.at(x, y, z);
        cell.findLinks();
        if (Prop* prop = cell.getProp().get()) prop->findLinks();
    });
    forEachPosition([](int x, int y, int z) {
        Cell& cell = *cellMap.at(x, y, z);
        cell.updateLinkCount();
        if (Prop* prop = cell.getProp().get()) prop->updateLinkCount();
    });
    logInfo("...cell/prop support initialized", kBuildPlace);
    return true;
}
