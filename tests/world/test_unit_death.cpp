// A unit leaving play: death (morale, corpses, what it carried and wore, the kill scores, kill
// and death abilities that reach back into the dying unit), silent removal, unconsciousness,
// revival, a delayed mutation, and bodies destroyed on the map.

#include <optional>

#include <gtest/gtest.h>

#include "data/armor_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "harm_fixture.h"
#include "toolkit/log.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/message_ids.h"
#include "world/trigger_context.h"
#include "world/units/unit_harm.h"
#include "world/units/unit_mutation.h"

class UnitDeathTest : public HarmTest {
protected:
    template <typename T>
    static size_t live(const ObjectManager<T>& manager) {
        return manager.getSlotCount() - manager.getFreeSlots().size();
    }
    /// Every cell's unit is one whose footprint covers it, and it stands.
    static void expectOccupancyMatchesStandingUnits() {
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                    const Handle<Entity> h = cellMap.at(x, y, z)->getEntity();
                    if (h.isNull()) continue;
                    const Entity* e = h.get();
                    ASSERT_NE(e, nullptr) << "dangling unit in " << coordText(x, y, z);
                    EXPECT_TRUE(e->getBodyItems().empty());
                    EXPECT_TRUE(e->occupies(Pos3D(x, y, z)));
                }
    }
};

TEST_F(UnitDeathTest, AStandingWideUnitLeavesACorpseOnEachCellOfItsLowestLevelTheFirstCounted) {
    Entity& u = unit(Pos3D(2, 2, 1), aliens, kind("Ogre", 2, 17));
    ASSERT_EQ(u.getOccupied().size(), 8u) << "two levels tall";
    const Handle<Entity> h = u.getHandle();
    u.die(DAMAGE_AP);
    EXPECT_EQ(h.get(), nullptr);
    const std::vector<Item*> corpses = itemsOfType(ITEM_BO);
    ASSERT_EQ(corpses.size(), 4u);
    for (Item* c : corpses) {
        EXPECT_EQ(c->getPos().z, 1);
        EXPECT_EQ(c->getCount(), c->getPos() == Pos3D(2, 2, 1) ? 1 : 0);
    }
    EXPECT_TRUE(battle().getFaction(1)->getMembers().empty());
    expectOccupancyMatchesStandingUnits();
    EXPECT_EQ(score(SCORE_ALIENS_NEUTRALIZED), 1);
}

TEST_F(UnitDeathTest, AnUnconsciousUnitsBodiesBecomeItsRemains) {
    Entity& u = unit(Pos3D(2, 2, 1), vanguard);
    u.fallUnconscious();
    ASSERT_EQ(u.getBodyItems().size(), 1u);
    const Handle<Item> body = u.getBodyItems().front();
    u.die(DAMAGE_NA);
    ASSERT_NE(body.get(), nullptr);
    EXPECT_TRUE(body->getAttachedEntity().isNull());
    EXPECT_EQ(itemsOfType(ITEM_BO).size(), 1u) << "no second corpse";
    EXPECT_EQ(score(SCORE_SOLDIERS_KIA), 1);
}

TEST_F(UnitDeathTest, WornArmourFallsOrVanishesByItsRemovableType) {
    for (int removable :
         {SLOT_REMOVABLE_NO, SLOT_REMOVABLE_INTEG, SLOT_REMOVABLE_ASSIST, SLOT_REMOVABLE_YES}) {
        ItemData* suitItem = item("Suit" + std::to_string(removable), ITEM_AR);
        armour(suitItem, {1, 1, 1, 1, 1})->removableType = removable;
        Entity& u = unit(Pos3D(2, 2, 1));
        Item& suit = newItem(suitItem);
        const Handle<Item> h = suit.getHandle();
        WorldTestAccess::wear(u, suit);
        u.die(DAMAGE_AP);
        const bool dropped = removable == SLOT_REMOVABLE_ASSIST || removable == SLOT_REMOVABLE_YES;
        ASSERT_EQ(h.get() != nullptr, dropped) << slotRemovableTypeNames[removable];
        if (dropped) {
            EXPECT_EQ(h->getPos(), Pos3D(2, 2, 1));
            h->destroy();
        }
    }
}

