// The map view: its lifecycle and the requests it carries out, the focus faction and the input
// domains, the picture of a small map as text with its colours, the shading table, the banners
// and the side view's placement and slice.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "data/explosion_data.h"
#include "data/item_data.h"
#include "engine/command.h"
#include "engine/root.h"
#include "game/gm.h"
#include "game/map_view.h"
#include "game/mission_console.h"
#include "game/sideview.h"
#include "interface/command_ids.h"
#include "interface/message_data.h"
#include "interface/mission_brief.h"
#include "interface/mission_results.h"
#include "interface/window_services.h"
#include "map_view_fixture.h"
#include "support/battle_map.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"
#include "world/battle_state.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/unit_records.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

/// Records the help panels asked for; each opens a panel and marks its topic seen.
struct HelpRecorder : WindowServices {
    void showHelp(int topic) override {
        helps.emplace_back(topic, gameTime);
        helpHistory[static_cast<size_t>(topic)] = 1;
        helpConsole = &panel;
    }
    void openCommands(int) override {}
    std::vector<std::pair<int, int32_t>> helps;
    Console panel{nullptr, 1, 1, 0, 0};
};

int exitCode = -1;
void recordMapViewExit(int code) {
    exitCode = code;
}

const std::vector<std::string> kFloors(3, ".....");
const std::vector<std::string> kAir(3, "     ");

