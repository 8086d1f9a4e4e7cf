#pragma once
// Manual and area use on a real battle: the run fixture's floor with sides, crates and area
// marks, and effects tracked by the cell they act on.

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abilities/manual_use.h"
#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "run_fixture.h"
#include "world/factions/faction.h"
#include "world/terrain/prop.h"

/// The run fixture's floor in a real battle: Alice, with Bob of an allied side at (2, 1, 0) and
/// Carol of a neutral side at (0, 3, 0); crates at (0, 2, 0) and (0, 0, 1).
class ManualUseTest : public RunTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        RunTest::SetUp();
        PropData& crate = addTestPropType("Crate", 'C', map_->stone);
        map_->define('C', map_->floor, &crate);
        map_->build({{"....", "....", "C...", "...."}, {"C...", "....", "....", "...."}});
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(2, 1, 0), false);
        battle().getAreaMarks().create(4, 4, 2);
        own = addFaction(0);
        ally = addFaction(1);
        neutral = addFaction(2);
        Matrix2D<int32_t>& rel = battle().alliances;
        rel.create(3, 3, 0);
        for (int i = 0; i < 3; ++i) rel.at(i, i) = 2;
        rel.at(0, 1) = rel.at(1, 0) = 2;
        rel.at(0, 2) = rel.at(2, 0) = 1;
        join(alice, own);
        join(bob, ally);
        carol = newUnit(entity("Carol", "Carol", body_.race)).getHandle();
        carol->changePos(Pos3D(0, 3, 0), false);
        join(carol, neutral);
    }

    void TearDown() override {
        resetScenarioSettings();
        RunTest::TearDown();
    }

    Battle& game() { return static_cast<Battle&>(battle()); }

    static void join(Handle<Entity> unit, Handle<Faction> side) {
        unit->setFaction(side);
        side->addMember(unit, true);
    }

    /// A 2 x 2 unit of no side with its origin at (2, 2, 0).
    Handle<Entity> bigUnit() {
        const Handle<Entity> h = newUnit(entity("Big", "Big", race("Big", 2, 9, 6, {}))).getHandle();
        h->changePos(Pos3D(2, 2, 0), false);
        return h;
    }

    static int tu(Handle<Entity> u) { return u->getAttribute(ATTRIB_TU).current; }
    static int en(Handle<Entity> u) { return u->getAttribute(ATTRIB_EN).current; }

    /// Records the runs of the effect type as record does, and the cell each acted on: the
    /// entity's origin, else the prop's or the item's position, else the position.
    void track(int type, std::function<void(EffectRun&)> then = nullptr) {
        record(type, EffectOutcome::PERFORMED, [this, then](EffectRun& run) {
            const EffectObjects& o = run.objects;
            if (const Entity* e = o.entity.get())
                at.push_back(e->getOrigin());
            else if (const Prop* p = o.prop.get())
                at.push_back(p->getPos());
            else if (const Item* it = o.item.get())
                at.push_back(it->getPos());
            else
                at.push_back(o.pos ? *o.pos : Pos3D(-1, -1, -1));
            if (then) then(run);
        });
    }

    /// An area ability of the trigger type acting on every cell within the radius on its level.
    static SpecialAbilityData* aura(const std::string& tag, int trigger, int radius) {
        SpecialAbilityData* a = define(tag, trigger);
        a->RADIUS = radius;
        a->AOE_SHAPE = AOE_SHAPE_SQUARE;
        a->AOE_VIS = SA_VIS_ANY;
        return a;
    }

    Handle<Faction> own, ally, neutral;
    Handle<Entity> carol;
    std::vector<Pos3D> at;  ///< where the tracked effects acted
};
