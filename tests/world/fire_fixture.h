#pragma once
// Test support for lines of fire, chances and attacks: the usual small map legend plus floors
// that stop shots ('=' a slab) and floors that let them through (':' a grate), a slim post in
// a cell's corner ('p'), a crate filling its cell's columns ('c'), object profiles made in
// code, two sides hostile to each other, and units placed on the map with their bodies.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/object_profiles.h"
#include "support/battle_map.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/unit_records.h"
#include "world/units/entity.h"

class FireTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map.emplace();
        slab = &addTestCellType("Slab", '=', true, map->stone);
        slab->floorBlocksProjectiles = true;
        grate = &addTestCellType("Grate", ':', true, map->stone);
        map->define('=', slab);
        map->define(':', grate);
        post = &addTestPropType("Post", 'p', map->stone);
        post->profile = PROFILE_SQ3X3;
        post->height = 9;
        crate = &addTestPropType("Crate", 'c', map->stone);
        crate->profile = PROFILE_SQ9X9;
        crate->height = 6;
        crate->passable = false;
        crate->integrity = 20;
        map->define('p', map->floor, post);
        map->define('c', map->floor, crate);
        // The post fills a corner only; the crate, the soldiers' and the big ones' bodies fill
        // squares round the centre.
        setProfile(PROFILE_SQ3X3, [](int x, int y) { return x < 2 && y < 2; });
        setProfile(PROFILE_SQ5X5, [](int x, int y) { return x >= 2 && x <= 6 && y >= 2 && y <= 6; });
        setProfile(PROFILE_SQ9X9, [](int, int) { return true; });
        soldierRace = race("Soldier", 1, 8, 6, {});
        soldierRace->profile = PROFILE_SQ5X5;
        bigRace = race("Big", 1, 8, 6, {});
        bigRace->profile = PROFILE_SQ9X9;
        soldier = entity("Trooper", "Trooper", soldierRace);
        big = entity("Hulk", "Hulk", bigRace);
    }

    void TearDown() override {
        for (ObjectProfile& p : objectProfiles) p = ObjectProfile();
        map.reset();
        UnitTest::TearDown();
    }

    template <typename F>
    static void setProfile(int index, F filled) {
        ObjectProfile& p = objectProfiles[static_cast<size_t>(index)];
        p.grid.resize(9, 9);
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y) p.grid.at(x, y) = filled(x, y) ? 1 : 0;
        findExtremePoints(p);
    }

    /// Builds the map, then the two sides: `us` and `them`, hostile to each other. With
    /// explored, `us` keeps explored cells (none explored yet).
    void build(const std::vector<std::vector<std::string>>& layers, bool explored = false) {
        map->build(layers);
        battle().factions.clear();
        us = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, explored));
        battle().factions.push_back(us);
        them = addFaction(1);
        battle().alliances.resize(2, 2);
        battle().alliances.fill(0);
        battle().alliances.at(0, 0) = battle().alliances.at(1, 1) = 2;
    }

    /// A unit of the side standing at the position.
    Handle<Entity> unitAt(Handle<Faction> side, const Pos3D& at, const EntityData* kind = nullptr) {
        Entity& unit = newUnit(kind ? kind : soldier);
        side->addMember(unit.getHandle(), true);
        unit.changePos(at, false);
        return unit.getHandle();
    }

    /// A hostile unit that our side has spotted.
    Handle<Entity> spottedFoe(const Pos3D& at, const EntityData* kind = nullptr) {
        Handle<Entity> h = unitAt(them, at, kind);
        us->spotEntityInCell(*cellMap.at(at));
        return h;
    }

    std::optional<TestBattleMap> map;
    CellData *slab = nullptr, *grate = nullptr;
    PropData *post = nullptr, *crate = nullptr;
    RaceData *soldierRace = nullptr, *bigRace = nullptr;
    EntityData *soldier = nullptr, *big = nullptr;
    Handle<Faction> us, them;
};

/// The blockers as digits, for short expectations.
inline std::string blockerText(const std::vector<int>& blockers) {
    std::string s;
    for (int b : blockers) s += static_cast<char>('0' + b);
    return s;
}
