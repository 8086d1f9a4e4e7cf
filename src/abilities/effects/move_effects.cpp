// The effects that bring objects into the battle or move them across it: units, props and items
// spawned near the event, and units, props and items teleported to an aimed or a random cell.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "abilities/conditions.h"
#include "abilities/effects/effect_families.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/placement_search.h"
#include "abilities/special_ability.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/positions.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/movement/entity_fall.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/terrain/prop_fall.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/units/unit_mutation.h"
#include "world/world_factories.h"

namespace {

using Outcome = EffectOutcome;

// The extent of the map in cells, in the form the neighbour search takes: sizes, not the last
// valid coordinates.
Pos3D gridSize() {
    return Pos3D(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
}

/// Where each spawned object starts: the event's unit centre, prop, item, position, else the
/// map's corner.
Pos3D spawnPoint(const EffectObjects& o) {
    // Each handle is resolved, so an object that has died since the event gives way to the next in
    // line. The spawn loops call this anew for each object they make.
    if (const Entity* e = o.entity.get()) return saEntityCentre(*e);
    if (const Prop* p = o.prop.get()) return p->getPos();
    if (const Item* i = o.item.get()) return i->getPos();
    if (o.pos) return *o.pos;
    return Pos3D(0, 0, 0);
}

/// The nearest place the search found from `p`; false when it found none.
bool searchNearest(Cartographer3DDijkstraCost& cost, const Pos3D& from, Handle<Entity> viewer, Pos3D& p) {
    // The cost object must have been set up for what is being placed before this call. The search
    // leaves its result in the shared saCandidatePositions, so another search would overwrite it.
    // Callers pass one variable as both from and p; that works because the run reads from before
    // the pick writes p. When nothing is found, p keeps its value.
    saSearchRun(from, cost);
    if (saCandidatePositions.empty()) return false;
    saSearchCountNearest();
    saSearchPickNearest(viewer, p);
    return true;
}

// A prop falls when its cell is empty and gravity is on. The test for a fall already under way
// keeps the same prop from being queued twice.
void queuePropFallIfInAir(Handle<Prop> h, const Pos3D& at) {
    const Cell* cell = mapCellAt(at);
    if (cell && cell->isEmpty() && battleScape && battleScape->isGravityOn() &&
        !battleScape->isPropFalling(h))
        battleScape->addState(std::make_unique<SPropFall>(h));
}

/// The faction kind of each relation from ALIEN on.
constexpr int kRelationKinds[] = {1, 0, 2, 9, 8, 10, 7};

/// The race name whose spawning counts as an automaton activated.
constexpr const char* kAutomatonRace = "Shredder";

// The tests are independent, so one unit can count several times: a name containing "Djinn" from
// an ability tagged "Pandora_Summon" adds one to both scores. The first three names must match
// exactly, the others need only contain the text.
void spawnScores(const std::string& name, const std::string& tag) {
    if (name == "Zombie Spawn") scorekeeper.addScore(SCORE_PODS_HATCHED, 1, "");
    if (name == "Husker") scorekeeper.addScore(SCORE_SHELLS_HATCHED, 1, "");
    if (name == "Necrolord") scorekeeper.addScore(SCORE_BULDGES_HATCHED, 1, "");
    if (name.find("Djinn") != std::string::npos) scorekeeper.addScore(SCORE_DJINNS_SUMMONED, 1, "");
    if (name.find(kAutomatonRace) != std::string::npos)
        scorekeeper.addScore(SCORE_AUTOMATONS_ACTIVATED, 1, "");
    if (tag.find("Pandora_Summon") != std::string::npos)
        scorekeeper.addScore(SCORE_PANDORAS_GATE_COUNT, 1, "");
}

// An ability record without data counts as not containing the text, so callers need no null test
// of their own.
bool contains(const SpecialAbilityData* data, const char* part) {
    return data && data->tag.find(part) != std::string::npos;
}

/// The first unit beside p on its level, or the null handle.
Handle<Entity> firstNeighbourUnit(const Pos3D& p) {
    // The order of the neighbour list decides when several units stand around the cell. A cell
    // counts if its unit is still alive.
    std::vector<Pos3D> around;
    getPlanarNeighbours(p, gridSize(), around);
    for (const Pos3D& n : around)
        if (const Cell* c = mapCellAt(n); c && c->getEntity().get()) return c->getEntity();
    return Handle<Entity>();
}

// Turns the new unit towards the event's unit, else towards a unit beside the chosen cell, else in
// one of the eight directions at random. It runs before the unit exists, so the newcomer cannot
// find itself; in an event without a unit, a later one of a batch can turn to an earlier one
// beside it.
int spawnFacing(const EffectObjects& o, const Pos3D& p) {
    const Entity* towards = o.entity.get();
    const Handle<Entity> beside = towards ? Handle<Entity>() : firstNeighbourUnit(p);
    if (!towards) towards = beside.get();
    if (!towards) return randomGen.randInt(0, 7);
    const Pos3D c = saEntityCentre(*towards);
    return facingTowards(Pos2D(p.x, p.y), Pos2D(c.x, c.y));
}

Outcome spawnEntities(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    if (!e.entity || !battleScape) return Outcome::SKIPPED;
    // The number is rolled once for the whole effect. A roll of 0 makes no unit, and the effect
    // still counts as performed.
    const int n = e.number.random();
    for (int k = 0; k < n; ++k) {
        // Each round starts again from the event's point. Units made in earlier rounds already
        // stand on the map, so the later ones are pushed outwards by the checks and the search.
        Pos3D p = spawnPoint(run.objects);
        // Three attempts in order: the point itself, the nearest place the search finds, and last
        // saFitEntity, which may clear a spot if the effect's CONSTRICTED allows it. The null
        // handle there says that no existing unit is to be ignored. If all fail the loop ends, and
        // units of earlier rounds stay.
        if (!battleScape->isValidEntitySpawnPos(p, e.entity, !e.airSpawn)) {
            saSearchSetSpawn(e, e.entity);
            if (!searchNearest(saSpawnEntityCost, p, run.objects.entity, p) &&
                !saFitEntity(e, Handle<Entity>(), p))
                return Outcome::SKIPPED;
        }
        Handle<Faction> side;
        // "Same" would mean the faction the unit had before, and a newly made unit has none, so
        // the setting is logged and refused.
        if (e.faction == SA_FACTION_SAME) {
            logError(
                "SA_EFFECT_SPAWN_ENTITY uses invalid/meaningless effectRelativeFaction "
                "(SA_RELATIVE_FACTION_UNCHANGED)",
                "checkTriggers()");
            return Outcome::SKIPPED;
        }
        if (e.faction == SA_FACTION_SOURCE) {
            const Entity* actor = run.ability.actor.get();
            if (!actor) {
                logWarning(
                    "SA_EFFECT_SPAWN_ENTITY uses SA_RELATIVE_FACTION_SOURCE effectRelativeFaction, but "
                    "source does not exist (or never existed)",
                    "checkTriggers()");
                return Outcome::SKIPPED;
            }
            side = actor->getFaction();
        } else if (e.faction >= SA_FACTION_ALIEN && e.faction < SA_FACTION_COUNT) {
            // The relation is turned into an index from SA_FACTION_ALIEN: that value takes the
            // first entry, kind 1, and the next one takes kind 0. The table needs an entry for
            // each relation up to SA_FACTION_COUNT. A relation outside the range leaves the
            // faction handle null.
            side =
                battleScape->findFaction(kRelationKinds[static_cast<size_t>(e.faction - SA_FACTION_ALIEN)]);
        }
        const int facing = spawnFacing(run.objects, p);
        const Handle<Entity> made = battleScape->spawnEntity(side, false, e.entity->tag, &p, facing, "", "",
                                                             "", "", "", "", AI_TYPE_COUNT);
        // A unit that could not be made costs its round, not the rest of the batch.
        if (!made.get()) continue;
        saSetFollowEntity(e, made, run.ability.actor);
        // Resolved after the follow target is set and used for the announcements below; the handle
        // is asked again before the scores, since the steps between may have ended the unit.
        Entity* unit = made.get();
        if (!unit) continue;
        // Without multiText the message belongs to the first round: three units made give one
        // message, with multiText three.
        if (e.effectMessage != -1 && (e.multiText || k == 0)) COMBAT_MSG(e.effectMessage, "", "", "", unit);
        saSpawnParticles(e.particle, entityCells(*unit), nullptr);
        saPlaySound(e, saEntityCentre(*unit));
        if (e.tuHandling == SA_TU_DEPLETE) unit->zeroTime();
        // Comes after the unit has its place, since the test looks at what it stands on there.
        queueFallIfNeeded(made);
        if ((unit = made.get())) spawnScores(unit->getName(), run.ability.data ? run.ability.data->tag : "");
    }
    // Counts the use of the ability, so it stands outside the loop: one card, however many units
    // appeared.
    if (contains(run.ability.data, "Draw_Card")) scorekeeper.addScore(SCORE_CARDS_DRAWN, 1, "");
    return Outcome::PERFORMED;
}

Outcome spawnProps(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    if (!e.prop || !battleScape) return Outcome::SKIPPED;
    const int n = e.number.random();
    for (int k = 0; k < n; ++k) {
        Pos3D p = spawnPoint(run.objects);
        // Props have the point itself and the search, but no clearing of a spot as units do. When
        // both fail the effect stops there.
        if (!battleScape->isValidPropSpawnPos(p, e.prop, !e.airSpawn)) {
            saSearchSetSpawn(e, e.prop);
            if (!searchNearest(saSpawnPropCost, p, run.objects.entity, p)) return Outcome::SKIPPED;
        }
        const Handle<Prop> made = WorldFactories::createProp(e.prop);
        Prop* prop = made.get();
        Cell* cell = mapCellAt(p);
        if (!prop || !cell) continue;
        // The cell's link to the prop and the prop's own position are two records of the same fact
        // and must agree. Both are set before the effects start and the views are refreshed.
        cell->setProp(made);
        prop->setPosition(p);
        prop->startEffects();
        prop->requestViewUpdates();
        if (e.effectMessage != -1 && (e.multiText || k == 0))
            COMBAT_MSG(e.effectMessage, prop->getDataName(), "", "", nullptr, nullptr, p);
        saSpawnParticle(e.particle, p, nullptr);
        saPlaySound(e, p);
        // Checked once the prop is in place: one spawned in the air begins its fall from p.
        queuePropFallIfInAir(made, p);
    }
    if (contains(run.ability.data, "Scroll_of")) scorekeeper.addScore(SCORE_SCROLLS_READ, 1, "");
    return Outcome::PERFORMED;
}

/// Who may take a spawned item in hand: the unit at p, else the current side's units beside
/// the base point in neighbour order; the actor first when it is among them.
std::vector<Handle<Entity>> handReceivers(const Pos3D& p, const Pos3D& base, Handle<Entity> actor) {
    std::vector<Handle<Entity>> out;
    // A live unit in the item's own cell is the sole candidate, whatever its faction. The
    // restriction to the current side applies to the neighbours below.
    if (const Cell* c = mapCellAt(p); c && c->getEntity().get()) {
        out.push_back(c->getEntity());
    } else {
        std::vector<Pos3D> around;
        getPlanarNeighbours(base, gridSize(), around);
        const Handle<Faction> current = battleScape ? battleScape->getCurrentFaction() : Handle<Faction>();
        for (const Pos3D& n : around) {
            const Cell* c = mapCellAt(n);
            const Entity* u = c ? c->getEntity().get() : nullptr;
            // A unit larger than one cell can fill several neighbouring cells; the search in the
            // list keeps it from being entered twice.
            if (u && u->getFaction() == current &&
                std::find(out.begin(), out.end(), c->getEntity()) == out.end())
                out.push_back(c->getEntity());
        }
    }
    const auto at = std::find(out.begin(), out.end(), actor);
    // Moves the actor to the front and leaves the others in order: units 1, 2, 3 with actor 2
    // become 2, 1, 3. An actor not in the list changes nothing and is not added.
    if (!actor.isNull() && at != out.end()) std::rotate(out.begin(), at, at + 1);
    return out;
}

/// Into the unit's free primary hand when it takes the item; true when it did.
bool intoFreeHand(Handle<Item> item, Handle<Entity> unit) {
    // Tries, in this order, to find a free hand slot, to have the move allowed (0 means no
    // objection), and to make it. On false the item has not been taken, and the caller must find
    // it another place.
    const Entity* u = unit.get();
    if (!u || !item.get()) return false;
    const InvSlotData* hand = u->getFreeSlotOfType(1);
    return hand && u->getMoveItemValidity(item, hand, true) == 0 && item.get()->moveToSlot(unit, hand, false);
}

void putOnGround(Handle<Item> item, const Pos3D& p) {
    Item* i = item.get();
    if (!i || !battleScape) return;
    // The item may not be able to stay at p. If the landing place is p itself it was dropped; if p
    // is (3, 4, 2) and the landing place (3, 4, 0), it is recorded as having fallen.
    const Pos3D landing = battleScape->findItemLandingPos(p);
    i->moveToCell(landing, landing == p ? ITEM_MOVE_DROPPED : ITEM_MOVE_FELL, -1);
}

Outcome spawnItems(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    if (!e.item || !battleScape) return Outcome::SKIPPED;
    const int n = e.number.random();
    for (int k = 0; k < n; ++k) {
        // The event's point is kept apart from p because the search may move p. Units beside the
        // original point are the ones offered the item, even if it appeared farther off.
        const Pos3D base = spawnPoint(run.objects);
        Pos3D p = base;
        if (!battleScape->isValidItemSpawnPos(p, e.item, !e.airSpawn)) {
            saSearchSetSpawn(e, e.item);
            if (!searchNearest(saSpawnItemCost, p, run.objects.entity, p)) return Outcome::SKIPPED;
        }
        const Handle<Item> made = WorldFactories::createItem(e.item);
        if (!made.get()) continue;
        // The clip goes into the weapon before the weapon is placed, so whoever takes it in hand
        // gets it loaded.
        if (e.ammo) {
            const Handle<Item> clip = WorldFactories::createItem(e.ammo);
            if (Item* c = clip.get()) c->moveToChamber(made);
        }
        const Item* item = made.get();
        if (!item) continue;
        if (e.effectMessage != -1 && (e.multiText || k == 0))
            COMBAT_MSG(e.effectMessage, item->getName(), "", "", nullptr, nullptr, p);
        saSpawnParticle(e.particle, p, nullptr);
        saPlaySound(e, p);
        if (e.spawnInHand) {
            const std::vector<Handle<Entity>> receivers = handReceivers(p, base, run.ability.actor);
            bool taken = false;
            // Offers the item to each receiver in turn and stops at the first whose hand takes it.
            for (Handle<Entity> r : receivers)
                if ((taken = intoFreeHand(made, r))) break;
            // An item in a hand must not also be put on the ground, so the round ends here.
            if (taken) continue;
            // Nobody had a hand for it: the item goes to the feet of the first receiver, which is
            // the actor when it was among them. Without receivers it stays at p.
            if (!receivers.empty())
                if (const Entity* first = receivers.front().get()) p = first->getOrigin();
        }
        putOnGround(made, p);
    }
    if (contains(run.ability.data, "Scroll_of")) scorekeeper.addScore(SCORE_SCROLLS_READ, 1, "");
    return Outcome::PERFORMED;
}

/// A random cell in the distance band around `from` that passes `valid`; false after `tries`.
template <typename Valid>
bool randomDestination(const SpecialAbilityEffect& e, const Pos3D& from, int tries, Valid&& valid,
                       Pos3D& out) {
    // The box reaches the greatest range to each side, and up and down as well unless noVertical
    // limits it to the starting level.
    const int r = e.range.max;
    const Cube box = cellMap.clipBox(from, r, r, e.noVertical ? 0 : r);
    for (int t = 0; t < tries; ++t) {
        Pos3D d;
        box.randomPos(d);
        // The distance is measured across the map alone. With a range of 3 to 6 from (10, 10, 1),
        // the cell (12, 10, 2) is too near, while (14, 10, 0) lies within the band and goes on to
        // the validity test. The box also has corners beyond the band, which is why the upper
        // limit is tested too.
        const int across = distance(Pos2D(from.x, from.y), Pos2D(d.x, d.y));
        if (across >= e.range.min && across <= e.range.max && valid(d)) {
            out = d;
            return true;
        }
    }
    // Running out of tries does not prove that no cell fits; it means the random picks met none.
    // The output keeps its old value.
    return false;
}

/// The aimed cell, else one of the nearest the search finds around it.
template <typename Valid>
bool aimedDestination(Cartographer3DDijkstraCost& cost, Valid&& valid, Pos3D& out) {
    // Reads the aimed position from the shared saTarget and needs the search subject set
    // beforehand, for the case that the aimed cell is refused. On false the output still holds
    // that refused cell, so callers must go by the result.
    out = saTarget.position;
    if (valid(out)) return true;
    saSearchRun(out, cost);
    if (saCandidatePositions.empty()) return false;
    saSearchCountNearest();
    // After the count, the nearest candidates lie between saSearchFirst and saSearchLast, both
    // included, and one of them is drawn at random.
    out = saCandidatePositions[static_cast<size_t>(randomGen.randInt(saSearchFirst(), saSearchLast()))];
    return true;
}

Outcome teleportEntity(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Entity> target = findEntityTarget(run.objects);
    Entity* unit = target.get();
    // A unit lying down is moved only with its bodies, as items are.
    if (!unit || unit->getOccupied().empty()) return Outcome::SKIPPED;
    // A copy, because the move changes the unit's origin while the distance, the message and the
    // particle paths need the old one.
    const Pos3D from = unit->getOrigin();
    auto valid = [&](const Pos3D& d) {
        // Resolves the handle at each call rather than keeping a pointer through the search. The
        // check returns -1 when nothing speaks against the place.
        const Entity* u = target.get();
        return u && isValidTeleportEntityPos(e, *u, from, d) == -1;
    };
    Pos3D to;
    bool found = false;
    if (e.controlled) {
        // Must precede the search: it tells the shared cost object which unit is to be placed and
        // from where.
        saSearchSetSubject(e, target, from);
        found = aimedDestination(saTeleportEntityCost, valid, to);
    } else {
        found = randomDestination(e, from, 100, valid, to);
    }
    if (!found || !(unit = target.get())) return Outcome::SKIPPED;
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, "", "", "", unit, nullptr, from);
    // The unit moves as a whole, so one shift serves all its cells. Going from (5, 5, 1) to (9, 4,
    // 1) shifts by (4, -1, 0), and the particle that leaves (6, 5, 1) is aimed at (10, 4, 1).
    const Pos3D shift(to.x - from.x, to.y - from.y, to.z - from.z);
    // Must be read before changePos, after which the unit reports its new cells. The first entry
    // is the reference point for the particles' aim.
    const std::vector<Pos3D> oldCells = entityCells(*unit);
    const Pos3D aim = oldCells.empty()
                          ? to
                          : Pos3D(oldCells[0].x + shift.x, oldCells[0].y + shift.y, oldCells[0].z + shift.z);
    saSpawnParticles(e.particle, oldCells, &aim);
    saPlaySound(e, saEntityCentre(*unit));
    unit->changePos(to, true);
    // Arriving can end the unit. It was moved all the same, so the effect counts, but the arrival
    // particle, the sight update and the fall are left out.
    if (!(unit = target.get())) return Outcome::PERFORMED;
    saSpawnParticles(e.particle2, entityCells(*unit), nullptr);
    if (battleScape) {
        // The light map is recalculated for a unit that carries light, then the unit's own field
        // of view is updated, then the vision of the battle. All three follow the move so that
        // they work from the new place.
        if (unit->hasLight()) battleScape->calculateLightMap(false, true, false);
        unit->updateFOV(true, true);
        battleScape->updateVision();
    }
    // Tested at the destination, where the unit may have arrived in the air.
    queueFallIfNeeded(target);
    if (contains(run.ability.data, "Scroll_of")) scorekeeper.addScore(SCORE_SCROLLS_READ, 1, "");
    return Outcome::PERFORMED;
}

Outcome teleportProp(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Prop> target = findPropTarget(run.objects);
    Prop* prop = target.get();
    if (!prop) return Outcome::SKIPPED;
    const Pos3D from = prop->getPos();
    auto valid = [&](const Pos3D& d) {
        // The prop is resolved at each test, and a vanished prop makes every cell invalid, so the
        // search cannot succeed for an object that no longer exists.
        const Prop* p = target.get();
        return p && isValidTeleportPropPos(e, *p, from, d) == -1;
    };
    Pos3D to;
    bool found = false;
    if (e.controlled) {
        saSearchSetSubject(e, target, from);
        found = aimedDestination(saTeleportPropCost, valid, to);
    } else {
        found = randomDestination(e, from, 50, valid, to);
    }
    if (!found || !(prop = target.get())) return Outcome::SKIPPED;
    if (e.effectMessage != -1)
        COMBAT_MSG(e.effectMessage, prop->getDataName(), "", "", nullptr, nullptr, from);
    saSpawnParticle(e.particle, from, &to);
    saPlaySound(e, from);
    // Judged by the destination cell while the prop is still in its old one, so the cell is seen
    // without the prop in it.
    queuePropFallIfInAir(target, to);
    // Lets whatever rested on the prop settle before the prop leaves its cell.
    prop->checkSupport();
    // Settling what it held up can bring down the prop itself: then nothing is left to move.
    if (!(prop = target.get())) return Outcome::SKIPPED;
    prop->moveToCell(to);
    saSpawnParticle(e.particle2, to, nullptr);
    return Outcome::PERFORMED;
}

Outcome teleportItems(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const std::vector<Handle<Item>> targets = findItemTargets(run.objects, run.itemTargets);
    if (targets.empty()) return Outcome::SKIPPED;
    for (Handle<Item> h : targets) {
        const Item* item = h.get();
        if (!item) continue;
        const Pos3D from = item->getPos();
        // An aimed teleport uses the aimed cell as it is, without the validity test or the search
        // that units and props go through; putOnGround then settles where the item comes to rest.
        Pos3D to = saTarget.position;
        if (!e.controlled) {
            auto valid = [&](const Pos3D& d) { return isValidTeleportItemPos(e, from, d) == -1; };
            // Each item draws its own destination, so a pile is scattered. If one item finds none
            // in 50 tries the effect ends, and the items moved before it stay where they went.
            if (!randomDestination(e, from, 50, valid, to)) return Outcome::SKIPPED;
        }
        // The item is resolved again after the draw, and its handle, not the pointer, is passed on
        // to the moves below.
        if (!(item = h.get())) continue;
        if (e.effectMessage != -1)
            COMBAT_MSG(e.effectMessage, item->getDataName(), "", "", nullptr, nullptr, from);
        saSpawnParticle(e.particle, from, &to);
        saPlaySound(e, from);
        saSpawnParticle(e.particle2, to, nullptr);
        // Aiming at a unit hands it the item if its hand is free and the move is allowed. An empty
        // cell gives no unit, the attempt fails, and the item goes to the ground.
        if (e.controlled)
            if (const Cell* c = mapCellAt(to); c && intoFreeHand(h, c->getEntity())) continue;
        putOnGround(h, to);
    }
    return Outcome::PERFORMED;
}

}  // namespace

// The family table sends three types here. A type added to that family without a case in this
// switch would be skipped through the default.
EffectOutcome runSpawnEffect(EffectRun& run) {
    switch (run.effect.effectType) {
        case SA_EFFECT_SPAWN_ENT:
            return spawnEntities(run);
        case SA_EFFECT_SPAWN_PROP:
            return spawnProps(run);
        case SA_EFFECT_SPAWN_ITEM:
            return spawnItems(run);
        default:
            return Outcome::SKIPPED;
    }
}

// As with spawning, the type selects the routine. Units and props are moved singly, items as a
// list that may hold several.
EffectOutcome runTeleportEffect(EffectRun& run) {
    switch (run.effect.effectType) {
        case SA_EFFECT_TELEPORT_ENT:
            return teleportEntity(run);
        case SA_EFFECT_TELEPORT_PROP:
            return teleportProp(run);
        case SA_EFFECT_TELEPORT_ITEM:
            return teleportItems(run);
        default:
            return Outcome::SKIPPED;
    }
}