TEST_F(MapViewTest, TheFirstUpdateShowsAndAHiddenViewDoesNothing) {
    build({kFloors, kAir});
    EXPECT_EQ(view->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(view->getFocusFaction(), us.get());
    EXPECT_EQ(view->viewOffset, Pos2D(27, 28));
}

TEST_F(MapViewTest, AFortyByFortyMapCoversCellsTenToFortyNine) {
    build({std::vector<std::string>(40, std::string(40, '.'))});
    EXPECT_EQ(view->viewOffset, Pos2D(10, 10));
    Pos2D cell(-5, -5);
    pointAt(view->toScreen(Pos2D(9, 20)));
    EXPECT_FALSE(view->getMouseCell(cell));
    EXPECT_EQ(cell, Pos2D(-5, -5));
    pointAt(view->toScreen(Pos2D(10, 20)));
    ASSERT_TRUE(view->getMouseCell(cell));
    EXPECT_EQ(cell, Pos2D(0, 10));
}

TEST_F(MapViewTest, WithNoAIEverythingIsVisible) {
    noAI = true;
    build({kFloors, kAir});
    EXPECT_EQ(view->getFocusFaction(), nullptr);
    EXPECT_TRUE(isPosVisibleInView({1, 1, 1}));
    noAI = false;
}

TEST_F(MapViewTest, TheViewLevelStaysInsideTheMap) {
    build({kFloors, kAir});
    view->zViewDown();
    EXPECT_EQ(view->zView, 0);
    view->zViewUp();
    view->zViewUp();
    EXPECT_EQ(view->zView, 1);
    battleHooks.setZView(0);
    EXPECT_EQ(view->zView, 0);
}

TEST_F(MapViewTest, VictoryEndsHiddenAfterTheStaticHasPlayed) {
    build({kFloors, kAir});
    battleHooks.closeWithRequest(1);
    for (int i = 0; i < 400 && view->getState() != CONSOLE_IDLE; ++i) view->update();
    EXPECT_EQ(view->getState(), CONSOLE_IDLE);
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(sideviewConsole, nullptr);
    EXPECT_EQ(mapParticleEngine, nullptr);
}

TEST_F(MapViewTest, VictoryAndDefeatAreToldToTheResults) {
    build({kFloors, kAir});
    auto* results = new CMissionResults(&root());
    resultsConsole = results;
    for (const int request : {1, 0}) {
        view->show();
        view->update();
        view->closeWithRequest(request);
        for (int i = 0; i < 400 && view->getState() != CONSOLE_IDLE; ++i) view->update();
        EXPECT_EQ(view->getState(), CONSOLE_IDLE);
        EXPECT_FALSE(results->isHidden());
        EXPECT_EQ(results->isVictory(), request == 1);
        results->setHidden(true);
    }
    root().removeChild(results);
    resultsConsole = nullptr;
}

// Used to leave the aiming domain live after the view closed, and to carry the waypoints of a
// guided aim into the next battle.
TEST_F(MapViewTest, ClosingWhileAimingEndsTheAimAndTheNextSetUpClearsWaypoints) {
    build({kFloors, kAir});
    view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    applyPendingDomains();
    ASSERT_TRUE(commandMgr->isDomainActive(CMD_DOMAIN_BS_TARGETING));
    view->lofPreview = true;
    view->waypoints = {{1, 1, 0}, {2, 1, 0}};
    view->closeWithRequest(1);
    applyPendingDomains();
    EXPECT_FALSE(commandMgr->isDomainActive(CMD_DOMAIN_BS_TARGETING));
    view->show();
    applyPendingDomains();
    EXPECT_TRUE(view->waypoints.empty());
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_FALSE(commandMgr->isDomainActive(CMD_DOMAIN_BS_TARGETING));
    EXPECT_TRUE(commandMgr->isDomainActive(CMD_DOMAIN_BS));
}

TEST_F(MapViewTest, TerrainPropsAndDepthCueFromTheViewedLevel) {
    map->floor->color = XColor(0, 180, 0);
    build({{".....", ".....", "....."}, {"#    ", "  i  ", "     "}, kAir});
    view->zView = 2;
    view->render();
    EXPECT_EQ(glyphs(), "#....\n..i..\n.....\n");
    EXPECT_EQ(glyphLevelGrid.at(0, 0), 1);
    EXPECT_EQ(glyphLevelGrid.at(2, 1), 1);
    EXPECT_EQ(backLevelGrid.at(2, 1), 0);  // the prop in open air takes the floor's background
    // Two levels down: fore and back halfway to (0, 0, 64).
    const XColor floorFore = map->floor->color;
    EXPECT_EQ(fore(1, 0), colorLerp(floorFore, XColor(0, 0, 64), 0.5f));
    EXPECT_EQ(back(1, 0), XColor(0, 0, 32));
    view->roofView = true;
    view->render();
    EXPECT_EQ(fore(1, 0), floorFore);
    EXPECT_EQ(back(1, 0), XColor(0, 0, 0));
}

TEST_F(MapViewTest, ANeverSeenColumnIsBlackOnBlackEvenUnderADrawnProp) {
    build({kFloors, {"     ", "  i  ", "     "}});
    us->getExploredMap()->at(2, 1, 0) = 0;
    view->zView = 1;
    view->render();
    EXPECT_EQ(glyphs().substr(6, 5), "..i..");
    EXPECT_EQ(fore(2, 1), XColor(0, 0, 0));
    EXPECT_EQ(back(2, 1), XColor(0, 0, 0));
}

// Used to lower a walker's goal through open air below level 0 and read outside the map.
TEST_F(MapViewTest, APathGoalOverOpenAirStopsAtLevelZero) {
    build({{". ...", ".....", "....."}, kAir, kAir});
    EXPECT_EQ(CMap::pathDestination({1, 0, 2}, false), Pos3D(1, 0, 0));
    EXPECT_EQ(CMap::pathDestination({2, 0, 2}, false), Pos3D(2, 0, 0));
    EXPECT_EQ(CMap::pathDestination({2, 1, 2}, true), Pos3D(2, 1, 2));
}

TEST(MapShading, TheFourModesSeenAndNot) {
    struct Case {
        int mode;
        bool seen;
        XColor expected;
    };
    // Fore (200, 100, 0) at light 255: f = 1; unlit u = 100/355.
    const XColor fore(200, 100, 0);
    const XColor unlit = fore * (100.0f / 355.0f);
    const XColor grey = toGrey(fore);
    const Case cases[] = {{0, true, fore},   {0, false, fore}, {1, true, fore},
                          {1, false, unlit}, {2, true, fore},  {2, false, grey},
                          {3, true, fore},   {3, false, grey}, {4, false, fore}};
    for (const Case& c : cases) {
        XConsole console(nullptr, 1, 1, 0, 0);
        console.setGlyph(0, 0, 'x', fore);
        shadeGlyph(console, 0, 0, 255, c.seen, c.mode);
        EXPECT_EQ(console.getForeColor(0, 0), c.expected) << c.mode << c.seen;
    }
    EXPECT_EQ(grey, XColor(59, 59, 59));  // (0.3 * 200 + 0.59 * 100) / 2, truncated
    XConsole dark(nullptr, 1, 1, 0, 0);
    dark.setGlyph(0, 0, 'x', fore);
    shadeGlyph(dark, 0, 0, 0, true, 0);
    EXPECT_EQ(dark.getForeColor(0, 0), unlit);
}

TEST(MapBanner, DrawnAHundredMsAfterItsStartAndGoneAt4500) {
    const int32_t saved = gameTime;
    const struct {
        int32_t age;
        bool drawn;
    } cases[] = {{100, true}, {4499, false}, {4500, false}, {800, false}, {1600, true}};
    for (const auto& c : cases) {
        XConsole console(nullptr, 60, 60, 0, 0);
        gameTime = 10000;
        drawEventBanner(console, 10000 - c.age, XColor(0, 0, 0), XColor(255, 0, 0), "Tank Activated");
        EXPECT_EQ(console.getGlyph(23, 30) == 'T', c.drawn) << c.age;
    }
    gameTime = saved;
}

// The debug table was printed in the colours a console starts with, black on black: with the
// pointer on the map neither the cell's table nor the item lists could be read, and they blacked
// out the map rows they lay over. A banner drawn just before lends them nothing either.
TEST_F(MapViewTest, TheDebugTableAndItsItemListsAreWhiteOverTheMap) {
    build({kFloors, kAir});
    setActing(unitAt({0, 1, 0}));
    const auto placeItem = [](const std::string& name, const Pos3D& p) {
        Handle<Item> item = WorldFactories::createItem(Records::item(name, ITEM_AM, 1));
        ASSERT_TRUE(item->moveToCell(p, ITEM_MOVE_PLACED, -1));
    };
    placeItem("Shell", {3, 1, 0});
    placeItem("Stone", {0, 1, 0});
    debugMode = true;
    pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
    const std::string header = "SL--DL--FL--L---T-F-O-K-Cell------------Prop-----------";
    // The soldier's list ends at the column right of the map as far as the map is from the left.
    const int ownListEnd = cellMap.getSizeX() + 2 * view->viewOffset.x - 1;
    const struct {
        const char* name;
        int mode;
        int32_t bannerAge;
    } rows[] = {{"no banner", GAME_SANDBOX, kEventBannerMs}, {"after a banner", GAME_EXODUS, 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gameMode = row.mode;
        battle->distressBannerTime = gameTime - row.bannerAge;
        view->render();
        ASSERT_EQ(view->getBackColor(30, 30) == XColor(255, 0, 0), row.bannerAge < kEventBannerMs);
        // Cells of a text in other colours than white on something else, as "x,y" each.
        const auto unreadable = [&](int x0, int y, int length) {
            std::string out;
            for (int x = x0; x < x0 + length; ++x)
                if (view->getGlyph(x, y) != ' ' && (view->getForeColor(x, y) != XColor(255, 255, 255) ||
                                                    view->getForeColor(x, y) == view->getBackColor(x, y)))
                    out += std::to_string(x) + "," + std::to_string(y) + " ";
            return out;
        };
        const struct {
            int x, y;
            std::string text;
        } texts[] = {{0, 53, header}, {0, 0, "Shell"}, {ownListEnd - 4, 0, "Stone"}};
        for (const auto& t : texts) {
            const int length = static_cast<int>(t.text.size());
            std::string shown;
            for (int x = t.x; x < t.x + length; ++x) shown += glyphText(view->getGlyph(x, t.y));
            EXPECT_EQ(shown, t.text);
            EXPECT_EQ(unreadable(t.x, t.y, length), "") << t.text;
        }
        // A line per level under the header, the top level first.
        for (int y = 54; y <= 55; ++y) {
            ASSERT_NE(view->getGlyph(0, y), ' ') << y;
            EXPECT_EQ(unreadable(0, y, static_cast<int>(header.size())), "");
        }
    }
}

TEST_F(MapViewTest, SideViewStandsAboveOrBelowTheMapClipped) {
    build({std::vector<std::string>(40, std::string(40, '.')),
           std::vector<std::string>(40, std::string(40, ' ')),
           std::vector<std::string>(40, std::string(40, ' ')),
           std::vector<std::string>(40, std::string(40, ' '))});
    ASSERT_NE(sideviewConsole, nullptr);
    EXPECT_EQ(sideviewConsole->abovePos, Pos2D(10, 6));
    EXPECT_EQ(sideviewConsole->belowPos, Pos2D(10, 50));
    view->viewOffset = Pos2D(10, 2);
    sideviewConsole->computePositions();
    EXPECT_EQ(sideviewConsole->abovePos.y, 0);
    view->viewOffset = Pos2D(10, 20);
    sideviewConsole->computePositions();
    EXPECT_EQ(sideviewConsole->belowPos.y, 56);
}

TEST_F(MapViewTest, SideViewFollowsTheExplosionAwayFromItsHalf) {
    build({std::vector<std::string>(40, std::string(40, '.')),
           std::vector<std::string>(40, std::string(40, ' ')),
           std::vector<std::string>(40, std::string(40, ' ')),
           std::vector<std::string>(40, std::string(40, ' '))});
    CSideview& side = *sideviewConsole;
    side.setHidden(false);
    view->explosionViewPos = {5, 3, 0};
    side.render();
    EXPECT_EQ(side.getPos().y, 50);
    view->explosionViewPos = {5, 20, 0};
    side.render();
    EXPECT_EQ(side.getPos().y, 6);
}

TEST_F(MapViewTest, APathRisingInOneColumnUsesOneSideViewColumn) {
    build({kFloors, kAir, kAir});
    CSideview& side = *sideviewConsole;
    side.setHidden(false);
    view->previewCells = {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {2, 1, 2}};
    view->previewCellFlags = {0, 0, 0, 1};
    view->previewCellHeights = {9, 9, 9, 9};
    view->previewClear = view->previewInRange = true;
    gameTime = 250;  // the last cell's pulse would be at its height now
    side.render();
    // Column 0 holds the three rising cells, each tinted on its own row.
    EXPECT_EQ(side.getBackColor(0, 2), levelRampGreen[0]);
    EXPECT_EQ(side.getBackColor(0, 1), levelRampGreen[1]);
    EXPECT_EQ(side.getBackColor(0, 0), levelRampGreen[2]);
    // The blocked last cell is crimson and does not pulse.
    EXPECT_EQ(side.getBackColor(1, 0), XColor(255, 0, 64));
    EXPECT_EQ(side.getBackColor(2, 0), XColor(0, 0, 0));
}

TEST_F(MapViewTest, AnUnknownCellIsBlackInTheSideView) {
    build({kFloors, kAir});
    us->getExploredMap()->at(1, 1, 0) = 0;
    unitAt({1, 1, 0});  // a unit standing there changes nothing
    CSideview& side = *sideviewConsole;
    side.setHidden(false);
    view->previewCells = {{1, 1, 1}};
    view->previewCellFlags = {1};
    view->previewCellHeights = {0};
    side.render();
    EXPECT_EQ(side.getForeColor(0, 1), XColor(0, 0, 0));
    EXPECT_EQ(side.getBackColor(0, 1), XColor(0, 0, 0));
}

// The side view drew a unit only while it was in sight at that moment: an alien spotted this turn
// and then lost from sight stayed on the map and showed as floor in the side view.
TEST_F(MapViewTest, TheSideViewShowsTheUnitsTheMapDraws) {
    buildWithEnemies({kFloors, kAir});
    enemyAt({1, 1, 0});  // spotted this turn, not in sight
    CSideview& side = *sideviewConsole;
    view->previewCells = {{0, 1, 0}, {1, 1, 0}};
    view->previewCellFlags = {0, 0};
    view->previewCellHeights = {0, 0};
    const char floor = static_cast<char>(cellMap.at(1, 1, 0)->getViewAscii());
    struct Case {
        const char* what;
        bool ourTurn;
        char sideGlyph, mapGlyph;
    };
    // During another side's turn our view shows only what is in sight now.
    for (const Case& c : {Case{"our turn", true, '@', 'u'}, Case{"their turn", false, floor, '.'}}) {
        battle->currentFaction = c.ourTurn ? us : them;
        view->render();
        side.setHidden(false);  // the map shows it only while the pointer is on the map
        side.render();
        EXPECT_EQ(static_cast<char>(side.getGlyph(1, 1)), c.sideGlyph) << c.what;
        EXPECT_EQ(glyphs()[6 + 1], c.mapGlyph) << c.what;
    }
}

/// A queued state that draws its letter over a map cell and notes when it drew.
class LetterState : public BattleState {
public:
    LetterState(const Pos2D& cell, char letter, std::string& drawn)
        : cell_(cell), letter_(letter), drawn_(drawn) {}
    void render() override {
        mapView->setGlyph(cell_.x + mapView->viewOffset.x, cell_.y + mapView->viewOffset.y,
                          static_cast<unsigned char>(letter_), XColor(255, 255, 255));
        drawn_ += letter_;
    }

private:
    Pos2D cell_;
    char letter_;
    std::string& drawn_;
};

TEST_F(MapViewTest, QueuedStatesDrawThemselvesOverTheUnitsInQueueOrder) {
    build({{"..."}});
    unitAt({1, 0, 0});
    std::string drawn;
    battle->states.push_back(std::make_unique<LetterState>(Pos2D(1, 0), 'A', drawn));
    battle->states.push_back(std::make_unique<LetterState>(Pos2D(1, 0), 'B', drawn));
    view->render();
    EXPECT_EQ(drawn, "AB");
    EXPECT_EQ(glyphs(), ".B.\n");  // the last in the queue draws last, over the unit
    view->render();
    EXPECT_EQ(drawn, "ABAB");  // once a render
    battle->states.clear();
}

TEST_F(MapViewTest, UnitsUnderOpenAirAreDrawnAndTintedCoveredOnesAreNot) {
    build({{".....", ".....", "....."}, {"     ", "# i  ", "     "}, kAir});
    unitAt({0, 1, 0});  // under the wall
    unitAt({2, 1, 0});  // under the lamp
    Entity& inOpen = unitAt({4, 1, 0});
    view->zView = 2;
    view->render();
    EXPECT_EQ(glyphs(), ".....\n#.i.u\n.....\n");
    EXPECT_EQ(view->visualEntities, std::vector<Pos3D>{Pos3D(4, 1, 0)});
    EXPECT_EQ(fore(4, 1), colorLerp(inOpen.getColor(), XColor(0, 0, 64), 0.5f));
}

// A unit knocked out lies as its body items, which draw as items, and the render says nothing of
// it (MapOrdersTest.AKnockedOutUnitsCellShowsItsBodyAndAClickThereWalks): only a unit with neither
// a cell nor a body is worth the WARNING.
TEST_F(MapViewTest, TheRenderWarnsOfAUnitWithNeitherACellNorABody) {
    build({kFloors, kAir});
    Entity& nowhere = unitAt({2, 1, 0});
    WorldTestAccess::lift(nowhere);
    ASSERT_TRUE(nowhere.getBodyItems().empty());
    view->render();
    EXPECT_EQ(entriesAt(LOG_WARNING),
              std::vector<std::string>{"Entity in potentialRenderEntities is unconscious | CMap::render()"});
}

// An invisible prop in open air is not drawn, so it hides nothing: the unit below shows as the
// floor around it does.
TEST_F(MapViewTest, AUnitUnderAnInvisiblePropInOpenAirIsDrawn) {
    PropData& fitting = addTestPropType("Fitting", 'f', map->stone);
    fitting.invisible = true;
    map->define('f', map->empty, &fitting);
    build({{".....", ".....", "....."}, {"     ", "  f  ", "     "}, kAir});
    Entity& under = unitAt({2, 1, 0});
    view->zView = 2;
    view->render();
    EXPECT_EQ(glyphs(), ".....\n..u..\n.....\n");
    EXPECT_EQ(view->visualEntities, std::vector<Pos3D>{Pos3D(2, 1, 0)});
    EXPECT_EQ(glyphLevelGrid.at(2, 1), 0);
    EXPECT_EQ(fore(2, 1), colorLerp(under.getColor(), XColor(0, 0, 64), 0.5f));
}

TEST_F(MapViewTest, TheActingUnitPulsesByItsPanic) {
    build({kFloors, kAir});
    panicColors[0] = XColor(255, 255, 255);
    panicColors[1] = panicColors[2] = XColor(255, 255, 0);
    panicColors[3] = XColor(255, 0, 0);
    Entity& unit = unitAt({1, 1, 0});
    setActing(unit);
    gameTime = 0;  // no pulse yet
    view->render();
    const XColor base = back(1, 1);
    gameTime = 500;  // the pulse at its height, 0.35
    const struct {
        int panic;
        XColor colour;
    } cases[] = {{0, {255, 255, 255}}, {2, {255, 255, 0}}, {3, {255, 0, 0}}};
    for (const auto& c : cases) {
        unit.setPanic(c.panic, false);
        view->render();
        EXPECT_EQ(back(1, 1), colorAddScaled(base, c.colour, 0.35f)) << c.panic;
    }
}

// The vision update lists the side's own members among its spotted units, and the map drew each
// of them once from that list and once more as a member: the acting unit's pulse was added twice
// and peaked at 0.7 of its panic colour (grey 178 over black where 89 is due).
TEST_F(MapViewTest, EachUnitOfTheViewedSideIsDrawnOnceAfterItsVisionUpdate) {
    build({kFloors, kAir});
    panicColors[0] = XColor(255, 255, 255);
    Entity& acting = unitAt({1, 1, 0});
    Entity& other = unitAt({3, 1, 0});
    setActing(acting);
    us->refreshVision();
    ASSERT_TRUE(us->hasSpotted(acting.getHandle()) && us->hasSpotted(other.getHandle()));
    gameTime = 0;  // no pulse yet
    view->render();
    const XColor base = back(1, 1);
    gameTime = 500;  // the pulse at its height, 0.35
    view->render();
    EXPECT_EQ(view->visualEntities, (std::vector<Pos3D>{{1, 1, 0}, {3, 1, 0}}));
    EXPECT_EQ(back(1, 1), colorAddScaled(base, XColor(255, 255, 255), 0.35f));
}

TEST_F(MapViewTest, AWalkPreviewTurnsRedWhenStaminaFallsShort) {
    build({kFloors, kAir});
    Entity& unit = unitAt({0, 1, 0});
    setActing(unit);
    view->pathPreviewMode = 1;
    pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
    // The path to the cell is cached for the unit as it stands: its price is ours to choose.
    view->pathTarget = {3, 1, 0};
    view->pathWalker = CMap::PathWalker::of(unit);
    view->pathCells = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    view->pathTUCost = 12;
    view->pathStaminaCost = 10;
    const struct {
        int tu, stamina;
        XColor tint;
    } cases[] = {{50, 10, levelRampGreen[0]}, {50, 9, levelRampRed[0]}, {11, 10, levelRampRed[0]}};
    for (const auto& c : cases) {
        unit.setAttribCurrent(ATTRIB_TU, c.tu);
        unit.setAttribCurrent(ATTRIB_EN, c.stamina);
        view->render();
        EXPECT_EQ(back(2, 1), c.tint) << c.tu << " " << c.stamina;
        EXPECT_NE(back(0, 1), c.tint);  // the unit's own cell is not tinted
    }
}

// The walk's preview is priced again once the battle has acted and is still: rubble that fell on
// the way (a door that shut, a wall blown open) left the old price shown until the pointer moved.
TEST_F(MapViewTest, TheWalkPreviewIsPricedAgainOnceTheBattleHasActed) {
    build({kFloors, kAir});
    Entity& unit = unitAt({0, 1, 0});
    setActing(unit);
    view->pathPreviewMode = 1;
    const Pos3D goal(4, 1, 0);
    pointAt(view->toScreen(Pos2D(goal.x + view->viewOffset.x, goal.y + view->viewOffset.y)));
    view->update();
    view->render();
    const int before = view->pathTUCost;
    ASSERT_GT(before, 0);
    CellData& rubble = addTestCellType("Rubble", ',', true, map->stone);
    rubble.moveCost = 40;
    for (int y = 0; y < 3; ++y) {
        auto cell = std::make_unique<Cell>(&rubble);
        cell->setPos(2, y, 0);
        cellMap.at(2, y, 0) = std::move(cell);
    }
    battle->states.push_back(std::make_unique<BattleState>());
    view->update();  // the battle acts
    view->render();
    EXPECT_EQ(view->pathTUCost, before) << "priced again while the battle acts";
    battle->states.clear();
    view->update();  // and is still
    view->render();
    std::vector<Pos3D> path;
    int tu = 0, stamina = 0;
    ASSERT_TRUE(battle->findPath(unit.getOrigin(), goal, &unit, path, tu, stamina));
    ASSERT_GT(tu, before);
    EXPECT_EQ(view->pathTUCost, tu) << "the old price stood";
    EXPECT_EQ(view->pathStaminaCost, stamina);
    EXPECT_EQ(view->pathCells, path);
}

TEST_F(MapViewTest, BothFieldOfViewHighlightsOnTheViewedLevel) {
    build({kFloors, kAir});
    Entity& unit = unitAt({0, 1, 0});
    setActing(unit);
    // The side's seen-counts: one, two and twenty members see three cells.
    Matrix3D<int32_t>& seen = us->getViewCounts();
    seen.create(5, 3, 2, 0);
    seen.at(1, 0, 0) = 1;
    seen.at(2, 0, 0) = 2;
    seen.at(3, 0, 0) = 20;
    battle->secondaryViewMode = 2;
    view->render();
    EXPECT_EQ(back(1, 0), XColor(64, 64, 0));
    EXPECT_EQ(back(2, 0), XColor(80, 80, 0));
    EXPECT_EQ(back(3, 0), XColor(128, 128, 0));
    EXPECT_NE(back(4, 0), XColor(64, 64, 0));
    // The acting unit's own field of view: the cells holding its current stamp.
    unit.updateFOV(true, false);
    battle->secondaryViewMode = 1;
    view->render();
    const Matrix3D<int32_t>& fov = unit.getFOVGrid();
    int lit = 0;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y) {
            const bool inView = fov.inBounds(x, y, 0) && fov.at(x, y, 0) == unit.getFOVStamp();
            lit += inView;
            EXPECT_EQ(back(x, y) == XColor(64, 64, 0), inView) << x << "," << y;
        }
    EXPECT_GT(lit, 0);
}

TEST_F(MapViewTest, AFirePreviewShowsItsBlockedCellInCrimsonAndPulsesItsEnd) {
    build({kFloors, kAir});
    view->previewTarget = {4, 1, 0};
    // (5, 1): a column whose upper entry is blocked (a line rising into a floor that stops it)
    // was drawn in the ramp of its clear lower entry.
    view->previewCells = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {3, 1, 1}, {5, 1, 0}, {5, 1, 1}, {4, 1, 0}};
    view->previewCellFlags = {0, 1, 0, 0, 0, 4, 0};
    view->previewCellHeights = {9, 9, 3, 6, 9, 1, 12};
    gameTime = 500;
    const struct {
        bool clear;
        const XColor* ramp;
    } cases[] = {{true, levelRampGreen}, {false, levelRampRed}};
    for (const auto& c : cases) {
        view->previewClear = c.clear;
        view->previewInRange = true;
        view->render();
        EXPECT_EQ(back(1, 1), c.ramp[0]);
        EXPECT_EQ(back(2, 1), XColor(255, 0, 64));
        // Two line cells in one column: the higher of the two heights, at the last one's level.
        EXPECT_EQ(back(3, 1), c.ramp[1] * (6.0f / 9.0f));
        EXPECT_EQ(back(5, 1), XColor(255, 0, 64));
        EXPECT_EQ(back(4, 1), colorAddScaled(c.ramp[0], XColor(0, 255, 0), 0.35f));
    }
    // A line straight down through the shooter's own floor, and an arc falling into a roofed
    // target: a column's upper entry blocked, its lower one clear. The lower one drew the ramp
    // over the crimson, and the end's green pulse with it.
    view->previewCells = {{1, 1, 1}, {1, 1, 0}, {2, 1, 0}, {3, 1, 1}, {3, 1, 0}};
    view->previewCellFlags = {4, 0, 0, 4, 0};
    view->previewCellHeights = {0, 9, 9, 0, 3};
    view->previewClear = false;
    view->render();
    EXPECT_EQ(back(1, 1), XColor(255, 0, 64));
    EXPECT_EQ(back(2, 1), levelRampRed[0]);
    EXPECT_EQ(back(3, 1), XColor(255, 0, 64));
}

