// The abilities list and the priming window: which offers are listed, where the windows open,
// their lines and buttons, the keys and clicks, and what a choice hands on or spends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abilities/manual_controller.h"
#include "battle_windows_fixture.h"
#include "data/item_data.h"
#include "engine/command.h"
#include "game/commands_window.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "toolkit/log.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/world_factories.h"

namespace {

// Checks the rules behind the battle windows as plain tables first, then the windows themselves on
// a small map, and last that the mission console wires them in. The window tests go through the
// same path as play: an order given to the map view opens a window, a key, click or command
// reaches it, and the test reads the grid, the messages, the sounds and the map's ability use.
// That use waits at OFFERED while the list is open, and either moves on to AIMING or is dropped.
// Changes of input domain are queued, so applyPendingDomains must run before live domains are
// compared.
class RulesTest : public LogCapture {};

// Each offer pairs an ability with a code, 0 meaning that nothing stands in its way, and the
// filter returns the indices kept. The list must not end up empty, so when nothing may be chosen
// one offer stays and an error is logged.
TEST_F(RulesTest, TheAbilitiesListDropsWhatCannotBeChosenButNeverTheLastOne) {
    SpecialAbilityData never, always, whilePass;
    never.SELECT = SA_SELECTABLE_NEVER;
    always.SELECT = SA_SELECTABLE_ALWAYS;
    whilePass.SELECT = SA_SELECTABLE_WHILE_CONDITIONS_PASS;
    struct Case {
        const char* name;
        std::vector<AbilityOffer> offers;
        std::vector<size_t> kept;
        bool noneSelectable;
    };
    // Only code 1, failed conditions, hides a while-conditions-pass ability: with code 5, too
    // little time, it stays listed, so {0, 1} are both kept. An always selectable one stays
    // whatever its code. In the last case neither offer may be chosen, and the one that survives
    // is the first, index 0.
    const Case cases[] = {
        {"never selectable", {{&always, 0}, {&never, 0}, {&always, 5}}, {0, 2}, false},
        {"selectable while its conditions hold, which fail", {{&whilePass, 1}, {&always, 0}}, {1}, false},
        {"selectable while its conditions hold, which hold",
         {{&whilePass, 0}, {&whilePass, 5}},
         {0, 1},
         false},
        {"always selectable with failed conditions", {{&always, 1}}, {0}, false},
        {"a lone unselectable offer stays", {{&never, 0}}, {0}, true},
        {"the last one left stays", {{&never, 0}, {&whilePass, 1}}, {0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared whole, so it starts afresh for each case; otherwise the error of one
        // case would count against the next.
        restartLog();
        EXPECT_EQ(filterAbilityOffers(c.offers), c.kept);
        EXPECT_EQ(entriesAt(LOG_ERROR),
                  c.noneSelectable ? std::vector<std::string>{"Found no selectable SA | showAbilities"}
                                   : std::vector<std::string>{});
    }
}

// Entries are chosen by the letters a to z, so a 27th would have no key. The surplus is cut from
// the end, which the last kept index, 25, proves.
TEST_F(RulesTest, TwentySevenOffersShowTheFirstTwentySix) {
    SpecialAbilityData always;
    always.SELECT = SA_SELECTABLE_ALWAYS;
    const std::vector<size_t> kept = filterAbilityOffers(std::vector<AbilityOffer>(27, {&always, 0}));
    ASSERT_EQ(kept.size(), 26u);
    EXPECT_EQ(kept.back(), 25u);
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Too many special abilities to show in CAbilities "
                                       "(27 > 26) | showAbilities()"});
}

TEST_F(RulesTest, WindowsBesideAUnitStayOnTheMapViewAndTheScreen) {
    // The map view at the screen's left edge in the wide font: map cell x is screen column 2x.
    const auto screenColumn = [](const Pos2D& cell) { return 2 * cell.x; };
    struct Case {
        const char* name;
        Pos3D origin;
        Pos2D offset;
        int width, height;
        Rect expected;
    };
    // The window goes in the column after the unit's cell: cell 10 + 5 = 15, so column 2 * 16 =
    // 32. Where that would pass column 120 it ends at the unit's own column: cell 50 would give
    // 102 + 42 = 144, so it starts at 100 - 42 = 58. Cell 38 gives 78 + 42 = 120, which still
    // fits. Rows are capped at 60 less the height, so row 55 with height 7 becomes 53.
    const Case cases[] = {
        {"right of the unit", {10, 20, 0}, {5, 3}, 42, 7, {32, 23, 42, 7}},
        {"left of a unit in the right part", {45, 20, 0}, {5, 3}, 42, 7, {58, 23, 42, 7}},
        {"just fits on the right", {38, 0, 0}, {0, 0}, 42, 3, {78, 0, 42, 3}},
        {"abilities moved up to end on row 59", {10, 55, 0}, {0, 0}, 42, 7, {22, 53, 42, 7}},
        {"priming on row 57 moved up to row 55", {10, 57, 0}, {0, 0}, 42, 5, {22, 55, 42, 5}},
        {"priming at the right edge", {59, 10, 0}, {0, 0}, 42, 5, {76, 10, 42, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rectText(windowBesideUnit(c.origin, c.offset, c.width, c.height, screenColumn)),
                  rectText(c.expected));
    }
}

TEST_F(RulesTest, BlipLevelsFollowTheIntervalAndSurviveBadScanData) {
    struct Case {
        int value, interval, blips, expected;
    };
    // The level is value / interval in whole numbers, less one, and capped at the last blip; -1
    // means that nothing is drawn. So 29 / 10 gives 2 and level 1, while 95 / 10 gives 9, level 8,
    // capped to 2 with three blips. A value below the interval gives -1, negative ones included.
    const Case cases[] = {
        {9, 10, 3, -1},
        {10, 10, 3, 0},
        {19, 10, 3, 0},
        {20, 10, 3, 1},
        {29, 10, 3, 1},
        {30, 10, 3, 2},
        {95, 10, 3, 2},
        {0, 10, 3, -1},
        {-1, 10, 3, -1},
        // No blips: nothing shows at or above the interval (the index used to be -1).
        {10, 10, 0, -1},
        {500, 1, 0, -1},
        // An interval below 1 counts as 1 (it used to divide by 0).
        {1, 0, 3, 0},
        {2, 0, 3, 1},
        {0, 0, 3, -1},
        {2, -4, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.interval) + " of " +
                     std::to_string(c.blips));
        EXPECT_EQ(blipIndex(c.value, c.interval, c.blips), c.expected);
    }
}

// The frame is the scanned square with a border one cell wide: range 5 around cell 20 + 10 = 30
// starts at 30 - 6 = 24 and is 2 * 6 + 1 = 13 cells across. It isn't clamped to the view, so range
// 1 at the origin starts at -2, and the unit's level plays no part.
TEST_F(RulesTest, TheScannerFrameSitsOverTheColumnsItScans) {
    EXPECT_EQ(rectText(scannerFrame({20, 20, 0}, 5, {10, 10})), "24 24 13 13");
    EXPECT_EQ(rectText(scannerFrame({20, 20, 0}, 3, {10, 10})), "26 26 9 9");
    EXPECT_EQ(rectText(scannerFrame({0, 0, 2}, 1, {0, 0})), "-2 -2 5 5");
    // The "X" at its bottom-right place unless that falls outside a 60 x 60 map view.
    struct Case {
        const char* name;
        Rect frame;
        bool wide;
        Pos2D expected;
    };
    // Places are relative to the frame, while the limit is that of the view. A frame at 50 would
    // put the button at 50 + 11 = 61, outside the 60 columns, so it moves to the left side: 1 in
    // the wide font, 2 in the narrow one. Row 50 + 12 = 62 is outside too and becomes row 0. The
    // two axes are decided separately.
    const Case cases[] = {
        {"inside", {10, 10, 13, 13}, true, {11, 12}},
        {"past the right edge, wide font", {50, 10, 13, 13}, true, {1, 12}},
        {"past the right edge, narrow font", {50, 10, 13, 13}, false, {2, 12}},
        {"past the bottom edge", {10, 50, 13, 13}, true, {11, 0}},
        {"past both", {55, 55, 9, 9}, true, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            scannerCloseButtonPlace(c.frame, Pos2D(c.frame.w - 2, c.frame.h - 1), c.wide, Pos2D(60, 60)),
            c.expected);
    }
}

// ---- The abilities window.

class AbilitiesWindowTest : public BattleWindowsTest {
protected:
    /// The unit's abilities offered by the intrinsic-use order.
    void offer(Entity& u, const std::vector<SpecialAbilityData*>& list) {
        // Queued domain changes are applied before the snapshot, so domainsBefore holds what was
        // live just before the order. The tests that close the window compare against it, which
        // would fail if an earlier change were still waiting.
        give(u, list);
        applyPendingDomains();
        domainsBefore = liveDomains();
        view->input(Command(CMD_USE_INTRINSIC));
        applyPendingDomains();
        step(3);
    }
    std::string domainsBefore;
};

// The height is two rows for each entry and one more, here 2 * 3 + 1 = 7, with entries on the odd
// rows and separators between them. The separators leave columns 0 and 41 blank for the border.
TEST_F(AbilitiesWindowTest, LinesShowLetterNameAndCostsBetweenSeparators) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    offer(u, {&ability("Flare"), &ability("An ability with thirty letters", SA_SELECTABLE_ALWAYS, 12, 7),
              &ability("Beacon", SA_SELECTABLE_ALWAYS, 0, 4)});
    ASSERT_NE(abilitiesConsole, nullptr);
    const CAbilities& w = *abilitiesConsole;
    EXPECT_EQ(w.getHeight(), 7);
    EXPECT_EQ(w.getWidth(), 42);
    ASSERT_EQ(w.getEntries().size(), 3u);
    std::vector<int> rows;
    for (const CAbility* e : w.getEntries()) rows.push_back(e->getPos().y);
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 5}));
    for (int row : {2, 4}) {
        EXPECT_EQ(w.getGlyph(0, row), ' ');
        for (int x = 1; x <= 40; ++x) ASSERT_EQ(w.getGlyph(x, row), 129) << x << ", " << row;
        EXPECT_EQ(w.getGlyph(41, row), ' ');
        EXPECT_EQ(w.getForeColor(1, row), XColor(0, 64, 0));
    }
    // A line is 40 cells wide: the letter, up to 24 letters of the name, then the costs in fixed
    // columns. The thirty-letter name is cut after "thirty l", time starts at column 30 and energy
    // at 35. A cost of 0 leaves its column blank without moving the other, as Beacon's line shows.
    EXPECT_EQ(rowOf(*w.getEntries()[0], 0), " a] Flare" + std::string(31, ' '));
    EXPECT_EQ(rowOf(*w.getEntries()[1], 0), " b] An ability with thirty l  T12  E7   ");
    EXPECT_EQ(rowOf(*w.getEntries()[2], 0).substr(30), "     E4   ");
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    // The abilities window's key help (group 6) centres on the window while it is open.
    const Rect keys = commandsWindowRect(6), list = w.getRect();
    EXPECT_EQ(keys.x, list.x + (list.w - keys.w) / 2);
    EXPECT_EQ(keys.y, list.y + (list.h - keys.h) / 2);
}

