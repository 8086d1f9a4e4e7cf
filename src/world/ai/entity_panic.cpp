/*
 * Plays out a unit's broken morale as a battle state. The constructor draws the outcome once;
 * update() then carries it on and returns true when the episode is over. Freezing waits out a
 * delay unless the unit has an AI, fleeing queues a move and ends at once, and going berserk
 * alternates between berserk(), which decides on the next turn or shot, and a waiting step that
 * leads back to it. The unit is held by handle and looked up afresh at each update, as it may be
 * gone by then.
 */
#include "world/ai/entity_panic.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/positions.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/entity_shoot.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/entity_move.h"
#include "world/movement/reach_map.h"
#include "world/units/entity.h"

const char* const panicTypeNames[4] = {"Error", "Panicked", "Panicked", "Berserk"};

namespace {

// Indexed by panicType: entry i is the highest draw that still gives type i. Draws start at 1, so
// the leading 0 never matches and PANIC_NONE is never drawn.
constexpr int kPanicThresholds[4] = {0, 34, 67, 100};
constexpr int kMoraleBack = 15;
constexpr int kFrozenDelay = 4000;
constexpr int kTurningDelay = 250;
constexpr int kFleeRadius = 15;
constexpr int kFleeLevels = 2;
// Counts every drawn cell, including those rejected before any path search.
constexpr int kFleeTries = 100;
constexpr int kWildShotRadius = 9;

bool panicUnlimitedTU() {
    return battleScape && battleScape->isUnlimitedTU();
}

/// The target's only footprint cell, or the one nearest the unit's cell nearest to it.
Pos3D aimCellFor(const Entity& unit, const Entity& target) {
    const std::vector<Pos3D>& cells = target.getOccupied();
    if (cells.size() == 1) return cells.front();
    return findClosestPos(unit.getClosestCellTo(target.getOrigin()), cells);
}

/// The nearest hostile the unit's side listed: first those seen this turn that the unit sees
/// itself, else those seen in the last two turns. Only within the target's size + 9 cells.
Handle<Entity> nearestBerserkTarget(const Entity& unit) {
    const Faction* side = unit.getFaction().get();
    if (!side) return Handle<Entity>();
    const std::vector<Handle<Entity>>& spotted = side->getSpotted();
    // Parallel to the spotted list: ages[i] belongs to spotted[i], so the loop below stops at the
    // shorter of the two.
    const std::vector<int32_t>& ages = side->getSpottedCounters();
    const Pos3D origin = unit.getOrigin();
    Handle<Entity> found;
    int best = 10000;
    auto pass = [&](bool recent) {
        for (size_t i = 0; i < spotted.size() && i < ages.size(); ++i) {
            const Entity* other = spotted[i].get();
            const bool ageFits = recent ? ages[i] == 1 || ages[i] == 2 : ages[i] == 0;
            if (!other || !ageFits || !unit.isHostileTo(other->getFaction())) continue;
            if (!recent && !unit.canSee(spotted[i])) continue;
            const int d = distance(origin, other->getOrigin());
            // Both bounds are strict: with a race size of 1 a target 9 cells away counts and one
            // 10 away does not, and of two equally near targets the first listed stays.
            if (d < best && d < other->getRaceSize() + 9) {
                best = d;
                found = spotted[i];
            }
        }
    };
    pass(false);
    // best changes only together with found, so it is still 10000 when the second pass starts.
    if (found.isNull()) pass(true);
    return found;
}

}  // namespace

SEntityPanic::SEntityPanic(Handle<Entity> u) : unit(u) {
    const int r = randomGen.randInt(1, 100);
    for (int i = 0; i < 4; ++i)
        if (kPanicThresholds[i] >= r) {
            // A draw of 50 fails against 0 and 34 and stops at 67, giving type 2. Without the
            // break the loop would run on to 100, which passes for every draw, and each unit would
            // go berserk.
            panicType = i;
            break;
        }
    if (Entity* panicking = unit.get()) panicking->setPanic(panicType, !panicking->hasAI());
}

bool SEntityPanic::finish(Entity& panicking) {
    panicking.modMorale(kMoraleBack);
    return true;
}