TEST_F(MapViewTest, TheBlastPreviewPulsesOutwardFromItsCentre) {
    build({std::vector<std::string>(9, "........."), std::vector<std::string>(9, "         ")});
    ExplosionData blast;
    blast.power = 100;
    blast.radius = 3;
    view->explosionPreview.computeFor(&blast, {4, 4, 0});
    view->previewTarget = {4, 4, 0};
    view->previewClear = view->previewInRange = true;
    view->targetingMode = 5;
    view->inputMode = CMD_DOMAIN_BS_TARGETING;
    const int centre = view->explosionPreview.blastAt({4, 4, 0});
    ASSERT_GT(centre, 0);
    gameTime = 500;  // the centre's pulse at its height
    view->render();
    const float height = static_cast<float>(std::min(centre, 100)) / 100.0f * 0.8f;
    EXPECT_EQ(back(4, 4), colorAddScaled(map->floor->color, XColor(255, 128, 0), height));
    EXPECT_NE(back(5, 4), back(4, 4));         // a ring further out is at another phase
    EXPECT_EQ(back(0, 0), map->floor->color);  // out of reach
    view->previewInRange = false;
    view->render();
    EXPECT_EQ(back(4, 4), map->floor->color);
}

TEST_F(MapViewTest, APreviewAskedTheSameQuestionIsNotWorkedOutAgain) {
    build({kFloors, kAir});
    Entity& unit = unitAt({0, 1, 0});
    setActing(unit);
    view->setLofPreview(true);
    pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
    view->update();
    ASSERT_EQ(view->previewTarget, Pos3D(3, 1, 0));
    ASSERT_FALSE(view->previewCells.empty());
    view->previewCells.clear();
    view->update();  // the same cell: the last result stands
    EXPECT_TRUE(view->previewCells.empty());
    pointAt(view->toScreen(Pos2D(4 + view->viewOffset.x, 1 + view->viewOffset.y)));
    view->update();
    EXPECT_EQ(view->previewTarget, Pos3D(4, 1, 0));
    EXPECT_FALSE(view->previewCells.empty());
    // A throw into open air shows no path.
    view->setPofPreview(true);
    view->zView = 1;
    view->update();
    EXPECT_EQ(view->previewTarget.x, -1);
    EXPECT_FALSE(view->previewClear);
}