// The same cap as in the rule test, now through the real window: 26 entries need 2 * 26 + 1 = 53
// rows, so the window must start on row 7 to fit on the 60-row screen, although the unit stands at
// the top of the map.
TEST_F(AbilitiesWindowTest, TwentySevenAbilitiesListTwentySixToTheLetterZ) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    std::vector<SpecialAbilityData*> many;
    for (int i = 0; i < 27; ++i) many.push_back(&ability("Ability " + std::to_string(i)));
    offer(u, many);
    ASSERT_NE(abilitiesConsole, nullptr);
    ASSERT_EQ(abilitiesConsole->getEntries().size(), 26u);
    EXPECT_EQ(abilitiesConsole->getEntries().back()->getLetter(), 'z');
    EXPECT_EQ(abilitiesConsole->getHeight(), 53);
    EXPECT_EQ(abilitiesConsole->getRect().y + 53, 60);  // moved up to end on the last row
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{
                  "Too many special abilities to show in CAbilities (27 > 26) | showAbilities()"});
}

// One opening of the window logged "Found no selectable SA" twice: once where the map's offer
// kept the one left, once where the window filtered the same offer again.
TEST_F(AbilitiesWindowTest, NoSelectableAbilityIsLoggedOncePerOpening) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    std::vector<SpecialAbilityData*> hidden;
    for (const char* name : {"A", "B"}) {
        SpecialAbilityData& a = ability(name, SA_SELECTABLE_WHILE_CONDITIONS_PASS);
        // Listed only while its conditions hold, and they never do.
        a.triggerConditions.push_back({SA_CONDITION_RANDOM, "", COMPARISON_GREATER, "100"});
        a.triggerGroupEnds.push_back(1);
        hidden.push_back(&a);
    }
    // Both abilities fail their conditions, so the filter keeps only the first, A. The exact
    // comparison of the log below is what catches a second filtering of the same offer.
    offer(u, hidden);
    ASSERT_NE(abilitiesConsole, nullptr);
    ASSERT_EQ(abilitiesConsole->getEntries().size(), 1u);
    EXPECT_EQ(rowOf(*abilitiesConsole->getEntries()[0], 0).substr(0, 6), " a] A ");
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{"Found no selectable SA | showAbilities"});
}

