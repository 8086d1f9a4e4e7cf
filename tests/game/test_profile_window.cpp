// The unit profile: bar widths, the stun marks, the name line as tables; the window's first
// build as a golden, its checks on the values and triggers, member cycling, and its closing.

#include <gtest/gtest.h>

#include <sstream>

#include "data/entity_data.h"
#include "game/profile_rows.h"
#include "game/profile_window.h"
#include "unit_windows_fixture.h"
#include "world/ai/entity_ai.h"

namespace {

// A bar has one cell per two points, rounded up, so 3 points take 2 cells and 149 take 75. Values
// of 0 or less give no cells, and 150 is the last value that counts: 151 and 999 stay at 75 cells.
TEST(ProfileRows, BarsTakeACellPerTwoPointsUpTo150) {
    const std::pair<int, int> cases[] = {{-4, 0},  {0, 0},    {1, 1},    {2, 1},    {3, 2},
                                         {49, 25}, {149, 75}, {150, 75}, {151, 75}, {999, 75}};
    for (const auto& [value, cells] : cases) EXPECT_EQ(profileBarWidth(value), cells) << value;
}

// Stun becomes cells at two points each and is laid out from the left: first over the current bar,
// then over the part of the maximum bar that sticks out past it, and the rest goes to an
// extension. With stun 80 and bars of 20 and 25, the 40 cells split into 20, 5 and 15. Unlike a
// bar's value, a stun of 1 gives no cell. The total is capped at 75, so 999 leaves 50 for the
// extension.
TEST(ProfileRows, StunMarksRunOnAlongTheCurrentThenTheMaximumBarThenBeyond) {
    struct Case {
        const char* what;
        int stun, currentWidth, maximumWidth;
        int onCurrent, onMaximum, extensionX, extensionWidth;
    };
    const Case cases[] = {
        {"none", 1, 20, 25, 0, 0, 0, 0},
        {"within the current bar", 20, 20, 25, 10, 0, 10, 0},
        {"on along the maximum bar", 50, 20, 25, 20, 5, 25, 0},
        {"beyond both", 80, 20, 25, 20, 5, 25, 15},
        {"at most 75 cells", 999, 20, 25, 20, 5, 25, 50},
        // At 0 health there is no current bar: the marks start on the maximum bar.
        {"no current bar", 30, 0, 25, 0, 15, 15, 0},
        {"no bar at all", 30, 0, 0, 0, 0, 0, 15},
        {"current above maximum", 60, 25, 20, 25, 0, 25, 5},
    };
    for (const Case& c : cases) {
        const StunMarks m = profileStunMarks(c.stun, c.currentWidth, c.maximumWidth);
        EXPECT_EQ(m.onCurrent, c.onCurrent) << c.what;
        EXPECT_EQ(m.onMaximum, c.onMaximum) << c.what;
        // The extension's position means something only when it has a width, so it is compared
        // only then.
        if (c.extensionWidth > 0) {
            EXPECT_EQ(m.extensionX, c.extensionX) << c.what;
        }
        EXPECT_EQ(m.extensionWidth, c.extensionWidth) << c.what;
    }
}

// Opens real profile windows on the root console for units of a test world. Since only one profile
// can be open at a time, a test that needs a second window has to remove the first and step before
// it calls openFor again.
class ProfileWindowTest : public UnitWorldTest {
protected:
    // Tests may end with their window still open. It is taken off the root and a frame is run
    // before the base class tears down the world whose unit it shows.
    void TearDown() override {
        if (profileConsole) root().removeChild(profileConsole);
        step();
        UnitWorldTest::TearDown();
    }
    /// A soldier with every statistic set apart, as the golden shows it.
    Entity& soldier(const std::string& name = "Medic") {
        Entity& u = unit(name, "Human", 3);
        // Pairs of current and maximum, indexed by attribute number, which is not the order of the
        // window's rows: the fourth pair, 50 of 50, appears as Strength in the tenth row, and the
        // last, 151 of 200, as Melee. The pairs include an uneven value, a current value of 0 and
        // one above the 150 points a bar can show.
        const int values[12][2] = {{54, 60}, {40, 80}, {25, 30}, {50, 50}, {70, 100}, {35, 40},
                                   {61, 61}, {45, 45}, {33, 33}, {20, 20}, {0, 10},   {151, 200}};
        for (int a = 0; a < 12; ++a) setStat(u, a, values[a][0], values[a][1]);
        u.setWounds(1, 2);
        // In the order of the armor rows: front, left, right, rear, under. Index 4 is therefore
        // the under armor.
        u.getArmorValues() = {12, 10, 10, 8, 0};
        return u;
    }
    // Returns the window once it has settled, so that its rows and bars are complete when a test
    // reads them. A failed opening is recorded here but does not stop the test, which is why
    // callers assert the pointer before using it.
    CProfile* openFor(Entity& u) {
        CProfile* w = showProfile(u.getHandle(), &root());
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w && settle(*w));
        return w;
    }
    // Counts a missing bar as width 0, so tables can list 0 for it. It cannot tell a missing bar
    // from an empty one; tests that care compare the pointer with nullptr.
    static int width(const Console* c) { return c ? c->getWidth() : 0; }
    /// Each row's label and value as the screen shows them side by side, blanks squeezed.
    static std::vector<std::string> labelsAndValues(const CProfile& w) {
        std::vector<std::string> rows;
        for (size_t k = 0; k < profileRows.size(); ++k) {
            // Rows stand two screen lines apart, and the layout rectangles are relative to the
            // window, so its absolute position is added.
            const int y = w.getAbsPos().y + profileStatNameRect.y + 2 * static_cast<int>(k);
            const int x = w.getAbsPos().x + profileStatNameRect.x;
            std::istringstream words(
                screenText(Rect(x, y, profileValueRect.x + profileValueRect.w - profileStatNameRect.x, 1)));
            std::string word, row;
            while (words >> word) row += (row.empty() ? "" : " ") + word;
            rows.push_back(row);
        }
        return rows;
    }
};