// The preview was worked out again only when the cell under the mouse or the shooter's cell
// changed: after kneeling, an aim begun or changed, a waypoint set or a step of the battle it
// went on showing the last answer.
TEST_F(MapViewTest, APreviewIsWorkedOutAgainWhenAnythingItAnswersForChanges) {
    build({kFloors, kAir});
    Entity& unit = unitAt({0, 1, 0});
    setActing(unit);
    ItemData& launcher = addRecord(itemCompendium, "Guided Launcher");
    launcher.targetingValue = 2;
    std::string drawn;
    const struct {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"kneeling", [&] { ASSERT_EQ(unit.toggleKneelState(true), KNEEL_OK); }},
        {"an aim begun",
         [&] {
             view->targetingItem = WorldFactories::createItem(&launcher);
             view->targetingMode = 1;
             view->targetingMaxRange = 2;
             view->setInputMode(CMD_DOMAIN_BS_TARGETING);
         }},
        {"its reach changed", [&] { view->targetingMaxRange = 5; }},
        {"a waypoint set",
         [&] {
             view->waypoints.push_back({2, 1, 0});
             view->waypointAims.push_back({4, 4, 4});
         }},
        {"a step of the battle",
         [&] { battle->states.push_back(std::make_unique<LetterState>(Pos2D(0, 0), 'A', drawn)); }},
    };
    view->setLofPreview(true);
    pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view->update();
        ASSERT_EQ(view->previewTarget, Pos3D(3, 1, 0));
        view->previewCells.clear();
        row.change();
        view->update();
        EXPECT_FALSE(view->previewCells.empty()) << "the last answer stood";
    }
    battle->states.clear();
}

