// A unit leaves play: death with its morale, triggers, drops, corpse, delayed mutation and
// scores; silent removal; and the item drops both use.
//
// Kill and death abilities run in the middle of a death and may try to kill or remove the
// unit again: while it is leaving, nested deaths and removals do nothing, and the handle is
// tested again after every call that can run abilities.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/entity_data.h"
#include "data/explosion_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/units/unit_harm.h"
#include "world/units/unit_mutation.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

// Without a battlescape there is nothing to search, so the position comes back unchanged.
Pos3D deathLandingFor(const Pos3D& p) {
    return battleScape ? battleScape->findItemLandingPos(p) : p;
}

// False covers three cases alike: no list, no hook installed, or a hook that reports nothing done.
// Callers combine it with explodeApplied(), so a false result also keeps them from reading the
// outcome of some earlier run.
bool runDeathList(TriggeredAbilityList* list, int type, Entity* target) {
    if (!list || !battleHooks.checkTriggers) return false;
    return battleHooks.checkTriggers(*list, type, target, nullptr, nullptr, nullptr);
}

/// Whether the run just ended exploded: a death inside another run must not count the
/// enclosing runs' explosions.
bool explodeApplied() {
    return lastRunApplied(SA_EFFECT_EXPLODE);
}

/// The scenario's trait scores of a group (DYNAMIC_DEATH, DYNAMIC_KILLED) for the unit.
void addTraitScores(const Entity& unit, int group, int firstScore) {
    // Here group is an index into the tag table: callers pair 3 with SCORE_DYNAMIC_KILLED and 2
    // with SCORE_DYNAMIC_DEATH.
    const auto& tags = scoreTraitTags[static_cast<size_t>(group)];
    // Tags that are empty or "-" score nothing but still use up their index, because the score id
    // is firstScore plus the position: a match at k = 2 adds firstScore + 2 even when slot 0 or 1
    // is unused.
    for (size_t k = 0; k < tags.size(); ++k)
        if (tags[k] != "-" && !tags[k].empty() && unit.getTraitDegreeByTag(tags[k]) > 0)
            scorekeeper.addScore(firstScore + static_cast<int>(k), 1, "");
}

// A unit without race data is not a tank, and so counts as a soldier in the scores.
bool isTank(const Entity& unit) {
    const RaceData* race = unit.getRace();
    return race && race->tag == "Tank";
}

// A missing faction gives -1, which matches neither side 0 nor side 1 in the score tests.
int factionId(Handle<Faction> h) {
    const Faction* side = h.get();
    return side ? side->getId() : -1;
}

/// The killer's abilities for a kill (its own, then the victim's place in them); the killer
/// may be gone after the first.
void runKillAbilities(Entity& victim, Handle<Entity> attacker, const char* dmgName) {
    // The attacker must be alive on entry, since the pointer is used unchecked; die() tests the
    // handle just before calling.
    Entity* killer = attacker.get();
    saTriggerContext.DMG_TYPE = dmgName;
    triggerAbilities(SA_TRIGGER_ENT_KILLS_ENT, killer, &victim, nullptr, nullptr, nullptr, nullptr,
                     killer->getSpecialAbilities(), killer, nullptr, nullptr, nullptr);
    // The handle is resolved again because the first run may have removed the killer. The victim
    // is not tested here, so the caller has to do that before touching it.
    if (Entity* still = attacker.get())
        triggerAbilities(SA_TRIGGER_KILL_ENT, still, &victim, nullptr, nullptr, nullptr, nullptr,
                         still->getSpecialAbilities(), &victim, nullptr, nullptr, nullptr);
}

