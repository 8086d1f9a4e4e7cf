// The sight map's copy of the battle map reads again only the cells marked as changed: every
// change of what sight reads (smoke, fire, doors, props placed, moved, turned into another type
// or destroyed, a cell's type, a new map) must leave the copy as a full read of the map makes it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/battle_map.h"
#include "unit_records.h"
#include "world/sight/sight_map.h"

namespace {

/// What the copy holds for every cell.
struct SightCopy {
    std::vector<uint8_t> bits, smoke;
    std::vector<int32_t> attenuation, height;
    bool operator==(const SightCopy&) const = default;
};

SightCopy copyNow() {
    sightMap.syncAll();
    const size_t n = static_cast<size_t>(sightMap.getSizeX()) * static_cast<size_t>(sightMap.getSizeY()) *
                     static_cast<size_t>(sightMap.getSizeZ());
    SightCopy c;
    c.bits.assign(sightMap.bitsData(), sightMap.bitsData() + n);
    c.smoke.assign(sightMap.smokeCostData(), sightMap.smokeCostData() + n);
    c.attenuation.assign(sightMap.propAttenuationData(), sightMap.propAttenuationData() + n);
    c.height.assign(sightMap.propHeightData(), sightMap.propHeightData() + n);
    return c;
}

/// The copy as a read of every cell makes it.
SightCopy copyOfFullRead() {
    sightMap.markAll();
    return copyNow();
}

}  // namespace

class SightMapMarksTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        crate = &addTestPropType("Crate", 'c', map->stone);
        crate->passable = crate->transparent = false;
        crate->viewAttenuation = 7;
        crate->height = 5;
        map->define('c', map->floor, crate);
    }

public:
    void buildMap() { map->build({{"....#", ".+c..", "....."}, {"     ", "     ", "     "}}); }

    Prop& door() { return *TestBattleMap::propAt(1, 1, 0); }
    Prop& crateProp() { return *TestBattleMap::propAt(2, 1, 0); }
    static Cell& cell(int x, int y, int z = 0) { return TestBattleMap::cellAt(x, y, z); }

    std::unique_ptr<TestBattleMap> map;
    PropData* crate = nullptr;
};

// Each change marks its cell: the copy synced after it equals a full read, and differs from the
// copy before it (so the change was one sight reads).
TEST_F(SightMapMarksTest, EveryChangeOfWhatSightReadsReachesTheCopy) {
    struct Case {
        std::string name;
        std::function<void(SightMapMarksTest&)> before;  ///< done and synced before the change
        std::function<void(SightMapMarksTest&)> change;
    };
    const auto nothing = [](SightMapMarksTest&) {};
    const std::vector<Case> cases = {
        {"smoke turns dense", nothing, [](SightMapMarksTest& t) { t.cell(3, 0).modSmokeLevel(4); }},
        {"dense smoke thickens", [](SightMapMarksTest& t) { t.cell(3, 0).modSmokeLevel(4); },
         [](SightMapMarksTest& t) { t.cell(3, 0).modSmokeLevel(3); }},
        {"smoke cleared", [](SightMapMarksTest& t) { t.cell(3, 0).modSmokeLevel(9); },
         [](SightMapMarksTest& t) { t.cell(3, 0).clearSmoke(); }},
        {"a fire clears the smoke", [](SightMapMarksTest& t) { t.cell(3, 0).modSmokeLevel(9); },
         [](SightMapMarksTest& t) { t.cell(3, 0).modFireLevel(2); }},
        {"a cell catches fire", nothing, [](SightMapMarksTest& t) { t.cell(0, 2).modFireLevel(2); }},
        {"a cell's fire put out", [](SightMapMarksTest& t) { t.cell(0, 2).modFireLevel(2); },
         [](SightMapMarksTest& t) { t.cell(0, 2).extinguish(); }},
        {"a prop catches fire", nothing, [](SightMapMarksTest& t) { t.crateProp().modFireLevel(1); }},
        {"a prop's fire put out", [](SightMapMarksTest& t) { t.crateProp().modFireLevel(1); },
         [](SightMapMarksTest& t) { t.crateProp().extinguish(); }},
        {"a door opens", nothing, [](SightMapMarksTest& t) { t.door().setOpenLook(); }},
        {"a door closes", [](SightMapMarksTest& t) { t.door().setOpenLook(); },
         [](SightMapMarksTest& t) { t.door().setClosedLook(); }},
        {"a cell turns into a wall", nothing,
         [](SightMapMarksTest& t) { t.cell(3, 2).changeType(t.map->wall->id); }},
        {"a wall turns into floor", nothing,
         [](SightMapMarksTest& t) { t.cell(4, 0).changeType(t.map->floor->id); }},
        {"a prop turns into another type", nothing,
         [](SightMapMarksTest& t) { t.door().changeType(t.crate->id); }},
        {"a prop placed", nothing,
         [](SightMapMarksTest& t) {
             Handle<Prop> h = WorldFactories::createProp(t.crate);
             h->setPos(3, 1, 0);
             t.cell(3, 1).setProp(h);
         }},
        {"a prop removed", nothing, [](SightMapMarksTest& t) { t.cell(2, 1).removeProp(); }},
        {"a prop let go of", nothing, [](SightMapMarksTest& t) { t.cell(2, 1).clearProp(); }},
        {"a prop moved", nothing, [](SightMapMarksTest& t) { t.crateProp().moveToCell(Pos3D(2, 2, 0)); }},
        {"a prop destroyed", nothing,
         [](SightMapMarksTest& t) { EXPECT_TRUE(t.crateProp().takeDamage(100, 0, true, true, 0)); }},
        {"another map of the same size", nothing,
         [](SightMapMarksTest& t) {
             t.map->build({{".....", ".....", "#####"}, {"     ", "     ", "     "}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildMap();
        copyOfFullRead();
        c.before(*this);
        const SightCopy before = copyNow();
        c.change(*this);
        const SightCopy after = copyNow();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, copyOfFullRead());
    }
}

// A view computed before a change in its box is told the box changed; one outside it is not.
TEST_F(SightMapMarksTest, ChangesAreLoggedWhereTheyHappen) {
    buildMap();
    copyOfFullRead();
    const uint32_t since = sightMap.getGeneration();
    cell(4, 2).modSmokeLevel(6);
    sightMap.syncBox(Pos3D(0, 0, 0), Pos3D(1, 1, 0));
    EXPECT_TRUE(sightMap.changedSince(since, Pos3D(4, 2, 0), Pos3D(4, 2, 0), SIGHT_CHANGE_VIEW));
    EXPECT_FALSE(sightMap.changedSince(since, Pos3D(0, 0, 0), Pos3D(3, 2, 1), SIGHT_CHANGE_VIEW));
    EXPECT_FALSE(sightMap.changedSince(since, Pos3D(4, 2, 0), Pos3D(4, 2, 0), SIGHT_CHANGE_LIGHT));
}
