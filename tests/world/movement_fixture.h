#pragma once
// The fixture of the movement tests: units of any footprint, height and flight on small maps
// built from text layers, a side without explored cells for them (it sees the whole map), and a
// battle that records the sight, light, fuse and reaction calls a step makes and answers them
// as the test says.

#include <memory>
#include <string>
#include <vector>

#include "support/battle_map.h"
#include "toolkit/path3d.h"
#include "world/factions/faction.h"
#include "world/movement/movement_range.h"
#include "world/unit_records.h"
#include "world/units/entity.h"

/// Records, in order, the battle's calls around a step; each answers as set.
class MovementBattle : public RecordingBattleScape {
public:
    bool updateVision() override {
        calls.push_back("updateVision");
        return visionSpots;
    }
    void calculateLightMap(bool staticChanged, bool entityChanged, bool fireChanged) override {
        calls.push_back(std::string("calculateLightMap ") + (staticChanged ? "1" : "0") +
                        (entityChanged ? "1" : "0") + (fireChanged ? "1" : "0"));
    }
    bool checkProximityItems(Handle<Entity>) override {
        calls.push_back("checkProximityItems");
        return fuseGoesOff;
    }
    bool addReactionTriggerer(Handle<Entity>) override {
        calls.push_back("addReactionTriggerer");
        return enemiesReact;
    }

    std::vector<std::string> calls;
    bool visionSpots = false;
    bool fuseGoesOff = false;
    bool enemiesReact = false;
};

class MovementTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        side = addFaction(0);
        // The side is at peace with itself, so that a unit's own view never spots it.
        battle().alliances.create(1, 1, 2);
    }

    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<MovementBattle>(); }
    MovementBattle& moves() { return static_cast<MovementBattle&>(battle()); }

    /// The map from text layers, the path search and the range cache sized to it.
    void build(const std::vector<std::vector<std::string>>& layers) {
        map->build(layers);
        cartographer3D.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        dijkstraEntityMovementData::reset();
    }

    /// A unit kind with a footprint of size × size cells, the two heights in ninths of a level
    /// (kneeling 0: cannot kneel); every attribute 50.
    EntityData* kind(int size = 1, int standing = 9, int kneeling = 5, bool flies = false) {
        RaceData* r = race("Race" + std::to_string(raceCompendium.size()), size, standing, kneeling, {});
        r->flies = flies;
        return entity("Kind" + std::to_string(entityCompendium.size()), "Walker", r);
    }

    /// A unit of the kind placed with its origin there, facing as given, a member of `side`.
    Entity& place(const EntityData* type, const Pos3D& origin, int facing = 0) {
        Entity& unit = newUnit(type);
        unit.changePos(origin, false);
        unit.setFacing(facing);
        side->addMember(unit.getHandle(), true);
        return unit;
    }

    static void setTU(Entity& unit, int tu) { unit.setAttribCurrent(ATTRIB_TU, tu); }
    static void setStamina(Entity& unit, int en) { unit.setAttribCurrent(ATTRIB_EN, en); }

    /// A cell type keyed `key`, passable, of that move cost and zMoveType.
    CellData& cellType(const std::string& tag, char key, int moveCost, int zMove = ZMOVE_NONE) {
        CellData& type = addTestCellType(tag, key, true, map->stone);
        type.moveCost = moveCost;
        type.zMove = zMove;
        map->define(key, &type);
        return type;
    }

    std::unique_ptr<TestBattleMap> map;
    Handle<Faction> side;
};