TEST_F(MapViewTest, AnAimReachesOnlyWithinItsRangeAndABlowOnlyNextToTheUnit) {
    build({std::vector<std::string>(3, "........"), std::vector<std::string>(3, "        ")});
    setActing(unitAt({0, 1, 0}));
    ItemData& rifle = addRecord(itemCompendium, "Rifle");
    view->targetingItem = WorldFactories::createItem(&rifle);
    view->targetingMinRange = 1;
    view->targetingMaxRange = 3;
    view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    view->setLofPreview(true);
    const struct {
        int mode, x;
        bool inRange, worked;
    } cases[] = {
        {1, 2, true, true},   {1, 3, true, true},
        {1, 5, false, true},  {0, 1, true, true},  // a blow at the next cell knows no range
        {0, 3, false, false},                      // nor reaches further: nothing is worked out
    };
    for (const auto& c : cases) {
        view->targetingMode = c.mode;
        view->clearFirePreview(true);
        pointAt(view->toScreen(Pos2D(c.x + view->viewOffset.x, 1 + view->viewOffset.y)));
        view->update();
        EXPECT_EQ(view->previewInRange, c.inRange) << c.mode << " " << c.x;
        EXPECT_EQ(view->previewTarget.x, c.worked ? c.x : -1) << c.mode << " " << c.x;
    }
}

