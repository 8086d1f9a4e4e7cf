// What a faction sees and whom it spotted, and the leadership rules of its members' morale.

#include <algorithm>

#include "data/name_tables.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

// Keeps one side's record of the units it has spotted and works out how its members' morale shifts
// with their leader's rank. The record is three parallel lists, unit, age and in-sight flag, which
// must grow and shrink together because one index serves them all. updateSpotted refreshes it from
// what the members view, and the queries read it: by age during the side's own turn, by flag
// otherwise. Morale changes reach conscious members only, and losses from a death shrink with the
// best leadership bonus among them.
const int leadershipBonuses[7] = {0, 0, 0, 10, 15, 20, 35};
// Like the bonuses above, indexed by rank once it passes a check against RANK_TYPE_COUNT, so both
// tables need at least that many entries.
const double deathLossFactors[7] = {1.0, 1.0, 1.0, 1.2, 1.3, 1.5, 1.75};

namespace {

// Returned by the nearest-unit searches when nobody qualifies; it is also their starting best, so
// a unit at this distance or beyond is never picked.
constexpr int kNoneFound = 9999;

int totalLightAt(const Pos3D& c) {
    if (!battleScape) return 0;
    const Matrix3D<int32_t>& light = battleScape->getLightMap();
    return light.inBounds(c) ? light.at(c) : 0;
}

}  // namespace

// ---- Sides and sight.

bool Faction::isHostileTo(Handle<Faction> other) const {
    return battleScape && battleScape->getAlliance(handle, other) == 0;
}

// Without an explored map nothing is hidden, and even cells outside the map count as seen.
bool Faction::canSee(int x, int y, int z) const {
    if (!exploredMap) return true;
    return exploredMap->inBounds(x, y, z) && exploredMap->at(x, y, z) != 0;
}

bool Faction::wasSeenAt(int x, int y, int z) const {
    return viewCounts.inBounds(x, y, z) && viewCounts.at(x, y, z) != 0;
}

int Faction::spottedIndex(Handle<Entity> entity) const {
    const auto it = std::find(spotted.begin(), spotted.end(), entity);
    return it == spotted.end() ? -1 : static_cast<int>(it - spotted.begin());
}

bool Faction::hasSpotted(Handle<Entity> entity) const {
    return spottedIndex(entity) >= 0;
}

bool Faction::isSpottedNew(Handle<Entity> entity) const {
    const int at = spottedIndex(entity);
    return at >= 0 && spottedAge[static_cast<size_t>(at)] == 0;
}

bool Faction::isSpottedFlagged(Handle<Entity> entity) const {
    const int at = spottedIndex(entity);
    return at >= 0 && spottedInSight[static_cast<size_t>(at)] != 0;
}

// The two tests can differ: a unit lost from sight keeps age 0 while its flag is cleared, so it
// still counts as seen during this side's own turn but not during another's.
bool Faction::seesEntity(Handle<Entity> entity) const {
    if (battleScape && battleScape->getCurrentFaction() == handle) return isSpottedNew(entity);
    return isSpottedFlagged(entity);
}

// Appends to the list without clearing what the caller already has in it.
void Faction::getVisibleSpotted(std::vector<Handle<Entity>>& list) const {
    for (Handle<Entity> h : spotted)
        if (seesEntity(h)) list.push_back(h);
}

void Faction::spotEntityInCell(const Cell& cell) {
    const Handle<Entity> h = cell.getEntity();
    if (h.isNull()) return;
    const int at = spottedIndex(h);
    if (at >= 0) {
        // Only the age is renewed; the in-sight flag is left for updateSpotted to settle.
        spottedAge[static_cast<size_t>(at)] = 0;
        return;
    }
    spotted.push_back(h);
    spottedAge.push_back(0);
    // Starts out of sight with age 0. If updateSpotted then sees the unit at that age, it only
    // sets the flag and reports no new sighting.
    spottedInSight.push_back(0);
}

