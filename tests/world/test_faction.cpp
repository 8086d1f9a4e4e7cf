/*
 * Drives a faction through its life in a battle: who belongs to it, which member acts, what it
 * sees, and how deaths and leadership move its morale. The base fixture makes a battle and joins
 * placed units to factions, and a second fixture builds on it with two hostile sides whose view
 * counts and light are written directly. From those grids updateSpotted() derives the lists of
 * spotted units and the announcements, which newTurn() then carries into the next turn. Members,
 * done flags and the acting member's index belong together, so several tests check them side by
 * side. Factions must be added before the alliance table is made, because its size comes from
 * their number.
 */
#include <gmock/gmock.h>

#include <functional>

#include "support/battle_map.h"
#include "unit_records.h"
#include "world/ai/faction_ai_driver.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with a battle without factions of its own making and one soldier kind; the
// tests add the sides they need.
class FactionTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        // The battle must exist before a faction is registered, since a faction sizes its grids
        // from it.
        newBattle();
        b = biped();
        soldierKind = entity("Soldier", "Soldier", b.race);
    }

    /// Alliances for the factions made so far: every pair at peace, but 0 and 1 hostile.
    void makeAlliances() {
        const int n = static_cast<int>(battle().factions.size());
        battle().alliances.create(n, n, 2);
        // The relation is stored once for each direction, so both entries are written. The guard
        // keeps index 1 inside the table when only one faction exists.
        if (n > 1) battle().alliances.at(0, 1) = battle().alliances.at(1, 0) = 0;
    }

    /// A placed unit of the kind, joined quietly.
    Handle<Entity> member(Handle<Faction> side, const Pos3D& at = Pos3D(1, 1, 0),
                          EntityData* kind = nullptr) {
        Entity& unit = newUnit(kind ? kind : soldierKind);
        WorldTestAccess::place(unit, at);
        // The quiet flag keeps joining free of vision updates, so a test starts with nothing
        // spotted or announced.
        side->addMember(unit.getHandle(), true);
        return unit.getHandle();
    }
    // Deep enough to stay down through the one point of stun a new turn takes off.
    static void knockOut(Handle<Entity> h) { h->setStun(h->getAttribCurrent(ATTRIB_HP) + 5); }

    // Soldiers of this kind share the race held here, so a change to it, such as the light needed
    // to see, reaches those already made.
    Biped b;
    EntityData* soldierKind = nullptr;
};

// Registration takes ownership of the faction and gives it the handle it later reports. The actor
// index starts at 0 even though no member exists yet, and no cell is in view. Registering null
// yields a null handle.
TEST_F(FactionTest, RegisteredFactionKnowsItsHandle) {
    const Handle<Faction> h =
        WorldFactories::registerFaction(std::make_unique<Faction>(4, 5, colorPalette[72], false, 2, true));
    ASSERT_NE(h.get(), nullptr);
    EXPECT_EQ(h->getHandle(), h);
    EXPECT_EQ(h->getId(), 4);
    EXPECT_EQ(h->getKind(), 5);
    EXPECT_EQ(h->getActorIndex(), 0);
    EXPECT_FALSE(h->isAIControlled());
    // The grids take the map's size.
    EXPECT_EQ(h->getViewCounts().getMaxPos(), Pos3D(9, 9, 2));
    ASSERT_NE(h->getExploredMap(), nullptr);
    EXPECT_FALSE(h->canSee(3, 3, 1));
    EXPECT_TRUE(WorldFactories::registerFaction(nullptr).isNull());
}