/// The scenario's scores of a death: whose side fell by whose hand, then the trait scores.
void scoreDeath(const Entity& unit, const Entity* killer) {
    // A death without a killer, or with one already gone, counts as side -1: the victim's own
    // scores are still added, the killer's are not.
    const int killerSide = killer ? factionId(killer->getFaction()) : -1;
    const int ownSide = factionId(unit.getFaction());
    // The trait is tested before the side, so a civilian never counts as a soldier or an alien,
    // whichever faction it belongs to.
    if (unit.getTraitDegreeByTag("Civ") > 0) {
        if (killerSide == 0) scorekeeper.addScore(SCORE_CIV_KILLED_BY_VANGUARD, 1, "");
        if (killerSide == 1) scorekeeper.addScore(SCORE_CIV_KILLED_BY_ALIENS, 1, "");
    } else if (ownSide == 1) {
        scorekeeper.addScore(SCORE_ALIENS_NEUTRALIZED, 1, "");
    } else if (ownSide == 0 && !isTank(unit)) {
        scorekeeper.addScore(SCORE_SOLDIERS_KIA, 1, "");
    }
    // Units of side 0 killed by their own side get no killed score. Example: side 0 kills a side 1
    // unit that has the tag at k = 1 in both groups; this adds SCORE_ALIENS_NEUTRALIZED,
    // SCORE_DYNAMIC_KILLED + 1 and SCORE_DYNAMIC_DEATH + 1.
    if (killerSide == 0 && ownSide != 0) addTraitScores(unit, 3, SCORE_DYNAMIC_KILLED);
    addTraitScores(unit, 2, SCORE_DYNAMIC_DEATH);
}

}  // namespace

void Entity::uncountView() {
    // The flag lets the view be taken out of the faction's counts once per counting, however often
    // this is called. It works on the faction held at that moment, so it has to run before the
    // unit leaves its side.
    if (!viewCounted) return;
    viewCounted = false;
    if (Faction* side = faction.get()) clearVision(side->getViewCounts());
}

// The order matters: morale and kill abilities while the unit is still whole, then its items and
// armor, then the body, and only then the exit from the battle, mutations and scores. After each
// step that can run abilities the unit may be freed, and the function must return without touching
// a member.
void Entity::die(int damageType, Handle<Entity> attacker, int cause, const ExplosionData* explosion,
                 TriggeredAbilityList* weaponAbilities) {
    if (leaving) return;
    leaving = true;
    // A copy on the stack, because the handle member is part of the object that may be freed. The
    // test below only compares the address of this and never reads through it.
    const Handle<Entity> self = handle;
    auto gone = [&] { return self.get() != this; };
    // A damage type outside the table gives an empty name instead of reading past its end.
    const char* const dmgName =
        damageType >= 0 && damageType < DAMAGE_TYPE_COUNT ? damageTypeNames[damageType] : "";

    attributes[ATTRIB_HP].current = 0;
    // A unit lying down is where its first body is; the bodies leave it as it dies.
    const Pos3D diedAt = getOrigin();
    // Comes before the abilities, which could remove the killer and with it the morale change it
    // is due.
    applyDeathMorale(attacker);
    if (attacker.get()) {
        runKillAbilities(*this, attacker, dmgName);
        if (gone()) return;
    }
    // Items and armor must go before the body is dealt with: both find their landing place through
    // bodyCentre(), which reads the body items that dieLying() empties.
    dropAllItems();
    if (gone()) return;
    shedArmor();
    if (gone()) return;
    // Set again because the context is shared: a death of another unit during the kill abilities
    // or the drops writes its own damage name there.
    saTriggerContext.DMG_TYPE = dmgName;

    bool blownApart = false;
    std::vector<Handle<Item>> remains;
    // Having body items is what marks a unit as lying down. Either path returns false when the
    // unit was removed during it, and fills in whether it was blown apart and which bodies are
    // left for a mutation.
    const bool stillHere = bodyItems.empty()
                               ? dieStanding(attacker, cause, explosion, weaponAbilities, blownApart, remains)
                               : dieLying(blownApart, remains);
    if (!stillHere) return;

    leaveBattle();
    raiseDelayedMutations(blownApart, remains, diedAt);
    scoreDeath(*this, attacker.get());
    // Must stay last, since the mutation and the scores above still read this unit.
    entityManager.remove(self, true);
}