TEST_F(MapViewTest, AFailedNewGameEndsTheProgramWithCodeOne) {
    build({kFloors, kAir});
    auto* const savedExit = programExit;
    GM* const savedGM = gm;
    programExit = recordMapViewExit;
    gm = nullptr;  // no game manager: the new game cannot start
    exitCode = -1;
    view->closeWithRequest(-1);
    for (int i = 0; i < 400 && exitCode == -1; ++i) view->update();
    EXPECT_EQ(exitCode, 1);
    programExit = savedExit;
    gm = savedGM;
}

TEST_F(MapViewTest, AnExplosionRecordFollowsTheAimedItemAndItsMode) {
    build({kFloors, kAir});
    ExplosionData own, thrown;
    ItemData grenade;
    grenade.explosion = &own;
    grenade.thrownExplosion = &thrown;
    const struct {
        int useType, mode;
        bool armed;
        const ExplosionData* expected;
    } cases[] = {
        {1, 0, false, &thrown}, {2, 0, false, nullptr}, {0, 5, false, nullptr},
        {2, 5, false, &thrown}, {4, 5, false, nullptr}, {5, 5, true, &thrown},
        {6, 5, false, &thrown}, {9, 5, false, nullptr}, {0, 1, false, &own},
    };
    for (const auto& c : cases) {
        grenade.grenadeUseType = c.useType;
        grenade.count = c.armed ? 3 : -1;  // an unarmed fuse counts -1
        const Item item(&grenade);
        EXPECT_EQ(CMap::previewExplosionOf(item, c.mode), c.expected) << c.useType << " " << c.mode;
    }
}

