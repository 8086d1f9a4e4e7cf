/*
 * Works out what small battle windows contain and where they stand as plain values, so the window
 * code only has to build consoles from the results. The filter, the placing and the blip choice
 * depend on their arguments alone, while scanColumns also reads the cell map and marks an area in
 * the battlescape. The -1 and the 0 that scanColumns can leave in its grid both give no blip in
 * blipIndex.
 */
#include "game/battle_window_rules.h"

#include <algorithm>
#include <string>

#include "abilities/ability_enums.h"
#include "abilities/manual_use.h"
#include "abilities/special_ability.h"
#include "effects/sound_playback.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

std::function<void(int sound)> battleWindowSound = playInternalSound;

std::vector<size_t> filterAbilityOffers(const std::vector<AbilityOffer>& offers) {
    std::vector<size_t> kept(offers.size());
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = i;
    // Going down from the last index means only higher ones have been erased, so i is still in
    // kept and the find succeeds. It also decides who survives when all would be dropped: of three
    // such offers 2 and 1 go and 0 stays. An empty list comes back empty without an error.
    for (size_t i = offers.size(); i-- > 0;) {
        const SpecialAbilityData* a = offers[i].data;
        const bool drop = !a || a->SELECT == SA_SELECTABLE_NEVER ||
                          (a->SELECT == SA_SELECTABLE_WHILE_CONDITIONS_PASS &&
                           offers[i].validity == SA_USE_CONDITIONS_FAILED);
        if (!drop) continue;
        if (kept.size() == 1) {
            logError("Found no selectable SA", "showAbilities");
            break;
        }
        kept.erase(std::find(kept.begin(), kept.end(), i));
    }
    if (kept.size() > static_cast<size_t>(kMostAbilityLines)) {
        logError("Too many special abilities to show in CAbilities (" + std::to_string(kept.size()) + " > " +
                     std::to_string(kMostAbilityLines) + ")",
                 "showAbilities()");
        kept.resize(kMostAbilityLines);
    }
    return kept;
}

Rect windowBesideUnit(const Pos3D& origin, const Pos2D& viewOffset, int width, int height,
                      const std::function<int(const Pos2D& mapCell)>& screenColumn) {
    // The map view covers the screen's first 120 columns and its 60 rows.
    constexpr int kMapRight = 120, kScreenRows = 60;
    const int row = origin.y + viewOffset.y;
    int x = screenColumn(Pos2D(origin.x + viewOffset.x + 1, row));
    // At width 42 a right-hand column of 90 would end at 132, past 120, so the window ends just
    // before the unit's own column instead.
    if (x + width > kMapRight) x = screenColumn(Pos2D(origin.x + viewOffset.x, row)) - width;
    // Row 58 with height 5 would reach 63, so the window starts at row 55.
    const int y = row + height > kScreenRows ? kScreenRows - height : row;
    return Rect(x, y, width, height);
}

Rect scannerFrame(const Pos3D& centre, int range, const Pos2D& viewOffset) {
    // One cell more than the range on either side: range 5 gives side 13, with the centre 6 cells
    // in.
    const int side = 2 * range + 3;
    return Rect(centre.x + viewOffset.x - side / 2, centre.y + viewOffset.y - side / 2, side, side);
}

Pos2D scannerCloseButtonPlace(const Rect& frame, const Pos2D& buttonPlace, bool wideFont,
                              const Pos2D& mapViewSize) {
    Pos2D place = buttonPlace;
    // The button's place is relative to the frame, so the frame's corner is added before comparing
    // with the map view.
    if (frame.x + place.x >= mapViewSize.x) place.x = wideFont ? 1 : 2;
    if (frame.y + place.y >= mapViewSize.y) place.y = 0;
    return place;
}

namespace {

/// What one counting cell adds to its column's scan.
int scanValueOf(const SpecialAbilityEffect& effect, const Cell& cell) {
    const Entity* unit = cell.getEntity().get();
    switch (effect.scan) {
        case SA_SCAN_MOTION:
            return unit ? unit->getMotion() : 0;
        case SA_SCAN_TRAIT: {
            const int t = effect.trait;
            int sum = cell.getTraitDegree(t);
            if (const Prop* prop = cell.getProp().get()) sum += prop->getTraitDegree(t);
            if (unit) sum += unit->getTraitDegree(t);
            for (const Handle<Item>& h : cell.getItems())
                if (const Item* item = h.get()) sum += item->getTraitDegree(t);
            return sum;
        }
        default:
            return 0;
    }
}

}  // namespace

bool scanColumns(const SpecialAbilityEffect& effect, const Pos3D& centre, Handle<Entity> user, int side,
                 Matrix2D<int>& grid) {
    grid.create(side, side, 0);
    if (!battleScape) return false;
    const int radius = side / 2;
    // Must come before the stamp is read: the cells of this area are told from older marks by the
    // current stamp.
    battleScape->markArea(centre.x, centre.y, centre.z, radius, effect.vRange, effect.aoeShape);
    if (effect.aoeVis != SA_VIS_ANY && !user.get()) return false;
    const Matrix3D<int32_t>& marks = battleScape->getAreaMarks();
    const int32_t stamp = battleScape->areaMarkStamp;
    // Marks sized unlike the cell map can't be indexed by its cells; no level counts then, and the
    // columns on the map get -1.
    const bool marked = marks.getMaxPos() == cellMap.getMaxPos();
    const int zLow = std::max(0, centre.z - effect.vRange);
    const int zHigh = std::min(cellMap.getSizeZ() - 1, centre.z + effect.vRange);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const int x = centre.x - radius + i, y = centre.y - radius + j;
            if (!cellMap.inBounds(x, y, 0)) continue;
            bool found = false;
            int sum = 0;
            for (int z = zLow; z <= zHigh; ++z) {
                if (!marked || marks.at(x, y, z) != stamp) continue;
                if (checkSaTargetValidity1(x, y, z, user, effect.aoeVis) != -1) continue;
                found = true;
                if (const Cell* cell = cellMap.at(x, y, z).get()) sum += scanValueOf(effect, *cell);
            }
            grid.at(i, j) = found ? sum : -1;
        }
    return true;
}

int blipIndex(int value, int interval, int blipCount) {
    const int step = std::max(1, interval);
    if (blipCount < 1 || value < step) return -1;
    // With interval 3 and 5 blips, value 7 gives 7 / 3 - 1 = 1, and value 30 gives 9, capped to 4.
    return std::min(value / step - 1, blipCount - 1);
}