// Each case gets a faction of its own with three conscious members, m[0] to m[2], in joining
// order, so no case depends on what an earlier one did to its units.
TEST_F(FactionTest, EdgeCases) {
    using Check = std::function<void(Faction&, std::vector<Handle<Entity>>&)>;
    const std::vector<std::pair<const char*, Check>> cases = {
        {"the next actor wraps from the last member to the first",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             // The search runs round the list from the actor's place: after index 2 comes 0, and
             // before it comes 1.
             f.setActor(m[2]);
             EXPECT_EQ(f.findNextActor(), m[0]);
             EXPECT_EQ(f.findPrevActor(), m[1]);
         }},
        {"a lone able actor has no next and no previous one",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             knockOut(m[1]);
             knockOut(m[2]);
             f.setActor(m[0]);
             EXPECT_TRUE(f.findNextActor().isNull());
             EXPECT_TRUE(f.findPrevActor().isNull());
             // Asked to mark the actor done, the call still leaves its flag at 0, because it found
             // no one to pass the turn to.
             EXPECT_FALSE(f.selectNextActor(true));
             EXPECT_THAT(f.getDoneFlags(), ElementsAre(0, 0, 0)) << "nothing changes without a next one";
         }},
        {"with no actor every member is tried, forwards from the first and backwards from the "
         "last",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             // Without an actor there is no place to start from, so the forward search begins at
             // member 0, which is down, and finds 1, while the backward one begins at 2.
             f.clearActor();
             knockOut(m[0]);
             EXPECT_EQ(f.findNextActor(), m[1]);
             EXPECT_EQ(f.findPrevActor(), m[2]);
             knockOut(m[1]);
             knockOut(m[2]);
             EXPECT_TRUE(f.findNextActor().isNull());
         }},
        {"a member lying as its body is passed over even once its stun is below its health",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             // Woken by a heal in the middle of a turn, it has no cell to act from; it used
             // to be picked and walked off, its body left behind.
             const Handle<Item> body = newItem(item("Body", ITEM_BO)).getHandle();
             // The body item alone marks the unit as lying down, with no stun involved. The check
             // on the next line makes sure that unconsciousness is not what rules the unit out.
             WorldTestAccess::bodyItems(*m[1].get()).push_back(body);
             ASSERT_FALSE(m[1]->isUnconscious());
             f.setActor(m[0]);
             EXPECT_EQ(f.findNextActor(), m[2]);
             EXPECT_EQ(f.findPrevActor(), m[2]);
         }},
        {"marking done passes the member over from then on",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             // The argument marks the member being left, not the one selected. Passing from 0 to 1
             // sets flag 0, and going on from 1 to 2 sets none. From 2 the search wraps past the
             // finished 0 to 1, and stepping back from 1 with marking skips 0 again and lands on
             // 2, leaving flags 1, 1, 0.
             f.setActor(m[0]);
             ASSERT_TRUE(f.selectNextActor(true));
             EXPECT_EQ(f.getActor(), m[1]);
             EXPECT_THAT(f.getDoneFlags(), ElementsAre(1, 0, 0));
             ASSERT_TRUE(f.selectNextActor(false));
             EXPECT_EQ(f.getActor(), m[2]);
             ASSERT_TRUE(f.selectNextActor(false));
             EXPECT_EQ(f.getActor(), m[1]) << "member 0 is done";
             ASSERT_TRUE(f.selectPrevActor(true));
             EXPECT_EQ(f.getActor(), m[2]);
             EXPECT_THAT(f.getDoneFlags(), ElementsAre(1, 1, 0));
         }},
        {"removing a member before the actor keeps the same unit acting",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             // The actor is kept as an index, so removing an earlier member has to move it down,
             // from 2 to 1 and then to 0; left alone it would point at another unit or past the
             // end.
             f.setActor(m[2]);
             f.removeMember(m[0]);
             EXPECT_EQ(f.getActorIndex(), 1);
             EXPECT_EQ(f.getActor(), m[2]);
             f.removeMember(m[1]);
             EXPECT_EQ(f.getActor(), m[2]);
         }},
        {"removing the actor leaves no actor, removing one after it changes nothing",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             f.setActor(m[0]);
             f.removeMember(m[2]);
             EXPECT_EQ(f.getActor(), m[0]);
             // Removing the acting member passes the role to no one: the index becomes -1. The
             // done flags shrink with the member list, leaving one of each.
             f.removeMember(m[0]);
             EXPECT_EQ(f.getActorIndex(), -1);
             EXPECT_TRUE(f.getActor().isNull());
             EXPECT_THAT(f.getMembers(), ElementsAre(m[1]));
             EXPECT_THAT(f.getDoneFlags(), ElementsAre(0));
         }},
        {"every member unconscious gives no turn",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             for (Handle<Entity> h : m) knockOut(h);
             // With no one able to act, newTurn() reports failure and sets all the done flags, so
             // the side reads as finished.
             EXPECT_FALSE(f.newTurn());
             EXPECT_EQ(f.getActorIndex(), -1);
             EXPECT_THAT(f.getDoneFlags(), ElementsAre(1, 1, 1));
         }},
        {"with a Commander alive a unit of bravery 40 loses 9 before the rank factor",
         [this](Faction& f, std::vector<Handle<Entity>>& m) {
             // The commander must join before the death is applied, since only a living leader
             // softens the loss.
             EntityData* commanderKind = entity("Commander", "Commander", b.race);
             commanderKind->rank = RANK_COMMANDER;
             member(f.getHandle(), Pos3D(4, 1, 0), commanderKind);
             m[0]->setAttribCurrent(ATTRIB_BR, 40);
             m[0]->setAttribCurrent(ATTRIB_MO, 40);
             f.applyDeathMoraleLoss(RANK_ROOKIE);
             EXPECT_EQ(m[0]->getAttribCurrent(ATTRIB_MO), 31);
             // Bravery 50 gives 65 * 12 / 100 = 7.8, cut to 7, taken from a starting morale of 50.
             EXPECT_EQ(m[1]->getAttribCurrent(ATTRIB_MO), 50 - 7) << "bravery 50";
         }},
        {"after resetVision every cell counts as explored and is seen once more",
         [](Faction& f, std::vector<Handle<Entity>>&) {
             // A count already above zero is raised and not overwritten, 3 becoming 4, so members
             // that later leave a cell take away only their own share.
             f.getViewCounts().at(2, 2, 0) = 3;
             EXPECT_FALSE(f.canSee(Pos3D(4, 4, 2)));
             f.resetVision();
             EXPECT_EQ(f.getExploredMap(), nullptr);
             for (int x = 0; x < 10; ++x)
                 for (int y = 0; y < 10; ++y)
                     for (int z = 0; z < 3; ++z) {
                         ASSERT_TRUE(f.canSee(x, y, z));
                         ASSERT_EQ(f.getViewCounts().at(x, y, z), x == 2 && y == 2 && z == 0 ? 4 : 1);
                     }
         }},
        {"the first member able to act starts the turn as the actor",
         [](Faction& f, std::vector<Handle<Entity>>& m) {
             // Member 2 acts and is then marked done, and member 0 is knocked out. The new turn
             // sets the flag of the one who cannot act, clears that of member 2 and picks 1, the
             // first one able.
             f.setActor(m[2]);
             f.selectNextActor(true);
             knockOut(m[0]);
             EXPECT_TRUE(f.newTurn());
             EXPECT_EQ(f.getActor(), m[1]);
             EXPECT_THAT(f.getDoneFlags(), ElementsAre(1, 0, 0))
                 << "the done flag of the able ones is cleared";
         }},
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        // The battle stays the same through the loop; the new faction is what separates the cases.
        const Handle<Faction> side =
            WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 2, true));
        std::vector<Handle<Entity>> m = {member(side), member(side, Pos3D(2, 1, 0)),
                                         member(side, Pos3D(3, 1, 0))};
        check(*side, m);
    }
}