// A qualifier wins over the rank and follows the name in brackets; without one, a Human of rank 3
// gets "Sgt." in front. Rank 0 adds nothing, and neither does a Sectoid's rank.
TEST_F(ProfileWindowTest, NameLineTakesTheQualifierOrAHumansRank) {
    struct Case {
        const char* race;
        int rank;
        const char* qualifier;
        const char* expected;
    };
    const Case cases[] = {
        {"Human", 3, "", "Sgt. Ann"},
        {"Human", 6, "", "Cdr. Ann"},
        {"Human", 0, "", "Ann"},
        {"Sectoid", 3, "", "Ann"},
        {"Human", 3, "Medic", "Ann (Medic)"},
        {"Sectoid", 0, "Leader", "Ann (Leader)"},
    };
    for (const Case& c : cases) {
        Entity& u = unit("Ann", c.race, c.rank, false);
        const_cast<EntityData*>(u.getData())->qualifier = c.qualifier;
        EXPECT_EQ(profileNameLine(u), c.expected) << c.race << c.rank << c.qualifier;
    }
}

TEST_F(ProfileWindowTest, FirstBuildGolden) {
    CProfile* w = openFor(soldier());
    ASSERT_NE(w, nullptr);
    // A window's change of input domains waits until it is applied, so the live list is read only
    // after this call.
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 7");
    EXPECT_EQ(w->getLabels().size(), 18u);
    EXPECT_EQ(w->getLitReferenceLines(), 7);
    // Rows of the name, the scale and the first six statistics.
    EXPECT_EQ(screenText(Rect(profileRect.x, profileRect.y + 1, 104, 14)),
              "│                                                                                             "
              "         │\n"
              "│                                               Sgt. Medic                                    "
              "         │\n"
              "│                                                                                             "
              "         │\n"
              "│                                                                                             "
              "         │\n"
              "│                           0        20        40        60        80       100       120     "
              "  140    │\n"
              "│                                                                                             "
              "         │\n"
              "│                                                                                             "
              "         │\n"
              "│           Time Units  54                                                                    "
              "         │\n"
              "│                                                                                             "
              "         │\n"
              "│              Stamina  40                                                                    "
              "         │\n"
              "│                                                                                             "
              "         │\n"
              "│               Health  25                                                                    "
              "         │\n"
              "│                                                                                             "
              "         │\n"
              "│         Fatal Wounds  2                                                                     "
              "         │\n");
    // The bars leave blanks in the text above, so their widths are checked separately, in cells:
    // TU at 54 of 60 gives 27 and 30. Melee, 151 of 200, fills both bars to the cap of 75. Armor
    // has no maximum bar, so its second number is 0.
    struct Bar {
        const char* tag;
        int current, maximum;
    };
    const Bar bars[] = {{"TU", 27, 30},   {"EN", 20, 40},  {"HP", 13, 15}, {"Criticals", 1, 1},
                        {"MO", 35, 50},   {"PS", 10, 10},  {"PK", 0, 5},   {"ME", 75, 75},
                        {"FArmor", 6, 0}, {"UArmor", 0, 0}};
    for (const Bar& b : bars) {
        const size_t row = static_cast<size_t>(profileRowIndex(b.tag));
        EXPECT_EQ(width(w->getCurrentBars()[row]), b.current) << b.tag;
        EXPECT_EQ(width(w->getMaxBars()[row]), b.maximum) << b.tag;
    }
    // The width of 0 in the table would also fit an empty console; this requires that none was
    // made.
    EXPECT_EQ(w->getCurrentBars()[static_cast<size_t>(profileRowIndex("PK"))], nullptr)
        << "a value of 0: no bar";
}