TEST_F(AbilitiesWindowTest, AnAbilityWithoutNameShowsItsTag) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    offer(u, {&ability("Flare"), &ability("")});
    ASSERT_NE(abilitiesConsole, nullptr);
    EXPECT_EQ(rowOf(*abilitiesConsole->getEntries()[1], 0).substr(0, 8), " b] SA_1");
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"SA_1 has no name, falling back to tag | CAbility()"});
}

// The expected rectangle comes from the placing rule that RulesTest proves, fed with the view's
// own column conversion; this shows that the window passes the right origin, offset and size, 2 *
// 2 + 1 = 5 rows. The row is also compared directly with the unit's cell, which needs no moving up
// here.
TEST_F(AbilitiesWindowTest, TheWindowOpensBesideTheUser) {
    Entity& u = start({{"....."}}, {4, 0, 0});
    offer(u, {&ability("Flare"), &ability("Beacon")});
    ASSERT_NE(abilitiesConsole, nullptr);
    const Pos2D unitCell = view->toScreen(Pos2D(4 + view->viewOffset.x, view->viewOffset.y));
    EXPECT_EQ(rectText(abilitiesConsole->getRect()),
              rectText(windowBesideUnit(u.getOrigin(), view->viewOffset, 42, 5,
                                        [this](const Pos2D& c) { return view->toScreen(c).x; })));
    EXPECT_EQ(abilitiesConsole->getRect().y, unitCell.y);
}