// Asking for the actor is not a pure read: getActor() finds no member at index 0 and corrects the
// index to -1. The order of the checks therefore matters.
TEST_F(FactionTest, WithNoMembersTheActorIsNone) {
    Faction& side = *addFaction(3);
    EXPECT_EQ(side.getActorIndex(), 0) << "as constructed";
    EXPECT_TRUE(side.getActor().isNull());
    EXPECT_EQ(side.getActorIndex(), -1);
    EXPECT_FALSE(side.newTurn());
}

// A null handle, a unit from outside and an unconscious member are each refused with a fatal error
// of their own. Where there is a unit, the message gives its type, "Sectoid", and not the record's
// name, "Grey".
TEST_F(FactionTest, MembershipMistakesAreFatal) {
    const Handle<Faction> side = addFaction(0);
    EntityData* greyKind = entity("Grey", "Sectoid", race("Grey", 1, 9, 0, {}));
    const Handle<Entity> inside = member(side, Pos3D(1, 1, 0), greyKind);
    const Handle<Entity> outside = newUnit(greyKind).getHandle();
    EXPECT_EQ(fatalOf([&] { side->removeMember(Handle<Entity>()); }),
              "Entity does not exist (null) | Faction::removeMember()");
    EXPECT_EQ(fatalOf([&] { side->removeMember(outside); }),
              "Member not found (Sectoid) | Faction::removeMember()");
    EXPECT_EQ(fatalOf([&] { side->setActor(outside); }),
              "Entity (Sectoid) not found among members of Faction | Faction::setActor()");
    knockOut(inside);
    EXPECT_EQ(fatalOf([&] { side->setActor(inside); }),
              "Entity (Sectoid) is unconscious | Faction::setActor()");
}

