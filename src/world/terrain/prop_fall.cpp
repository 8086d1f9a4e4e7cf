/*
 * Drops a prop one level at a time until it comes to rest or is destroyed. The battle state keeps
 * the time and the count of levels; when its delay has passed it calls Prop::fall(), where true
 * ends the state and false asks for another level. A level finds a landing cell, settles who gives
 * way if a prop or unit is there, moves the prop, and at the end of the fall runs the landing
 * abilities and damage. Crushing, impacts and abilities can remove the falling prop, so it is held
 * by handle and fetched again after them.
 */
#include "world/terrain/prop_fall.h"

#include <vector>

#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/movement/landing.h"
#include "world/terrain/cell.h"
#include "world/terrain/object_damage.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/units/unit_harm.h"

namespace {

constexpr int kSeenDelay = 400;
constexpr int kUnseenDelay = 100;

/// The horizontal neighbours of the cell, north first and clockwise, that may take the prop.
std::vector<Pos3D> freeNeighbours(const Pos3D& at, Handle<Prop> prop) {
    std::vector<Pos3D> found;
    for (int facing = 0; facing < 8; ++facing) {
        const Pos3D p = at + facingVectors[facing];
        const Cell* cell = mapCellAt(p);
        if (cell && cell->canTakeProp(prop)) found.push_back(p);
    }
    return found;
}

// The list must not be empty: size() - 1 would wrap round to a huge value. Callers test for that
// first.
Pos3D pickOne(const std::vector<Pos3D>& cells) {
    return cells[static_cast<size_t>(randomGen.randInt(0.0f, static_cast<float>(cells.size() - 1)))];
}

}  // namespace

SPropFall::SPropFall(Handle<Prop> p) : prop(p) {}

bool SPropFall::isSeen() const {
    const Prop* falling = prop.get();
    return falling && isPosVisibleInView(falling->getPos());
}

bool SPropFall::update() {
    const Prop* falling = prop.get();
    if (!falling) return true;
    if (!battleScape || !battleScape->isGravityOn()) {
        logFatal("Prop (" + falling->getName() + ") at " + toString(falling->getPos()) +
                     " is falling though gravity is not active",
                 "SPropFall::update()");
        return true;
    }
    state = 3;
    elapsed += frameStep;
    const int delay = isPosVisibleInView(falling->getPos()) ? kSeenDelay : kUnseenDelay;
    // A long frame can drop several levels, and the rest of the time carries over: unseen, with
    // 250 ms elapsed, two levels pass and 50 ms remain. The prop is fetched anew each round
    // because the level before may have removed it.
    while (elapsed >= delay) {
        ++levels;
        Prop* p = prop.get();
        if (!p || p->fall(levels) || !prop.get()) return true;
        elapsed -= delay;
    }
    return false;
}

// Sound and animation are stopped before pos changes and started again after it, so they begin
// afresh at the new position. The old cell is cleared only if it still names this prop. The target
// is not checked for another prop, so callers must have made room.
void Prop::moveToCell(const Pos3D& target) {
    if (battleHooks.ambientRemoveSound) battleHooks.ambientRemoveSound(this);
    stopAnimation();
    if (Cell* old = mapCellAt(pos); old && old->getProp() == handle) old->clearProp();
    pos = target;
    if (Cell* cell = mapCellAt(pos)) cell->setProp(handle);
    requestViewUpdates();
    if (battleHooks.ambientAddSound) battleHooks.ambientAddSound(this);
    startAnimation();
}

