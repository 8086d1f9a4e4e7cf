// A unit falls level by level until something holds it, crushing, cushioned by or knocking
// aside what it lands on, and is hurt where it lands.

#include <algorithm>
#include <string>
#include <vector>

#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/movement/entity_fall.h"
#include "world/movement/landing.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"
#include "world/units/unit_harm.h"

namespace {

/// Time units the first level of a fall costs.
constexpr int kFallCost = 6;
/// The pace of one level: seen by the player, or not.
constexpr int kSeenLevelDelay = 400;
constexpr int kUnseenLevelDelay = 100;
/// Damage cause of props crushed by a landing unit.
constexpr int kCauseCrushedByUnit = 4;

}  // namespace

// The handle is stored, not a pointer, because the unit can be removed between two updates; update
// resolves it again each time.
SEntityFall::SEntityFall(Handle<Entity> unit) : entity(unit) {
    COMBAT_MSG(kCombatMsgFalls, "", "", "", unit.get());
}

// A unit that is gone counts as unseen, so the null test has to come before the view test.
bool SEntityFall::isSeen() const {
    const Entity* unit = entity.get();
    return unit && isEntityVisibleInView(*unit);
}

// Returns true when the fall is over, including when the unit no longer exists. One update can run
// several levels if enough time has built up, and the remainder carries over: an unseen unit with
// 250 elapsed falls two levels and keeps 50. Visibility is read once per update, so the levels of
// one update share a delay.
bool SEntityFall::update() {
    Entity* unit = entity.get();
    if (!unit) return true;
    state = 3;
    elapsed += frameStep;
    const int delay = isEntityVisibleInView(*unit) ? kSeenLevelDelay : kUnseenLevelDelay;
    while (elapsed >= delay) {
        // Counted before the call because Entity::fall recognises a count of 1 as the level that
        // costs time units.
        ++levels;
        if (unit->fall(&levels)) return true;
        // The level just fallen may have removed the unit, so the old pointer must not be used for
        // the next one.
        unit = entity.get();
        if (!unit) return true;
        elapsed -= delay;
    }
    return false;
}

// Falls one level. True means the fall has ended by landing, death, knockout or removal; false
// asks SEntityFall::update for another level. The count is also written to, since props landed on
// reduce it.
bool Entity::fall(int* levels) {
    const char* const place = "Entity::fall()";
    const Handle<Entity> self = handle;
    // Compares addresses through a local copy of the handle, so it reads no member and still works
    // once this object has been destroyed. It has to follow the calls below that can remove the
    // unit, before any member is touched again.
    auto gone = [&] { return self.get() != this; };
    // Knocked out before its fall came: it lies as its bodies now, which fell as items.
    if (occupied.empty()) return true;
    const Pos3D origin = getOrigin();
    if (origin.z <= 0) {
        const Cell* cell = mapCellAt(origin);
        logNotice("Entity \"" + name + "\" is falling from a cell (" +
                      (cell ? cell->getName() : std::string()) + ") at z=0 " + toString(origin),
                  place);
        return true;
    }
    if (*levels == 1) {
        // Too few time units don't stop a fall: 4 become 0, while 10 pay the 6.
        if (getAttribCurrent(ATTRIB_TU) < kFallCost)
            setAttribCurrent(ATTRIB_TU, 0);
        else
            deductTime(kFallCost);
    }
    const RaceData* race = getRace();
    const int weight = race ? race->weight : 0;
    // Passing false rules out staying put, and z is above 0 here, so a spot that is found lies
    // exactly one level lower.
    const Pos3D landing = findLandingPos(origin, getRaceSize(), getHeightCells(), false);
    if (landing.x == -1 && landing.y == -1 && landing.z == -1) {
        logNotice(
            "Killing " + name + ", falling from " + toString(origin) + ", since absolutely nowhere to put it",
            place);
        COMBAT_MSG(kCombatMsgDies, "", "", "", this);
        die(DAMAGE_IM);
        return true;
    }

    std::vector<Pos3D> cells;
    footprintAt(landing, cells);
    for (const Pos3D& c : cells) {
        Cell* cell = mapCellAt(c);
        if (!cell) continue;
        const Handle<Entity> otherHandle = cell->getEntity();
        Entity* other = otherHandle.get();
        // A unit several levels tall overlaps its own lower cells when it drops one level, so
        // finding itself there is no collision.
        if (other && other != this) {
            COMBAT_MSG(kCombatMsgLandsOn, "", "", "", this, other);
            bool propDestroyed = false;
            const bool holds =
                other->takeFallingImpact(weight, *levels, true, &cells, Handle<Prop>(), propDestroyed);
            if (gone()) return true;
            // If the unit below holds, the faller never takes the landing cells: it is knocked
            // out, or dies if its race cannot be stunned.
            if (holds) {
                if (race && race->immuneToStun) {
                    COMBAT_MSG(kCombatMsgDies, "", "", "", this);
                    die(DAMAGE_IM);
                } else {
                    COMBAT_MSG(kCombatMsgKnockedOut, "", "", "", this);
                    fallUnconscious();
                }
                return true;
            }
        }
        // The cushion is taken off before the prop is crushed, so a prop that breaks still softens
        // the fall. Each prop in the footprint counts in turn, never below 0: 3 levels less a
        // cushion of 2 leave 1, and a cushion of 5 leaves 0.
        if (Prop* prop = cell->getProp().get()) {
            *levels = std::max(*levels - prop->getFallCushion(), 0);
            if (!prop->isPassable()) prop->crush(false, kCauseCrushedByUnit);
            if (gone()) return true;
        }
    }

    changePos(landing, true);
    if (gone()) return true;
    // Only a fall the player sees moves the view: an unseen one would give the unit away.
    if (isEntityVisibleInView(*this) && battleHooks.setZView) battleHooks.setZView(getTopLevel());
    if (battleScape && hasLight()) battleScape->calculateLightMap(false, true, false);
    updateFOV(true, false);
    // Still unsupported: the sounds, abilities and damage below wait for the level where the fall
    // stops.
    if (shouldFall(true, true)) return false;

    Pos3D centre;
    getCenter(centre);
    if (const SoundData* step = getStepSound())
        for (int i = 0; i < 3; ++i) playBattleSoundAtPos(centre, step, -1);
    if (triggerAbilities(SA_TRIGGER_ENT_FELL, this, this, nullptr, nullptr, nullptr, nullptr,
                         specialAbilities.get(), this, nullptr, nullptr, nullptr) &&
        gone())
        return true;
    if (battleScape) battleScape->updateVision();
    // Multiplying before dividing keeps integer precision: 15 damage at 50 percent gives 7,
    // whereas 50 / 100 alone would be 0.
    const int damage = fallDamage(weight, *levels, -1) * getDamagePercent(DAMAGE_IM) / 100;
    const int result = takeDamage(ENTITY_DAMAGE_OWN_FALL, nullptr, nullptr, damage, DAMAGE_IM, HIT_SIDE_REAR,
                                  HIT_LEVEL_LOW, false, nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
    // Only a unit that is unhurt, present and alive can draw reactions; gone() comes before
    // isDead() so that a removed unit is not read.
    if (result == 0 && !gone() && !isDead() && battleScape) battleScape->addReactionTriggerer(self);
    return true;
}