// Joining sets the unit's faction, starts its turn count at 0 and takes smashing from its kind,
// unless the battle forbids it. Only a join that is not quiet updates vision.
TEST_F(FactionTest, JoiningSetsTheSideViewAndSmashing) {
    // The recording battle counts the vision updates, which is how a quiet join is told from a
    // loud one.
    auto& record = static_cast<RecordingBattleScape&>(battle());
    const Handle<Faction> side = addFaction(0);
    soldierKind->smashing = true;
    const Handle<Entity> quiet = member(side);
    EXPECT_EQ(quiet->getFaction(), side);
    EXPECT_EQ(quiet->getFactionCount(), 0);
    EXPECT_TRUE(quiet->isSmashing());
    EXPECT_EQ(record.visionUpdates, 0);

    Entity& loud = newUnit(soldierKind);
    battle().smashingAllowed = false;
    side->addMember(loud.getHandle(), false);
    EXPECT_EQ(record.visionUpdates, 1) << "every faction's vision follows a member that joins aloud";
    EXPECT_FALSE(loud.isSmashing()) << "the battle forbids smashing";
    EXPECT_THAT(side->getMembers(), ElementsAre(quiet, loud.getHandle()));

    // setSmashing() returns the state that results, not whether the request was met: a forbidden
    // switch-on gives false, and so does a successful switch-off.
    EXPECT_FALSE(loud.setSmashing(true));
    battle().smashingAllowed = true;
    EXPECT_TRUE(loud.setSmashing(true));
    battle().smashingAllowed = false;
    EXPECT_FALSE(loud.setSmashing(false)) << "switching off is always allowed";
    EXPECT_FALSE(loud.isSmashing());
}

