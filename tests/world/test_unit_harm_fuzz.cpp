// Seeded runs of random harm: damage, stun, new turns, revival, removal and abilities that kill
// or remove units (themselves included) from inside deaths and hits. After every step the map,
// the sides and the bodies must still agree; the sanitizers watch for freed units in use.

#include <gtest/gtest.h>

#include <random>

#include "harm_fixture.h"
#include "world/battle_hooks.h"
#include "world/trigger_context.h"
#include "world/units/unit_harm.h"

// Throws random harm at units and, after each harmful step, recounts the world from the units and
// compares it with what the map and the sides have stored. Units are kept as handles, since a step
// may remove others besides its target; live() turns them into pointers that are good only until
// the next harm. The script in hooks.script calls die(), destroy() and takeAbilityDamage() from
// inside other harm, so removals nest. The last operation is remembered to be printed when a view
// count is wrong. The closing test pins down one such removal with fixed units.
class UnitHarmFuzzTest : public HarmTest {
protected:
    std::vector<Handle<Entity>> units;
    int lastOp = -1;

    std::vector<Entity*> live() const {
        std::vector<Entity*> out;
        for (Handle<Entity> h : units)
            if (Entity* e = h.get()) out.push_back(e);
        return out;
    }

    // A fatal ASSERT leaves only this function, not the test, so the caller has to ask
    // HasFatalFailure() afterwards.
    void expectConsistent(int step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Occupancy is exactly the standing units' footprints.
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                    const Handle<Entity> h = cellMap.at(x, y, z)->getEntity();
                    // A null handle is an empty cell, while one that is set but finds no unit is a
                    // stale entry, so the two are told apart here.
                    if (h.isNull()) continue;
                    const Entity* e = h.get();
                    ASSERT_NE(e, nullptr) << "a cell names a unit that is gone " << coordText(x, y, z);
                    ASSERT_TRUE(e->getBodyItems().empty()) << "a unit lying down holds a cell";
                    ASSERT_TRUE(e->occupies(Pos3D(x, y, z)));
                }
        // The other direction: the grid walk shows that a named unit covers the cell, this loop
        // that a standing unit's cells name it back. Either alone would miss a cell left behind or
        // one never claimed.
        for (Entity* e : live()) {
            if (!e->getBodyItems().empty()) {
                for (Handle<Item> b : e->getBodyItems()) {
                    ASSERT_NE(b.get(), nullptr) << "a body that is gone";
                    ASSERT_EQ(b->getAttachedEntity(), e->getHandle());
                }
                continue;
            }
            for (const Pos3D& p : e->getOccupied()) ASSERT_EQ(cellMap.at(p)->getEntity(), e->getHandle());
        }
        // Bodies on the map stand for units that exist, or for none.
        for (Item* body : itemsOfType(ITEM_BO)) {
            const Handle<Entity> owner = body->getAttachedEntity();
            if (owner.isNull()) continue;
            ASSERT_NE(owner.get(), nullptr) << "a body of a unit that is gone";
        }
        // Each side's counts are its conscious members' counted views.
        for (Handle<Faction> fh : battle().getFactions()) {
            Faction* side = fh.get();
            ASSERT_NE(side, nullptr);
            // Counted afresh for each side, so a view added twice or never taken back shows up as
            // a difference from the stored counts.
            Matrix3D<int32_t> expected;
            expected.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
            expected.clear();
            for (Handle<Entity> m : side->getMembers()) {
                const Entity* e = m.get();
                ASSERT_NE(e, nullptr) << "a member that is gone";
                if (!e->isViewCounted()) continue;
                ASSERT_TRUE(e->getBodyItems().empty()) << "an unconscious member's view is counted";
                const Matrix3D<int32_t>& view = e->getFOVGrid();
                if (view.getSizeX() != expected.getSizeX()) continue;
                // A cell is in view when its number equals the unit's current stamp; any other
                // number counts as unseen. Two members who see the same cell make its count 2.
                for (int x = 0; x < expected.getSizeX(); ++x)
                    for (int y = 0; y < expected.getSizeY(); ++y)
                        for (int z = 0; z < expected.getSizeZ(); ++z)
                            if (view.at(x, y, z) == e->getFOVStamp()) ++expected.at(x, y, z);
            }
            const Matrix3D<int32_t>& counts = side->getViewCounts();
            if (counts.getSizeX() != expected.getSizeX() || counts.getSizeZ() != expected.getSizeZ())
                continue;
            for (int x = 0; x < expected.getSizeX(); ++x)
                for (int y = 0; y < expected.getSizeY(); ++y)
                    for (int z = 0; z < expected.getSizeZ(); ++z)
                        ASSERT_EQ(counts.at(x, y, z), expected.at(x, y, z))
                            << coordText(x, y, z) << " op " << lastOp;
        }
    }
};