TEST_F(AbilitiesWindowTest, TheHighlightSkipsUnusableEntriesAndRoundsTheList) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    // Entries b and c cost more time than the unit has.
    offer(u, {&ability("A"), &ability("B", SA_SELECTABLE_ALWAYS, 99), &ability("C", SA_SELECTABLE_ALWAYS, 99),
              &ability("D")});
    ASSERT_NE(abilitiesConsole, nullptr);
    struct Case {
        int command, selected;
    };
    // Nothing is highlighted at first, so the first step down lands on 0. The next skips b and c
    // to reach 3, and one more wraps round to 0; going up wraps from 0 to 3 and then skips back to
    // 0. The order of the moves matters, as each starts where the last one ended.
    const Case moves[] = {
        {CMD_ABIL_DOWN, 0}, {CMD_ABIL_DOWN, 3}, {CMD_ABIL_DOWN, 0}, {CMD_ABIL_UP, 3}, {CMD_ABIL_UP, 0}};
    for (const Case& m : moves) {
        EXPECT_TRUE(command(m.command));
        EXPECT_EQ(abilitiesConsole->getSelected(), m.selected);
    }
    EXPECT_TRUE(sounds.empty());
}

// The search for a usable entry has to end even when there is none: the selection stays at -1, and
// each of the three commands gives exactly one beep.
TEST_F(AbilitiesWindowTest, WithNothingUsableTheHighlightOnlyBeeps) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    offer(u, {&ability("A", SA_SELECTABLE_ALWAYS, 99), &ability("B", SA_SELECTABLE_ALWAYS, 99)});
    ASSERT_NE(abilitiesConsole, nullptr);
    command(CMD_ABIL_DOWN);
    command(CMD_ABIL_UP);
    command(CMD_ABIL_USE);  // nothing selected
    EXPECT_EQ(abilitiesConsole->getSelected(), -1);
    EXPECT_EQ(sounds, (std::vector<int>{IS_CLICK_X, IS_CLICK_X, IS_CLICK_X}));
}

// A key that names no entry is ignored in silence, unlike an entry that can't be used, which beeps
// and tells why. The offer must still stand afterwards, so that the player can go on choosing.
TEST_F(AbilitiesWindowTest, ALetterBeyondTheLastEntryDoesNothing) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    offer(u, {&ability("A"), &ability("B")});
    ASSERT_NE(abilitiesConsole, nullptr);
    type('c');
    type('A');  // a capital is not a choice either
    step(3);
    ASSERT_NE(abilitiesConsole, nullptr);
    EXPECT_FALSE(abilitiesConsole->isUsed());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(view->abilityUse->stage(), ManualUse::Stage::OFFERED);
}