// A light of this type burns for the player and goes out when its unit joins the aliens. The mark
// needs both a change of the light and a loud join, so the quiet row switches the lamp off and
// still leaves the flag clear.
TEST_F(FactionTest, AUnitWhoseLightChangesOnJoiningMarksTheCarriedLights) {
    const Handle<Faction> player = addFaction(0);
    const Handle<Faction> aliens = addFaction(1);
    EntityData* lampKind = entity("Lamp", "Lamp", race("Bot", 1, 9, 0, {}));
    lampKind->lightType = ENTITY_LIGHT_NOALIEN;
    lampKind->light = std::make_unique<LightSource>(LightSource{40, 4, true});
    const struct {
        const char* name;
        Handle<Faction> side;
        bool quiet, marked;
    } cases[] = {
        {"its light stays on with the player", player, false, false},
        {"its light goes out with the aliens", aliens, false, true},
        {"a quiet join marks nothing", aliens, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have raised the flag, and joining does not lower it, so it is reset
        // here.
        battle().entityLightDirty = false;
        Entity& lamp = newUnit(lampKind);
        c.side->addMember(lamp.getHandle(), c.quiet);
        EXPECT_EQ(lamp.getLight()->on, c.side == player);
        EXPECT_EQ(battle().entityLightDirty, c.marked);
    }
}

TEST_F(FactionTest, LeadershipScalesMorale) {
    const Handle<Faction> side = addFaction(0);
    EntityData* commanderKind = entity("Commander", "Commander", b.race, 40);
    commanderKind->rank = RANK_COMMANDER;
    EntityData* rookieKind = entity("Rookie", "Rookie", b.race, 40);
    rookieKind->rank = RANK_ROOKIE;
    const Handle<Entity> commander = member(side, Pos3D(1, 1, 0), commanderKind);
    const Handle<Entity> rookie = member(side, Pos3D(2, 1, 0), rookieKind);
    // The bonus raises gains and lowers losses by the same percentage, in whole numbers: 20 * 135
    // / 100 = 27 and 20 * 65 / 100 = 13.
    EXPECT_EQ(side->getLeadershipBonus(), 35);
    EXPECT_EQ(side->scaleMoraleGain(20), 27);
    EXPECT_EQ(side->scaleMoraleLoss(20), 13);

    // Bravery 40 with a Commander alive: (100 - 35) * ((100 - 40) / 10 * 2 + 2) / 100 = 9, then
    // times the dead unit's rank factor.
    const struct {
        int deadRank, loss;
    } cases[] = {{RANK_ROOKIE, 9}, {RANK_CAPTAIN, 11}, {RANK_COMMANDER, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deadRank);
        // Morale is set back for both units before each death, so that the losses do not add up
        // from row to row. The commander loses as much as the rookie, being of the same bravery.
        rookie->setAttribCurrent(ATTRIB_MO, 40);
        commander->setAttribCurrent(ATTRIB_MO, 40);
        side->applyDeathMoraleLoss(c.deadRank);
        EXPECT_EQ(rookie->getAttribCurrent(ATTRIB_MO), 40 - c.loss);
        EXPECT_EQ(commander->getAttribCurrent(ATTRIB_MO), 40 - c.loss);
    }

    // An unconscious commander leads nobody, and neither loses nor gains morale.
    knockOut(commander);
    EXPECT_EQ(side->getLeadershipBonus(), 0);
    commander->setAttribCurrent(ATTRIB_MO, 30);
    rookie->setAttribCurrent(ATTRIB_MO, 30);
    // Without a leader the full 100 percent applies: 100 * 14 / 100 = 14, which takes the rookie
    // from 30 to 16. The gain of 5 is unscaled as well and brings 21.
    side->applyDeathMoraleLoss(RANK_ROOKIE);
    EXPECT_EQ(rookie->getAttribCurrent(ATTRIB_MO), 30 - 14);
    side->raiseMorale(5);
    EXPECT_EQ(rookie->getAttribCurrent(ATTRIB_MO), 21);
    EXPECT_EQ(commander->getAttribCurrent(ATTRIB_MO), 30);
}

// Bravery 120 and above made the loss negative, and the comrades' morale rose at a death.
TEST_F(FactionTest, AComradesDeathNeverRaisesMorale) {
    const Handle<Faction> side = addFaction(0);
    EntityData* kind = entity("Trooper", "Trooper", b.race, 40);
    kind->rank = RANK_ROOKIE;
    const Handle<Entity> trooper = member(side, Pos3D(1, 1, 0), kind);
    // The rows below assume no leadership, so that the loss is the bare bravery term.
    ASSERT_EQ(side->getLeadershipBonus(), 0);
    // The term is (100 - bravery) / 10 * 2 + 2. At 90 it is 4 and at 100 it is 2; at 110 it comes
    // to exactly 0, and at 120 it would be -2, which is held at 0.
    const struct { int bravery, loss; } rows[] = {{90, 4}, {100, 2}, {110, 0}, {120, 0}, {150, 0}, {250, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bravery);
        trooper->setAttribCurrent(ATTRIB_BR, row.bravery);
        trooper->setAttribCurrent(ATTRIB_MO, 40);
        side->applyDeathMoraleLoss(RANK_ROOKIE);
        EXPECT_EQ(trooper->getAttribCurrent(ATTRIB_MO), 40 - row.loss);
    }
}

TEST_F(FactionTest, CorpsesUnderfootAndUnitsInCells) {
    TestBattleMap map;
    map.build({{"...", "...", "..."}});
    const Handle<Faction> player = addFaction(0);
    const Handle<Faction> aliens = addFaction(1);
    makeAlliances();
    EntityData* greyKind = entity("Grey", "Sectoid", race("Grey", 1, 9, 0, {}));
    Entity& soldier = newUnit(greyKind);
    soldier.changePos(Pos3D(1, 1, 0), false);
    player->addMember(soldier.getHandle(), true);
    // The body's own position and the cell's item list are two separate records, and both have to
    // name the same place.
    const auto lay = [&](const char* name) {
        Item& body = newItem(item(name, ITEM_BO, 1));
        WorldTestAccess::lay(body, Pos3D(1, 1, 0));
        map.cellAt(1, 1, 0).addItem(body.getHandle());
    };

    // The player's organisation counts jigs on alien corpses under its members once per game.
    lay("Human Corpse");
    player->endTurn();
    // A human corpse underfoot earns nothing.
    EXPECT_EQ(scorekeeper.getScore(SCORE_CORPSE_JIGS), 0);
    lay("Grey Corpse");
    lay("Grey Corpse");
    player->endTurn();
    player->endTurn();
    // Two alien corpses and two ends of turn still score a single point.
    EXPECT_EQ(scorekeeper.getScore(SCORE_CORPSE_JIGS), 1);
    aliens->endTurn();
    EXPECT_EQ(scorekeeper.getScore(SCORE_CORPSE_JIGS), 1);

    // Revealing a cell spots its unit now, in sight only from the next vision update.
    Entity& alien = newUnit(greyKind);
    alien.changePos(Pos3D(2, 2, 0), false);
    aliens->addMember(alien.getHandle(), true);
    // An empty cell adds nothing to the list.
    player->spotEntityInCell(map.cellAt(0, 0, 0));
    EXPECT_THAT(player->getSpotted(), IsEmpty());
    // Spotting through a cell marks the unit as seen this turn but leaves the in-sight flag alone.
    // The new turn clears the first mark, and spotting the unit again sets it on the existing
    // entry and does not add a second one.
    player->spotEntityInCell(map.cellAt(2, 2, 0));
    EXPECT_TRUE(player->isSpottedNew(alien.getHandle()));
    EXPECT_FALSE(player->isSpottedFlagged(alien.getHandle()));
    player->newTurn();
    EXPECT_FALSE(player->isSpottedNew(alien.getHandle()));
    player->spotEntityInCell(map.cellAt(2, 2, 0));
    EXPECT_TRUE(player->isSpottedNew(alien.getHandle()));
    EXPECT_EQ(player->getSpotted().size(), 2u) << "the soldier sees itself, the alien is listed once";
}

// Two hostile sides with one member each: the soldier at 1,1,0 and the alien at 5,5,0. Nothing is
// in view and the light map is cleared, so a test decides for itself what can be seen.
class SpottingTest : public FactionTest {
protected:
    void SetUp() override {
        FactionTest::SetUp();
        player = addFaction(0);
        aliens = addFaction(1);
        // Both sides have to exist by now, or the table would be too small to make them hostile.
        makeAlliances();
        // The player is deliberately not the side whose turn it is, which changes what
        // seesEntity() accepts.
        battle().currentFaction = aliens;
        battle().lightMap.create(10, 10, 3);
        battle().lightMap.clear();
        alienKind = entity("Sectoid", "Sectoid", race("Grey", 1, 9, 0, {}));
        soldier = member(player);
        alien = member(aliens, Pos3D(5, 5, 0), alienKind);
    }
    /// The player's members see the alien's cell (counted), lit or not.
    void inView(bool seen, int light) {
        // The count is written straight into the grid, so no member's own field of view holds the
        // cell. Tests that need a member's eyes have to stamp that view as well.
        player->getViewCounts().at(5, 5, 0) = seen ? 1 : 0;
        battle().lightMap.at(5, 5, 0) = light;
    }

    Handle<Faction> player, aliens;
    EntityData* alienKind = nullptr;
    Handle<Entity> soldier, alien;
};

TEST_F(SpottingTest, SightingsAreAnnouncedOncePerTurn) {
    // The result tells only whether a new hostile came into view, so it is false even though the
    // soldier has just been listed.
    EXPECT_FALSE(player->updateSpotted(true)) << "nothing of the other side in view";
    EXPECT_THAT(player->getSpotted(), ElementsAre(soldier)) << "a faction always sees its own";
    EXPECT_TRUE(player->isSpottedFlagged(soldier));

    inView(true, 255);
    EXPECT_TRUE(player->updateSpotted(true));
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, kCombatMsgSpotted);
    EXPECT_EQ(hooks.combat[0].actor1, alien.get());
    EXPECT_THAT(hooks.calls, ElementsAre("showMapLabels 0 on 1"));
    EXPECT_TRUE(player->isSpottedNew(alien));
    EXPECT_TRUE(player->seesEntity(alien));
    EXPECT_FALSE(player->updateSpotted(true)) << "seen already this turn";

    // Still in sight at the start of a later round's turn: announced again.
    battle().round = 2;
    hooks.calls.clear();
    EXPECT_TRUE(player->newTurn());
    ASSERT_EQ(hooks.combat.size(), 2u);
    EXPECT_EQ(hooks.combat[1].index, kCombatMsgSpottedAgain);
    EXPECT_THAT(hooks.calls, ElementsAre("setZView 1"))
        << "the actor's top level; no labels at the start of a turn";
    EXPECT_THAT(player->getSpottedCounters(), ElementsAre(0, 0));

    // Two marks are kept for a unit: in sight now, and seen during this turn. Losing the view
    // clears the first and leaves the second. While another side is playing, seesEntity() goes by
    // the first; once it is the player's own turn, the second is enough.
    inView(false, 255);
    player->updateSpotted(true);
    EXPECT_FALSE(player->isSpottedFlagged(alien));
    EXPECT_TRUE(player->isSpottedNew(alien)) << "seen during this turn";
    EXPECT_FALSE(player->seesEntity(alien)) << "not the current faction: in sight counts";
    battle().currentFaction = player;
    EXPECT_TRUE(player->seesEntity(alien));
    std::vector<Handle<Entity>> visible;
    player->getVisibleSpotted(visible);
    EXPECT_THAT(visible, ElementsAre(soldier, alien));
    EXPECT_EQ(hooks.combat.size(), 2u);

    // The spotted units, their counters and their in-sight flags are parallel lists, so forgetting
    // a unit has to take its entry out of all three.
    player->forgetSpotted(alien);
    EXPECT_FALSE(player->hasSpotted(alien));
    EXPECT_THAT(player->getSpotted(), ElementsAre(soldier));
    EXPECT_THAT(player->getSpottedCounters(), ElementsAre(0));
    EXPECT_THAT(player->getSpottedInSight(), ElementsAre(1));
}

