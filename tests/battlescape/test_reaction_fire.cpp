// Reaction fire: who reacts to a unit's action, who fires first and at whom, and when the acting
// side has the initiative again.

#include <gtest/gtest.h>

#include "battlescape/battle.h"
#include "world/combat/entity_shoot.h"
#include "world/fire_fixture.h"
#include "world/items/item.h"
#include "world/movement/entity_move.h"

class ReactionTest : public FireTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        FireTest::SetUp();
        hands = biped("Gunner", 8, 6);
        kind = entity("Gunner", "Gunner", hands.race);
        build({{"..........", "..........", ".........."}});
        battle().currentFaction = us;
    }

    Battle& game() { return static_cast<Battle&>(battle()); }

    /// An armed unit of the side with the reaction score re x tu / 50.
    Handle<Entity> gunman(Handle<Faction> side, const Pos3D& at, int re, int tu = 50) {
        const Handle<Entity> h = unitAt(side, at, kind);
        auto& a = WorldTestAccess::attributes(*h);
        a[ATTRIB_RE].current = re;
        a[ATTRIB_TU].current = tu;
        a[ATTRIB_TU].max = 50;
        ItemData* data = item("Rifle", ITEM_WE, -1);
        data->accuracy = {0, 60, 0, 0};
        data->tuCost = {0, 20, 0, 0};
        data->range = 30;
        data->weaponWieldType = 0;
        data->targetingValue = 1;  // a straight line of fire
        Item& rifle = newItem(data);
        WorldTestAccess::carry(*h, rifle, hands.rightHand);
        return h;
    }
    /// The viewer sees the other unit's cells.
    static void sees(Handle<Entity> viewer, Handle<Entity> other) {
        Matrix3D<int32_t>& fov = WorldTestAccess::fov(*viewer);
        fov.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        for (const Pos3D& p : other->getOccupied()) fov.at(p) = viewer->getFOVStamp();
    }
    static void blind(Handle<Entity> viewer) { WorldTestAccess::fov(*viewer).clear(); }

    /// The shooter of the one queued attack, null when none is queued.
    Handle<Entity> queuedShooter() const {
        if (battle_->states.size() != 1) return Handle<Entity>();
        const auto* shot = dynamic_cast<const SEntityShoot*>(battle_->states.front().get());
        return shot ? shot->shooter : Handle<Entity>();
    }
    Pos3D queuedTarget() const {
        const auto* shot = dynamic_cast<const SEntityShoot*>(battle_->states.front().get());
        return shot ? shot->target : Pos3D();
    }
    void finishShots() {
        for (int i = 0; i < 50 && battle().getStateCount() > 0; ++i) {
            battle().runStates();
            hooks.releaseParticles();
        }
    }

    Biped hands{};
    EntityData* kind = nullptr;
};

TEST_F(ReactionTest, ATieLetsTheEnemyFireAndTheInitiativeReturns) {
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 50);
    const Handle<Entity> enemy = gunman(them, {4, 0, 0}, 50);
    enemy->setFacing(6);  // west, at the mover already
    sees(enemy, mover);
    EXPECT_TRUE(battle().addReactionTriggerer(mover));
    EXPECT_EQ(battle().reactors, (std::vector<Handle<Entity>>{enemy, mover}));
    EXPECT_TRUE(game().reactionQueueProcess());
    EXPECT_EQ(queuedShooter(), enemy);
    EXPECT_EQ(queuedTarget(), Pos3D(0, 0, 0));
    finishShots();
    EXPECT_EQ(enemy->getAttribCurrent(ATTRIB_TU), 40);
    // The shot cost the enemy its lead: the mover's side acts again and the lists empty.
    EXPECT_FALSE(game().reactionQueueProcess());
    EXPECT_TRUE(battle().reactors.empty());
    EXPECT_TRUE(battle().triggerers.empty());
    EXPECT_FALSE(battle().hasPendingReactions());
}

TEST_F(ReactionTest, AFasterMoverDrawsNone) {
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 60);
    const Handle<Entity> enemy = gunman(them, {4, 0, 0}, 50);
    sees(enemy, mover);
    EXPECT_FALSE(battle().addReactionTriggerer(mover));
    EXPECT_TRUE(battle().reactors.empty());
    EXPECT_FALSE(game().reactionQueueProcess());
    EXPECT_EQ(battle().getStateCount(), 0);
}

TEST_F(ReactionTest, EquidistantTriggerersTheFirstRegisteredIsTheTarget) {
    const Handle<Entity> first = gunman(us, {2, 0, 0}, 10);
    const Handle<Entity> second = gunman(us, {2, 2, 0}, 10);
    const Handle<Entity> enemy = gunman(them, {5, 1, 0}, 50);
    sees(enemy, first);
    sees(enemy, second);
    // Planar distances 3 and 3.
    EXPECT_TRUE(battle().addReactionTriggerer(first));
    EXPECT_TRUE(battle().addReactionTriggerer(second));
    EXPECT_TRUE(game().reactionQueueProcess());
    EXPECT_EQ(queuedShooter(), enemy);
    EXPECT_EQ(queuedTarget(), Pos3D(2, 0, 0));
}

TEST_F(ReactionTest, ABlindReactorIsDroppedSilently) {
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 10);
    const Handle<Entity> enemy = gunman(them, {4, 0, 0}, 50);
    sees(enemy, mover);
    ASSERT_TRUE(battle().addReactionTriggerer(mover));
    blind(enemy);
    const size_t logged = entriesAt(LOG_ERROR).size();
    EXPECT_FALSE(game().reactionQueueProcess());
    EXPECT_EQ(battle().getStateCount(), 0);
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), logged);
    EXPECT_EQ(battle().reactors, std::vector<Handle<Entity>>{});
}