// Too little time doesn't hide an always selectable ability; it is refused only when chosen. The
// refusal must leave both the window and the offer as they were, or the player would have to give
// the order again.
TEST_F(AbilitiesWindowTest, AnUnusableChoiceTellsWhyAndTheWindowStays) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    offer(u, {&ability("A"), &ability("B", SA_SELECTABLE_ALWAYS, 99)});
    ASSERT_NE(abilitiesConsole, nullptr);
    type('b');
    step(3);
    EXPECT_EQ(shown, (std::vector<Posted>{{5, "", ""}}));  // not enough time units
    EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});
    ASSERT_NE(abilitiesConsole, nullptr);
    EXPECT_EQ(abilitiesConsole->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(view->abilityUse->stage(), ManualUse::Stage::OFFERED);
}

// A refusal in the window used to be told from the record's own message: a two-handed
// manipulation gave message 25 without the prop's name and never 21, a two-handed ability without
// a hand 21 without the ability's name. Each code now reads as it does on the map.
TEST_F(AbilitiesWindowTest, EveryRefusalInTheWindowNamesWhatTheMapNames) {
    // A soldier with both hands full: the wand in use in the right, a rock in the left.
    const Records::Biped body = Records::biped("Human", 8, 6);  // as short as the map's one level
    // The unit kind is set before start so that the unit made there has the biped's two hands; the
    // items below are put into those very slots.
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = start({{"i...."}}, {1, 0, 0});
    u.changeFacing(6, true, true, true);  // facing the lamp
    const Prop* lamp = cellMap.at(0, 0, 0)->getProp().get();
    ASSERT_NE(lamp, nullptr);
    const std::string lampName = lamp->getDataName();
    // A count can't be below 0, so this condition fails every time, without any chance involved.
    auto failing = [](SpecialAbilityData& a) -> SpecialAbilityData& {
        a.triggerConditions.push_back(SpecialAbilityCondition{SA_CONDITION_COUNT, "", COMPARISON_LESS, "0"});
        a.triggerGroupEnds.push_back(1);
        return a;
    };
    auto twoHanded = [](SpecialAbilityData& a) -> SpecialAbilityData& {
        a.TWOHANDED = true;
        return a;
    };
    auto manipulation = [](SpecialAbilityData& a) -> SpecialAbilityData& {
        a.triggerType = SA_TRIGGER_PROP_MANIP;
        return a;
    };
    auto useOf = [](SpecialAbilityData& a) -> SpecialAbilityData& {
        a.triggerType = SA_TRIGGER_USE_ON_ENT;
        return a;
    };
    // With an item in each hand there is no free hand left, which is what makes every two-handed
    // ability below fail. Zap and Push need one hand only and take the letter a in their lists, so
    // the cases choose b or later.
    Handle<Item> wand = WorldFactories::createItem(&addRecord(itemCompendium, "Wand"));
    Handle<Item> rock = WorldFactories::createItem(&addRecord(itemCompendium, "Rock"));
    ASSERT_TRUE(wand->moveToSlot(u.getHandle(), body.rightHand, false));
    ASSERT_TRUE(rock->moveToSlot(u.getHandle(), body.leftHand, false));
    wand->setSpecialAbilities(std::make_unique<SpecialAbilities>(
        std::vector<SpecialAbilityData*>{&useOf(ability("Zap")), &useOf(twoHanded(ability("Blast")))}));
    Prop* worked = cellMap.at(0, 0, 0)->getProp().get();
    worked->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{
        &manipulation(ability("Push")), &manipulation(failing(ability("Pull"))),
        &manipulation(twoHanded(ability("Lift")))}));
    // These four give the letters a to d for the unit's own list: Carry fails for want of hands,
    // Run for its 99 time and Shout for its 99 stamina. Changing the order here or in the other
    // two lists changes the letters in the cases.
    give(u, {&ability("Flare"), &twoHanded(ability("Carry")), &ability("Run", SA_SELECTABLE_ALWAYS, 99),
             &ability("Shout", SA_SELECTABLE_ALWAYS, 0, 99)});
    using Lines = std::vector<Posted>;
    struct Case {
        const char* name;
        int how;  ///< 0 the unit's own, 1 the item in use, 2 a manipulation
        char letter;
        Lines expected;
    };
    // The number in each name is the refusal code, and the lines are the messages in the order
    // they are posted. A two-handed manipulation posts two: 25 with the lamp's name, then 21 with
    // the ability's. Pull must stay listed although its conditions fail, otherwise Lift would move
    // up from c to b.
    const Case cases[] = {
        {"1: conditions failed in a manipulation", 2, 'b', {{24, lampName, ""}}},
        {"2: no free hand for the item", 1, 'b', {{92, "Wand", ""}}},
        {"3: two hands for a manipulation", 2, 'c', {{25, lampName, ""}, {21, "Lift", ""}}},
        {"4: no hand", 0, 'b', {{21, "Carry", ""}}},
        {"5: not enough time", 0, 'c', {{5, "", ""}}},
        {"6: not enough stamina", 0, 'd', {{6, "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal leaves the window open, so the one from the previous case has to be closed and
        // fully gone before another order is given.
        if (abilitiesConsole) {
            command(CMD_ABIL_CLOSE);
            stepUntilGone(reinterpret_cast<XConsole*&>(abilitiesConsole));
        }
        applyPendingDomains();
        view->input(Command(c.how == 0 ? CMD_USE_INTRINSIC : c.how == 1 ? CMD_USE_R : CMD_MANIPULATE));
        applyPendingDomains();
        step(3);
        ASSERT_NE(abilitiesConsole, nullptr);
        // Emptied after the opening, so that only what the typed letter causes is compared.
        shown.clear();
        sounds.clear();
        type(c.letter);
        step(3);
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});
        ASSERT_NE(abilitiesConsole, nullptr);
        EXPECT_EQ(view->abilityUse->stage(), ManualUse::Stage::OFFERED);
    }
    // The lists hold plain pointers to the test's ability records, so the lamp and the wand let go
    // of them before the battle is torn down.
    worked->setSpecialAbilities(nullptr);
    wand->setSpecialAbilities(nullptr);
}