// At full light the faction's count of viewers is enough, even if the soldier's eyes would need
// 300. In dim light one member must hold the cell in its own view and need no more light than
// there is: 40 meets a need of 30, 20 does not.
TEST_F(SpottingTest, DarkCellsAreSeenOnlyByMembersWhoseViewHoldsThemAndWhoseEyesSuffice) {
    const struct {
        const char* name;
        int light, minLight;
        bool inFOV, seen;
    } cases[] = {
        {"full light is seen through the counts alone", 255, 300, false, true},
        {"dim light seen by a member whose view holds the cell", 40, 30, true, true},
        {"dim light too dark for the member's eyes", 20, 30, true, false},
        {"dim light outside every member's view", 40, 30, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgetting the alien makes each row a first sighting; otherwise the result would be
        // false for a unit spotted already.
        player->forgetSpotted(alien);
        inView(true, c.light);
        b.race->minLightToSee = c.minLight;
        // A cell belongs to the view when it carries the view's current stamp, so 0 stands for a
        // cell that is not in it.
        WorldTestAccess::fov(*soldier).at(5, 5, 0) = c.inFOV ? soldier->getFOVStamp() : 0;
        EXPECT_EQ(player->updateSpotted(false), c.seen);
        EXPECT_EQ(player->isSpottedFlagged(alien), c.seen);
    }
}

// Every battle began with "Hostile sighted" and at once "... is in sight again" for the same
// unit: the set-up's sighting was announced a second time by the first turn's start.
TEST_F(SpottingTest, TheSetUpsSightingIsAnnouncedOnce) {
    // In round 1 the start of the turn keeps silent about a unit still in sight, so only the first
    // message remains.
    battle().round = 1;
    inView(true, 255);
    EXPECT_TRUE(player->updateSpotted(true));
    EXPECT_TRUE(player->newTurn());
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, kCombatMsgSpotted);
}

