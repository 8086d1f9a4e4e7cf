#include <string>
#include <vector>

#include "destruction_fixture.h"

namespace {

/// Records the boxes the explosion re-slopes.
class SlopeBattle : public RecordingBattleScape {
public:
    void adjustSlopes(const Pos3D& min, const Pos3D& end) override { slopes.push_back(Cube(min, end)); }
    std::vector<Cube> slopes;
};

}  // namespace

class ExplosionTest : public DestructionTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<SlopeBattle>(); }
    SlopeBattle& slopeBattle() { return static_cast<SlopeBattle&>(battle()); }

    /// An open 9 x 9 floor on two levels (open air above), the origin in its middle.
    void openGround() {
        const std::vector<std::string> floor(9, ".........");
        const std::vector<std::string> air(9, "         ");
        map->build({floor, air});
    }
    /// The blast along a row of the level from the origin's column eastwards.
    static std::vector<int> eastwards(const ExplosionSpread& s, int y, int z = 0) {
        std::vector<int> out;
        for (int x = 4; x < 9; ++x) out.push_back(s.blastAt(Pos3D(x, y, z)));
        return out;
    }
};

TEST_F(ExplosionTest, HighExplosiveLosesTenACellOnTheStraightLines) {
    openGround();
    battle().explosions3D = false;
    ExplosionSpread spread;
    spread.computeFor(explosion(DAMAGE_HE, 50, 3), Pos3D(4, 4, 0));
    EXPECT_EQ(eastwards(spread, 4), (std::vector<int>{50, 40, 30, 20, 0}));
    for (const Pos3D& p : {Pos3D(4, 1, 0), Pos3D(1, 4, 0), Pos3D(4, 7, 0)}) EXPECT_EQ(spread.blastAt(p), 20);
    // Diagonals: the neighbour gets 40 as well, but a ray reaches at most 2 diagonal steps.
    EXPECT_EQ(spread.blastAt(Pos3D(5, 5, 0)), 40);
    EXPECT_EQ(spread.blastAt(Pos3D(6, 6, 0)), 30);
    EXPECT_EQ(spread.blastAt(Pos3D(7, 7, 0)), 0);
    // One level only without the 3-D rule.
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) EXPECT_EQ(spread.blastAt(Pos3D(x, y, 1)), 0);
}

TEST_F(ExplosionTest, IncendiaryKeepsItsPowerOnItsLevel) {
    openGround();
    ExplosionSpread spread;
    spread.computeFor(explosion(DAMAGE_IN, 30, 3), Pos3D(4, 4, 0));
    EXPECT_EQ(eastwards(spread, 4), (std::vector<int>{30, 30, 30, 30, 0}));
    EXPECT_EQ(spread.blastAt(Pos3D(6, 6, 0)), 30);
    // A level up costs 4.
    EXPECT_EQ(spread.blastAt(Pos3D(4, 4, 1)), 26);
}

TEST_F(ExplosionTest, AWallKeepsWhatReachedItAndLetsThroughWhatItDoesNotAbsorb) {
    brick->blastResistance = 10;
    map->build({{".........", ".........", ".........", ".........", "....b....", ".........", ".........",
                 ".........", "........."}});
    battle().explosions3D = false;
    ExplosionData* he = explosion(DAMAGE_HE, 50, 4);
    ExplosionSpread spread;
    spread.computeFor(he, Pos3D(3, 4, 0));
    // The wall at x 4 keeps the full 50 that reached it and passes on 40 - 10 x 1.01 = 29, which
    // loses 10 a cell behind it.
    EXPECT_EQ(eastwards(spread, 4), (std::vector<int>{50, 19, 9, 0, 0}));
    he->ignoresTerrain = true;
    spread.computeFor(he, Pos3D(3, 4, 0));
    EXPECT_EQ(eastwards(spread, 4), (std::vector<int>{40, 30, 20, 10, 0}));
}

TEST_F(ExplosionTest, TheStateLaunchesWaitsForTheParticlesAndReslopesOneCellFurther) {
    openGround();
    battle().explosions3D = false;
    ExplosionData* he = explosion(DAMAGE_HE, 50, 3);
    he->fluffParticle = 9;
    hooks.calls.clear();
    SExplosionExpand blast(Handle<Entity>(), he, Pos3D(4, 4, 0), nullptr);
    EXPECT_EQ(hooks.calls, std::vector<std::string>({"noteExplosion (4,4,0)", "setZView 0"}));
    EXPECT_FALSE(blast.update());
    // Every reached cell but the origin, the origin itself, and the fluff without a payload.
    int reached = 0;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) reached += blast.getSpread().blastAt(Pos3D(x, y, 0)) != 0;
    ASSERT_EQ(hooks.explosionLaunches.size(), static_cast<size_t>(reached + 1));
    EXPECT_EQ(hooks.explosionLaunches[static_cast<size_t>(reached - 1)].to, Pos3D(4, 4, 0));
    EXPECT_EQ(hooks.explosionLaunches.back().particle, 9);
    EXPECT_EQ(hooks.explosionLaunches.back().payload, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(blast.update());
    hooks.releaseParticles();
    EXPECT_TRUE(blast.update());
    ASSERT_EQ(slopeBattle().slopes.size(), 1u);
    EXPECT_EQ(slopeBattle().slopes[0].min, Pos3D(0, 0, 0));
    EXPECT_EQ(slopeBattle().slopes[0].max, Pos3D(9, 9, 2));
}

TEST_F(ExplosionTest, AParticleHandsItsCellsBlastToEverythingThere) {
    map->floor->integrity = -1;
    crate->integrity = 35;
    map->build({{".........", ".........", ".........", ".........", "....c....", ".........", ".........",
                 ".........", "........."},
                std::vector<std::string>(9, "         ")});
    SExplosionExpand blast(Handle<Entity>(), explosion(DAMAGE_HE, 50, 3), Pos3D(3, 4, 0), nullptr);
    blast.update();
    for (const auto& launch : hooks.explosionLaunches)
        if (launch.payload) explosionParticleArrives(*launch.payload, launch.to);
    // HE strikes a prop with exactly half its blast: the crate's 40 gives 20, below 35.
    EXPECT_NE(TestBattleMap::propAt(4, 4, 0), nullptr);
    crate->integrity = 20;
    for (const auto& launch : hooks.explosionLaunches)
        if (launch.payload && launch.to == Pos3D(4, 4, 0))
            explosionParticleArrives(*launch.payload, launch.to);
    EXPECT_EQ(TestBattleMap::propAt(4, 4, 0), nullptr);
}

// The attack that waited for an explosion could end first and leave it a pointer to write to.
TEST_F(ExplosionTest, AnAttackThatEndsFirstIsForgottenAndOneThatWaitsResumes) {
    openGround();
    const ExplosionData* he = explosion(DAMAGE_HE, 10, 1);
    auto waiting = std::make_unique<BattleState>();
    SExplosionExpand kept(Handle<Entity>(), he, Pos3D(4, 4, 0), waiting.get());
    SExplosionExpand dropped(Handle<Entity>(), he, Pos3D(4, 4, 0), waiting.get());
    dropped.clearResume();
    while (!dropped.update()) hooks.releaseParticles();
    EXPECT_EQ(waiting->state, 0);
    while (!kept.update()) hooks.releaseParticles();
    EXPECT_EQ(waiting->state, 6);
    SExplosionExpand orphaned(Handle<Entity>(), he, Pos3D(4, 4, 0), waiting.get());
    waiting.reset();
    EXPECT_EQ(orphaned.getResume(), nullptr);
    while (!orphaned.update()) hooks.releaseParticles();
}