TEST_F(UnitHarmFuzzTest, RandomHarmKeepsTheMapTheSidesAndTheBodiesInAgreement) {
    EntityData* kinds[] = {human, kind("Ogre", 2), kind("Brute", 1, 9)};
    for (EntityData* k : kinds) {
        RaceData* r = const_cast<RaceData*>(k->race);
        r->damagePercent.fill(100);
    }
    // The Brute takes the other branch through harm: it cannot be knocked out, and its race has no
    // corpse item.
    const_cast<RaceData*>(kinds[2]->race)->immuneToStun = true;
    const_cast<RaceData*>(kinds[2]->race)->corpseItem = nullptr;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The test's choices and the game's own dice have separate generators, both seeded here,
        // so a failing seed can be run again. The standard leaves the distribution's algorithm
        // open, so another library may roll differently.
        std::mt19937 pick(seed);
        randomGen.seed(static_cast<int>(seed));
        auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(pick); };
        units.clear();
        // Abilities that strike at random: kill, remove or stun some unit, or destroy a body.
        hooks.script = [&](int, Entity*, Entity*) {
            // Three calls in four do nothing, so chains of abilities setting off abilities tend to
            // die out.
            if (roll(0, 3) != 0) return false;
            std::vector<Entity*> all = live();
            if (all.empty()) return false;
            // The victim may be the very unit whose death or hit called the script.
            Entity* victim = all[static_cast<size_t>(roll(0, static_cast<int>(all.size()) - 1))];
            switch (roll(0, 4)) {
                case 0:
                    victim->die(DAMAGE_NA);
                    break;
                case 1:
                    victim->destroy();
                    break;
                case 2:
                    victim->takeAbilityDamage(roll(1, 80), DAMAGE_ST, true);
                    break;
                case 3:
                    // A unit in the middle of its death may list a body destroyed already.
                    if (!victim->getBodyItems().empty())
                        if (Item* body = victim->getBodyItems().back().get()) body->destroy();
                    break;
                default:
                    appliedEffectTypes = {SA_EFFECT_EXPLODE};
                    break;
            }
            return true;
        };
        for (int step = 0; step < 150; ++step) {
            std::vector<Entity*> all = live();
            // With no unit left, placing one is the only possible operation; otherwise each of the
            // nine is equally likely.
            const int op = all.empty() ? 0 : roll(0, 8);
            lastOp = op;
            if (op == 0) {
                const Pos3D at(roll(0, 6), roll(0, 4), 1);
                EntityData* k = kinds[roll(0, 2)];
                bool free = true;
                const int size = k->race->size;
                // Tests size x size cells on two levels, so a size of 2 makes 8. inBounds() comes
                // before at(), so a footprint over the edge is refused without reading outside the
                // map.
                for (int dx = 0; dx < size; ++dx)
                    for (int dy = 0; dy < size; ++dy)
                        for (int dz = 0; dz < 2; ++dz) {
                            const Pos3D c(at, dx, dy, dz);
                            free = free && cellMap.inBounds(c) && cellMap.at(c)->getEntity().isNull();
                        }
                if (!free) continue;
                Entity& u = unit(at, roll(0, 1) ? vanguard : aliens, k);
                if (roll(0, 1)) u.addGrantedAbility(fakeAbility(0), false);
                units.push_back(u.getHandle());
                // Placing a unit skips the check at the end of the step; the next harmful step
                // covers the newcomer too.
                continue;
            }
            Entity* u = all[static_cast<size_t>(roll(0, static_cast<int>(all.size()) - 1))];
            // This may be the same unit as u, which then is its own attacker.
            Entity* other = all[static_cast<size_t>(roll(0, static_cast<int>(all.size()) - 1))];
            const Handle<Entity> by = other->getHandle();
            switch (op) {
                case 1:
                    u->takeDamage(roll(1, 4), nullptr, nullptr, roll(1, 60), DAMAGE_AP, roll(0, 3),
                                  roll(0, 2), false, nullptr, by, true, 0, kNoKnockbackDir);
                    break;
                case 2:
                    u->takeDamage(ENTITY_DAMAGE_ABILITY, nullptr, nullptr, roll(1, 60), DAMAGE_ST, 0, 1, true,
                                  nullptr, by, false, 0, kNoKnockbackDir);
                    break;
                case 3:
                    // The whole side gets its turn, so fires set in earlier steps can hurt several
                    // members at once.
                    if (Faction* side = u->getFaction().get()) side->newTurn();
                    break;
                case 4:
                    if (!u->getBodyItems().empty()) u->revive();
                    break;
                case 5:
                    u->destroy();
                    break;
                case 6:
                    u->die(DAMAGE_AP, by, ENTITY_DAMAGE_ABILITY);
                    break;
                case 7:
                    // Races that cannot be knocked out have no body to lie as.
                    if (u->getBodyItems().empty() && !u->getRace()->immuneToStun) u->fallUnconscious();
                    break;
                default:
                    u->setFireLevel(roll(0, 3));
                    break;
            }
            expectConsistent(step);
            if (HasFatalFailure()) return;
        }
        // The script refers to roll and pick, which end with this round of the loop, and the
        // clean-up below must not set off more random harm.
        hooks.script = nullptr;
        for (Entity* e : live()) e->destroy();
        // A body may belong to no unit, so removing the units alone could leave some on the map
        // for the next seed.
        for (Item* body : itemsOfType(ITEM_BO)) body->destroy();
    }
}