TEST_F(ProfileWindowTest, StunBeyondTheHealthBarsGetsAnExtension) {
    Entity& u = soldier();
    setStat(u, ATTRIB_HP, 10, 20);  // bars of 5 and 10 cells
    u.setStun(40);                  // 20 cells: 5 + 5 on the bars, 10 beyond
    CProfile* w = openFor(u);
    ASSERT_NE(w, nullptr);
    const Console* extension = w->getStunExtension();
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getWidth(), 10);
    const size_t hp = static_cast<size_t>(profileRowIndex("HP"));
    // The extension starts where the maximum bar ends, 10 cells from its left edge, and on the
    // same screen line.
    EXPECT_EQ(extension->getAbsPos().x, w->getMaxBars()[hp]->getAbsPos().x + 10);
    EXPECT_EQ(extension->getAbsPos().y, w->getMaxBars()[hp]->getAbsPos().y);
}

// A unit stunned at 0 health has no current-health bar; the marks used to start from that
// missing bar.
TEST_F(ProfileWindowTest, StunAtZeroHealthMarksTheMaximumBarAndBeyond) {
    Entity& u = soldier();
    setStat(u, ATTRIB_HP, 0, 10);
    // 30 stun is 15 cells. The maximum of 10 gives a bar of 5, so 5 marks lie on it and 10 go
    // beyond.
    u.setStun(30);
    CProfile* w = openFor(u);
    ASSERT_NE(w, nullptr);
    const size_t hp = static_cast<size_t>(profileRowIndex("HP"));
    EXPECT_EQ(w->getCurrentBars()[hp], nullptr);
    ASSERT_NE(w->getStunExtension(), nullptr);
    EXPECT_EQ(w->getStunExtension()->getWidth(), 10);
    // The first window has to be gone before the unit can be opened again with other values.
    root().removeChild(w);
    step();

    // With neither bar present, all 15 cells belong to the extension. There is no bar to measure
    // from, so its place is checked against the layout's bar position.
    setStat(u, ATTRIB_HP, 0, 0);
    w = openFor(u);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->getStunExtension(), nullptr);
    EXPECT_EQ(w->getStunExtension()->getWidth(), 15);
    EXPECT_EQ(w->getStunExtension()->getAbsPos().x, profileRect.x + profileBarPos.x);
}