// The choice used to be handed on before the window gave the input domains back, so the
// restore switched the map's orders on again beside its targeting.
TEST_F(AbilitiesWindowTest, AUsableClickHandsTheAbilityToTheMapAndTheWindowGoesAtOnce) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    SpecialAbilityData& flare = ability("Flare");
    offer(u, {&ability("Beacon"), &flare});
    ASSERT_NE(abilitiesConsole, nullptr);
    // While the window is open its own domain, 11, stands in for the map's 2 and 4; only 0 stays
    // live throughout.
    EXPECT_EQ(liveDomains(), "0 11");
    // The line is deleted by the click below, so this pointer is good only for working out where
    // to click and mustn't be used afterwards.
    const CAbility* line = abilitiesConsole->getEntries()[1];
    // The click deletes the line it lands on: the removal waits for the end of the walk.
    EXPECT_TRUE(click(line->toScreen(Pos2D(3, 0)), CMD_ABIL_SELECT_M));
    EXPECT_EQ(abilitiesConsole, nullptr);
    EXPECT_EQ(commandMgr->getAsciiReceiver(), nullptr);
    ASSERT_NE(view->abilityUse, nullptr);
    EXPECT_EQ(view->abilityUse->stage(), ManualUse::Stage::AIMING);
    // The view's input mode changes during the click, but the live domains follow only once the
    // queue is applied. Then "0 2 4" has become "0 2 5": targeting replaces the map's orders. If
    // the window restored its domains after handing over the choice, 4 would be live beside 5.
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    applyPendingDomains();
    EXPECT_EQ(domainsBefore, "0 2 4");  // no game domain without a mission console
    EXPECT_EQ(liveDomains(), "0 2 5");
    EXPECT_TRUE(sounds.empty());
}

TEST_F(AbilitiesWindowTest, ConfirmingTheHighlightIsTypingItsLetter) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    // Entry A can't be used, so one step down highlights B, and confirming it must do just what
    // typing b does: the window goes without a fade and the aiming starts.
    offer(u, {&ability("A", SA_SELECTABLE_ALWAYS, 99), &ability("B")});
    command(CMD_ABIL_DOWN);
    command(CMD_ABIL_USE);
    EXPECT_EQ(abilitiesConsole, nullptr);
    ASSERT_NE(view->abilityUse, nullptr);
    EXPECT_EQ(view->abilityUse->stage(), ManualUse::Stage::AIMING);
}

TEST_F(AbilitiesWindowTest, ClosingWithoutAChoiceFadesAndDropsTheOffer) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    offer(u, {&ability("A"), &ability("B")});
    ASSERT_NE(abilitiesConsole, nullptr);
    EXPECT_TRUE(command(CMD_ABIL_CLOSE));
    EXPECT_EQ(abilitiesConsole->getState(), CONSOLE_CLOSING);
    // The entries go as soon as the closing starts, not when the fade ends, so a letter typed
    // during the fade finds nothing to choose.
    EXPECT_TRUE(abilitiesConsole->getEntries().empty());
    type('a');  // too late
    // The helper takes the global pointer itself by reference, through the cast to the base type,
    // so it sees the moment the window clears it. A copy would go on pointing at a deleted
    // console.
    stepUntilGone(reinterpret_cast<XConsole*&>(abilitiesConsole));
    EXPECT_EQ(abilitiesConsole, nullptr);
    EXPECT_EQ(view->abilityUse, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), domainsBefore);
}