TEST_F(UnitDeathTest, CarriedItemsLandTogetherOrVanishWithTheirSlot) {
    Biped b = biped("Carrier");
    b.race->corpseItem = corpse;
    const_cast<InvSlotData*>(b.rightHand)->removable = SLOT_REMOVABLE_YES;
    const_cast<InvSlotData*>(b.belt)->removable = SLOT_REMOVABLE_INTEG;
    Entity& u = unit(Pos3D(2, 2, 1), Handle<Faction>(), entity("Carrier", "Carrier", b.race));
    Item& gun = newItem(item("Gun", ITEM_WE));
    Item& charm = newItem(item("Charm", ITEM_GE));
    WorldTestAccess::carry(u, gun, b.rightHand);
    WorldTestAccess::carry(u, charm, b.belt);
    const Handle<Item> gunH = gun.getHandle(), charmH = charm.getHandle();
    u.die(DAMAGE_AP);
    ASSERT_NE(gunH.get(), nullptr);
    EXPECT_EQ(gunH->getPos(), Pos3D(2, 2, 1));
    EXPECT_EQ(charmH.get(), nullptr);
}

TEST_F(UnitDeathTest, TheCivTraitDecidesTheKillScoresBeforeTheSide) {
    struct Case {
        bool civ;
        Handle<Faction> victimSide, killerSide;
        int scoreId;
    };
    const Case cases[] = {
        {true, aliens, vanguard, SCORE_CIV_KILLED_BY_VANGUARD},
        {true, vanguard, aliens, SCORE_CIV_KILLED_BY_ALIENS},
        {false, aliens, vanguard, SCORE_ALIENS_NEUTRALIZED},
        {false, vanguard, aliens, SCORE_SOLDIERS_KIA},
    };
    TraitData* civ = trait("Civ");
    gameMode = GAME_EXODUS;  // civilians count only where there are civilians to save
    for (const Case& c : cases) {
        scorekeeper.reset();
        Entity& killer = unit(Pos3D(0, 0, 1), c.killerSide);
        Entity& victim = unit(Pos3D(4, 4, 1), c.victimSide);
        if (c.civ) victim.addTrait(std::make_unique<Trait>(Trait{civ, 1}));
        victim.die(DAMAGE_AP, killer.getHandle(), ENTITY_DAMAGE_ABILITY);
        for (int id : {SCORE_ALIENS_NEUTRALIZED, SCORE_SOLDIERS_KIA, SCORE_CIV_KILLED_BY_ALIENS,
                       SCORE_CIV_KILLED_BY_VANGUARD})
            EXPECT_EQ(score(id), id == c.scoreId ? 1 : 0) << "score " << id << " case " << c.scoreId;
        killer.destroy();
    }
}

// A spawner destroys a unit that found no place; its DYNAMIC_DEATH scores were counted, and the
// whole battle's vision refreshed, for a unit that never entered the battle.
TEST_F(UnitDeathTest, AUnitThatNeverEnteredTheBattleLeavesWithoutScoresOrRefresh) {
    gameMode = GAME_CATACLYSM;  // the mode whose scenarios score traits
    scoreTraitTags[2][0] = "Spawnling";
    TraitData* spawnling = trait("Spawnling");
    const struct {
        const char* name;
        bool side, placed, counts;
    } rows[] = {
        {"neither a side nor a place", false, false, false},
        {"a side but no place", true, false, false},
        {"a place but no side", false, true, false},
        {"in the battle", true, true, true},
    };
    auto& record = static_cast<RecordingBattleScape&>(battle());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scorekeeper.reset();
        Entity& u = newUnit(human);
        if (row.placed) u.changePos(Pos3D(2, 2, 1), false);
        if (row.side) aliens->addMember(u.getHandle(), true);
        u.addTrait(std::make_unique<Trait>(Trait{spawnling, 1}));
        record.visionUpdates = 0;
        u.destroy();
        EXPECT_EQ(score(SCORE_DYNAMIC_DEATH), row.counts ? 1 : 0);
        EXPECT_EQ(record.visionUpdates, row.counts ? 1 : 0);
    }
}

