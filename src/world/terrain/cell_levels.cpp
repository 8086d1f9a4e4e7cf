// A cell's fire and smoke levels, what they take from a view ray, and the support links
// recorded when the map is built.

#include <algorithm>

#include "data/cell_data.h"
#include "world/battlescape.h"
#include "world/sight/sight_map.h"
#include "world/sight/view_attenuation.h"
#include "world/terrain/cell.h"
#include "world/terrain/support_links.h"

namespace {

/// The cell at a position that lies in the map and is not open air.
const Cell* solidCellAt(const Pos3D& p) {
    // The bounds test precedes the lookup, so a caller may pass a neighbour position beyond the
    // map's edge and simply get null.
    if (!cellMap.inBounds(p)) return nullptr;
    const Cell* cell = cellMap.at(p).get();
    return cell && !cell->isEmpty() ? cell : nullptr;
}

}  // namespace

// Side effects follow only a change between burning and not burning: from 3 to 5 the method
// returns early, while from 2 with a delta of -4 the level stops at 0 and the cell is marked. A
// cell that catches fire loses its smoke.
void Cell::modFireLevel(int delta) {
    const bool burned = fireLevel != 0;
    fireLevel = std::max(0, fireLevel + delta);
    const bool burns = fireLevel != 0;
    if (burned == burns) return;
    sightMap.markCell(pos);
    if (battleScape) battleScape->flagFireLightChanged();
    if (burns) clearSmoke();
}

void Cell::extinguish() {
    if (fireLevel == 0) return;
    if (battleScape) battleScape->flagFireLightChanged();
    sightMap.markCell(pos);
    fireLevel = 0;
}

void Cell::modSmokeLevel(int delta) {
    // Density is noted before the change, because sight is flagged only when the level crosses
    // kViewDenseSmoke; other changes just mark the cell.
    const bool dense = smokeLevel >= kViewDenseSmoke;
    const int before = smokeLevel;
    smokeLevel = std::clamp(smokeLevel + delta, 0, kMaxSmokeLevel);
    if (smokeLevel != before) sightMap.markCell(pos);
    if (dense != (smokeLevel >= kViewDenseSmoke) && battleScape) battleScape->flagSightChanged();
}

void Cell::clearSmoke() {
    // Both tests need the old level, so the reset to 0 comes last.
    if (smokeLevel >= kViewDenseSmoke && battleScape) battleScape->flagSightChanged();
    if (smokeLevel != 0) sightMap.markCell(pos);
    smokeLevel = 0;
}

int Cell::getFireSoundWeight(int weight) const {
    const Prop* p = prop.get();
    return weight * (fireLevel + (p ? p->getFireLevel() : 0));
}

void Cell::attenuateView(int& budget, float w, int eyeHeight, int eyeLevel, int cellLevel) const {
    budget -= smokeViewCost(smokeLevel);
    if (const Prop* p = prop.get()) p->attenuateView(budget, w, eyeHeight, eyeLevel, cellLevel);
}

void Cell::findLinks() {
    if (!data) return;
    auto link = [&](int d) {
        if (solidCellAt(pos + supportSteps[d])) links.push_back(d);
    };
    if (data->sideSupport != 0)
        for (int d = 0; d < 4; ++d) link(d);
    // Any non-zero vertical support links direction 4, and the value 2 adds those from 5 on. Links
    // are appended, so a second call would record them twice.
    if (data->verticalSupport != 0) link(4);
    if (data->verticalSupport == 2)
        for (int d = 5; d < kSupportDirections; ++d) link(d);
}

int Cell::countLinks(bool& fromBelow) const {
    fromBelow = false;
    int count = 0;
    for (int d = 0; d < kSupportDirections; ++d) {
        // Link d leads from a supporter to its own position plus supportSteps[d], so this cell's
        // supporter is looked up one step back.
        const Cell* supporter = solidCellAt(pos - supportSteps[d]);
        if (!supporter || !supporter->hasLinkTo(d)) continue;
        ++count;
        if (d > 3) fromBelow = true;
    }
    return count;
}

void Cell::updateLinkCount() {
    linkedCount = countLinks(linkedFromBelow);
}

bool Cell::hasLinkTo(int direction) const {
    return std::find(links.begin(), links.end(), direction) != links.end();
}

void Cell::removeLink(int direction) {
    auto it = std::find(links.begin(), links.end(), direction);
    if (it != links.end()) links.erase(it);
}