// With -noAI the aliens' side at the keys announced the player's own soldier as "Hostile
// sighted", labelled it and put the line into the mission record.
TEST_F(SpottingTest, OnlyTheSquadAnnouncesSightings) {
    inView(true, 255);
    // The view is set up in the other direction too, so both sides have a real sighting and differ
    // only in who announces it.
    aliens->getViewCounts().at(1, 1, 0) = 1;  // the soldier's cell, fully lit
    battle().lightMap.at(1, 1, 0) = 255;
    EXPECT_TRUE(aliens->updateSpotted(true)) << "the side still spots";
    EXPECT_TRUE(aliens->hasSpotted(soldier));
    EXPECT_THAT(hooks.combat, IsEmpty());
    EXPECT_THAT(hooks.calls, IsEmpty());
    EXPECT_TRUE(player->updateSpotted(true));
    EXPECT_EQ(hooks.combat.size(), 1u);
}

TEST_F(SpottingTest, ComputerFactionsSpotSilently) {
    // Spotting works as before under computer control, and the sighting is still returned; only
    // the message and the map label are left out.
    setAIControlled(player, true);
    inView(true, 255);
    EXPECT_TRUE(player->updateSpotted(true));
    EXPECT_THAT(hooks.combat, IsEmpty());
    EXPECT_THAT(hooks.calls, IsEmpty());
}

TEST_F(SpottingTest, UnconsciousUnitsAreNotSpottedAndFriendsAreNoSightings) {
    inView(true, 255);
    // The alien's cell is lit and in view, so its being unconscious is the one thing that keeps it
    // off the list.
    knockOut(alien);
    EXPECT_FALSE(player->updateSpotted(true));
    EXPECT_FALSE(player->hasSpotted(alien));
    // Peace has to be written in both directions. Waking the alien afterwards leaves friendship as
    // the only reason for the missing sighting.
    battle().alliances.at(0, 1) = battle().alliances.at(1, 0) = 2;
    alien->setStun(0);
    EXPECT_FALSE(player->updateSpotted(true)) << "a friend in view is spotted but is no sighting";
    EXPECT_TRUE(player->hasSpotted(alien));
    EXPECT_THAT(hooks.combat, IsEmpty());
}

TEST_F(SpottingTest, NewSpeciesAreIdentifiedOncePerName) {
    inView(true, 255);
    player->updateSpotted(false);
    // A whole turn passes with the alien still known, and the species is still counted once. The
    // recorded text is the race's name, "Grey", not the unit's type.
    player->newTurn();
    player->endTurn();
    EXPECT_EQ(scorekeeper.getScore(SCORE_SPECIES_IDENTIFIED), 1);
    EXPECT_THAT(scorekeeper.getScoreTexts(SCORE_SPECIES_IDENTIFIED), ElementsAre("Grey"));
    aliens->newTurn();
    EXPECT_EQ(scorekeeper.getScore(SCORE_SPECIES_IDENTIFIED), 1) << "only the player's organisation counts";
}