TEST_F(UnitDeathTest, ACommandersDeathWeighsOneAndThreeQuartersOnItsComrades) {
    EntityData* commanderKind = kind("Commander", 1);
    commanderKind->rank = RANK_COMMANDER;
    struct Case {
        EntityData* dead;
        int bravery;
        int loss;
    };
    // 2 x (100 - BR) / 10 + 2, times the dead unit's rank factor, truncated.
    for (const Case& c : {Case{human, 0, 22}, Case{commanderKind, 0, 38}, Case{commanderKind, 50, 21},
                          Case{commanderKind, 101, 0}}) {
        Entity& comrade = unit(Pos3D(0, 0, 1), vanguard);
        Entity& dead = unit(Pos3D(4, 4, 1), vanguard, c.dead);
        comrade.setAttribCurrent(ATTRIB_BR, c.bravery == 101 ? 0 : c.bravery);
        if (c.bravery == 101) dead.setAttribCurrent(ATTRIB_BR, 101);  // a fearless unit's death costs nothing
        dead.die(DAMAGE_AP);
        EXPECT_EQ(50 - comrade.getAttribCurrent(ATTRIB_MO), c.loss)
            << c.dead->tag << " bravery " << c.bravery;
        comrade.destroy();
        for (Item* body : itemsOfType(ITEM_BO)) body->destroy();
    }
}

TEST_F(UnitDeathTest, AnExplosionOnDeathLeavesNoCorpse) {
    Entity& u = unit(Pos3D(2, 2, 1));
    u.addGrantedAbility(fakeAbility(0), false);
    hooks.script = [](int type, Entity*, Entity*) {
        if (type != SA_TRIGGER_DEATH) return false;
        appliedEffectTypes = {SA_EFFECT_EXPLODE};
        return true;
    };
    u.die(DAMAGE_AP);
    EXPECT_TRUE(itemsOfType(ITEM_BO).empty());
}

// A kill or destroy effect fired by the death re-entered die and deleted the unit under the
// outer call, which went on through freed memory.
TEST_F(UnitDeathTest, KillAndDestroyEffectsOnTheDyingUnitDoNothing) {
    for (int effect : {SA_EFFECT_KILL_ENT, SA_EFFECT_DESTROY_ENT}) {
        Entity& killer = unit(Pos3D(0, 0, 1), vanguard);
        killer.addGrantedAbility(fakeAbility(0), false);
        Entity& victim = unit(Pos3D(4, 4, 1), aliens);
        victim.addGrantedAbility(fakeAbility(0), false);
        const Handle<Entity> h = victim.getHandle();
        hooks.script = [&](int, Entity*, Entity* target) {
            if (target != h.get()) return false;
            if (effect == SA_EFFECT_KILL_ENT)
                target->die(DAMAGE_NA);
            else
                target->destroy();
            return true;
        };
        victim.die(DAMAGE_AP, killer.getHandle(), ENTITY_DAMAGE_ABILITY);
        hooks.script = nullptr;
        EXPECT_EQ(h.get(), nullptr);
        EXPECT_EQ(itemsOfType(ITEM_BO).size(), 1u) << "one death, one corpse";
        EXPECT_EQ(score(SCORE_ALIENS_NEUTRALIZED), 1);
        expectOccupancyMatchesStandingUnits();
        itemsOfType(ITEM_BO).front()->destroy();
        killer.destroy();
        scorekeeper.reset();
    }
}

// A destroyed unconscious unit left the cells it had left when it fell: the unit standing
// there since lost its cell.
TEST_F(UnitDeathTest, DestroyingAnUnconsciousUnitLeavesTheCellsOfOthersAlone) {
    Entity& fallen = unit(Pos3D(2, 2, 1), vanguard);
    fallen.fallUnconscious();
    Entity& other = unit(Pos3D(2, 2, 1));
    fallen.destroy();
    EXPECT_EQ(cellMap.at(2, 2, 1)->getEntity(), other.getHandle());
    EXPECT_TRUE(itemsOfType(ITEM_BO).empty()) << "its body goes with it";
    EXPECT_EQ(score(SCORE_SOLDIERS_KIA), 1) << "lying, it was in the battle all the same";
}

