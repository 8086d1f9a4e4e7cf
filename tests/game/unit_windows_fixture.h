#pragma once
// Test support for the unit windows and the combat log: the headless screen with the window
// fakes, these windows' own particles (tests/fixtures/interface/unit_windows_particles2D.xt:
// every window template sends all its triggers at its birth), and helpers to step a window
// until it is settled or closed.

#include <string>

#include "interface/window_fixture.h"

class UnitWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        loadParticles(std::string(VANGUARD_FIXTURES_DIR) + "/interface/unit_windows_particles2D.xt");
    }

    /// Steps until the console and its children are settled; false when they never are.
    static bool settle(const Console& window) {
        for (int i = 0; i < 50; ++i) {
            if (window.getState() == CONSOLE_SHOWN && window.isSettled()) return true;
            step();
        }
        return false;
    }
    /// Steps past a closing fade.
    static void stepPastFade() { step(40); }
};

#include <memory>
#include <vector>

#include "support/world_fixture.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

/// The dataset records of the world's fixture, made in code.
struct UnitRecords : WorldTest {
    using WorldTest::Biped;
    using WorldTest::biped;
    using WorldTest::entity;
    using WorldTest::item;
    using WorldTest::newItem;
    using WorldTest::race;
    void TestBody() override {}
};

/// The windows over a battle: one side whose turn it is, its units made from kinds of the test,
/// and the interface messages recorded.
class UnitWorldTest : public UnitWindowTest {
protected:
    void SetUp() override {
        UnitWindowTest::SetUp();
        resetWorldGlobals();
        battle = std::make_unique<RecordingBattleScape>();
        battleScape = battle.get();
        us = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, false));
        battle->factions.push_back(us);
        battle->currentFaction = us;
        battleHooks.showMsg = [this](int index, const std::string& t1, const std::string& t2,
                                     const std::string& t3, Entity* a1, Entity* a2, const Pos3D&) {
            shown.push_back({index, t1, t2, t3, a1 ? a1->getHandle() : Handle<Entity>(),
                             a2 ? a2->getHandle() : Handle<Entity>()});
        };
        battleHooks.showMsgDirect = [this](int index) { shown.push_back({index, "", "", "", {}, {}}); };
    }
    void TearDown() override {
        resetBattleHooks();
        battleScape = nullptr;
        battle.reset();
        resetWorldGlobals();
        UnitWindowTest::TearDown();
    }

    /// A unit of a kind of its own (a biped of the race), a member of our side when `member`.
    Entity& unit(const std::string& name, const std::string& raceTag = "Human", int rank = 0,
                 bool member = true) {
        UnitRecords::Biped body = UnitRecords::biped(raceTag);
        EntityData* kind = UnitRecords::entity(name, name, body.race);
        kind->rank = rank;
        Handle<Entity> h = WorldFactories::createEntity(kind);
        if (member) us->addMember(h, true);
        return *h.get();
    }
    static void setStat(Entity& u, int attribute, int current, int maximum) {
        u.setAttribMax(attribute, maximum);
        u.setAttribCurrent(attribute, current);
    }

    struct Shown {
        int index;
        std::string t1, t2, t3;
        Handle<Entity> actor1, actor2;
    };
    std::vector<Shown> shown;
    std::unique_ptr<RecordingBattleScape> battle;
    Handle<Faction> us;
};
