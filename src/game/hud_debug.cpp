// The head-up display's debug rows, all clear of the minilog: the battle's rules, the cell under
// the pointer, the path preview, the newest recorded shot, the focus side and the pointer's
// console cell; below the minilog the view and the ambient sound under the pointer.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/mouse.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

/// The path preview modes: 1 the path to the pointer, 2 the reach.
constexpr int kHudPathDirect = 1;

std::string debugPos(const Pos3D& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

}  // namespace

void CHud::renderDebugRows(Entity* acting, bool mouseOnMap, const Pos2D& mouse) {
    if (!battleScape || !mapView) return;
    const BattleScape& b = *battleScape;
    const CMap& map = *mapView;
    const int z = map.getZView();
    print(0, 19, "Round=" + std::to_string(b.getRound()));
    print(0, 20, "Hour=" + std::to_string(b.getHourOfDay()));
    print(0, 21, "Gravity=" + std::to_string(b.isGravityOn() ? 1 : 0));
    const Cell* cell =
        mouseOnMap && cellMap.inBounds(mouse.x, mouse.y, z) ? cellMap.at(mouse.x, mouse.y, z).get() : nullptr;
    // Every row ends above the minilog, which hides what lies under it: the cell under the
    // pointer in one run (where, how far, the blast, the top item, smoke and fire), then the path
    // preview with its price in TU and stamina on one row.
    const Pos3D target = mouseOnMap ? Pos3D(mouse.x, mouse.y, z) : Pos3D(-1, -1, z);
    print(0, 22, "mapxyz=" + debugPos(target));
    if (acting) {
        const Pos3D from = acting->getOrigin();
        print(0, 23, "range=" + std::to_string(mouseOnMap ? distance(from, target) : -1));
        if (mouseOnMap) {
            std::vector<Pos3D> ray;
            b.getLine3D(from.x, from.y, from.z, target.x, target.y, target.z, &ray);
            print(0, 24, "ray cells=" + std::to_string(ray.size()));
        }
    }
    if (mouseOnMap) {
        const WindowMatrix3D<int32_t>& blast = b.getBlastDebugMap();
        print(0, 25, "Expl.Dmg=" + std::to_string(blast.at(mouse.x, mouse.y, z)));
        const Item* top = cell ? cell->getTopItem().get() : nullptr;
        print(0, 26, "topItem=" + (top ? top->getName() : std::string("None")));
    }
    if (cell) {
        print(0, 27, "Smoke(C)=" + std::to_string(cell->getSmokeLevel()));
        print(0, 28, "Fire (C)=" + std::to_string(cell->getFireLevel()));
        const Prop* prop = cell->getProp().get();
        print(0, 29, "Fire (P)=" + std::to_string(prop ? prop->getFireLevel() : -1));
        const Entity* unit = cell->getEntity().get();
        print(0, 30, "Fire (E)=" + std::to_string(unit ? unit->getFireLevel() : -1));
    }
    if (map.pathPreviewMode == kHudPathDirect) {
        print(0, 31, "path=" + std::to_string(map.pathCells.size()));
        print(0, 32, "TU=" + std::to_string(map.pathTUCost) + " ST=" + std::to_string(map.pathStaminaCost));
    } else {
        print(0, 31, map.pathPreviewMode == 0 ? "path=none" : "path=dijkstra");
    }
    print(0, 33, "lenientLOF=" + std::to_string(b.isLenientLOF() ? 1 : 0));
    print(0, 34, "tOffset=" + debugPos(map.lofPreview ? map.previewAimOffset : Pos3D(0, 0, 0)));
    if (recentShots.empty()) {
        print(0, 35, "last shot: None");
    } else {
        const ShotRecord& shot = recentShots.front();
        const bool hit = shot.positions[0] == shot.positions[1];
        print(0, 35, std::string("last shot: ") + (hit ? "Hit" : "Miss"));
        print(0, 36, "intendTarg=" + debugPos(shot.positions[0]));
        print(0, 37, "actualTarg=" + debugPos(shot.positions[1]));
        print(0, 38, "tOffset=" + debugPos(shot.positions[2]));
        if (!hit) print(0, 39, "dev=" + debugPos(shot.positions[3]));
    }
    const Faction* focus = map.getFocusFaction();
    print(0, 40, "focusFaction=" + std::to_string(focus ? focus->getId() : -1));
    const Pos2D pointer = ::mouse ? ::mouse->getCell() : Pos2D(-1, -1);
    print(0, 41, "consolexy=" + std::to_string(pointer.x) + "," + std::to_string(pointer.y));
    print(0, 57, "zView=" + std::to_string(z));
    print(0, 58, "roofView=" + std::to_string(map.roofView ? 1 : 0));
    std::string volume = "NA";
    if (cell && !cell->getAmbientSounds().empty())
        volume = std::to_string(cell->getAmbientSounds().front()->volume);
    print(0, 59, "ambient vol=" + volume);
}