void Entity::applyDeathMorale(Handle<Entity> attacker) {
    Faction* own = faction.get();
    // A unit whose ATTRIB_BR is above 100 costs its side no morale; exactly 100 still does.
    if (own && !own->ignoresMorale() && getAttribCurrent(ATTRIB_BR) <= 100) own->applyDeathMoraleLoss(rank);

    Entity* killer = attacker.get();
    if (!killer) return;
    Faction* theirs = killer->getFaction().get();
    if (!theirs || theirs->ignoresMorale()) return;
    // The cases exclude each other in this order: killing one's own side costs the killer morale,
    // a hostile victim lifts both the killer (base 20) and its side (base 10), and for anyone else
    // the side's kill morale type decides, with 1 rewarding, 2 punishing and other values doing
    // nothing.
    if (killer->getFaction() == faction) {
        killer->reduceMorale(theirs->scaleMoraleLoss(20));
    } else if (theirs->isHostileTo(faction)) {
        killer->modMorale(theirs->scaleMoraleGain(20));
        theirs->raiseMorale(theirs->scaleMoraleGain(10));
    } else if (theirs->getKillMoraleType() == 1) {
        killer->modMorale(theirs->scaleMoraleGain(20));
    } else if (theirs->getKillMoraleType() == 2) {
        killer->reduceMorale(theirs->scaleMoraleLoss(20));
    }
}

void Entity::shedArmor() {
    Item* worn = armor.get();
    if (!worn) return;
    const ArmorData* record = worn->getData()->armor;
    // Armor without a record is treated as not removable and is destroyed, the opposite of carried
    // items without a slot, which are dropped.
    const int removable = record ? record->removableType : SLOT_REMOVABLE_NO;
    if (removable == SLOT_REMOVABLE_NO || removable == SLOT_REMOVABLE_INTEG) {
        worn->destroy();
    } else {
        const Pos3D centre = bodyCentre();
        worn->moveToCell(deathLandingFor(centre), ITEM_MOVE_FELL, centre.z, ARMOR_REMOVE_DESTROY);
    }
}

bool Entity::dieStanding(Handle<Entity> attacker, int cause, const ExplosionData* explosion,
                         TriggeredAbilityList* weaponAbilities, bool& blownApart,
                         std::vector<Handle<Item>>& remains) {
    const Handle<Entity> self = handle;
    // The cells are released first, so the death abilities, the explosions and the corpses meet
    // them without this unit.
    bleedAndLeaveCells(cause);
    blownApart = deathAbilitiesExplode();
    if (self.get() != this) return false;
    // Only ever sets the flag, so an explosion from the unit's own death abilities is not
    // forgotten when the killing blow causes none.
    if (killingBlowExplodes(attacker, cause, explosion, weaponAbilities)) blownApart = true;
    if (self.get() != this) return false;
    // A unit blown apart leaves no corpse; the result is then true because the unit itself is
    // still here.
    return blownApart || spawnCorpses(remains);
}

// There is no blood, no killing blow abilities and no new corpse here: the bodies already on the
// ground become the remains, or are destroyed if the death abilities exploded.
bool Entity::dieLying(bool& blownApart, std::vector<Handle<Item>>& remains) {
    const Handle<Entity> self = handle;
    blownApart = deathAbilitiesExplode();
    if (self.get() != this) return false;
    // The list is taken away first so that the loop walks its own copy while items are detached
    // and destroyed. The clear() makes the member surely empty, which a move alone does not
    // promise.
    const std::vector<Handle<Item>> bodies = std::move(bodyItems);
    bodyItems.clear();
    for (Handle<Item> h : bodies) {
        Item* body = h.get();
        if (!body) continue;
        body->detachEntity();
        if (blownApart)
            body->destroy();
        else
            remains.push_back(h);
    }
    return self.get() == this;
}