void Faction::forgetSpotted(Handle<Entity> entity) {
    const int at = spottedIndex(entity);
    if (at < 0) return;
    spotted.erase(spotted.begin() + at);
    spottedAge.erase(spottedAge.begin() + at);
    spottedInSight.erase(spottedInSight.begin() + at);
}

// On a tie the unit earlier in the spotted list wins. When none qualifies, the handle behind
// nearest is left untouched.
int Faction::getNearestVisibleHostile(const Entity& viewer, Handle<Entity>* nearest) const {
    Pos3D from;
    viewer.getCenter(from);
    int best = kNoneFound;
    for (size_t i = 0; i < spotted.size(); ++i) {
        const Entity* unit = spotted[i].get();
        if (!unit || spottedAge[i] != 0 || unit->isUnconscious() || !isHostileTo(unit->getFaction()) ||
            !viewer.canSee(spotted[i]))
            continue;
        Pos3D to;
        unit->getCenter(to);
        const int d = distance(from, to);
        if (d < best) {
            best = d;
            if (nearest) *nearest = spotted[i];
        }
    }
    return best;
}

int Faction::getNearestConsciousMember(const Pos3D& p, int stopAt, int levelRange,
                                       int* levelDifference) const {
    int best = kNoneFound;
    for (Handle<Entity> h : members) {
        const Entity* unit = h.get();
        // The unconscious hear nothing: a sound is as loud as the nearest soldier awake finds it.
        if (!unit || unit->getLifeState() != 0) continue;
        Pos3D c;
        unit->getCenter(c);
        // Height only filters members here; the distance itself is measured in the plane.
        if (std::abs(c.z - p.z) > levelRange) continue;
        const int d = distance(Pos2D(c.x, c.y), Pos2D(p.x, p.y));
        if (d < best) {
            best = d;
            if (levelDifference) *levelDifference = c.z - p.z;
            // Any member within stopAt is near enough, so the result may not be the nearest of
            // all. With stopAt 5, a member at 4 ends the search even if a later one stands at 2.
            if (best <= stopAt) break;
        }
    }
    return best;
}

void Faction::updateMembersFOV() {
    for (Handle<Entity> h : members)
        if (Entity* unit = h.get()) unit->updateFOV(false, false);
}

// Fields of view come first, since updateSpotted asks each member whether a cell lies in its own.
void Faction::refreshVision() {
    for (Handle<Entity> h : members)
        if (Entity* unit = h.get()) unit->updateFOV(true, false);
    updateSpotted(true);
}

// Opens the whole map to this side: dropping the explored map makes canSee true everywhere, and
// cells whose view count was zero now pass wasSeenAt. Each call adds one more to every count.
void Faction::resetVision() {
    exploredMap.reset();
    const Pos3D size(viewCounts.getSizeX(), viewCounts.getSizeY(), viewCounts.getSizeZ());
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y)
            for (int z = 0; z < size.z; ++z) ++viewCounts.at(x, y, z);
}