bool SEntityPanic::update() {
    Entity* panicking = unit.get();
    if (!panicking) return true;
    elapsed += frameStep;
    switch (state) {
        case STATE_INITIAL:
            // Every case of this inner switch returns, so control cannot fall through into
            // STATE_PANIC_FROZEN.
            switch (panicType) {
                case PANIC_NONE:
                    logError("panicState not set (PANIC_NONE)", "SEntityPanic::update()");
                    return true;
                case PANIC_FREEZE:
                    panicking->zeroTime();
                    // A unit with an AI freezes silently, without message or delay.
                    if (panicking->hasAI()) return finish(*panicking);
                    SHOW_MSG(kMsgPanicked, "", "", "", panicking);
                    COMBAT_MSG(kCombatMsgPanics, "", "", "", panicking);
                    state = STATE_PANIC_FROZEN;
                    return false;
                case PANIC_FLEE:
                    return flee(*panicking);
                case PANIC_BERSERK: {
                    SHOW_MSG(kMsgBerserk, "", "", "", panicking);
                    COMBAT_MSG(kCombatMsgGoesBerserk, "", "", "", panicking);
                    // Multiplied before dividing to keep the extra quarter: a maximum of 50 gives
                    // 250 / 4 = 62, while 5 / 4 alone would be 1 in integers.
                    const int tu = panicking->getAttribMax(ATTRIB_TU) * 5 / 4;
                    panicking->setAttribCurrent(ATTRIB_TU, tu);
                    panicking->clearTimeReservation();
                    cheatBudget = tu;
                    state = STATE_PANIC_BERSERK;
                    return berserk(*panicking);
                }
                default:
                    logError("unknown panicType (" + std::to_string(panicType) + ")",
                             "SEntityPanic::update()");
                    return true;
            }
        case STATE_PANIC_FROZEN:
            // For a unit out of view the delay is 0, so the episode ends at the next update
            // instead of holding up the battle.
            if (elapsed >= (isEntityVisibleInView(*panicking) ? kFrozenDelay : 0)) return finish(*panicking);
            return false;
        case STATE_BERSERK_TURNING:
            if (elapsed < (isEntityVisibleInView(*panicking) ? kTurningDelay : 0)) return false;
            state = STATE_PANIC_BERSERK;
            return berserk(*panicking);
        case STATE_BERSERK_SHOOTING: {
            // The attack has played out when it has left the queue and its projectiles landed.
            const bool particles = battleHooks.battleParticlesAlive && battleHooks.battleParticlesAlive();
            if (!battleScape || battleScape->getStateCount() != 1 || particles) return false;
            state = STATE_PANIC_BERSERK;
            return berserk(*panicking);
        }
        case STATE_PANIC_BERSERK:
            return berserk(*panicking);
        default:
            logError("Did not return normally", "SEntityPanic::update()");
            return true;
    }
}

// Time and held items are lost before a refuge is looked for, so they are gone even when no try
// finds a path.
bool SEntityPanic::flee(Entity& panicking) {
    const Handle<Entity> self = unit;
    panicking.zeroTime();
    SHOW_MSG(kMsgPanicked, "", "", "", &panicking);
    COMBAT_MSG(kCombatMsgPanics, "", "", "", &panicking);
    panicking.dropHeldItems(false);
    // Looked up again after the drop: if the handle no longer leads to this unit, the reference
    // must not be used, and the episode ends without touching it.
    if (self.get() != &panicking) return true;

    const Pos3D origin = panicking.getOrigin();
    const Cube box = cellMap.clipBox(origin, kFleeRadius, kFleeRadius, kFleeLevels);
    ReachMap reach;
    for (int tries = 0; tries < kFleeTries; ++tries) {
        Pos3D p;
        box.randomPos(p);
        if (!panicking.fitsInMap(p)) continue;
        while (p.z > 0 && (panicking.isBlockedAt(p) || panicking.isFootprintEmpty(p))) --p.z;
        // The slide down stops at level 0 even where that cell is blocked, so blocking is tested
        // again here.
        if (panicking.isBlockedAt(p) || panicking.isOccupiedAt(p) || p == origin) continue;
        // The first place is searched for at once (a search to a place it reaches is short);
        // once one is not reached, one flood tells which of the others are, as each search that
        // finds nothing reads as much of the map as the flood.
        if (reach.isFlooded() && !reach.reaches(p)) continue;
        auto path = std::make_unique<std::vector<Pos3D>>();
        int tu = 0, stamina = 0;
        if (!battleScape || !battleScape->findPath(origin, p, &panicking, *path, tu, stamina)) {
            if (!reach.isFlooded()) reach.flood(panicking);
            continue;
        }
        // The move takes over the path. Morale comes back as soon as the move is queued, not when
        // the unit arrives.
        battleScape->addState(std::make_unique<SEntityMove>(self, p, std::move(path), nullptr, true));
        return finish(panicking);
    }
    return finish(panicking);
}