void Entity::bleedAndLeaveCells(int cause) {
    const Handle<Entity> self = handle;
    Pos3D centre;
    getCenter(centre);
    if (cause == ENTITY_DAMAGE_MELEE || cause == ENTITY_DAMAGE_PROJECTILE)
        playBattleSound(centre, getVoiceSound(ENTITY_SOUND_DEATH), ISG_INJURY);
    if (!occupied.empty()) {
        std::vector<Pos3D> order = occupied;
        // A copy is shuffled because spawnCorpses() later depends on the order of the occupied
        // cells.
        shuffleVector(order);
        const int n = randomGen.randInt(1, static_cast<float>(order.size() - 1));
        // The check against the size is needed besides n: with a single cell the range asked for
        // is 1 to 0, and the index must stay inside the vector whatever comes out.
        for (int i = 0; i < n && i < static_cast<int>(order.size()); ++i)
            if (Cell* cell = mapCellAt(order[static_cast<size_t>(i)])) cell->setBlood(getRace());
    }
    // Cells that meanwhile hold another unit are left alone. The list itself is kept, as
    // spawnCorpses() still reads it.
    for (const Pos3D& p : occupied)
        if (Cell* cell = mapCellAt(p); cell && cell->getEntity() == self) cell->entityLeaves();
}

bool Entity::deathAbilitiesExplode() {
    // The explosion test must follow its run directly, as it asks about the last run only, and is
    // skipped if nothing was triggered. No member is read after the run, which may have freed the
    // unit.
    return triggerAbilities(SA_TRIGGER_DEATH, this, this, nullptr, nullptr, nullptr, nullptr,
                            specialAbilities.get(), this, nullptr, nullptr, nullptr) &&
           explodeApplied();
}

bool Entity::killingBlowExplodes(Handle<Entity> attacker, int cause, const ExplosionData* explosion,
                                 TriggeredAbilityList* weaponAbilities) {
    const Handle<Entity> self = handle;
    bool acted = false;
    // Weapon abilities count only for melee and projectile kills. The explosion's own abilities
    // are used only when there is no weapon list, so a weapon list together with an explosion
    // cause runs nothing.
    if (weaponAbilities && (cause == ENTITY_DAMAGE_MELEE || cause == ENTITY_DAMAGE_PROJECTILE)) {
        const bool melee = cause == ENTITY_DAMAGE_MELEE;
        acted = runDeathList(weaponAbilities, melee ? SA_TRIGGER_MELEE_KILLS_ENT : SA_TRIGGER_PROJ_KILLS_ENT,
                             this);
        // The second list is aimed at the killer, and is run only if both the victim and the
        // killer survived the first.
        if (self.get() == this)
            if (Entity* killer = attacker.get())
                acted |= runDeathList(weaponAbilities,
                                      melee ? SA_TRIGGER_MELEE_KILLS_E2 : SA_TRIGGER_PROJ_KILLS_ENT2, killer);
    } else if (!weaponAbilities && explosion && cause == ENTITY_DAMAGE_EXPLOSION &&
               !explosion->specialAbilities.empty()) {
        SpecialAbilities carried(explosion->specialAbilities);
        acted = triggerAbilities(SA_TRIGGER_EXPL_KILLS_ENT, attacker.get(), this, nullptr, nullptr, nullptr,
                                 nullptr, &carried, this, nullptr, nullptr, nullptr);
    }
    return acted && explodeApplied();
}

bool Entity::spawnCorpses(std::vector<Handle<Item>>& remains) {
    const RaceData* race = getRace();
    // True means the unit is still here, not that a corpse was made.
    if (!race || !race->corpseItem) return true;
    const Handle<Entity> self = handle;
    const int level = getOrigin().z;
    bool first = true;
    // Walks a copy, since placing a corpse can end with the unit and its cell list gone.
    for (const Pos3D p : std::vector<Pos3D>(occupied)) {
        // One corpse per cell of the origin's level. Stopping at the first other level relies on
        // that level's cells coming first: eight cells, four on each of two levels, give four
        // corpses.
        if (p.z != level) break;
        Handle<Item> made = WorldFactories::createItem(race->corpseItem);
        Item* corpse = made.get();
        if (!corpse) continue;
        // Only the first corpse actually made gets the flag; a failed creation before it does not
        // use it up.
        corpse->setCountFlag(first);
        first = false;
        remains.push_back(made);
        corpse->moveToCell(deathLandingFor(p), ITEM_MOVE_FELL, p.z);
        if (self.get() != this) return false;
    }
    return true;
}