// die and destroy took an unconscious unit's view off its side's counts a second time (and a
// side's refresh took it off and counted it again); a change of side then revival counted it
// twice.
TEST_F(UnitDeathTest, AViewIsCountedOnceAndTakenOffOnce) {
    Entity& watcher = unit(Pos3D(3, 3, 1), vanguard);
    Entity& u = unit(Pos3D(2, 2, 1), vanguard);
    watcher.updateFOV(false, false);
    u.updateFOV(false, false);
    Matrix3D<int32_t>& ours = battle().getFaction(0)->getViewCounts();
    Matrix3D<int32_t>& theirs = battle().getFaction(1)->getViewCounts();
    Pos3D seenByBoth(-1, -1, -1);
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            if (watcher.isInFOV(x, y, 1) && u.isInFOV(x, y, 1)) seenByBoth = Pos3D(x, y, 1);
    ASSERT_TRUE(cellMap.inBounds(seenByBoth));
    ASSERT_EQ(ours.at(seenByBoth), 2);
    u.updateFOV(false, false);
    EXPECT_EQ(ours.at(seenByBoth), 2) << "a view counted already is not counted again";
    u.fallUnconscious();
    EXPECT_EQ(ours.at(seenByBoth), 1);
    battle().getFaction(0)->refreshVision();
    EXPECT_EQ(ours.at(seenByBoth), 1) << "nobody lying down sees";
    u.changeFaction(aliens, AI_TYPE_COUNT);
    EXPECT_EQ(ours.at(seenByBoth), 1);
    EXPECT_EQ(theirs.at(seenByBoth), 0);
    ASSERT_TRUE(u.revive());
    EXPECT_EQ(theirs.at(seenByBoth), 1);
    u.fallUnconscious();
    u.die(DAMAGE_NA);
    EXPECT_EQ(ours.at(seenByBoth), 1);
    EXPECT_EQ(theirs.at(seenByBoth), 0);
    watcher.destroy();
    EXPECT_EQ(ours.at(seenByBoth), 0);
}

TEST_F(UnitDeathTest, FallingUnconsciousEndsATimedChangeOfSide) {
    Entity& u = unit(Pos3D(2, 2, 1), aliens);
    battle().getFaction(1)->removeMember(u.getHandle());
    battle().getFaction(0)->addMember(u.getHandle(), true);
    timedFactionChanges.emplace_back(u.getHandle(), aliens, nullptr, 9);
    u.fallUnconscious();
    EXPECT_TRUE(timedFactionChanges.empty());
    EXPECT_EQ(combatCount(kCombatMsgSideRestored), 1);
}

// A unit sent back by hand kept its record; ending it (its round, or falling unconscious) moved
// the unit into the side it already stood in, which is FATAL.
TEST_F(UnitDeathTest, AChangeOfSideWhoseUnitIsHomeAlreadyOnlyGivesItsAIBack) {
    for (const bool unconscious : {false, true}) {
        SCOPED_TRACE(unconscious ? "falling unconscious" : "its round comes");
        Entity& u = unit(Pos3D(2, 2, 1), aliens);
        auto own = std::make_unique<EntityAI>(u.getHandle());
        const EntityAI* ownAI = own.get();
        timedFactionChanges.clear();
        timedFactionChanges.emplace_back(u.getHandle(), aliens, std::move(own), 9);
        hooks.combat.clear();
        if (unconscious) {
            u.fallUnconscious();
            EXPECT_TRUE(timedFactionChanges.empty());
        } else {
            timedFactionChanges[0].end(true);
        }
        EXPECT_EQ(u.getFaction(), aliens);
        EXPECT_EQ(u.getAI(), ownAI);
        EXPECT_EQ(combatCount(kCombatMsgSideRestored), 0) << "nothing changed side";
        u.destroy();
    }
}

