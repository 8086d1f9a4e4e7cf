// Drawing the battlefield particles: what the map view and the side view show of them, the
// view level that follows the projectiles, and the animation particle drawn with its owner.

#include "engine/console.h"
#include "particle3d_fixture.h"
#include "toolkit/grid.h"
#include "world/terrain/prop.h"

namespace {

using Particle3D::cellCentrePoint;

// Draws particles into plain consoles and reads the cells back. SetUp ties three things to the
// fixture: a canvas pointing at the map console and the level grid, a visibility hook that refuses
// the one hidden cell, and a view hook that records the levels it is given. The tests place
// particles, call a render method and look at the glyphs. No time step runs in between, so a
// particle with a delay is still waiting when it is drawn.
class Particle3DRender : public Particle3DTest {
protected:
    void SetUp() override {
        Particle3DTest::SetUp();
        // -1 lies below level 0, so no cell counts as covered until a test raises its entry.
        levels.create(10, 10, -1);
        canvas.console = &map;
        // The offset shifts drawing by 2 columns and 1 row: cell (4, 4) lands on console cell (6,
        // 5). mapGlyph() adds the same two numbers, so both must change together.
        canvas.offset = {2, 1};
        canvas.glyphLevels = &levels;
        battleHooks.isPosVisible = [this](const Pos3D& p) { return !(p == hidden); };
        battleHooks.setZView = [this](int z) { zViewSet.push_back(z); };
    }
    void TearDown() override {
        // The hooks' lambdas hold a pointer to this fixture, so they are emptied before it goes;
        // one left in place could be called after the fixture is destroyed.
        battleHooks.isPosVisible = nullptr;
        battleHooks.setZView = nullptr;
        Particle3DTest::TearDown();
    }

    /// A standing glyph particle that sets its fore colour.
    ParticleData& glyph(const std::string& tag, char c, int type = Particle3D::PARTICLE_GENERIC) {
        ParticleData& t = particle(tag, type);
        t.asciiType = Particle3D::ASCII_CONST;
        t.glyphs = {c};
        t.fullFore = true;
        t.foreBlend.type = COLOR_SET;
        t.foreBlend.color = XColor(200, 100, 0);
        return t;
    }
    Particle* stand(const ParticleData& t, const Pos3D& at) {
        return engine().spawn(t, at, cellCentrePoint, nullptr, nullptr, Particle3D::ParticleCarried());
    }
    int mapGlyph(const Pos3D& at) const { return map.getGlyph(at.x + 2, at.y + 1); }