void Entity::raiseDelayedMutations(bool blownApart, std::vector<Handle<Item>>& remains, const Pos3D& diedAt) {
    // The newest record first, consumed by the death of its unit.
    for (size_t i = saPendingMutations.size(); i-- > 0;) {
        // Raising a mutation below can shorten the shared list, so the index is checked again on
        // each round.
        if (i >= saPendingMutations.size()) continue;
        TriggeredAbility* record = saPendingMutations[i].get();
        if (!record || record->mutationTarget != handle || !record->data) continue;
        DelayedMutation mutation;
        if (!battleHooks.delayedMutation || !battleHooks.delayedMutation(*record->data, mutation)) continue;
        // Copied before the erase, after which the record must not be used.
        const Handle<Entity> actor = record->actor;
        saPendingMutations.erase(saPendingMutations.begin() + static_cast<std::ptrdiff_t>(i));
        const Entity* by = actor.get();
        // The record is already consumed here: a unit blown apart, or an actor that is gone or has
        // no AI, means the mutation is lost rather than postponed.
        if (blownApart || !by || !by->hasAI()) continue;
        const RaceData* from = getRace();
        const RaceData* to = mutation.definition ? mutation.definition->race : nullptr;
        // Height in levels of 9, rounded up: 18 gives 26 / 9 = 2, while 19 gives 27 / 9 = 3. Two
        // races may differ in height as long as they need the same number of levels.
        auto levels = [](const RaceData* r) { return (r->standingHeight + 8) / 9; };
        if (!from || !to || from->size != to->size || levels(from) != levels(to)) {
            logError("Mutation to entity of different size/z-height not currently supported",
                     "Entity::die()");
            saPendingMutations.clear();
            break;
        }
        const std::optional<Pos3D> place = mutationPlace(diedAt);
        if (!place) continue;
        raiseMutation(*this, actor, mutation, remains, *place);
        // The bodies were handed to this mutation, so an older record for the same unit must not
        // get them again.
        remains.clear();
    }
}

std::optional<Pos3D> Entity::mutationPlace(const Pos3D& o) const {
    const auto heldByAnother = [&](const Pos3D& origin) {
        std::vector<Pos3D> cells;
        footprintAt(origin, cells);
        // Cells outside the map, empty cells and cells held by this unit itself do not count as
        // taken.
        return std::any_of(cells.begin(), cells.end(), [&](const Pos3D& c) {
            const Cell* cell = mapCellAt(c);
            return cell && cell->getEntity().notNull() && cell->getEntity() != handle;
        });
    };
    // An unconscious unit left its cells when it fell, and another unit may stand on its
    // body now: the new unit rises on the first free cell beside it then, or not at all.
    if (!heldByAnother(o)) return o;
    for (const Pos3D& beside :
         {Pos3D(o, 0, -1, 0), Pos3D(o, 1, 0, 0), Pos3D(o, 0, 1, 0), Pos3D(o, -1, 0, 0)}) {
        const Cell* cell = mapCellAt(beside);
        if (cell && cell->isFreeSpot(false) && hasRoomAt(beside)) return beside;
    }
    return std::nullopt;
}

Pos3D Entity::bodyCentre() const {
    Pos3D centre;
    // If the first body is already gone, the unit's own position is used as for a standing unit.
    const Item* body = bodyItems.empty() ? nullptr : bodyItems.front().get();
    if (body) {
        const Pos3D base = body->getPos();
        getCenter(centre, &base);
    } else {
        getCenter(centre);
    }
    return centre;
}

