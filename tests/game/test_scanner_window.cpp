// The scanner window: the sums of a scan per map column, the columns it cannot scan, where the
// window and its "X" go, when Escape is taken, several scanners at once, and the picture of an
// opened scanner.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "abilities/manual_use.h"
#include "battle_windows_fixture.h"
#include "data/item_data.h"
#include "data/race_data.h"
#include "effects/particle2d_data.h"
#include "engine/command.h"
#include "game/scanner_window.h"
#include "interface/command_ids.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/world_factories.h"

namespace {

// Holds one scanner effect that tests adjust before they scan or open a window. Its defaults cover
// the whole field when centred on (2, 2): two columns to each side and one level up.
class ScannerTest : public BattleWindowsTest {
protected:
    void SetUp() override {
        BattleWindowsTest::SetUp();
        effect.effectType = SA_EFFECT_SCANNER;
        effect.range = IntRange(1, 2);
        effect.scan = SA_SCAN_MOTION;
        effect.vRange = 1;
        effect.aoeShape = AOE_SHAPE_SQUARE;
        effect.aoeVis = SA_VIS_ANY;
        effect.interval = 5;
        for (const char* name : {"T_Blip1", "T_Blip2", "T_Blip3"}) {
            // Each record is asserted before it is stored, so the list holds no null pointers for
            // the window to draw with.
            const Particle2D::ParticleData* p = nullptr;
            ASSERT_TRUE(getParticle2D(name, p));
            effect.blip.push_back(p);
        }
        ASSERT_TRUE(getParticle2D("T_NoScan", effect.particle2D));
    }

    /// A 5 x 5 floor under a level of air; a unit two levels high that stepped into (1, 1) and a
    /// 2 x 2 unit that stepped into (3, 3), each step worth 5 motion.
    void buildField() {
        build({{".....", ".....", ".....", ".....", "....."}, {"     ", "     ", "     ", "     ", "     "}});
        battle->phase = PHASE_FACTION_ACTS;
        // The marks are sized like the map, 5 x 5 columns on 2 levels. Tests that build their own
        // field have to do the same before they scan.
        battle->getAreaMarks().create(5, 5, 2);
        installBattleWindows(*view);
        RaceData* tallRace = Records::race("Tall", 1, 14, 10, {});
        RaceData* bigRace = Records::race("Big", 2, 8, 6, {});
        tallRace->motionPerStep = bigRace->motionPerStep = 5;
        tall = WorldFactories::createEntity(Records::entity("Tall", "Tall", tallRace));
        big = WorldFactories::createEntity(Records::entity("Big", "Big", bigRace));
        for (Handle<Entity> h : {tall, big}) us->addMember(h, true);
        // Both units are first placed one column to the west and then moved in. Only the move
        // counts as motion: the placing adds nothing, so each unit carries exactly one step's 5.
        tall->changePos({0, 1, 0}, false);
        big->changePos({2, 3, 0}, false);
        tall->move({1, 1, 0}, 0, true, true);
        big->move({3, 3, 0}, 0, true, true);
    }

    /// The scan grid, one text row per view row.
    static std::string gridText(const Matrix2D<int>& g) {
        // The first index of the matrix is the column and the second the row, so the outer loop
        // runs over j to print rows from top to bottom.
        std::string s;
        for (int j = 0; j < g.getSizeY(); ++j) {
            for (int i = 0; i < g.getSizeX(); ++i) s += (i ? " " : "") + std::to_string(g.at(i, j));
            s += '\n';
        }
        return s;
    }