// A negative value (play makes morale negative) dropped its row with an ERROR: opened on such a
// unit the Morale row was missing, and after cycling to or from one every value from Morale down
// stood beside the next row's label ("Morale 61"), with "Under Armor" bare.
TEST_F(ProfileWindowTest, NegativeMoraleKeepsItsRowWhicheverUnitTheWindowOpenedOn) {
    Entity& normal = soldier("Ann");
    Entity& painkilled = soldier("Bob");
    setStat(painkilled, ATTRIB_MO, -24, 100);
    // The expected rows in the window's order from top to bottom; the same list serves for Bob
    // with only the Morale row replaced.
    const std::vector<std::string> annRows = {
        "Time Units 54",  "Stamina 40",      "Health 25",          "Fatal Wounds 2",       "Bravery 35",
        "Morale 70",      "Reactions 61",    "Firing Accuracy 45", "Throwing Accuracy 33", "Strength 50",
        "Melee 151",      "Psi Strength 20", "Psi Skill 0",        "Front Armor 12",       "Left Armor 10",
        "Right Armor 10", "Rear Armor 8",    "Under Armor 0"};
    std::vector<std::string> bobRows = annRows;
    bobRows[static_cast<size_t>(profileRowIndex("MO"))] = "Morale -24";
    const size_t morale = static_cast<size_t>(profileRowIndex("MO"));
    struct Case {
        const char* what;
        Entity* first;
    };
    for (const Case& c :
         {Case{"opened on the normal soldier", &normal}, Case{"opened on him", &painkilled}}) {
        SCOPED_TRACE(c.what);
        us->setActor(c.first->getHandle());
        CProfile* w = openFor(*c.first);
        ASSERT_NE(w, nullptr);
        // There and back: the rebuild for the other unit, then the rebuild for the first again.
        for (int id : {CMD_PROF_NEXT_MEM, CMD_PROF_PREV_MEM, CMD_PROF_PREV_MEM}) {
            // Each pass checks the unit that the previous pass's command brought up, then sends
            // the next command. The units checked are the first, the other and the first again;
            // the last command runs after the last check.
            for (int i = 0; i < 20 && !w->isSettled(); ++i) step();
            // The expected rows follow from the unit shown rather than from the pass, as the two
            // cases begin with different soldiers.
            const bool onBob = w->getActor() == painkilled.getHandle();
            EXPECT_EQ(labelsAndValues(*w), onBob ? bobRows : annRows) << w->getActor()->getName();
            EXPECT_EQ(w->getValues().size(), 18u);
            // The bar must be missing exactly when Bob is shown: Ann's 70 has one, his -24 has
            // none. The maximum of 100 gives both a bar of 50 cells.
            EXPECT_EQ(w->getCurrentBars()[morale] == nullptr, onBob) << "no bar for -24";
            EXPECT_EQ(width(w->getMaxBars()[morale]), 50);
            EXPECT_TRUE(command(id));
        }
        // The message after << is evaluated only if the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(entriesAt(LOG_ERROR).empty()) << entriesAt(LOG_ERROR).front();
        // Makes room for the second case, which opens a window of its own.
        root().removeChild(w);
        step();
    }
}

// Any row below 0, the current value or the maximum: the value as it is, no bar, no ERROR.
TEST_F(ProfileWindowTest, EveryRowBelowZeroShowsItsValueWithoutABar) {
    Entity& u = soldier();
    setStat(u, ATTRIB_BR, -3, 50);
    setStat(u, ATTRIB_PS, 5, -8);
    setStat(u, ATTRIB_EN, -130, 80);
    u.getArmorValues()[4] = -2;
    CProfile* w = openFor(u);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    const std::vector<std::string> rows = labelsAndValues(*w);
    // A dropped row leaves the bar lists short: checked before they are indexed.
    ASSERT_EQ(w->getCurrentBars().size(), profileRows.size());
    ASSERT_EQ(w->getMaxBars().size(), profileRows.size());
    struct Row {
        const char* tag;
        const char* text;
        int current, maximum;
    };
    // Current and maximum are judged separately: Psi Strength at 5 of -8 keeps a current bar of 3
    // cells, 5 halved and rounded up, and has no maximum bar, while Stamina at -130 of 80 has only
    // the maximum bar of 40. Morale was left alone and shows that the rows in between stay in
    // place.
    for (const Row& r :
         {Row{"BR", "Bravery -3", 0, 25}, Row{"PS", "Psi Strength 5", 3, 0}, Row{"EN", "Stamina -130", 0, 40},
          Row{"UArmor", "Under Armor -2", 0, 0}, Row{"MO", "Morale 70", 35, 50}}) {
        const size_t k = static_cast<size_t>(profileRowIndex(r.tag));
        EXPECT_EQ(rows[k], r.text);
        EXPECT_EQ(width(w->getCurrentBars()[k]), r.current) << r.tag;
        EXPECT_EQ(width(w->getMaxBars()[k]), r.maximum) << r.tag;
    }
}

TEST_F(ProfileWindowTest, ExtraReferenceTriggersAndUnknownOnesAreLogged) {
    CProfile* w = openFor(soldier());
    ASSERT_NE(w, nullptr);
    // The settled opening has already lit all seven lines, so one more trigger finds none left: it
    // is logged and the count stays at seven.
    w->trigger("next_reference_bar");
    EXPECT_EQ(lastEntry(), "Not enough reference bar consoles were created | CProfile::trigger()");
    EXPECT_EQ(w->getLitReferenceLines(), 7);
    w->trigger("spin");
    EXPECT_EQ(lastEntry(), "Unrecognized triggerName: spin | CProfile::trigger()");
}

