#pragma once
// The fixture of the unit AI and panic tests: a side the computer plays, a hostile side and a
// neutral one on a small map built from text, units of a one-level biped body with weapons
// made in code, sight given by hand (a unit's view and its side's spotted list) and the battle
// played as the game plays it: the AI is called only while nothing is busy, the queued states
// run in the other update steps.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/name_tables.h"
#include "data/object_profiles.h"
#include "support/battle_map.h"
#include "toolkit/path3d.h"
#include "world/ai/entity_ai.h"
#include "world/ai/entity_panic.h"
#include "world/combat/entity_shoot.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/movement/entity_move.h"
#include "world/movement/movement_range.h"
#include "world/settings.h"
#include "world/unit_records.h"
#include "world/units/entity.h"

/// Reaches the AI's fields that tests set by hand.
struct EntityAITestAccess {
    static void setState(EntityAI& ai, int state, int counter = 0) {
        ai.aiState = state;
        ai.counter = counter;
    }
    static void setArrival(EntityAI& ai, int round) { ai.arrivalRound = round; }
    static void setTarget(EntityAI& ai, Handle<Entity> target) { ai.target = target; }
    static void setStep(EntityAI& ai, int step) { ai.step = step; }
    static void setHome(EntityAI& ai, const Pos3D& home, int facing) {
        ai.home = home;
        ai.homeFacing = facing;
    }
    /// The place the unit is walking to.
    static void setWalkGoal(EntityAI& ai, const Pos3D& goal) { ai.goal = goal; }
};