// A unit knocked out kept its footprint: it was drawn standing on its old cells, could still be
// seen there, and breathed the air of the cells it had left rather than of its body's.
TEST_F(UnitDeathTest, AKnockedOutUnitOccupiesNoCellAndIsWhereItsBodyLies) {
    Entity& watcher = unit(Pos3D(5, 2, 1), aliens);
    Entity& wide = unit(Pos3D(2, 2, 1), vanguard, kind("Ogre", 2));
    WorldTestAccess::fov(watcher).at(2, 2, 1) = watcher.getFOVStamp();
    ASSERT_TRUE(watcher.canSee(wide.getHandle()));
    wide.fallUnconscious();
    EXPECT_TRUE(wide.getOccupied().empty());
    ASSERT_EQ(wide.getBodyItems().size(), 4u);
    EXPECT_EQ(wide.getOrigin(), Pos3D(2, 2, 1)) << "where its first body lies";
    EXPECT_FALSE(watcher.canSee(wide.getHandle())) << "nothing of it stands to be seen";
    expectOccupancyMatchesStandingUnits();
    ASSERT_TRUE(wide.revive());
    ASSERT_EQ(wide.getOccupied().size(), 8u) << "standing again, two levels tall";
    for (const Pos3D& p : wide.getOccupied())
        EXPECT_EQ(cellAt(p).getEntity(), wide.getHandle()) << toString(p);

    // The floor under a body gave way: the unit lies, breathes and rises one level lower.
    Entity& u = unit(Pos3D(1, 4, 1), vanguard);
    u.fallUnconscious();
    ASSERT_EQ(u.getBodyItems().size(), 1u);
    ASSERT_TRUE(u.getBodyItems().front()->moveToCell(Pos3D(1, 4, 0), ITEM_MOVE_FELL, 1));
    EXPECT_EQ(u.getOrigin(), Pos3D(1, 4, 0));
    cellAt(Pos3D(1, 4, 0)).modSmokeLevel(9);
    EXPECT_EQ(u.newTurn(), 1) << "the smoke over its body keeps it down";
    cellAt(Pos3D(1, 4, 0)).modSmokeLevel(-9);
    u.setStun(1);
    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getOrigin(), Pos3D(1, 4, 0));
    EXPECT_EQ(cellAt(Pos3D(1, 4, 0)).getEntity(), u.getHandle());
    expectOccupancyMatchesStandingUnits();

    // A race without a body item (a data fault) has nothing to lie as: it keeps its cells rather
    // than be nowhere, neither drawn nor saved.
    Entity& bodiless = unit(Pos3D(4, 4, 1), vanguard, entity("Bodiless", "Bodiless", biped("Bodiless").race));
    bodiless.fallUnconscious();
    EXPECT_TRUE(bodiless.getBodyItems().empty());
    ASSERT_FALSE(bodiless.getOccupied().empty());
    EXPECT_EQ(bodiless.getOrigin(), Pos3D(4, 4, 1));
    for (const Pos3D& p : bodiless.getOccupied())
        EXPECT_EQ(cellAt(p).getEntity(), bodiless.getHandle()) << toString(p);
}

// A unit lying down that was hurt again (an ability's stun or harm) fell a second time: a second
// body on the map and a second "collapses".
TEST_F(UnitDeathTest, AUnitLyingDownHurtAgainKeepsTheBodyItHas) {
    Entity& u = unit(Pos3D(2, 2, 1), vanguard);
    u.fallUnconscious();
    hooks.combat.clear();
    EXPECT_EQ(u.takeDamage(ENTITY_DAMAGE_ABILITY, nullptr, nullptr, 5, DAMAGE_ST, HIT_SIDE_FRONT,
                           HIT_LEVEL_MIDDLE, true, nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir),
              1);
    u.fallUnconscious();
    EXPECT_EQ(u.getBodyItems().size(), 1u);
    EXPECT_EQ(itemsOfType(ITEM_BO).size(), 1u);
    EXPECT_EQ(combatCount(kCombatMsgKnockedOut), 0);
    EXPECT_EQ(u.getStun(), 55) << "the stun is taken all the same";
}

TEST_F(UnitDeathTest, RevivalInPlaceOnAFreeNeighbourOrNotAtAll) {
    struct Case {
        const char* what;
        std::vector<Pos3D> taken;
        std::vector<Pos3D> allowed;
    };
    const Case cases[] = {
        {"in place", {}, {{2, 2, 1}}},
        {"beside it", {{2, 2, 1}}, {{2, 1, 1}, {3, 2, 1}, {2, 3, 1}, {1, 2, 1}}},
        {"one way left", {{2, 2, 1}, {2, 1, 1}, {3, 2, 1}, {2, 3, 1}}, {{1, 2, 1}}},
        {"no room", {{2, 2, 1}, {2, 1, 1}, {3, 2, 1}, {2, 3, 1}, {1, 2, 1}}, {}},
    };
    for (const Case& c : cases) {
        Entity& u = unit(Pos3D(2, 2, 1));
        u.fallUnconscious();
        std::vector<Entity*> blockers;
        for (const Pos3D& p : c.taken) blockers.push_back(&unit(p));
        const bool rose = u.revive();
        EXPECT_EQ(rose, !c.allowed.empty()) << c.what;
        if (rose) {
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), u.getOrigin()), c.allowed.end())
                << c.what << " " << toString(u.getOrigin());
            EXPECT_TRUE(u.getBodyItems().empty());
            EXPECT_EQ(cellMap.at(u.getOrigin())->getEntity(), u.getHandle());
        } else {
            EXPECT_EQ(u.getBodyItems().size(), 1u);
        }
        for (Entity* b : blockers) b->destroy();
        u.destroy();
        expectOccupancyMatchesStandingUnits();
    }
}