// ---- The priming window.

class PrimeWindowTest : public BattleWindowsTest {
protected:
    /// The window opened by the manual priming order for a grenade in the unit's right hand.
    Handle<Item> openFor(const std::string& grenadeName, const Pos3D& at = {1, 0, 0}) {
        // The body has to be known before start makes the unit, since the grenade goes into that
        // body's right hand and the priming order is the one for that hand.
        const Records::Biped body = Records::biped();
        unitKind = Records::entity("Soldier", "Soldier", body.race);
        unit = &start({{"....."}}, at);
        ItemData& kind = addRecord(itemCompendium, "Grenade", grenadeName);
        kind.itemType = ITEM_GR;
        kind.grenadeUseType = GRENADE_USE_PRIME;
        Handle<Item> grenade = WorldFactories::createItem(&kind);
        // An EXPECT and not an ASSERT: a fatal assertion returns without a value, which a function
        // returning a handle can't do. The tests therefore check primeConsole themselves before
        // using it.
        EXPECT_TRUE(grenade->moveToSlot(unit->getHandle(), body.rightHand, false));
        applyPendingDomains();
        domainsBefore = liveDomains();
        view->input(Command(CMD_PRIME_MAN_R));
        applyPendingDomains();
        step(3);
        return grenade;
    }
    Entity* unit = nullptr;
    std::string domainsBefore;
};

// The buttons stand four columns apart from column 2, each three cells wide, so the last one, [8],
// starts at 2 + 8 * 4 = 34 and ends at 36, inside the 42 columns. There is none for 9, which can
// still be typed.
TEST_F(PrimeWindowTest, NineDigitButtonsUnderTheGrenadesName) {
    openFor("Frag");
    ASSERT_NE(primeConsole, nullptr);
    const CPrime& w = *primeConsole;
    EXPECT_EQ(w.getWidth(), 42);
    EXPECT_EQ(w.getHeight(), 5);
    std::string buttons;
    std::vector<int> columns;
    for (const CPrimeNumber* d : w.getDigits()) {
        buttons += rowOf(*d, 0);
        columns.push_back(d->getPos().x);
        EXPECT_EQ(d->getPos().y, 3);
    }
    EXPECT_EQ(buttons, "[0][1][2][3][4][5][6][7][8]");
    EXPECT_EQ(columns, (std::vector<int>{2, 6, 10, 14, 18, 22, 26, 30, 34}));
    EXPECT_EQ(w.getGlyph(1, 2), 129);
    EXPECT_EQ(w.getGlyph(40, 2), 129);
    EXPECT_EQ(w.getGlyph(41, 2), ' ');
    EXPECT_EQ(liveDomains(), "0 12");
}

// The title holds 41 characters in all: "Prime " takes 6, which leaves 35 of the 40 letters of the
// name. It is looked up by a screen cell it covers, and the cast proves that the console found
// there is the text and not the window behind it.
TEST_F(PrimeWindowTest, ALongGrenadeNameIsCutAtTheRightBorder) {
    openFor(std::string(40, 'g'));
    ASSERT_NE(primeConsole, nullptr);
    const auto* title =
        dynamic_cast<const CText*>(primeConsole->findConsoleAt(primeConsole->toScreen(Pos2D(2, 1))));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Prime " + std::string(35, 'g'));
    EXPECT_EQ(title->getPos(), Pos2D(2, 1));
}