bool Faction::updateSpotted(bool showLabels) {
    if (!battleScape) return false;
    std::vector<Handle<Entity>> sightings;
    // A unit of another side is seen in a cell a member sees, lit fully or enough for that
    // member's eyes.
    const auto seenBySomeone = [&](const Entity& unit) {
        for (const Pos3D& c : unit.getOccupied()) {
            if (!wasSeenAtPos(c)) continue;
            const int light = totalLightAt(c);
            // At this level the side's view count is enough; no single member's eyes or field of
            // view are asked.
            if (light == 255) return true;
            for (Handle<Entity> h : members) {
                const Entity* viewer = h.get();
                if (viewer && viewer->canSeeInLight(light) && viewer->isPosInFOV(c)) return true;
            }
        }
        return false;
    };
    // Sightings are the squad's news: the player's organisation (the first side) announces them
    // while it is not the computer's; another side at the keys (-noAI) spots silently.
    const bool announces = !aiDriver && id == 0;
    for (Handle<Faction> sideHandle : battleScape->getFactions()) {
        const Faction* side = sideHandle.get();
        if (!side) continue;
        for (Handle<Entity> h : side->members) {
            Entity* unit = h.get();
            // Skipped before the record is touched, so an unconscious unit keeps whatever age and
            // flag it had.
            if (!unit || unit->isUnconscious()) continue;
            const bool seen = side == this || seenBySomeone(*unit);
            const int at = spottedIndex(h);
            if (!seen) {
                // The entry stays with its age, so a later sighting can be told from a first one.
                if (at >= 0) spottedInSight[static_cast<size_t>(at)] = 0;
                continue;
            }
            const bool hostile = isHostileTo(sideHandle);
            int message = 0;
            if (at < 0) {
                spotted.push_back(h);
                spottedAge.push_back(0);
                spottedInSight.push_back(1);
                message = kCombatMsgSpotted;
            } else if (spottedAge[static_cast<size_t>(at)] > 0) {
                spottedAge[static_cast<size_t>(at)] = 0;
                spottedInSight[static_cast<size_t>(at)] = 1;
                message = kCombatMsgSpottedAgain;
            } else {
                spottedInSight[static_cast<size_t>(at)] = 1;
            }
            if (message != 0 && hostile) {
                // Collected even when the side spots silently, because the return value reports
                // new or renewed hostile sightings either way.
                sightings.push_back(h);
                // A hostile still in sight since the set-up's sighting was announced there.
                if (announces && !(message == kCombatMsgSpottedAgain && quietSightedAgain_))
                    COMBAT_MSG(message, "", "", "", unit);
            }
        }
    }
    if (announces && !sightings.empty() && showLabels && battleHooks.showMapLabels)
        battleHooks.showMapLabels(0, true, sightings);
    return !sightings.empty();
}

// ---- Morale.

int Faction::getLeadershipBonus() const {
    int best = 0;
    for (Handle<Entity> h : members) {
        const Entity* unit = h.get();
        if (!unit || unit->getLifeState() != 0) continue;
        const int rank = unit->getRank();
        if (rank >= 0 && rank < RANK_TYPE_COUNT) best = std::max(best, leadershipBonuses[rank]);
    }
    return best;
}

int Faction::scaleMoraleGain(int n) const {
    // Multiplies before dividing so that small amounts keep their bonus: 7 with a bonus of 15
    // gives 805 / 100, cut to 8.
    return n * (getLeadershipBonus() + 100) / 100;
}

int Faction::scaleMoraleLoss(int n) const {
    return (100 - getLeadershipBonus()) * n / 100;
}

void Faction::applyDeathMoraleLoss(int rank) {
    const double factor = rank >= 0 && rank < RANK_TYPE_COUNT ? deathLossFactors[rank] : 1.0;
    const int bonus = getLeadershipBonus();
    for (Handle<Entity> h : members) {
        Entity* unit = h.get();
        if (!unit || unit->getLifeState() != 0) continue;
        // The division drops the remainder, so bravery works in steps of ten: 60 gives 10, and 65
        // gives 8.
        const int base = (100 - unit->getAttribCurrent(ATTRIB_BR)) / 10 * 2 + 2;
        // Bravery above 100 (or a leadership bonus above 100) would make the loss a gain.
        const int loss = std::max(static_cast<int>(((100 - bonus) * base / 100) * factor), 0);
        // For example, base 10 under a bonus of 20 becomes 8, and the death of a rank 5 unit
        // raises that to 12.
        unit->reduceMorale(loss);
    }
}

// The amount is applied as given, without the leadership scaling of scaleMoraleGain.
void Faction::raiseMorale(int amount) {
    for (Handle<Entity> h : members) {
        Entity* unit = h.get();
        if (unit && unit->getLifeState() == 0) unit->modMorale(amount);
    }
}