TEST_F(ProfileWindowTest, CyclingRebuildsValuesAndBarsAtOnceAndKeepsTheLabels) {
    Entity& first = soldier("Ann");
    Entity& second = soldier("Bob");
    setStat(second, ATTRIB_TU, 10, 70);
    us->setActor(first.getHandle());
    CProfile* w = openFor(first);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->getCycleButton(true), nullptr);
    EXPECT_NE(w->getCycleButton(false), nullptr);
    // Pointers, not texts: the comparison after cycling holds only if the same label consoles are
    // still in use.
    const std::vector<Console*> labels = w->getLabels();

    // No frame is run between the command and the checks that follow, so the values, bars and name
    // must be rebuilt within the command itself.
    EXPECT_TRUE(command(CMD_PROF_NEXT_MEM));
    EXPECT_EQ(w->getActor(), second.getHandle());
    EXPECT_EQ(w->getLabels(), labels);
    EXPECT_EQ(w->getValues().size(), 18u);
    EXPECT_EQ(w->getNameText()->getText(), "Sgt. Bob");
    // Row 0 is Time Units: Bob's 10 of 70 gives bars of 5 and 35 cells.
    EXPECT_EQ(width(w->getCurrentBars()[0]), 5);
    EXPECT_EQ(width(w->getMaxBars()[0]), 35);
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN) << "no second opening";

    // Bob is done: back to Ann, who has nobody left to go to.
    EXPECT_TRUE(command(CMD_PROF_NEXT_MEM_D));
    EXPECT_EQ(w->getActor(), first.getHandle());
    EXPECT_EQ(w->getCycleButton(true), nullptr);
    EXPECT_EQ(w->getCycleButton(false), nullptr);
    EXPECT_TRUE(shown.empty());
    for (int i = 0; i < 20 && !w->isSettled(); ++i) step();
    // With nobody left to go to, the command is still taken, but it adds one entry to shown and
    // leaves Ann in the window.
    EXPECT_TRUE(command(CMD_PROF_PREV_MEM));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back().index, 4);
    EXPECT_EQ(w->getActor(), first.getHandle());
}

TEST_F(ProfileWindowTest, AUnitWithAIGetsNoCycleButtonsButItsKeysCycleTheSide) {
    Entity& ours = soldier("Ann");
    Entity& other = soldier("Bob");
    us->setActor(ours.getHandle());
    Entity& enemy = unit("Grey", "Sectoid", 0, false);
    // The AI is set before the window opens, because the build decides from it whether the cycle
    // buttons are made.
    enemy.setAI(std::make_unique<EntityAI>(enemy.getHandle()));
    CProfile* w = openFor(enemy);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getCycleButton(true), nullptr);
    EXPECT_EQ(w->getCycleButton(false), nullptr);
    // The keys work without the buttons. Ann is the side's actor, and the command goes on to Bob,
    // not to her.
    EXPECT_TRUE(command(CMD_PROF_NEXT_MEM));
    EXPECT_EQ(w->getActor(), other.getHandle());
    EXPECT_NE(w->getCycleButton(true), nullptr) << "a member without AI: the buttons come";
}

TEST_F(ProfileWindowTest, ClosingFadesAndDeletesTheWindow) {
    // A known set of domains, so that the end of the test can tell that closing brought back
    // exactly this set.
    setLiveDomains({0, 1, 4});
    CProfile* w = openFor(soldier());
    ASSERT_NE(w, nullptr);
    applyPendingDomains();
    EXPECT_EQ(showProfile(soldier().getHandle(), &root()), nullptr) << "one profile at a time";
    EXPECT_TRUE(command(CMD_PROF_CLOSE));
    // Closing takes two stages: the state changes and the values go at once, while the window
    // stays for the fade.
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
    EXPECT_EQ(w->getValues().size(), 0u);
    stepPastFade();
    applyPendingDomains();
    // The window is deleted after the fade, so w no longer points to anything here and only the
    // global may be read.
    EXPECT_EQ(profileConsole, nullptr);
    EXPECT_EQ(liveDomains(), "0 1 4");
}

}  // namespace