// Burst is tried over all items before snap, so a snap shot is chosen only when no item can burst
// that far. mode is written only on success and usable is only ever set to true, so the caller
// must initialise both.
Handle<Item> SEntityPanic::chooseWeapon(Entity& panicking, const Pos3D& aimCell, int& mode,
                                        bool& usable) const {
    const int reach = distance(panicking.getClosestCellTo(aimCell), aimCell);
    for (int m : {ATTACK_MODE_BURST, ATTACK_MODE_SNAP}) {
        std::vector<Handle<Item>> candidates;
        for (Handle<Item> h : panicking.getItems()) {
            const Item* item = h.get();
            if (!item || !item->isReadyInHand() || !item->getSlot()->canAttack) continue;
            if (item->getAttackModeAccuracy(m) == 0) continue;
            const int cost = panicking.getPercentOfMaxTU(item->getAttackModeCost(m));
            if (!panicking.hasEnoughTime(cost) || (panicUnlimitedTU() && cost > cheatBudget)) continue;
            const int rounds = item->getAmmoCount();
            // A count of -1 skips the ammunition test. A weapon with 2 rounds left and 3 shots per
            // burst fails here, but can still qualify for snap if that needs no more than 2.
            if (rounds != -1 && rounds < item->getData()->getShotsPerAttack(m)) continue;
            candidates.push_back(h);
        }
        // Set before the range filter, so that the caller can tell a target too far away from
        // having nothing left to fire.
        if (!candidates.empty()) usable = true;
        std::erase_if(candidates, [&](Handle<Item> h) { return h.get()->getRange() < reach; });
        if (!candidates.empty()) {
            mode = m;
            return randomElement(candidates);
        }
    }
    return Handle<Item>();
}

// The loop runs at most twice: a pass that finds no weapon sets noWeapon, and the next one then
// either turns the unit or ends the episode.
bool SEntityPanic::berserk(Entity& panicking) {
    const Handle<Entity> target = outOfWeapons ? Handle<Entity>() : nearestBerserkTarget(panicking);
    bool noWeapon = false;
    while (true) {
        Pos3D aimCell;
        const Entity* aimed = target.get();
        if (!aimed || noWeapon) {
            // Once out of weapons, only a unit that never fired still turns about; one that has
            // fired ends at once.
            if (idleTurns < 2 && (!outOfWeapons || shotsFired == 0)) {
                int facing = randomGen.randInt(0, 6);
                // Drawing from seven values and stepping over the current facing gives each of the
                // other directions the same chance: facing 3, a draw of 2 stays 2 and a draw of 3
                // becomes 4.
                if (facing >= panicking.getFacing()) ++facing;
                panicking.changeFacing(facing, true, false, true);
                ++idleTurns;
                // The turning delay is measured from this turn, not from the start of the episode.
                elapsed = 0;
                state = STATE_BERSERK_TURNING;
                return false;
            }
            if (outOfWeapons || noWeapon) {
                panicking.zeroTime();
                return finish(panicking);
            }
            // Two idle turns with weapons at hand: a shot at a random cell nearby.
            idleTurns = 0;
            const Pos3D origin = panicking.getOrigin();
            Pos2D low, high;
            cellMap.clipRect(Pos2D(origin.x, origin.y), kWildShotRadius, low, high);
            aimCell.x = randomGen.randInt(low.x, high.x);
            aimCell.y = randomGen.randInt(low.y, high.y);
            aimCell.z = origin.z;
        } else {
            aimCell = aimCellFor(panicking, *aimed);
        }
        panicking.faceTowards(Pos2D(aimCell.x, aimCell.y), true, true, true);

        int mode = ATTACK_MODE_BURST;
        bool usable = false;
        const Handle<Item> weapon = chooseWeapon(panicking, aimCell, mode, usable);
        const Item* gun = weapon.get();
        if (gun && battleScape) {
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            std::vector<Cube> segments;
            Pos3D aim;
            int apex = 0;
            // On this branch segments stays empty and apex 0; only the other call fills them for
            // the shot.
            if (gun->getTargetingValue() != -1)
                battleScape->getLOF(unit, aimCell, cells, blockers, steps, &aim,
                                    LineOfFireOptions::lenientEnds());
            else
                battleScape->getPOF(unit, aimCell, cells, blockers, steps, &aim, segments, &apex, false);
            // Charged with the same cost chooseWeapon() compares: a budget of 75 and bursts of 30
            // leave 45, then 15, and a third burst is refused.
            if (panicUnlimitedTU()) cheatBudget -= panicking.getPercentOfMaxTU(gun->getAttackModeCost(mode));
            battleScape->addState(std::make_unique<SEntityShoot>(unit, weapon, mode, aimCell, aim, segments,
                                                                 apex, nullptr,
                                                                 mode == ATTACK_MODE_BURST ? 0 : 1));
            ++shotsFired;
            state = STATE_BERSERK_SHOOTING;
            return false;
        }
        // Lasts for the rest of the episode and stops the target search, whereas noWeapon is
        // forgotten when this call returns.
        if (!usable) outOfWeapons = true;
        noWeapon = true;
    }
}