class AITest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        computer = addFaction(1, true);
        player = addFaction(0);
        neutral = addFaction(6);
        // Each side is its own friend; the computer and the neutrals get along.
        battle().alliances.create(3, 3, 0);
        for (int i = 0; i < 3; ++i) battle().alliances.at(i, i) = 2;
        battle().alliances.at(0, 2) = battle().alliances.at(2, 0) = 2;
        battle().round = 1;
        hooks.seesAll = false;
        body = biped("Grey", 9, 5);
        body.rightHand->canAttack = body.leftHand->canAttack = true;
        // A body that fills its cell's columns: a unit on a line of fire stops it.
        body.race->profile = PROFILE_SQ9X9;
        ObjectProfile& filled = objectProfiles[PROFILE_SQ9X9];
        filled.grid.resize(9, 9);
        filled.grid.fill(1);
        findExtremePoints(filled);
        kind = entity("Grey", "Grey", body.race, 50);
    }
    void TearDown() override {
        for (ObjectProfile& p : objectProfiles) p = ObjectProfile();
        UnitTest::TearDown();
    }

    void build(const std::vector<std::vector<std::string>>& layers) {
        map->build(layers);
        cartographer3D.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        dijkstraEntityMovementData::reset();
    }
    /// An open floor of w x h cells on one level.
    void openFloor(int w, int h) {
        build({std::vector<std::string>(static_cast<size_t>(h), std::string(w, '.'))});
    }

    /// A unit of the side at the origin, facing north; on the computer's side it gets an AI of
    /// the type (forced).
    Entity& place(Handle<Faction> side, const Pos3D& origin, int aiType = AI_NORM) {
        Entity& unit = newUnit(kind);
        unit.changePos(origin, false);
        unit.setFacing(0);
        side->addMember(unit.getHandle(), true);
        if (side == computer) unit.setAI(std::make_unique<EntityAI>(unit.getHandle(), aiType, true));
        return unit;
    }
    static EntityAI& ai(Entity& unit) { return *unit.getAI(); }

    /// The viewer's view holds the seen unit's cells and its side lists it as seen this turn.
    void sees(Entity& viewer, Entity& seen) {
        Matrix3D<int32_t>& view = WorldTestAccess::fov(viewer);
        if (view.getSizeX() != cellMap.getSizeX())
            view.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ()), view.fill(0);
        for (const Pos3D& p : seen.getOccupied()) view.at(p) = viewer.getFOVStamp();
        viewer.getFaction()->spotEntityInCell(*cellMap.at(seen.getOrigin()));
    }
    void blind(Entity& viewer) { WorldTestAccess::fov(viewer).fill(0); }
    /// The turns since the side last saw the unit.
    static void setSpottedAge(Faction& side, Handle<Entity> unit, int age) {
        const auto& list = side.getSpotted();
        auto& ages = const_cast<std::vector<int32_t>&>(side.getSpottedCounters());
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == unit) ages[i] = age;
    }

    /// A weapon kind: accuracy and time cost (percent) by MELEE, SNAP, BURST, AIMED; -1 rounds
    /// of its own never run out.
    ItemData* weaponKind(std::array<int, 4> accuracy, std::array<int, 4> cost, int rounds = -1,
                         int range = 50) {
        ItemData* w = item("Gun" + std::to_string(itemCompendium.size()), ITEM_WE, rounds);
        w->accuracy = accuracy;
        w->tuCost = cost;
        w->range = range;
        w->slotUseType = SLOT_USE_H;
        w->burstCount = IntRange(3, 3);
        w->targetingValue = 0;  // a straight line of fire
        return w;
    }
    Item& arm(Entity& unit, const ItemData* weapon, bool secondHand = false) {
        Item& gun = newItem(weapon);
        WorldTestAccess::carry(unit, gun, secondHand ? body.leftHand : body.rightHand);
        return gun;
    }

    /// One update step of a busy battle as the game runs it: the queued states, then every
    /// projectile in flight arrives. Reaction fire is the battle layer's: once nothing moves,
    /// the lists the step gathered are dropped, as the battle drops them when no one reacts.
    void runBusyStep() {
        step();
        battle().runStates();
        hooks.releaseParticles();
        if (!battle().isBusy()) {
            battle().pendingTriggerers.clear();
            battle().clearReactionLists();
        }
    }
    /// One update step as the game runs it: the busy battle's, else the unit's AI. True when
    /// the AI reported its turn over.
    bool tick(Handle<Entity> unit) {
        if (battle().isBusyOrReacting()) {
            runBusyStep();
            return false;
        }
        step();
        Entity* u = unit.get();
        return !u || u->runAI();
    }
    /// Update steps until nothing is busy.
    void settle() {
        for (int i = 0; i < 100000 && battle().isBusyOrReacting(); ++i) runBusyStep();
    }
    /// Plays the unit's turn as the game does: the AI is called in an update step only while
    /// nothing is busy, the queued states run in the others. The AI calls until it reported the
    /// turn over (the battle settled after it); -1 past the limit.
    int playTurn(Handle<Entity> unit, int limit = 10000) {
        int calls = 0;
        for (int guard = 0; guard < 100 * limit; ++guard) {
            if (battle().isBusyOrReacting()) {
                runBusyStep();
                continue;
            }
            step();
            if (calls >= limit) return -1;
            ++calls;
            Entity* u = unit.get();
            if (!u || u->runAI()) {
                settle();
                return calls;
            }
        }
        return -1;
    }
    /// The queued attacks.
    std::vector<SEntityShoot*> attacks() const {
        std::vector<SEntityShoot*> list;
        for (const auto& s : battle_->states)
            if (auto* shot = dynamic_cast<SEntityShoot*>(s.get())) list.push_back(shot);
        return list;
    }
    /// The attacks queued since the last call: an attack stays queued for several steps.
    std::vector<SEntityShoot*> newAttacks() {
        std::vector<SEntityShoot*> fresh;
        for (SEntityShoot* shot : attacks()) {
            if (std::any_of(seenAttacks.begin(), seenAttacks.end(),
                            [shot](const StateLink& l) { return l.get() == shot; }))
                continue;
            seenAttacks.push_back(shot->link());
            fresh.push_back(shot);
        }
        return fresh;
    }

    std::unique_ptr<TestBattleMap> map;
    Handle<Faction> computer, player, neutral;
    Biped body;
    EntityData* kind = nullptr;
    /// Links to the attacks newAttacks reported; a finished one reads null.
    std::vector<StateLink> seenAttacks;
};