// The click's priming closes the window, deleting the digit button taking the click.
TEST_F(PrimeWindowTest, AClickPrimesSpendsOnceReportsAndCloses) {
    Handle<Item> grenade = openFor("Frag");
    ASSERT_NE(primeConsole, nullptr);
    // The position is kept, not the button, because the button is gone after the first click and
    // the same spot is clicked again below.
    const Pos2D three = primeConsole->getDigits()[3]->toScreen(Pos2D(1, 0));
    EXPECT_TRUE(click(three, CMD_PRIM_SELECT_M));
    // The item's count holds the turns set, so priming for 3 makes it 3. The message on the screen
    // is 84 and the one in the log 102, both with the grenade's name and the turns; priming takes
    // the unit's time from 60 to 30.
    EXPECT_EQ(grenade->getCount(), 3);
    EXPECT_EQ(unit->getAttribCurrent(ATTRIB_TU), 30);
    EXPECT_EQ(shown, (std::vector<Posted>{{84, "Frag", "3"}}));
    EXPECT_EQ(logged, (std::vector<Posted>{{102, "Frag", "3"}}));
    ASSERT_NE(primeConsole, nullptr);
    EXPECT_EQ(primeConsole->getState(), CONSOLE_CLOSING);
    // The window object still exists while it fades, so input can still come. Neither the second
    // click nor the 5 may set the turns again, spend another 30 or post another message.
    click(three, CMD_PRIM_SELECT_M);  // during the fade
    type('5');
    EXPECT_EQ(grenade->getCount(), 3);
    EXPECT_EQ(unit->getAttribCurrent(ATTRIB_TU), 30);
    EXPECT_EQ(shown.size(), 1u);
    stepUntilGone(reinterpret_cast<XConsole*&>(primeConsole));
    EXPECT_EQ(primeConsole, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), domainsBefore);
}

TEST_F(PrimeWindowTest, KeysPrimeByDigitOnlyAndEscapeCostsNothing) {
    struct Case {
        const char* name;
        char key;  ///< 0: Escape
        int turns, timeLeft;
        bool closing;
    };
    // Turns of -1 mean that the grenade's count must stay what it was before the key. Digit 0 is a
    // real choice: it sets 0 turns and costs time like the others, 60 down to 30. A letter does
    // nothing at all and leaves the window shown, while Escape closes it for free.
    const Case cases[] = {
        {"digit 9 without a button", '9', 9, 30, true},
        {"digit 0", '0', 0, 30, true},
        {"a letter", 'p', -1, 60, false},
        {"Escape", 0, -1, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle<Item> grenade = openFor("Frag");
        const int before = grenade->getCount();
        ASSERT_NE(primeConsole, nullptr);
        if (c.key)
            type(c.key);
        else
            EXPECT_TRUE(command(CMD_PRIM_CLOSE));
        EXPECT_EQ(grenade->getCount(), c.turns < 0 ? before : c.turns);
        EXPECT_EQ(unit->getAttribCurrent(ATTRIB_TU), c.timeLeft);
        EXPECT_EQ(shown.size(), c.turns < 0 ? 0u : 1u);
        ASSERT_NE(primeConsole, nullptr);
        EXPECT_EQ(primeConsole->getState(), c.closing ? CONSOLE_CLOSING : CONSOLE_SHOWN);
        stepUntilGone(reinterpret_cast<XConsole*&>(primeConsole));
        // Each case needs a battle, a unit and message lists of its own, so the fixture is renewed
        // by hand. It ends on SetUp because the framework calls TearDown once more after the test
        // body, and that call must find a fixture that is set up.
        TearDown();
        SetUp();
    }
}

// Cell 4 is the last of the five-cell row. The expected place again comes from the shared rule, so
// this checks what the window hands to it; the choice between left and right is proved by the
// RulesTest cases.
TEST_F(PrimeWindowTest, TheWindowOpensLeftOfAUnitAtTheMapsRightEdge) {
    openFor("Frag", {4, 0, 0});
    ASSERT_NE(primeConsole, nullptr);
    EXPECT_EQ(rectText(primeConsole->getRect()),
              rectText(windowBesideUnit({4, 0, 0}, view->viewOffset, 42, 5,
                                        [this](const Pos2D& c) { return view->toScreen(c).x; })));
}

}  // namespace

namespace {

// Built on the plain screen fixture and not on the battle one, so that any opener found was
// installed by the mission console and not by a test helper.
class ShellInstallTest : public ScreenTest {};

TEST_F(ShellInstallTest, TheMissionConsoleOpensTheRealWindows) {
    auto* mission = new CMission();
    auto* map = dynamic_cast<CMap*>(mapConsole);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->abilitiesOpener);
    EXPECT_TRUE(map->primeOpener);
    EXPECT_TRUE(battleHooks.openScanner);
    // The console, the battle hooks and the inline colours are shared by the whole test program,
    // and this fixture has no teardown of its own for them, so they are put back here; hooks left
    // behind would reach the tests that run later.
    root().removeChild(mission);
    resetBattleHooks();
    inlineColors.clear();
}

}  // namespace