// Unlike die(), this changes no morale, starts no kill or death abilities itself, and destroys
// items, armor and bodies instead of dropping them.
void Entity::destroy() {
    if (leaving) return;
    leaving = true;
    const Handle<Entity> self = handle;
    // Lying down, the unit is placed where its bodies are, which go first.
    const bool placed = cellMap.inBounds(getOrigin());
    while (!items.empty()) {
        const Handle<Item> last = items.back();
        if (Item* carried = last.get()) carried->destroy();
        // An item that did not leave the list (gone already) must not stop the loop.
        if (!items.empty() && items.back() == last) items.pop_back();
    }
    if (Item* worn = armor.get()) worn->destroy();
    // A unit lying down left its cells when it fell; another unit may stand there now.
    if (bodyItems.empty())
        for (const Pos3D& p : occupied)
            if (Cell* cell = mapCellAt(p); cell && cell->getEntity() == self) cell->entityLeaves();
    const std::vector<Handle<Item>> bodies = std::move(bodyItems);
    bodyItems.clear();
    for (Handle<Item> h : bodies)
        if (Item* body = h.get()) {
            body->detachEntity();
            body->destroy();
        }
    if (self.get() != this) return;
    // A unit that never entered the battle (a spawn that found no place) scores nothing and
    // changes no one's view.
    const bool entered = faction.notNull() && placed;
    leaveBattle(entered);
    if (entered) {
        // Losing a soldier this way still counts, though there is no killer to credit.
        if (factionId(faction) == 0 && !isTank(*this)) scorekeeper.addScore(SCORE_SOLDIERS_KIA, 1, "");
        addTraitScores(*this, 2, SCORE_DYNAMIC_DEATH);
    }
    entityManager.remove(self, true);
}

void Entity::leaveBattle(bool refreshView) {
    removeTimedFactionChange(handle);
    // Before the removal from the faction, whose counts it needs.
    uncountView();
    if (Faction* own = faction.get()) {
        const auto& members = own->getMembers();
        // Removed only if listed, as a unit may hold a faction without being among its members.
        if (std::find(members.begin(), members.end(), handle) != members.end()) own->removeMember(handle);
    }
    if (!battleScape) return;
    // Light comes first and vision last, after the unit is forgotten, so that the new view is
    // worked out without it. The forgetting itself happens even when no refresh is wanted.
    if (refreshView && hasLight()) battleScape->calculateLightMap(false, true, false);
    battleScape->forgetEntity(handle);
    if (refreshView) battleScape->updateVision();
}

void Entity::dropAllItems() {
    if (items.empty()) return;
    const Handle<Entity> self = handle;
    const Pos3D centre = bodyCentre();
    // Worked out once, so all the items aim for the same landing place.
    const Pos3D landing = deathLandingFor(centre);
    // The handle is tested before the list, because a freed unit's list must not be read.
    while (self.get() == this && !items.empty()) {
        const Handle<Item> last = items.back();
        Item* carried = last.get();
        if (!carried) {
            items.pop_back();
            continue;
        }
        const InvSlotData* slot = carried->getSlot();
        // An item in no slot counts as removable and is dropped.
        const int removable = slot ? slot->removable : SLOT_REMOVABLE_YES;
        if (removable == SLOT_REMOVABLE_NO || removable == SLOT_REMOVABLE_INTEG)
            carried->destroy();
        else
            carried->moveToCell(landing, ITEM_MOVE_FELL, centre.z);
        if (self.get() != this) return;
        // Takes off an item that is still listed after its move, so each round shortens the list
        // and the loop ends.
        if (!items.empty() && items.back() == last) items.pop_back();
    }
}

void Entity::dropHeldItems(bool announce) {
    const Handle<Entity> self = handle;
    const Pos3D origin = getOrigin();
    const Pos3D landing = deathLandingFor(origin);
    // Walks a copy because moving an item can change the unit's list. Items that are gone, in no
    // slot, or in a slot of another use type stay as they are.
    for (Handle<Item> h : std::vector<Handle<Item>>(items)) {
        Item* carried = h.get();
        if (!carried || !carried->getSlot() || carried->getSlot()->useType != SLOT_USE_H) continue;
        if (announce) COMBAT_MSG(kCombatMsgDrops, carried->getName(), "", "", this);
        carried->moveToCell(landing, ITEM_MOVE_FELL, origin.z);
        if (self.get() != this) return;
    }
}
