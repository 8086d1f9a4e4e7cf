#pragma once
// The map view's test fixture: a small battle map built from text, our side and the view shown.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/root.h"
#include "game/map_view.h"
#include "support/battle_map.h"
#include "support/screen_harness.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

/// The world fixture's dataset records, made in code.
struct Records : WorldTest {
    using WorldTest::Biped;
    using WorldTest::biped;
    using WorldTest::entity;
    using WorldTest::item;
    using WorldTest::race;
    void TestBody() override {}
};

class MapViewTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        resetWorldGlobals();
        map = std::make_unique<TestBattleMap>();
        lamp = &addTestPropType("Lamp", 'i', map->stone);
        map->define('i', map->empty, lamp);
        battle = std::make_unique<RecordingBattleScape>();
        battleScape = battle.get();
        battle->renderMode = 0;
        unitKind = nullptr;  // the records went with the last reset
    }
    void TearDown() override {
        if (view) root().removeChild(view);
        view = nullptr;
        resetBattleHooks();
        battleScape = nullptr;
        battle.reset();
        map.reset();
        resetWorldGlobals();
        noAI = false;
        ScreenTest::TearDown();
    }

    /// The map, our side (knowing nothing yet unless `explored` is off) and the view, shown.
    void build(const std::vector<std::vector<std::string>>& layers, bool explored = true) {
        map->build(layers);
        us = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, explored));
        battle->factions.push_back(us);
        battle->currentFaction = us;
        if (Matrix3D<uint8_t>* known = us->getExploredMap()) known->fill(1);
        view = makeView();
        view->installHooks();
        view->show();
        view->update();
    }

    /// The view build() shows: on its own under the root unless a fixture places it elsewhere.
    virtual CMap* makeView() { return new CMap(&root()); }

    /// A one-cell unit of our side standing at the cell.
    Entity& unitAt(const Pos3D& p) {
        if (!unitKind) unitKind = Records::entity("Trooper", "Trooper", Records::race("Small", 1, 8, 6, {}));
        Handle<Entity> h = WorldFactories::createEntity(unitKind);
        us->addMember(h, true);
        h->changePos(p, false);
        return *h.get();
    }
    void setActing(Entity& unit) { us->setActor(unit.getHandle()); }

    /// Our side and, hostile to it, theirs; the map as given.
    void buildWithEnemies(const std::vector<std::vector<std::string>>& layers) {
        build(layers);
        them = WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), true, 0, true));
        battle->factions.push_back(them);
        battle->alliances.create(2, 2, 0);
        battle->alliances.at(0, 0) = battle->alliances.at(1, 1) = 1;
    }
    /// A unit of theirs at the cell, spotted by our side this turn (in sight from the next
    /// vision update on).
    Entity& enemyAt(const Pos3D& p, const std::string& name = "Grey") {
        if (!alienRace) alienRace = Records::race("Alien", 1, 8, 6, {});
        Handle<Entity> h = WorldFactories::createEntity(Records::entity(name, name, alienRace));
        them->addMember(h, true);
        h->changePos(p, false);
        us->spotEntityInCell(*cellMap.at(p.x, p.y, p.z));
        return *h.get();
    }

    /// Glyphs of the drawn map, one line per map row; a unit shows as 'u'.
    std::string glyphs() const {
        std::ostringstream out;
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                if (const int g = view->getGlyph(x + view->viewOffset.x, y + view->viewOffset.y); g >= 158)
                    out << 'u';
                else
                    out << static_cast<char>(g);
            out << '\n';
        }
        return out.str();
    }
    XColor fore(int x, int y) const {
        return view->getForeColor(x + view->viewOffset.x, y + view->viewOffset.y);
    }
    XColor back(int x, int y) const {
        return view->getBackColor(x + view->viewOffset.x, y + view->viewOffset.y);
    }

    std::unique_ptr<TestBattleMap> map;
    PropData* lamp = nullptr;
    std::unique_ptr<RecordingBattleScape> battle;
    Handle<Faction> us;
    CMap* view = nullptr;
    const EntityData* unitKind = nullptr;
    Handle<Faction> them;
    const RaceData* alienRace = nullptr;
};