TEST_F(SpottingTest, NearestHostileAndNearestMember) {
    inView(true, 255);
    player->updateSpotted(false);
    Handle<Entity> nearest;
    // The faction's count shows the cell as seen, but this search asks the unit's own view; 9999
    // is the answer for no one found.
    EXPECT_EQ(player->getNearestVisibleHostile(*soldier, &nearest), 9999)
        << "the soldier's own view lacks it";
    WorldTestAccess::fov(*soldier).at(5, 5, 0) = soldier->getFOVStamp();
    // From 1,1 to 5,5 is the root of 32, about 5.66, which comes out as 6.
    EXPECT_EQ(player->getNearestVisibleHostile(*soldier, &nearest), 6);
    EXPECT_EQ(nearest, alien);
    knockOut(alien);
    EXPECT_EQ(player->getNearestVisibleHostile(*soldier), 9999);
}

// Distance is measured on the ground plan, and the level difference is only limited and reported:
// from 1,7,0 the upstairs member counts as 1 away and 2 levels up, the soldier as 6 away. With a
// level range of 0 only the soldier qualifies. A stop distance of 9 accepts him at once, although
// a nearer member follows in the list.
TEST_F(SpottingTest, NearestMemberIsTheNearestConsciousOne) {
    // The soldier stands at 1,1,0; a second member at 1,8,2. The listener of a sound at 1,7,0.
    enum Down { NONE, UPSTAIRS_DEAD, UPSTAIRS_KNOCKED_OUT, BOTH_KNOCKED_OUT };
    struct Row {
        const char* name;
        Down down;
        Pos3D from;
        int stopAt, levelRange, distance, levels;
    };
    const std::vector<Row> rows = {
        {"only the same level in range", NONE, Pos3D(1, 7, 0), 0, 0, 6, 0},
        {"two levels up is nearer", NONE, Pos3D(1, 7, 0), 0, 2, 1, 2},
        {"stops at the first near enough", NONE, Pos3D(1, 7, 0), 9, 2, 6, 0},
        {"the dead hear nothing", UPSTAIRS_DEAD, Pos3D(1, 8, 2), 0, 0, 9999, 0},
        // A knocked-out soldier used to be the squad's ears, the sound playing at his distance.
        {"the nearest knocked out: the next one hears", UPSTAIRS_KNOCKED_OUT, Pos3D(1, 7, 0), 0, 2, 6, 0},
        {"no one conscious: no one hears", BOTH_KNOCKED_OUT, Pos3D(1, 7, 0), 0, 2, 9999, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Handle<Entity> upstairs = member(player, Pos3D(1, 8, 2));
        // The listener's point is the dead unit's own cell and the level range is 0, so the
        // soldier two levels below cannot stand in and no one is found.
        if (row.down == UPSTAIRS_DEAD) upstairs->setAttribCurrent(ATTRIB_HP, 0);
        if (row.down == UPSTAIRS_KNOCKED_OUT || row.down == BOTH_KNOCKED_OUT) knockOut(upstairs);
        if (row.down == BOTH_KNOCKED_OUT) knockOut(soldier);
        int levels = -1;
        EXPECT_EQ(player->getNearestConsciousMember(row.from, row.stopAt, row.levelRange, &levels),
                  row.distance);
        // The level difference has a meaning only when someone was found.
        if (row.distance != 9999) {
            EXPECT_EQ(levels, row.levels);
        }
        // The extra member leaves and the soldier is woken, so the next row starts again with him
        // alone.
        player->removeMember(upstairs);
        soldier->setStun(0);
    }
}

TEST_F(SpottingTest, UnitsAskTheirFaction) {
    inView(true, 255);
    player->updateSpotted(false);
    // This unit joins no faction, so it has none to ask and gets false for a cell.
    Entity& stranger = newUnit(soldierKind);
    EXPECT_TRUE(soldier->factionSpotted(alien));
    // Only the player's list was updated, so spotting is not mutual: the alien's side does not
    // know the soldier.
    EXPECT_FALSE(alien->factionSpotted(soldier));
    EXPECT_TRUE(soldier->factionCanSee(Pos3D(7, 7, 2))) << "no explored cells: everything counts as explored";
    EXPECT_FALSE(stranger.factionCanSeeAt(0, 0, 0)) << "on no side";
    EXPECT_TRUE(soldier->isHostileTo(aliens));
    EXPECT_FALSE(soldier->isHostileTo(player));
}