// Revival tested only the cell of the body: a unit two levels tall rose into a wall above it.
TEST_F(UnitDeathTest, ATallUnitRisesOnlyWhereItsWholeHeightHasRoom) {
    map->build({{".....", ".....", "....."}, {".....", ".....", "....."}, {"     ", "     ", "     "}});
    Entity& u = unit(Pos3D(2, 1, 1), Handle<Faction>(), kind("Tall", 1, 15));
    ASSERT_EQ(u.getOccupied().size(), 2u);
    u.fallUnconscious();
    // The wall goes up over the body: a unit standing into a wall would have broken it.
    cellMap.at(2, 1, 2)->changeType(map->wall->id);
    ASSERT_TRUE(u.revive());
    EXPECT_NE(u.getOrigin(), Pos3D(2, 1, 1));
    EXPECT_EQ(cellMap.at(2, 1, 2)->getEntity().getRaw(), 0u);
}

// The body of a unit taller than one level was laid on the first level below the unit that
// units cannot pass, so it sank through the floor the unit stood on into the room beneath.
TEST_F(UnitDeathTest, TheBodyOfATallOrWideUnitLiesOnTheFloorItStoodOn) {
    map->build({{".....", ".....", "....."}, {"...  ", "...  ", "....."}, {"     ", "     ", "     "}});
    Entity& tall = unit(Pos3D(0, 0, 1));
    Entity& wide = unit(Pos3D(2, 0, 1), Handle<Faction>(), kind("Ogre", 2));
    tall.fallUnconscious();
    wide.fallUnconscious();
    ASSERT_EQ(tall.getBodyItems().size(), 1u);
    EXPECT_EQ(tall.getBodyItems().front()->getPos(), Pos3D(0, 0, 1));
    // Half of the wide unit stood over open air: its body lies on the floor under the other half.
    ASSERT_EQ(wide.getBodyItems().size(), 4u);
    for (Handle<Item> h : wide.getBodyItems()) EXPECT_EQ(h->getPos().z, 1) << toString(h->getPos());
}

TEST_F(UnitDeathTest, NoBodyToReviveFrom) {
    Entity& u = unit(Pos3D(2, 2, 1));
    EXPECT_FALSE(u.revive());
    EXPECT_EQ(lastEntry(), "No body to revive from | Entity::revive()");
}

// Destroying a body item killed its unit while the item was still in its place; the death
// destroyed its bodies (blown apart), this one among them, and the destruction went on with
// a deleted item.
TEST_F(UnitDeathTest, DestroyingABodyWhoseDeathBlowsTheBodyApart) {
    Entity& u = unit(Pos3D(2, 2, 1), aliens, kind("Ogre", 2));
    u.addGrantedAbility(fakeAbility(0), false);
    u.fallUnconscious();
    ASSERT_EQ(u.getBodyItems().size(), 4u);
    hooks.script = [](int type, Entity*, Entity*) {
        if (type != SA_TRIGGER_DEATH) return false;
        appliedEffectTypes = {SA_EFFECT_EXPLODE};
        return true;
    };
    const Handle<Entity> h = u.getHandle();
    u.getBodyItems()[1]->destroy();
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_TRUE(itemsOfType(ITEM_BO).empty());
    EXPECT_EQ(live(itemManager), 0u);
}