// A member that died in its own new turn left the side's list while the turns were handed out,
// and the members after it lost their turn.
TEST_F(UnitHarmFuzzTest, AMemberDyingInItsOwnNewTurnLeavesTheOthersTheirTurn) {
    Entity& burning = unit(Pos3D(0, 0, 1), vanguard);
    Entity& second = unit(Pos3D(2, 0, 1), vanguard);
    Entity& third = unit(Pos3D(4, 0, 1), vanguard);
    // With one health point left, the fire kills this unit at the start of its own turn, while the
    // side is still going through its members.
    burning.setAttribCurrent(ATTRIB_HP, 1);
    burning.setFireLevel(2);
    const Handle<Entity> gone = burning.getHandle();
    Faction& side = *battle().getFaction(0);
    EXPECT_TRUE(side.newTurn());
    EXPECT_EQ(gone.get(), nullptr);
    ASSERT_EQ(side.getMembers(), (std::vector<Handle<Entity>>{second.getHandle(), third.getHandle()}));
    // The flags run parallel to the members, so the dead unit's flag has to go as well: three
    // become two, both 0.
    EXPECT_EQ(side.getDoneFlags(), (std::vector<int32_t>{0, 0}));
    // The dead member stood first, so the actor must be the one that moved up to the front.
    EXPECT_EQ(side.getActor(), second.getHandle());
}