    XConsole map{nullptr, 60, 60, 0, 0};
    XConsole side{nullptr, 10, 3, 0, 0};
    Matrix2D<int> levels;
    Particle3D::MapCanvas canvas;
    // No map cell has negative coordinates, so nothing is hidden until a test sets this.
    Pos3D hidden{-1, -1, -1};
    std::vector<int> zViewSet;
};

TEST_F(Particle3DRender, OldestParticleEndsOnTopAndFullForeSetsItsColour) {
    stand(glyph("FIRST", 'a'), {4, 4, 0});
    stand(glyph("SECOND", 'b'), {4, 4, 0});
    engine().renderMap(canvas);
    EXPECT_EQ(mapGlyph({4, 4, 0}), 'a');
    EXPECT_EQ(map.getForeColor(6, 5), XColor(200, 100, 0));
}

TEST_F(Particle3DRender, DelayedHiddenCoveredOrHigherParticlesAreNotDrawn) {
    ParticleData& late = glyph("LATE", 'l');
    late.moveRate = MOVE_CONST;
    late.moveBase = 20;
    late.moveDelay = 500;
    const Pos3D to(9, 0, 0);
    engine().spawn(late, {0, 0, 0}, cellCentrePoint, &to, &cellCentrePoint, Particle3D::ParticleCarried());
    stand(glyph("COVERED", 'c'), {3, 3, 0});
    levels.at(3, 3) = 1;  // a prop one level up gave the column its glyph
    stand(glyph("UNSEEN", 'u'), {5, 5, 0});
    hidden = {5, 5, 0};
    stand(glyph("ABOVE", 'h'), {6, 6, 1});
    canvas.zView = 0;
    engine().renderMap(canvas);
    engine().renderSideview(side, {0, 0, 0}, 3);
    for (const Pos3D& at : {Pos3D(0, 0, 0), Pos3D(3, 3, 0), Pos3D(5, 5, 0), Pos3D(6, 6, 1)})
        EXPECT_EQ(mapGlyph(at), ' ') << at.x;
    EXPECT_EQ(side.getGlyph(0, 2), ' ');
}

// The shells start at levels 2 and 1 with the view at 0. The view must go straight to 2, and the
// hook must hear of it once, not once per shell. The glyph at level 2 shows that the level is
// raised before drawing, since a particle above the view is left out.
TEST_F(Particle3DRender, ViewFollowsTheHighestVisibleProjectileOnly) {
    ParticleData& shell = glyph("SHELL", '*', Particle3D::PARTICLE_PROJECTILE);
    shell.moveRate = MOVE_CONST;
    shell.moveBase = 1000;
    const Pos3D far(9, 9, 2);
    shoot({1, 1, 2}, far, cellCentrePoint, shotData(round()), &shell);
    shoot({1, 2, 1}, far, cellCentrePoint, shotData(round()), &shell);
    canvas.zView = 0;
    engine().renderMap(canvas);
    EXPECT_EQ(canvas.zView, 2);
    EXPECT_EQ(zViewSet, std::vector<int>{2});
    EXPECT_EQ(mapGlyph({1, 1, 2}), '*');
}

// Used to drop the view to level 0 when no projectile was visible: an unseen enemy shot moved
// the player's view.
TEST_F(Particle3DRender, AnUnseenProjectileLeavesTheViewLevel) {
    ParticleData& shell = glyph("SHELL", '*', Particle3D::PARTICLE_PROJECTILE);
    shell.moveRate = MOVE_CONST;
    shell.moveBase = 1000;
    const Pos3D far(9, 9, 2);
    shoot({1, 1, 2}, far, cellCentrePoint, shotData(round()), &shell);
    hidden = {1, 1, 2};
    // Level 1 differs from both 0 and the shell's level 2, so a drop and a rise would both be
    // noticed.
    canvas.zView = 1;
    engine().renderMap(canvas);
    EXPECT_EQ(canvas.zView, 1);
    EXPECT_TRUE(zViewSet.empty());
}

TEST_F(Particle3DRender, AnAnimationParticleIsDrawnWithItsOwnerOnly) {
    ParticleData& glow = glyph("GLOW", 'g', Particle3D::PARTICLE_OBJECT);
    const Handle<Item> lamp = newItem(item("Lamp", ITEM_GE)).getHandle();
    const Handle<Item> other = newItem(item("Other", ITEM_GE)).getHandle();
    ASSERT_TRUE(battleHooks.startItemParticle(lamp, glow.id, {2, 2, 0}));
    objectParticleEngine->renderItemParticle(other, canvas);
    EXPECT_EQ(mapGlyph({2, 2, 0}), ' ');
    objectParticleEngine->renderItemParticle(lamp, canvas);
    EXPECT_EQ(mapGlyph({2, 2, 0}), 'g');
    // Restarted, the new particle is the one found; killed, none is.
    ASSERT_TRUE(battleHooks.startItemParticle(lamp, glow.id, {3, 2, 0}));
    objectParticleEngine->renderItemParticle(lamp, canvas);
    EXPECT_EQ(mapGlyph({3, 2, 0}), 'g');
    EXPECT_TRUE(battleHooks.killItemParticle(lamp));
    // The 'g' drawn before the kill may still stand on the console; without clearing it a blank
    // cell would prove nothing.
    map.clear();
    objectParticleEngine->renderItemParticle(lamp, canvas);
    EXPECT_EQ(mapGlyph({3, 2, 0}), ' ');

    // A prop's particle likewise, found by the prop's own handle.
    const Handle<Prop> crate = addProp(), barrel = addProp();
    ASSERT_TRUE(battleHooks.startPropParticle(glow.id, {5, 2, 0}, crate));
    objectParticleEngine->renderPropParticle(barrel, canvas);
    objectParticleEngine->renderItemParticle(lamp, canvas);
    EXPECT_EQ(mapGlyph({5, 2, 0}), ' ');
    objectParticleEngine->renderPropParticle(crate, canvas);
    EXPECT_EQ(mapGlyph({5, 2, 0}), 'g');
    EXPECT_TRUE(battleHooks.killPropParticle(crate));
    map.clear();
    objectParticleEngine->renderPropParticle(crate, canvas);
    EXPECT_EQ(mapGlyph({5, 2, 0}), ' ');
}

TEST_F(Particle3DRender, TheSideViewDrawsOnlyItsRowAtItsLevels) {
    stand(glyph("IN_ROW", 'r'), {4, 6, 1});
    stand(glyph("OTHER_ROW", 'o'), {5, 7, 0});
    engine().renderSideview(side, {0, 6, 0}, 3);
    EXPECT_EQ(side.getGlyph(4, 1), 'r');
    EXPECT_EQ(side.getGlyph(5, 2), ' ');
}

}  // namespace