bool Prop::fall(int levels) {
    const Cell* here = mapCellAt(pos);
    const Prop* standing = here ? here->getProp().get() : nullptr;
    if (!standing) {
        logFatal("Prop not found at its stored position " + toString(pos) + ", expected " + getTag(),
                 "Prop::fall()");
        return true;
    }
    if (standing != this) {
        logFatal("Different Prop \"" + standing->getName() + "\" found at indicated position " +
                     toString(pos) + ", expected " + getTag(),
                 "Prop::fall()");
        return true;
    }
    if (pos.z == 0) {
        logNotice("Stopping " + getTag() + ", falling from " + toString(pos) +
                      ", should not be falling from ground",
                  "Prop::fall()");
        return true;
    }
    // A door does not drop to another level; it is crushed where it stands.
    if (isDoor()) {
        crush(true, 0);
        return true;
    }
    Pos3D landing = findLandingPos(pos, 1, 1, false);
    if (landing.isNegative() || !mapCellAt(landing)) {
        logNotice("Removing " + getTag() + ", falling from " + toString(pos) +
                      ", since absolutely nowhere to put it",
                  "Prop::fall()");
        if (Cell* cell = mapCellAt(pos)) cell->removeProp();
        return true;
    }

    const Handle<Prop> self = handle;
    const int weight = data->weight;
    bool slidAside = false;
    if (Prop* other = mapCellAt(landing)->getProp().get()) {
        const std::vector<Pos3D> candidates = freeNeighbours(landing, self);
        // The heavier prop gets the landing cell, and a tie goes to the falling one: at 50 against
        // 50, the prop lying there is pushed to a random free neighbour, or crushed if there is
        // none.
        if (weight >= other->getData()->weight) {
            if (candidates.empty()) {
                other->crush(true, 0);
                Prop* me = self.get();
                if (!me) return true;
                // Crushing may leave rubble in the cell. Then there is still no room, and the
                // falling prop is crushed too.
                if (mapCellAt(landing)->getProp().notNull()) {
                    me->crush(true, 0);
                    return true;
                }
            } else {
                const Handle<Prop> pushed = other->getHandle();
                const Pos3D aside = pickOne(candidates);
                other->moveToCell(aside);
                // The pushed prop may now hang over nothing and needs a fall of its own. One
                // already falling keeps its state, since two states would both move it.
                if (mapCellAt(aside)->isEmpty() && pushed.notNull() && battleScape &&
                    !battleScape->isPropFalling(pushed))
                    battleScape->addState(std::make_unique<SPropFall>(pushed));
            }
        } else {
            if (candidates.empty()) {
                crush(true, 0);
                return true;
            }
            landing = pickOne(candidates);
            slidAside = true;
        }
    }
    // What was crushed or moved may have taken this prop with it.
    Prop* me = self.get();
    if (!me) return true;

    // Only a straight drop hits a unit; a prop that slid aside skips this.
    if (!slidAside)
        if (Entity* unit = mapCellAt(landing)->getEntity().get()) {
            COMBAT_MSG(kCombatMsgPropFallsOn, getTag(), "", "", unit);
            bool propDestroyed = false;
            const bool stopped =
                unit->takeFallingImpact(weight, levels, !data->passable, nullptr, self, propDestroyed);
            me = self.get();
            if (!me) return true;
            // When the unit stops the prop, the fall ends here, and the prop is crushed unless the
            // impact has destroyed it already.
            if (stopped) {
                if (!propDestroyed) me->crush(false, 0);
                return true;
            }
        }

    me->moveToCell(landing);
    // An empty cell gives no rest, so the state calls again with levels one higher. Landing
    // abilities and damage thus come once, at the end of the fall.
    if (mapCellAt(landing)->isEmpty()) return false;

    triggerAbilities(SA_TRIGGER_PROP_FELL, nullptr, nullptr, me, nullptr, nullptr, nullptr,
                     me->abilities.get(), nullptr, me, nullptr, nullptr);
    me = self.get();
    if (!me) return true;
    // Read after the abilities, so that a type changed by them is the one that counts.
    const PropData* type = me->data;
    if (!type->noFallDamage) {
        // Multiplying before the whole-number division keeps the precision: a fallDamage() of 7 at
        // 50 percent gives 7 * 3 * 50 / 100 = 10.
        const int damage =
            fallDamage(weight, levels, -1) * 3 * materialPercent(type->material, DAMAGE_IM) / 100;
        if (me->takeDamage(damage, DAMAGE_IM, false, false, 3)) return true;
    } else if (type->material && type->material->destructionSmoke > 0) {
        Cell* cell = mapCellAt(me->pos);
        if (cell && cell->getFireLevel() == 0)
            cell->modSmokeLevel(
                randomGen.randInt(1.0f, static_cast<float>(type->material->destructionSmoke)));
    }
    if (type->landSound) playBattleSound(me->pos, type->landSound, ISG_DEST);
    return true;
}