// A body whose unit was already gone was a FATAL entry.
TEST_F(UnitDeathTest, ABodyOfAGoneUnitIsDestroyedWithAWarning) {
    Item& body = newItem(corpse);
    Entity& u = unit(Pos3D(2, 2, 1));
    WorldTestAccess::attach(body, u.getHandle());
    entityManager.remove(u.getHandle(), true);
    const Handle<Item> h = body.getHandle();
    body.destroy();
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(entriesAt(LOG_WARNING),
              std::vector<std::string>{"Entity data already gone | Item::killEntity()"});
}

class MutationTest : public UnitDeathTest {
protected:
    /// A battle that makes units the way the battle layer does, without arms.
    struct SpawningBattle : RecordingBattleScape {
        Handle<Entity> spawnEntity(Handle<Faction> side, bool, const std::string& tag, const Pos3D* at,
                                   int facing, const std::string&, const std::string&, const std::string&,
                                   const std::string&, const std::string&, const std::string&, int) override {
            for (auto& e : entityCompendium)
                if (e->tag == tag) {
                    const Handle<Entity> h = WorldFactories::createEntity(e.get());
                    if (at) h->changePos(*at, false);
                    h->setFacing(facing);
                    if (Faction* f = side.get()) f->addMember(h, true);
                    return h;
                }
            return Handle<Entity>();
        }
    };
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<SpawningBattle>(); }

    /// The dead unit marked for mutation by an actor with an AI; the hook answers `mutation`.
    Entity& marked(Entity& actor) {
        actor.setAI(std::make_unique<EntityAI>(actor.getHandle()));
        Entity& u = unit(Pos3D(2, 2, 1), vanguard);
        auto record = std::make_unique<TriggeredAbility>();
        record->data = fakeAbility(1);
        record->actor = actor.getHandle();
        record->mutationTarget = u.getHandle();
        saPendingMutations.push_back(std::move(record));
        battleHooks.delayedMutation = [this](const SpecialAbilityData&, DelayedMutation& out) {
            out = mutation;
            return true;
        };
        return u;
    }
    DelayedMutation mutation;
};