TEST_F(MapViewTest, FirstUseHelpWaitsForTheBriefThenShowsTheScreenThenTheMap) {
    HelpRecorder services;
    setWindowServices(&services);
    helpTexts.clear();
    for (int topic = 0; topic <= HELP_MAP; ++topic) {
        auto text = std::make_unique<HelpText>();
        text->id = topic;
        text->autoShow = true;
        helpTexts.push_back(std::move(text));
    }
    helpHistory.assign(kHelpTopicCount, 0);
    auto* brief = new CMissionBrief(&root());
    briefConsole = brief;
    gameTime = 1000;
    build({kFloors, kAir});
    const int32_t shownAt = view->shownAt;
    step(10);  // the brief is read for 140 ms
    EXPECT_TRUE(services.helps.empty());
    brief->setHidden(true);
    for (int i = 0; i < 40 && services.helps.empty(); ++i) step();
    ASSERT_EQ(services.helps.size(), 1u);
    EXPECT_EQ(services.helps[0].first, HELP_SCREEN);
    EXPECT_GE(services.helps[0].second - shownAt, 250);
    EXPECT_LT(services.helps[0].second - shownAt, 250 + 14);
    step(20);  // the panel stays open
    EXPECT_EQ(services.helps.size(), 1u);
    helpConsole = nullptr;
    step();
    ASSERT_EQ(services.helps.size(), 2u);
    EXPECT_EQ(services.helps[1].first, HELP_MAP);
    helpConsole = nullptr;
    setWindowServices(nullptr);
    root().removeChild(brief);
    helpTexts.clear();
}

}  // namespace