TEST_F(ReactionTest, NobodyReactsWithoutSightOrAWeapon) {
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 10);
    const Handle<Entity> enemy = gunman(them, {4, 0, 0}, 50);
    EXPECT_FALSE(battle().addReactionTriggerer(mover));
    sees(enemy, mover);
    WorldTestAccess::attributes(*enemy)[ATTRIB_TU].current = 4;  // no 5 TU to spare
    WorldTestAccess::attributes(*enemy)[ATTRIB_RE].current = 1000;
    EXPECT_FALSE(battle().addReactionTriggerer(mover));
    EXPECT_TRUE(battle().reactors.empty());
    EXPECT_EQ(battle().triggerers, std::vector<Handle<Entity>>{mover});
}

TEST_F(ReactionTest, AnUnconsciousUnitCannotTrigger) {
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 10);
    mover->setStun(1000);
    EXPECT_FALSE(battle().addReactionTriggerer(mover));
    EXPECT_EQ(lastEntry(), "Entity is already dead/unconscious | BS::addReactionTriggerer()");
}

// Under the unlimited-TU cheat a reaction shot cost nothing, so the leading reactor kept its
// score and fired for ever while the turn waited.
TEST_F(ReactionTest, UnderUnlimitedTimeAReactorFiresOnce) {
    battle().unlimitedTU = true;
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 10);
    const Handle<Entity> a = gunman(them, {4, 0, 0}, 50);
    const Handle<Entity> b = gunman(them, {6, 0, 0}, 40);
    sees(a, mover);
    sees(b, mover);
    ASSERT_TRUE(battle().addReactionTriggerer(mover));
    std::vector<Handle<Entity>> shooters;
    for (int i = 0; i < 10 && game().reactionQueueProcess(); ++i) {
        shooters.push_back(queuedShooter());
        finishShots();
    }
    EXPECT_EQ(shooters, (std::vector<Handle<Entity>>{a, b}));
}

// Under the unlimited-TU cheat two reactors of sides other than the acting one answered each
// other without end: each shot made its shooter a triggerer and took the other back as reactor,
// so the third side's turn never ended.
TEST_F(ReactionTest, UnderUnlimitedTimeTwoBystandersDoNotExchangeForEver) {
    battle().unlimitedTU = true;
    const Handle<Faction> civilians = addFaction(2);
    battle().alliances.resize(3, 3);
    battle().alliances.at(2, 2) = battle().alliances.at(0, 2) = battle().alliances.at(2, 0) = 2;
    battle().currentFaction = civilians;
    const Handle<Entity> walker = gunman(civilians, {0, 0, 0}, 1);
    const Handle<Entity> alien = gunman(them, {4, 0, 0}, 50);
    const Handle<Entity> soldier = gunman(us, {4, 2, 0}, 50);
    alien->setFacing(6);    // west, at the walker
    soldier->setFacing(0);  // north, at the alien
    sees(alien, walker);
    sees(alien, soldier);
    sees(soldier, alien);
    ASSERT_TRUE(battle().addReactionTriggerer(walker));
    std::vector<Handle<Entity>> shooters;
    for (int i = 0; i < 20 && game().reactionQueueProcess(); ++i) {
        shooters.push_back(queuedShooter());
        finishShots();
    }
    // The alien answers the walker, the soldier answers the alien; then the exchange is over.
    EXPECT_EQ(shooters, (std::vector<Handle<Entity>>{alien, soldier}));
    EXPECT_FALSE(game().reactionQueueProcess());
    EXPECT_FALSE(battle().hasPendingReactions());
    EXPECT_TRUE(battle().spentReactors.empty());
}

TEST_F(ReactionTest, AFailedReactionShotDropsItsReactor) {
    const Handle<Entity> mover = gunman(us, {0, 0, 0}, 10);
    const Handle<Entity> enemy = gunman(them, {4, 0, 0}, 50);
    sees(enemy, mover);
    ASSERT_TRUE(battle().addReactionTriggerer(mover));
    ASSERT_TRUE(game().reactionQueueProcess());
    battle().reactionShotFailed = true;
    battle().states.clear();
    // The failed reactor leaves; the mover is next and has the initiative.
    EXPECT_FALSE(game().reactionQueueProcess());
    EXPECT_FALSE(battle().reactionShotFailed);
    EXPECT_TRUE(battle().reactors.empty());
}

TEST_F(ReactionTest, AWalkThatDrawsReactionFireStops) {
    const Handle<Entity> mover = gunman(us, {0, 1, 0}, 10);
    const Handle<Entity> enemy = gunman(them, {8, 1, 0}, 50);
    Matrix3D<int32_t>& fov = WorldTestAccess::fov(*enemy);
    fov.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    fov.fill(enemy->getFOVStamp());
    auto path = std::make_unique<std::vector<Pos3D>>();
    for (int x = 0; x <= 4; ++x) path->push_back(Pos3D(x, 1, 0));
    battle().addState(std::make_unique<SEntityMove>(mover, Pos3D(4, 1, 0), std::move(path), nullptr, false));
    for (int i = 0; i < 100 && battle().getStateCount() > 0; ++i) {
        step();
        battle().runStates();
    }
    EXPECT_EQ(mover->getOrigin(), Pos3D(1, 1, 0));
    ASSERT_FALSE(hooks.shown.empty());
    EXPECT_EQ(hooks.shown.back().index, 33);
    EXPECT_TRUE(game().reactionQueueProcess());
    EXPECT_EQ(queuedShooter(), enemy);
}