    SpecialAbilityEffect effect;
    Handle<Entity> tall, big;
};

// A unit's motion is added for each of its cells within the column. The tall unit has two cells
// above each other in (1, 1), giving 5 + 5 = 10; the 2 x 2 unit has one cell in each of four
// columns, giving 5 in each. The columns they stepped out of count 0.
TEST_F(ScannerTest, MotionCountsOncePerOccupiedCellOfEachColumn) {
    buildField();
    ASSERT_EQ(tall->getOccupied().size(), 2u);
    ASSERT_EQ(big->getOccupied().size(), 4u);
    Matrix2D<int> grid;
    EXPECT_TRUE(scanColumns(effect, {2, 2, 0}, tall, 5, grid));
    EXPECT_EQ(gridText(grid),
              "0 0 0 0 0\n"
              "0 10 0 0 0\n"
              "0 0 0 0 0\n"
              "0 0 0 5 5\n"
              "0 0 0 5 5\n");
}

TEST_F(ScannerTest, TraitsSumOverCellPropUnitAndItemsOfEachLevel) {
    // The symbol has to be defined before the build that uses it; it puts a lamp in column (2, 0),
    // whose prop can then carry a trait.
    map->define('i', map->floor, lamp);
    build({{"..i..", ".....", ".....", ".....", "....."}, {"     ", "     ", "     ", "     ", "     "}});
    battle->getAreaMarks().create(5, 5, 2);
    RaceData* tallRace = Records::race("Tall", 1, 14, 10, {});
    tall = WorldFactories::createEntity(Records::entity("Tall", "Tall", tallRace));
    us->addMember(tall, true);
    tall->changePos({1, 1, 0}, false);
    const TraitData& heat = addRecord(traitCompendium, "Heat");
    // A second trait with a large degree: if the scan did not tell traits apart, the first column
    // would read 52 instead of 2.
    const TraitData& other = addRecord(traitCompendium, "Other");
    const auto trait = [](const TraitData& t, int degree) {
        return std::make_unique<Trait>(Trait{&t, degree});
    };
    cellMap.at(0, 0, 0)->addTrait(trait(heat, 2));
    cellMap.at(0, 0, 0)->addTrait(trait(other, 50));
    cellMap.at(2, 0, 0)->getProp()->addTrait(trait(heat, 3));
    cellMap.at(2, 0, 0)->addTrait(trait(heat, 1));
    tall->addTrait(trait(heat, 7));
    ItemData& rock = addRecord(itemCompendium, "Rock");
    for (int degree : {4, 6}) {
        Handle<Item> it = WorldFactories::createItem(&rock);
        it->addTrait(trait(heat, degree));
        ASSERT_TRUE(it->moveToCell({4, 0, 0}, 0, 0));
    }
    effect.scan = SA_SCAN_TRAIT;
    effect.trait = heat.id;
    Matrix2D<int> grid;
    // Column (2, 0) adds the prop's 3 and the cell's 1, column (4, 0) the two items' 4 and 6. The
    // tall unit's 7 counts on both of its levels, which makes 14.
    EXPECT_TRUE(scanColumns(effect, {2, 2, 0}, tall, 5, grid));
    EXPECT_EQ(gridText(grid),
              "2 0 4 0 10\n"
              "0 14 0 0 0\n"
              "0 0 0 0 0\n"
              "0 0 0 0 0\n"
              "0 0 0 0 0\n");
}

// A grid value of -1 means that the column cannot be scanned, while 0 means that nothing was
// found. The grid is laid around the centre: with the centre at (0, 0) its first two rows and
// columns lie off the map, so the tall unit in (1, 1) appears at (3, 3).
TEST_F(ScannerTest, ColumnsOutsideTheMarkedAreaOrTheLevelsCountNothing) {
    buildField();
    struct Case {
        const char* name;
        Pos3D centre;
        int vRange, shape;
        const char* grid;
    };
    const Case cases[] = {
        // Columns farther than 2 from the centre lie outside the circle: unscannable.
        {"circle",
         {2, 2, 0},
         1,
         AOE_SHAPE_CIRCLE,
         "-1 -1 0 -1 -1\n-1 10 0 0 -1\n0 0 0 0 0\n-1 0 0 5 -1\n-1 -1 0 -1 -1\n"},
        // Only the top level: the tall unit's head and nothing of the 2 x 2 unit.
        {"top level alone",
         {2, 2, 1},
         0,
         AOE_SHAPE_SQUARE,
         "0 0 0 0 0\n0 5 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        // Off the map's edge: 0 and no mark.
        {"at the corner",
         {0, 0, 0},
         1,
         AOE_SHAPE_SQUARE,
         "0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 10 0\n0 0 0 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The effect is shared by all cases, so each one sets both fields and nothing carries over
        // from the case before.
        effect.vRange = c.vRange;
        effect.aoeShape = c.shape;
        Matrix2D<int> grid;
        scanColumns(effect, c.centre, tall, 5, grid);
        EXPECT_EQ(gridText(grid), c.grid);
    }
}

// Sight is asked of the user's side here, and an empty handle has none. The scan returns false but
// still leaves a full grid of zeros, not of -1.
TEST_F(ScannerTest, WithoutAUserToSeeForItTheScanFindsNothing) {
    buildField();
    effect.aoeVis = SA_VIS_FAC_FOV;
    Matrix2D<int> grid;
    EXPECT_FALSE(scanColumns(effect, {2, 2, 0}, Handle<Entity>(), 5, grid));
    EXPECT_EQ(gridText(grid), "0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n");
}

TEST_F(ScannerTest, TheWindowLiesOverTheScannedColumns) {
    buildField();
    // The upper end of the range is the radius: 5 columns to each side and the centre make a view
    // 11 cells wide, which starts at (1, 1) inside the border. The "X" sits on the bottom border,
    // one cell in from the right.
    effect.range = IntRange(1, 5);
    battleHooks.openScanner({2, 2, 0}, effect, tall, Rect());
    ASSERT_NE(scannerConsole, nullptr);
    const Pos2D at = scannerConsole->getPos();
    EXPECT_EQ(rectText(Rect(at.x, at.y, scannerConsole->getWidth(), scannerConsole->getHeight())),
              rectText(scannerFrame({2, 2, 0}, 5, view->viewOffset)));
    EXPECT_EQ(scannerConsole->getParent(), view);
    const CScannerView& v = *scannerConsole->getView();
    EXPECT_EQ(rectText(Rect(v.getPos().x, v.getPos().y, v.getWidth(), v.getHeight())), "1 1 11 11");
    EXPECT_EQ(scannerConsole->getCloseButton()->getPos(), Pos2D(11, 12));
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 9");
}

TEST_F(ScannerTest, TheCloseButtonStaysInsideTheMapView) {
    buildField();
    effect.range = IntRange(1, 5);
    // Scrolled this far, the centre column lands at 56 in the view and the window's lower right
    // part falls outside it. The button moves to the top border, near the left corner, where it
    // can still be reached.
    view->viewOffset = Pos2D(54, 54);
    battleHooks.openScanner({2, 2, 0}, effect, tall, Rect());
    ASSERT_NE(scannerConsole, nullptr);
    EXPECT_EQ(scannerConsole->getCloseButton()->getPos(), Pos2D(1, 0));
}

TEST_F(ScannerTest, EscapeWaitsForTheBorderAndTheContent) {
    buildField();
    applyPendingDomains();
    const std::string before = liveDomains();
    battleHooks.openScanner({2, 2, 0}, effect, tall, Rect());
    applyPendingDomains();  // the next input event
    ASSERT_NE(scannerConsole, nullptr);
    std::vector<std::string> refused;
    std::string takenAt;
    for (int i = 0; i < 20 && takenAt.empty(); ++i) {
        // The states are noted before the command is sent, since a command that is taken changes
        // them. The first number is the window's state, the second that of its content.
        const std::string states = std::to_string(scannerConsole->getState()) + "/" +
                                   std::to_string(scannerConsole->getView()->getState());
        if (command(CMD_SCAN_CLOSE))
            takenAt = states;
        else
            refused.push_back(states);
        step();
    }
    EXPECT_EQ(takenAt, "3/3");
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.front(), "1/0");
    // In the last refusal the window has already reached the state in which Escape is taken; only
    // its content is still behind.
    EXPECT_EQ(refused.back(), "3/1");
    for (int i = 0; i < 100 && scannerConsole; ++i) step();
    EXPECT_EQ(scannerConsole, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), before);
}

// Each cell of an area opens a scanner of its own; the global names the newest while it lives
// and none once all are gone.
TEST_F(ScannerTest, SeveralScannersOpenAndCloseCleanly) {
    buildField();
    applyPendingDomains();
    const std::string before = liveDomains();
    // An ability acting on the cells of an area, each use with its scanner effect.
    SpecialAbilityData& area = ability("Area scan");
    // A set of addresses: three entries at the end mean that each use opened a different window
    // instead of reusing one.
    std::set<const CScanner*> opened;
    area.triggerType = SA_TRIGGER_USE_ON_CELL;
    area.effects.push_back(std::make_unique<SpecialAbilityEffect>(effect));
    for (const Pos3D& p : {Pos3D(1, 1, 0), Pos3D(2, 2, 0), Pos3D(3, 3, 0)}) {
        TriggeredAbilityList list;
        auto record = std::make_unique<TriggeredAbility>();
        record->data = &area;
        record->actor = tall;
        list.push_back(std::move(record));
        applySpecialAbility(area, tall, list, p, p.x > 1, Handle<Item>());
        // The global is read right after each use, while it still names the window just opened.
        opened.insert(scannerConsole);
    }
    applyPendingDomains();
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened.count(nullptr), 0u);
    ASSERT_NE(scannerConsole, nullptr);
    const Rect newest = scannerFrame({3, 3, 0}, 2, view->viewOffset);
    EXPECT_EQ(scannerConsole->getPos(), Pos2D(newest.x, newest.y));
    // The windows refuse to close while they are still opening, so they get a few frames before
    // the commands are sent.
    step(6);
    for (int i = 0; i < 3; ++i) command(CMD_SCAN_CLOSE);  // each Escape closes the front-most
    for (int i = 0; i < 100 && scannerConsole; ++i) step();
    EXPECT_EQ(scannerConsole, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), before);
}

TEST_F(ScannerTest, AnOpenedScannerShowsBlipsOverTheMapPicture) {
    buildField();
    step();  // the map view's picture the scanner copies
    effect.aoeShape = AOE_SHAPE_CIRCLE;
    battleHooks.openScanner({2, 2, 0}, effect, tall, Rect());
    ASSERT_NE(scannerConsole, nullptr);
    // Frames for the border and the content to finish opening; the next line asserts that they
    // were enough before the picture is compared.
    step(8);
    ASSERT_EQ(scannerConsole->getView()->getState(), CONSOLE_SHOWN);
    // Wide cells: every second screen column is the right half of a glyph.
    EXPECT_EQ(screenText(scannerConsole->getRect()),
              "              \n"
              "  x x . x x   \n"
              "  x b . . x   \n"
              "  . . . . .   \n"
              "  x . . a x   \n"
              "  x x . x x   \n"
              "          X   \n");
}

}  // namespace