// A keep-armour mutation divided by the definition's side value, which may be 0.
TEST_F(MutationTest, AKeptArmourSideTheDefinitionGaveNothingKeepsTheNewUnitsValue) {
    EntityData* zombie = kind("Zombie", 1);
    zombie->naturalArmor = {10, 10, 10, 10, 10};
    human->naturalArmor = {20, 0, 20, 20, 20};
    mutation.definition = zombie;
    mutation.relativeFaction = 2;  // the aliens
    mutation.keepArmor = true;
    mutation.tuMode = 1;
    mutation.message = 140;
    Entity& actor = unit(Pos3D(0, 0, 1), aliens);
    Entity& u = marked(actor);
    WorldTestAccess::naturalArmor(u) = {10, 0, 20, 5, 20};
    u.die(DAMAGE_AP);
    EXPECT_TRUE(saPendingMutations.empty());
    ASSERT_EQ(battle().getFaction(1)->getMembers().size(), 2u);
    Entity* risen = battle().getFaction(1)->getMembers().back().get();
    ASSERT_NE(risen, nullptr);
    EXPECT_EQ(risen->getData(), zombie);
    EXPECT_EQ(risen->getOrigin(), Pos3D(2, 2, 1));
    EXPECT_EQ(risen->getArmorValues(), (std::array<int32_t, 5>{5, 10, 10, 2, 10}));
    EXPECT_EQ(risen->getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_TRUE(itemsOfType(ITEM_BO).empty()) << "the remains are gone";
    EXPECT_EQ(combatCount(140), 1);
}

TEST_F(MutationTest, ARaceOfAnotherSizeDropsEveryPendingMutation) {
    mutation.definition = kind("Giant", 2);
    Entity& actor = unit(Pos3D(0, 0, 1), aliens);
    Entity& u = marked(actor);
    saPendingMutations.push_back(std::make_unique<TriggeredAbility>());
    u.die(DAMAGE_AP);
    EXPECT_TRUE(saPendingMutations.empty());
    EXPECT_EQ(lastEntry(),
              "Mutation to entity of different size/z-height not currently supported | Entity::die()");
    EXPECT_EQ(itemsOfType(ITEM_BO).size(), 1u);
}

// An unconscious unit leaves its cells, and another unit may stand on its body when it dies:
// the new unit rose on that unit's cells ("already occupied" in Entity::changePos()). It rises
// beside the body then, or, with no room beside either, not at all (the remains stay).
TEST_F(MutationTest, AUnitStandingOnTheBodyMakesTheNewUnitRiseBesideIt) {
    struct Case {
        std::vector<Pos3D> blocked;
        std::optional<Pos3D> risesAt;
    };
    const Case cases[] = {
        {{}, Pos3D(2, 1, 1)},
        {{Pos3D(2, 1, 1), Pos3D(3, 2, 1)}, Pos3D(2, 3, 1)},
        {{Pos3D(2, 1, 1), Pos3D(3, 2, 1), Pos3D(2, 3, 1), Pos3D(1, 2, 1)}, std::nullopt},
    };
    EntityData* zombie = kind("Zombie", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocked.size()) + " cells beside blocked");
        mutation = DelayedMutation();
        mutation.definition = zombie;
        mutation.relativeFaction = 2;  // the aliens
        Entity& actor = unit(Pos3D(0, 0, 1), aliens);
        Entity& u = marked(actor);
        u.fallUnconscious();
        Entity& onTheBody = unit(Pos3D(2, 2, 1), aliens);
        std::vector<Entity*> blockers;
        for (const Pos3D& p : c.blocked) blockers.push_back(&unit(p, aliens));
        const size_t before = battle().getFaction(1)->getMembers().size();
        u.die(DAMAGE_AP);
        EXPECT_TRUE(saPendingMutations.empty());
        EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
        expectOccupancyMatchesStandingUnits();
        EXPECT_EQ(cellMap.at(2, 2, 1)->getEntity(), onTheBody.getHandle());
        const auto& members = battle().getFaction(1)->getMembers();
        if (c.risesAt) {
            ASSERT_EQ(members.size(), before + 1);
            ASSERT_NE(members.back().get(), nullptr);
            EXPECT_EQ(members.back()->getOrigin(), *c.risesAt);
            EXPECT_TRUE(itemsOfType(ITEM_BO).empty()) << "the remains are gone";
        } else {
            EXPECT_EQ(members.size(), before);
            EXPECT_FALSE(itemsOfType(ITEM_BO).empty()) << "the remains stay";
        }
        for (const Handle<Entity>& h : std::vector<Handle<Entity>>(members))
            if (Entity* e = h.get()) e->destroy();
        for (Item* body : itemsOfType(ITEM_BO)) body->destroy();
    }
}

TEST_F(UnitDeathTest, GrantedAbilitiesAndTheirList) {
    Entity& u = unit(Pos3D(2, 2, 1));
    u.addGrantedAbility(fakeAbility(0), false);
    u.addGrantedAbility(fakeAbility(0), false);
    ASSERT_NE(u.getSpecialAbilities(), nullptr);
    EXPECT_EQ(u.getSpecialAbilities()->size(), 1u) << "held already";
    u.addGrantedAbility(fakeAbility(0), true);
    EXPECT_EQ(u.getSpecialAbilities()->size(), 2u) << "forced";
    for (int i = 0; i < 2; ++i) u.removeSpecialAbility(u.getSpecialAbilities()->getAbilities().front().get());
    EXPECT_EQ(u.getSpecialAbilities(), nullptr) << "the emptied list is deleted";
    u.removeSpecialAbility(nullptr);
    EXPECT_EQ(lastEntry(), "No special abilities | Entity::removeSpecialAbility()");

    auto handed = std::make_unique<SpecialAbilities>();
    handed->addAbility(fakeAbility(1));
    u.mergeSpecialAbilities(std::move(handed));
    auto more = std::make_unique<SpecialAbilities>();
    more->addAbility(fakeAbility(0));
    u.mergeSpecialAbilities(std::move(more));
    ASSERT_EQ(u.getSpecialAbilities()->size(), 2u);
    EXPECT_EQ(u.getSpecialAbilities()->getAbilities()[1]->data, fakeAbility(0)) << "appended";

    battle().smashingAllowed = false;
    EXPECT_FALSE(u.setSmashing(true));
    EXPECT_FALSE(u.isSmashing());
    EXPECT_FALSE(u.setSmashing(false)) << "switching off always succeeds and answers the new value";
}
