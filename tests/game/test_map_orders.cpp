// The orders on the map: steps over walls, climbs, holes, other units and the map's edge,
// turning and standing first, kneeling, the click that selects, opens or walks, reservations,
// the teleport cheat, the relation table and the end of a turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abilities/ability_hooks.h"
#include "abilities/effects/effect_dispatch.h"
#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "effects/particle2d_engine.h"
#include "engine/command.h"
#include "game/map_orders.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/interface_msg.h"
#include "interface/message.h"
#include "interface/message_log.h"
#include "map_view_fixture.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/path3d.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/combat/entity_shoot.h"
#include "world/items/item.h"
#include "world/movement/entity_move.h"
#include "world/movement/movement_range.h"
#include "world/scorekeeper.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"

namespace {

class MapOrdersTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        battleHooks.showMsg = [this](int index, const std::string& t1, const std::string& t2,
                                     const std::string& t3, Entity*, Entity*, const Pos3D&) {
            messages.push_back({index, t1, t2, t3});
        };
        slope = &addTestCellType("Slope", 'S', true, map->stone);
        slope->zMove = ZMOVE_SLOPE;
        map->define('S', slope);
        CellData& rock = addTestCellType("Rock", 'W', false, map->stone);
        rock.zMove = ZMOVE_SLOPE;
        map->define('W', &rock);
    }
    /// Shows the view over the map with the battle accepting our orders.
    void start(const std::vector<std::vector<std::string>>& layers) {
        build(layers);
        battle->phase = PHASE_FACTION_ACTS;
    }
    /// Our acting unit at the cell, facing the way, with time to spare.
    Entity& actorAt(const Pos3D& p, int facing) {
        Entity& u = unitAt(p);
        u.setAttribCurrent(ATTRIB_TU, 50);
        u.changeFacing(facing, true, true, true);
        u.updateFOV(true, true);  // what it sees from here is known before any order
        setActing(u);
        return u;
    }
    /// Our acting unit of strength 50 at the west end of a row whose middle holds a crate he may
    /// smash (threshold 30), and beside it, a row south, a gap of open air only a flier crosses.
    Entity& walkerBeforeACrate() {
        PropData& crate = addTestPropType("Crate", 'C', map->stone);
        crate.passable = false;
        crate.smashThreshold = 30;
        map->define('C', map->floor, &crate);
        start({{"..C..", ".. .."}});
        // The search around the crate, as the battle's set-up sizes it.
        cartographer3D.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        Entity& u = actorAt({0, 0, 0}, 2);
        u.setAttribMax(ATTRIB_ST, 50);
        u.setAttribCurrent(ATTRIB_ST, 50);
        return u;
    }
    /// Where the one queued walk goes; x -1 without one.
    Pos3D queuedTarget() const {
        if (battle->states.size() != 1) return Pos3D(-1, 0, 0);
        const auto* walk = dynamic_cast<const SEntityMove*>(battle->states.back().get());
        return walk ? walk->target : Pos3D(-2, 0, 0);
    }
    /// One order; the reactions it may have asked for are none here and are settled at once.
    bool order(int id) {
        const bool taken = view->input(Command(id));
        battle->clearReactionLists();
        return taken;
    }

    struct Shown {
        int index;
        std::string t1, t2, t3;
    };
    std::vector<Shown> messages;
    CellData* slope = nullptr;
};

const Pos3D kNoWalk(-1, 0, 0);

TEST_F(MapOrdersTest, AStepGoesWhereTheGroundLetsItOrIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> layers;
        Pos3D from;
        int command;
        Pos3D walk;            ///< kNoWalk when refused
        int message;           ///< -1 none
        bool blocker = false;  ///< another unit stands east of the start
    };
    const Case cases[] = {
        {"floor", {{"..."}}, {0, 0, 0}, CMD_MOVE_E, {1, 0, 0}, -1},
        {"wall", {{".#."}, {"   "}}, {0, 0, 0}, CMD_MOVE_E, kNoWalk, 30},
        {"climbable wall", {{"SW."}, {" S "}}, {0, 0, 0}, CMD_MOVE_E, {1, 0, 1}, -1},
        {"climbable wall at the top level", {{"SW."}}, {0, 0, 0}, CMD_MOVE_E, kNoWalk, 30},
        {"hole onto a floor below", {{"..."}, {". ."}}, {0, 0, 1}, CMD_MOVE_E, {1, 0, 0}, -1},
        {"hole over nothing", {{".  "}, {". ."}}, {0, 0, 1}, CMD_MOVE_E, {1, 0, 1}, -1},
        {"occupied cell", {{"..."}}, {0, 0, 0}, CMD_MOVE_E, kNoWalk, 29, true},
        {"map edge", {{"..."}}, {2, 0, 0}, CMD_MOVE_E, kNoWalk, 30},
        {"up into open air", {{"..."}, {"   "}}, {0, 0, 0}, CMD_MOVE_UP, kNoWalk, 30},
        {"down into a wall", {{"#.."}, {"..."}}, {0, 0, 1}, CMD_MOVE_DOWN, kNoWalk, 30},
        {"forward takes the facing", {{"..."}}, {1, 0, 0}, CMD_MOVE_FORWARD, {2, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.layers);
        if (c.blocker) unitAt(c.from + facingVectors[2]);
        actorAt(c.from, 2);
        messages.clear();
        EXPECT_TRUE(order(c.command));
        EXPECT_EQ(queuedTarget(), c.walk);
        ASSERT_EQ(messages.size(), c.message < 0 ? 0u : 1u);
        if (c.message >= 0) {
            EXPECT_EQ(messages[0].index, c.message);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(MapOrdersTest, AStepTurnsFirstAndStandsUpFirst) {
    start({{"..."}});
    Entity& u = actorAt({0, 0, 0}, 0);
    order(CMD_MOVE_E);
    EXPECT_EQ(u.getFacing(), 2);
    EXPECT_EQ(battle->getStateCount(), 0);

    ASSERT_EQ(u.toggleKneelState(true), KNEEL_OK);
    u.setAttribCurrent(ATTRIB_TU, 7);
    order(CMD_MOVE_E);
    EXPECT_TRUE(u.isKneeling());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].index, 5);

    u.setAttribCurrent(ATTRIB_TU, 8);
    order(CMD_MOVE_E);
    EXPECT_FALSE(u.isKneeling());
    EXPECT_EQ(battle->getStateCount(), 0);
    order(CMD_MOVE_E);
    EXPECT_EQ(queuedTarget(), Pos3D(1, 0, 0));
}

TEST_F(MapOrdersTest, KneelingTellsWhichWayOrWhyNot) {
    start({{"..."}});
    Entity& u = actorAt({0, 0, 0}, 0);
    order(CMD_TOG_KNEEL);
    order(CMD_TOG_KNEEL);
    u.setAttribCurrent(ATTRIB_TU, 3);
    order(CMD_TOG_KNEEL);
    std::vector<int> shown;
    for (const Shown& m : messages) shown.push_back(m.index);
    EXPECT_EQ(shown, (std::vector<int>{11, 10, 5}));
}

// A kneeling unit with a unit over its head was told it lacked the time units (message 5) when
// ordered to stand or to step: it has no room to stand up, and says so.
TEST_F(MapOrdersTest, AKneelingUnitWithoutRoomToStandSaysSo) {
    start({{"..."}, {"..."}});
    unitKind = Records::entity("Tall", "Tall", Records::race("Tall", 1, 17, 8, {}));
    Entity& u = actorAt({0, 0, 0}, 2);
    ASSERT_EQ(u.toggleKneelState(true), KNEEL_OK);
    unitKind = nullptr;
    unitAt({0, 0, 1});
    messages.clear();
    order(CMD_TOG_KNEEL);
    order(CMD_MOVE_E);
    std::vector<int> shown;
    for (const Shown& m : messages) shown.push_back(m.index);
    EXPECT_EQ(shown, (std::vector<int>{135, 135}));
    EXPECT_TRUE(u.isKneeling());
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 50);
}

TEST_F(MapOrdersTest, OrdersWaitWhileTheBattleIsBusy) {
    start({{"..."}});
    actorAt({0, 0, 0}, 2);
    battle->phase = PHASE_END_TURN;
    EXPECT_FALSE(order(CMD_MOVE_E));
    EXPECT_EQ(battle->getStateCount(), 0);
}

TEST_F(MapOrdersTest, AClickSelectsOpensOrWalks) {
    start({{"....."}});
    Entity& a = actorAt({0, 0, 0}, 2);
    Entity& b = unitAt({2, 0, 0});
    std::vector<Handle<Entity>> opened;
    view->inventoryOpener = [&](Handle<Entity> e) {
        opened.push_back(e);
        return true;
    };
    view->visualEntities = {a.getOrigin(), b.getOrigin()};
    const auto clickAt = [&](int x) {
        pointAt(view->toScreen(Pos2D(x + view->viewOffset.x, view->viewOffset.y)));
        return order(CMD_SELECT_MOVE);
    };
    clickAt(2);
    EXPECT_EQ(us->getActor().get(), &b);
    EXPECT_TRUE(opened.empty());
    clickAt(2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].get(), &b);
    clickAt(4);
    EXPECT_EQ(queuedTarget(), Pos3D(4, 0, 0));
}

// A unit knocked out was still drawn standing on the cell it had left, and a click there found
// no unit in the cell: "Erased missing Entity, visualEntities outdated" and no walk.
TEST_F(MapOrdersTest, AKnockedOutUnitsCellShowsItsBodyAndAClickThereWalks) {
    RaceData* small = Records::race("Small", 1, 8, 6, {});
    small->corpseItem = Records::item("Body", ITEM_BO);
    unitKind = Records::entity("Trooper", "Trooper", small);
    start({{"....."}});
    actorAt({0, 0, 0}, 2);
    Entity& out = unitAt({2, 0, 0});
    out.fallUnconscious();
    EXPECT_TRUE(out.getOccupied().empty());
    const int logged = JLog::entryCount();
    view->render();
    ASSERT_EQ(out.getBodyItems().size(), 1u);
    EXPECT_EQ(glyphs(),
              "u." + std::string(1, static_cast<char>(out.getBodyItems().front()->getAscii())) + "..\n");
    EXPECT_EQ(std::count(view->visualEntities.begin(), view->visualEntities.end(), Pos3D(2, 0, 0)), 0);
    pointAt(view->toScreen(Pos2D(2 + view->viewOffset.x, view->viewOffset.y)));
    order(CMD_SELECT_MOVE);
    EXPECT_EQ(queuedTarget(), Pos3D(2, 0, 0));
    EXPECT_EQ(JLog::entryCount(), logged) << JLog::entry(-1).text;
}

// The acting unit stunned or killed (in his walk) left his side with no actor, and the line or arc
// of fire last worked out for him stayed drawn from where he fell while the pointer moved on.
TEST_F(MapOrdersTest, NoFirePreviewIsDrawnOnceTheActingUnitHasFallen) {
    const struct {
        const char* name;
        int preview;
        bool killed;
    } rows[] = {
        {"line, stunned", CMD_TOG_LOF, false},
        {"arc, stunned", CMD_TOG_POF, false},
        {"line, killed", CMD_TOG_LOF, true},
    };
    const auto rowBacks = [this] {
        std::vector<XColor> backs;
        for (int x = 0; x < 6; ++x) backs.push_back(back(x, 0));
        return backs;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RaceData* small = Records::race("Small", 1, 8, 6, {});
        small->corpseItem = Records::item("Body", ITEM_BO);
        unitKind = Records::entity("Trooper", "Trooper", small);
        start({{"......"}});
        Entity& u = actorAt({0, 0, 0}, 2);
        order(row.preview);
        pointAt(view->toScreen(Pos2D(4 + view->viewOffset.x, view->viewOffset.y)));
        view->update();
        ASSERT_FALSE(view->previewCells.empty());
        if (row.killed)
            u.die(0);
        else
            u.fallUnconscious();
        ASSERT_EQ(us->getActor().get(), nullptr);
        pointAt(view->toScreen(Pos2D(5 + view->viewOffset.x, view->viewOffset.y)));
        view->update();
        view->render();
        const std::vector<XColor> drawn = rowBacks();
        EXPECT_EQ(view->previewTarget.x, -1);
        EXPECT_TRUE(view->previewCells.empty());
        // The same frame with both previews off.
        view->setLofPreview(false);
        view->setPofPreview(false);
        view->render();
        EXPECT_EQ(drawn, rowBacks());
        TearDown();
        SetUp();
    }
}

TEST_F(MapOrdersTest, ReservationsToggleAndTellTheirRefusals) {
    struct Case {
        const char* name;
        std::vector<int> commands;
        std::vector<std::string> shown;  ///< index then texts, for each message
        int reserved;
        int timeUnits = 50;
        bool hands = true;
        bool cannotUseItems = false;
    };
    const Case cases[] = {
        {"snap", {CMD_RESERVE_SNA_R}, {"7", "Rifle", "12", "Snap"}, 12},
        {"the same twice clears it silently",
         {CMD_RESERVE_SNA_R, CMD_RESERVE_SNA_R},
         {"7", "Rifle", "12", "Snap"},
         0},
        {"another mode takes its place",
         {CMD_RESERVE_SNA_R, CMD_RESERVE_BUR_R},
         {"7", "Rifle", "12", "Snap", "7", "Rifle", "17", "Burst"},
         17},
        {"a unit without hands", {CMD_RESERVE_SNA_R}, {"34"}, 0, 50, false},
        {"a throw by a unit that cannot use items", {CMD_RESERVE_THR_R}, {"13"}, 0, 50, true, true},
        {"nothing in the hand for the mode", {CMD_RESERVE_SNA_L}, {"8", "LeftHand"}, 0},
        {"short of time", {CMD_RESERVE_BUR_R}, {"5"}, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({{"..."}});
        const Records::Biped body = Records::biped();
        body.race->cannotUseItems = c.cannotUseItems;
        if (c.hands) unitKind = Records::entity("Soldier", "Soldier", body.race);
        Entity& u = actorAt({0, 0, 0}, 2);
        ItemData& rifle = addRecord(itemCompendium, "Rifle");
        rifle.itemType = ITEM_WE;
        rifle.accuracy = {0, 60, 50, 0};
        rifle.tuCost = {0, 25, 35, 50};  // of 50 time units: 12, 17 and 25
        rifle.slotUseType = SLOT_USE_H;
        if (c.hands) {
            ASSERT_TRUE(WorldFactories::createItem(&rifle)->moveToSlot(u.getHandle(), body.rightHand, false));
        }
        u.setAttribCurrent(ATTRIB_TU, c.timeUnits);
        messages.clear();
        for (int command : c.commands) order(command);
        std::vector<std::string> shown;
        for (const Shown& m : messages) {
            shown.push_back(std::to_string(m.index));
            for (const std::string& t : {m.t1, m.t2, m.t3})
                if (!t.empty()) shown.push_back(t);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(u.getReservedTU(), c.reserved);
        TearDown();
        SetUp();
    }
}

TEST_F(MapOrdersTest, AttackChecksRefuseInTheirOrderOrStartTargeting) {
    struct Case {
        const char* name;
        int command;
        int rounds;                ///< the weapon's rounds
        int useType = SLOT_USE_H;  ///< the weapon's slot use type
        bool sandbox = false;
        bool slotAttacks = true;
        int timeUnits = 50;
        std::vector<std::string> shown = {};  ///< index then texts; empty: targeting begins
    };
    const Case cases[] = {
        {"snap", CMD_ATTACK_SNA_R, 30},
        {"empty left hand", CMD_ATTACK_SNA_L, 30, SLOT_USE_H, false, true, 50, {"35", "LeftHand"}},
        {"hand may not attack",
         CMD_ATTACK_SNA_R,
         30,
         SLOT_USE_H,
         false,
         false,
         50,
         {"36", "RightHand", "Rifle"}},
        {"held badly", CMD_ATTACK_SNA_R, 30, SLOT_USE_N, false, true, 50, {"37", "Rifle"}},
        {"held badly in the sandbox", CMD_ATTACK_SNA_R, 30, SLOT_USE_N, true},
        {"blow held badly in the sandbox", CMD_ATTACK_MEL_R, 30, SLOT_USE_N, true, true, 50, {"42", "Rifle"}},
        {"no aimed mode", CMD_ATTACK_AIM_R, 30, SLOT_USE_H, false, true, 50, {"38", "Rifle", "Aimed"}},
        {"no blow", CMD_ATTACK_MEL_R, 30, SLOT_USE_H, false, true, 50, {"43", "Rifle"}},
        {"no rounds", CMD_ATTACK_SNA_R, 0, SLOT_USE_H, false, true, 50, {"39", "Rifle"}},
        {"burst short of rounds",
         CMD_ATTACK_BUR_R,
         2,
         SLOT_USE_H,
         false,
         true,
         50,
         {"40", "Rifle", "2", "3"}},
        {"burst short of time", CMD_ATTACK_BUR_R, 30, SLOT_USE_H, false, true, 16, {"5"}},
        {"burst with just the time", CMD_ATTACK_BUR_R, 30, SLOT_USE_H, false, true, 17},
        {"hand may not throw", CMD_THROW_R, 30, SLOT_USE_H, false, true, 50, {"45", "RightHand", "Rifle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({{"....."}});
        const Records::Biped body = Records::biped();
        body.rightHand->canAttack = c.slotAttacks;
        ItemData& rifle = addRecord(itemCompendium, "Rifle");
        rifle.itemType = ITEM_WE;
        rifle.accuracy = {0, 60, 50, 0};
        rifle.tuCost = {0, 25, 35, 50};  // of 50 time units: 12, 17 and 25
        rifle.burstCount = IntRange(3, 3);
        rifle.count = c.rounds;
        rifle.range = 20;
        rifle.targetingValue = 0;  // a straight shot: the line of fire is previewed
        rifle.slotUseType = c.useType;
        unitKind = Records::entity("Soldier", "Soldier", body.race);
        Entity& u = actorAt({0, 0, 0}, 2);
        u.setAttribCurrent(ATTRIB_TU, c.timeUnits);
        Handle<Item> gun = WorldFactories::createItem(&rifle);
        ASSERT_TRUE(gun->moveToSlot(u.getHandle(), body.rightHand, false));
        fullSandbox = c.sandbox;
        messages.clear();
        EXPECT_TRUE(order(c.command));
        std::vector<std::string> shown;
        for (const Shown& m : messages) {
            shown.push_back(std::to_string(m.index));
            for (const std::string& t : {m.t1, m.t2, m.t3})
                if (!t.empty()) shown.push_back(t);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(view->getInputMode(), c.shown.empty() ? CMD_DOMAIN_BS_TARGETING : CMD_DOMAIN_BS);
        if (c.shown.empty()) {
            EXPECT_EQ(view->targetingItem, gun);
            EXPECT_EQ(view->targetingMaxRange, 20);
            EXPECT_TRUE(view->lofPreview);
        }
        fullSandbox = false;
        TearDown();
        SetUp();
    }
}

/// Aiming with a rifle from (0, 0, 0) at a target east of it, the preview worked out.
class MapTargetingTest : public MapOrdersTest {
protected:
    void aim(int mode, int guided) {
        start({{"......"}});
        actorAt({0, 0, 0}, 2);
        ItemData& rifle = addRecord(itemCompendium, "Rifle");
        rifle.targetingValue = guided;
        view->targetingItem = WorldFactories::createItem(&rifle);
        view->targetingMode = mode;
        view->setInputMode(CMD_DOMAIN_BS_TARGETING);
        view->setLofPreview(true);
        pointAtCell(4);
    }
    /// The mouse on a cell of the row, the preview there clear and in range.
    void pointAtCell(int x) {
        pointAt(view->toScreen(Pos2D(x + view->viewOffset.x, view->viewOffset.y)));
        view->previewTarget = Pos3D(x, 0, 0);
        view->previewAimOffset = Pos3D(1, 2, 3);
        view->previewClear = view->previewInRange = true;
        view->previewApex = 7;
    }
    std::vector<int> shownIndices() const {
        std::vector<int> out;
        for (const Shown& m : messages) out.push_back(m.index);
        return out;
    }
};

TEST_F(MapTargetingTest, AShotOutOfRangeOrOverABlockedArcStaysAiming) {
    aim(2, 0);
    view->previewInRange = false;
    order(CMD_TARG_CONF);
    view->setPofPreview(true);
    pointAtCell(4);
    view->previewClear = false;
    order(CMD_TARG_CONF_KEY);
    EXPECT_EQ(shownIndices(), (std::vector<int>{57, 59}));
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    EXPECT_EQ(battle->getStateCount(), 0);
}

// One shot is queued with the preview's target, aim point and apex and the waypoints set on
// the way, even along a blocked line.
TEST_F(MapTargetingTest, ABlockedLineStillFiresOneShotAtThePreview) {
    aim(1, 2);
    order(CMD_TARG_CONF);  // a waypoint at 4
    pointAtCell(5);
    view->previewAimOffset = Pos3D(4, 5, 6);
    view->previewClear = false;
    order(CMD_TARG_CONF_KEY);
    EXPECT_EQ(shownIndices(), std::vector<int>{60});
    ASSERT_EQ(battle->getStateCount(), 1);
    const auto* shot = dynamic_cast<const SEntityShoot*>(battle->states.back().get());
    ASSERT_NE(shot, nullptr);
    // It flies to the waypoint first, then on to the preview's target.
    std::vector<std::string> legs{toString(shot->target) + toString(shot->aim)};
    for (const Cube& leg : shot->segments) legs.push_back(toString(leg.min) + toString(leg.max));
    EXPECT_EQ(legs, (std::vector<std::string>{toString(Pos3D(4, 0, 0)) + toString(Pos3D(1, 2, 3)),
                                              toString(Pos3D(5, 0, 0)) + toString(Pos3D(4, 5, 6))}));
    EXPECT_EQ(shot->apexOffset, 7);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_FALSE(view->lofPreview);
}

TEST_F(MapTargetingTest, AGuidedWeaponTakesAsManyWaypointsAsItsValueAndEscapeUnwindsThem) {
    aim(3, 2);
    order(CMD_TARG_CONF);  // first waypoint at 4
    order(CMD_TARG_CONF);  // the same cell again
    pointAtCell(5);
    order(CMD_ADD_WAYPOINT);
    pointAtCell(3);
    order(CMD_TARG_CONF);  // a third
    EXPECT_EQ(shownIndices(), (std::vector<int>{60, 63, 60, 62}));
    EXPECT_EQ(messages.back().t1, "Rifle");
    EXPECT_EQ(messages.back().t2, "2");
    EXPECT_EQ(view->waypoints, (std::vector<Pos3D>{{4, 0, 0}, {5, 0, 0}}));
    messages.clear();
    order(CMD_TARG_CANCEL);
    order(CMD_TARG_CANCEL);
    EXPECT_EQ(shownIndices(), (std::vector<int>{61, 61}));
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    order(CMD_TARG_CANCEL);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
}

// The arc's preview used to keep only the cells of its bends: every leg of the lobbed round, the
// last one too, aimed at the cell's floor corner and the round flew past whoever stood there.
TEST_F(MapTargetingTest, ALobbedShotFliesEachLegOfThePreviewedArcToItsAimPoint) {
    start({{"........"}, {"        "}, {"        "}});
    Entity& shooter = actorAt({0, 0, 0}, 2);
    ItemData& lobber = addRecord(itemCompendium, "Lobber");
    lobber.targetingValue = -1;  // fired in an arc
    lobber.range = 20;
    Handle<Item> gun = WorldFactories::createItem(&lobber);
    view->targetingItem = gun;
    view->targetingMode = ATTACK_MODE_SNAP;
    view->targetingMaxRange = 20;
    view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    view->setPofPreview(true);
    const Pos3D target(6, 0, 0);
    pointAt(view->toScreen(Pos2D(target.x + view->viewOffset.x, target.y + view->viewOffset.y)));
    view->update();
    ASSERT_EQ(view->previewTarget, target);
    ASSERT_TRUE(view->previewClear);

    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> arc;
    Pos3D aim;
    int apex = 0;
    ASSERT_TRUE(battle->getPOF(shooter.getHandle(), target, cells, blockers, steps, &aim, arc, &apex, false));
    ASSERT_GE(arc.size(), 2u);  // bends before the target, each with its own aim point
    EXPECT_EQ(view->previewAimOffset, aim);

    order(CMD_TARG_CONF_KEY);
    ASSERT_EQ(battle->getStateCount(), 1);
    const auto* shot = dynamic_cast<const SEntityShoot*>(battle->states.back().get());
    ASSERT_NE(shot, nullptr);
    // The shot flies to its first leg's end now and to the others after it.
    std::vector<std::string> flown{toString(shot->target) + toString(shot->aim)}, previewed;
    for (const Cube& leg : shot->segments) flown.push_back(toString(leg.min) + toString(leg.max));
    for (const Cube& leg : arc) previewed.push_back(toString(leg.min) + toString(leg.max));
    EXPECT_EQ(flown, previewed);
    EXPECT_EQ(shot->apexOffset, apex);
}

// The enemy cycle used to resume from an index past the end of a spotted list that had shrunk.
TEST_F(MapTargetingTest, NextEnemyResumesInsideAShrunkSpottedList) {
    aim(1, 0);
    std::vector<int> direct;
    battleHooks.showMsgDirect = [&](int index) { direct.push_back(index); };
    const int listed = static_cast<int>(us->getSpotted().size());
    view->targetCycleIndex = listed + 2;
    order(CMD_NEXT_ENEMY);
    EXPECT_LT(view->targetCycleIndex, listed);
    if (view->targetCycleIndex == -1) {
        EXPECT_EQ(direct, (std::vector<int>{47}));
    }
}

TEST_F(MapTargetingTest, NextEnemyMovesTheCursorOntoItThenSaysItIsTheOnlyOne) {
    aim(1, 0);
    std::vector<int> direct;
    battleHooks.showMsgDirect = [&](int index) { direct.push_back(index); };
    Handle<Faction> them =
        WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), true, 0, true));
    battle->factions.push_back(them);
    battle->alliances.create(2, 2, 0);
    battle->alliances.at(0, 0) = battle->alliances.at(1, 1) = 1;
    order(CMD_NEXT_ENEMY);  // no enemy spotted
    Handle<Entity> grey = WorldFactories::createEntity(unitKind);
    them->addMember(grey, true);
    grey->changePos({2, 0, 0}, false);
    us->spotEntityInCell(*cellMap.at(2, 0, 0));
    order(CMD_NEXT_ENEMY);
    Pos2D cursor;
    ASSERT_TRUE(view->getMouseCell(cursor));
    EXPECT_EQ(cursor, Pos2D(2, 0));
    EXPECT_EQ(view->getZView(), 0);
    order(CMD_NEXT_ENEMY);  // still the only one, under the cursor already
    EXPECT_EQ(direct, (std::vector<int>{47, 48}));
}

/// Aiming in the game's own console tree: the view is the mission console's map, under the whole
/// key table and beside the notice strip, and keys come in as the window sends them.
class MissionTargetingTest : public MapTargetingTest {
protected:
    CMap* makeView() override {
        mission = new CMission();
        return static_cast<CMap*>(mapConsole);
    }
    void TearDown() override {
        if (mission) root().removeChild(mission);
        view = nullptr;  // it went with the mission console
        inlineColors.clear();
        MapTargetingTest::TearDown();
    }
    CMission* mission = nullptr;
};

// Space also brings back the last notice, through the game's own binding, sent before the
// aim's: after a shot the strip showed a refusal read a minute before.
TEST_F(MissionTargetingTest, SpaceWhileAimingFiresAndBringsBackNoOldNotice) {
    aim(1, 0);
    ASSERT_NE(interfaceMsgConsole, nullptr);
    CInterfaceMsg& strip = *interfaceMsgConsole;
    strip.showMsg(makeRawMessage("Not now"));
    strip.close();  // read and gone
    type(' ');      // Space
    EXPECT_EQ(strip.getCurrent(), -1) << "the old notice is back";
    ASSERT_EQ(battle->getStateCount(), 1);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);

    // Not aiming, Space brings the notice back as ever.
    battle->states.clear();
    battle->clearReactionLists();
    strip.close();
    type(' ');
    EXPECT_EQ(strip.getCurrent(), 0);
}

TEST_F(MapOrdersTest, AbilityAndDetonatorUseTellWhyNothingHappens) {
    installAbilityHooks();
    start({{"....."}});
    const Records::Biped body = Records::biped();
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = actorAt({0, 0, 0}, 2);
    order(CMD_USE_INTRINSIC);  // the unit has no abilities
    order(CMD_MANIPULATE);     // nothing around to handle
    order(CMD_USE_L);          // an empty hand
    // A medi-kit with nobody in front or underfoot: nothing runs and nothing is spent.
    SpecialAbilityData treat;
    treat.tag = treat.name = "Treat";
    treat.triggerType = SA_TRIGGER_USE_MEDKIT;
    treat.SELECT = SA_SELECTABLE_NEVER;
    treat.TU_TYPE = SA_USE_TIME_ABSOLUTE;
    treat.TU_COST = 5;
    Handle<Item> kit = WorldFactories::createItem(&addRecord(itemCompendium, "Medikit"));
    kit->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{&treat}));
    ASSERT_TRUE(kit->moveToSlot(u.getHandle(), body.leftHand, false));
    order(CMD_USE_L);
    ItemData& detonator = addRecord(itemCompendium, "Detonator");
    detonator.itemType = ITEM_DE;
    Handle<Item> d = WorldFactories::createItem(&detonator);
    ASSERT_TRUE(d->moveToSlot(u.getHandle(), body.rightHand, false));
    order(CMD_USE_R);  // its grenade has gone: the quarter is spent all the same
    std::vector<int> shown;
    for (const Shown& m : messages) shown.push_back(m.index);
    EXPECT_EQ(shown, (std::vector<int>{19, 23, 79, 97, 89}));
    EXPECT_EQ(messages[2].t1, "LeftHand");
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 50 - 12);
    EXPECT_EQ(view->abilityUse, nullptr);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    kit->setSpecialAbilities(nullptr);
}

// A detonator linked to what is no charge set to go off by remote (no arming makes such a link:
// only a save edited by hand, or a fault, could) set it off all the same, and a rifle stopped the
// game (FATAL "Item (Rifle) at … has no explosionThrown"). Such a press answers as one whose
// charge is gone, its quarter spent, and sets nothing off; a remote charge goes off.
TEST_F(MapOrdersTest, ADetonatorSetsOffOnlyARemoteCharge) {
    start({{"....."}});
    const Records::Biped body = Records::biped();
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = actorAt({0, 0, 0}, 2);
    ExplosionData blast;
    const auto explosive = [&](const char* tag, int type, int use) -> ItemData& {
        ItemData& kind = addRecord(itemCompendium, tag);
        kind.itemType = type;
        kind.grenadeUseType = use;
        kind.thrownExplosion = &blast;
        return kind;
    };
    ItemData& remote = explosive("Charge", ITEM_GR, GRENADE_USE_REMOTE);
    ItemData& timed = explosive("Grenade", ITEM_GR, GRENADE_USE_PRIME);
    // A mod's detonator may be a remote charge itself: one linked to itself went off and was then
    // destroyed again.
    ItemData& armedDetonator = explosive("Armed Detonator", ITEM_DE, GRENADE_USE_REMOTE);
    ItemData& rifle = addRecord(itemCompendium, "Rifle");
    rifle.itemType = ITEM_WE;
    ItemData& detonatorKind = addRecord(itemCompendium, "Detonator");
    detonatorKind.itemType = ITEM_DE;
    const struct {
        const char* name;
        const ItemData* detonator;
        const ItemData* linked;  ///< null: the detonator itself
        int shown;
    } rows[] = {
        {"a remote charge", &detonatorKind, &remote, 88},
        {"a grenade of another fuse", &detonatorKind, &timed, 89},
        {"a rifle", &detonatorKind, &rifle, 89},
        {"itself, a remote charge too", &armedDetonator, nullptr, 89},
        {"another detonator", &detonatorKind, &detonatorKind, 89},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Handle<Item> detonator = WorldFactories::createItem(row.detonator);
        ASSERT_TRUE(detonator->moveToSlot(u.getHandle(), body.rightHand, false));
        Handle<Item> linked = detonator;
        if (row.linked) {
            linked = WorldFactories::createItem(row.linked);
            ASSERT_TRUE(linked->moveToCell(Pos3D(2, 0, 0), ITEM_MOVE_PLACED, -1));
        }
        detonator->setAmmo(linked);
        u.setAttribCurrent(ATTRIB_TU, 50);
        messages.clear();
        order(CMD_USE_R);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].index, row.shown);
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 50 - 12);
        const bool wentOff = row.shown == 88;
        EXPECT_EQ(linked.get() == nullptr, wentOff);
        EXPECT_EQ(detonator.get() == nullptr, wentOff);
        EXPECT_EQ(battle->getStateCount(), wentOff ? 1 : 0);
        battle->states.clear();
        for (Handle<Item> h : {detonator, linked})
            if (h.get()) h->destroy();
    }
}

TEST_F(MapOrdersTest, ARefusedAbilityTellsWhyByItsUseValidity) {
    start({{"i...."}});
    Entity& u = actorAt({1, 0, 0}, 6);
    const Entity& other = unitAt({2, 0, 0});
    const Prop* lamp = cellMap.at(0, 0, 0)->getProp().get();
    ASSERT_NE(lamp, nullptr);
    Handle<Item> wand = WorldFactories::createItem(&addRecord(itemCompendium, "Wand"));
    SpecialAbilityData lift;
    lift.name = "Lift";
    const std::string lampName = lamp->getDataName(), unitName = other.getName(), wandName = wand->getName();
    using Lines = std::vector<std::pair<int, std::string>>;
    struct Case {
        int validity;
        const Item* item;
        const Prop* prop;
        const Entity* entity;
        Lines expected;
    };
    const Case cases[] = {
        {SA_USE_CONDITIONS_FAILED, wand.get(), lamp, nullptr, {{24, lampName}}},
        {SA_USE_CONDITIONS_FAILED, nullptr, nullptr, &other, {{24, unitName}}},
        {SA_USE_CONDITIONS_FAILED, wand.get(), nullptr, nullptr, {{91, wandName}}},
        {SA_USE_CONDITIONS_FAILED, nullptr, nullptr, nullptr, {{20, ""}}},
        {SA_USE_NO_FREE_HAND, wand.get(), nullptr, nullptr, {{92, wandName}}},
        {SA_USE_MANIP_TWO_HANDS, nullptr, lamp, &other, {{25, lampName}, {21, "Lift"}}},
        {SA_USE_MANIP_TWO_HANDS, nullptr, nullptr, &other, {{25, unitName}, {21, "Lift"}}},
        {SA_USE_NO_HAND, nullptr, nullptr, nullptr, {{21, "Lift"}}},
        {SA_USE_NOT_ENOUGH_TIME, wand.get(), nullptr, nullptr, {{5, ""}}},
        {SA_USE_NOT_ENOUGH_STAMINA, nullptr, nullptr, nullptr, {{6, ""}}},
    };
    for (const Case& c : cases) {
        messages.clear();
        showSaValidityMsg(c.validity, u, c.item, &lift, c.prop, c.entity);
        Lines shown;
        for (const Shown& m : messages) shown.emplace_back(m.index, m.t1);
        EXPECT_EQ(shown, c.expected) << "validity " << c.validity;
    }
    // Neither a usable ability nor an unknown validity has a message.
    EXPECT_THROW(showSaValidityMsg(SA_VALID, u, nullptr, &lift, nullptr, nullptr), FatalLogError);
    EXPECT_THROW(showSaValidityMsg(7, u, nullptr, &lift, nullptr, nullptr), FatalLogError);
    EXPECT_EQ(lastEntry(), "unrecognized saUseValidityType: 7 | showSaValidityMsg()");
}

TEST_F(MapOrdersTest, ATwoHandedManipulationWithOneHandFreeNamesThePropThenTheAbility) {
    installAbilityHooks();
    start({{"i...."}});
    const Records::Biped body = Records::biped();
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = actorAt({1, 0, 0}, 6);  // facing west, at the lamp
    Handle<Item> rock = WorldFactories::createItem(&addRecord(itemCompendium, "Rock"));
    ASSERT_TRUE(rock->moveToSlot(u.getHandle(), body.rightHand, false));
    SpecialAbilityData lift;
    lift.tag = lift.name = "Lift";
    lift.triggerType = SA_TRIGGER_PROP_MANIP;
    lift.METHOD = SA_METHOD_REFLEX;
    lift.TWOHANDED = true;
    Prop* lamp = cellMap.at(0, 0, 0)->getProp().get();
    lamp->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{&lift}));
    order(CMD_MANIPULATE);
    std::vector<std::pair<int, std::string>> shown;
    for (const Shown& m : messages) shown.emplace_back(m.index, m.t1);
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{25, lamp->getDataName()}, {21, "Lift"}}));
    EXPECT_EQ(view->abilityUse, nullptr);
    lamp->setSpecialAbilities(nullptr);
}

/// The view's aim at a map cell, as the mouse gives it, and one step of the view.
class MapAbilityTest : public MapOrdersTest {
protected:
    void SetUp() override {
        MapOrdersTest::SetUp();
        installAbilityHooks();
    }
    void TearDown() override {
        resetEffectHandlers();
        MapOrdersTest::TearDown();
    }
    /// An intrinsic ability aimed at the map, usable at once (not listed in the window).
    static SpecialAbilityData& aimed(SpecialAbilityData& a, int radius) {
        a.tag = a.name = "Pulse";
        a.triggerType = SA_TRIGGER_CAST_ON_CELL;
        a.METHOD = SA_METHOD_MANUAL;
        a.SELECT = SA_SELECTABLE_NEVER;
        a.VIS = a.AOE_VIS = SA_VIS_ANY;
        a.RANGE = IntRange(0, 3);
        a.RADIUS = radius;
        a.AOE_SHAPE = AOE_SHAPE_SQUARE;
        return a;
    }
    Entity& caster(SpecialAbilityData& a) {
        start({{".....", ".....", ".....", ".....", "....."}});
        battle->getAreaMarks().create(5, 5, 1);
        Entity& u = actorAt({0, 0, 0}, 4);
        u.mergeSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{&a}));
        return u;
    }
    void pointAtMapCell(int x, int y) {
        pointAt(view->toScreen(Pos2D(x + view->viewOffset.x, y + view->viewOffset.y)));
        view->update();
    }
    static int uses(const Entity& u) { return u.getSpecialAbilities()->getAbilities().front()->useCount; }
};

// The cell under the pointer is judged again after a step in which the battle acted (a walk, a
// blast, a door may have changed what it finds there): the answer stood until the pointer moved.
TEST_F(MapAbilityTest, AnAimedCellIsJudgedAgainAfterTheBattleActs) {
    SpecialAbilityData a;
    caster(aimed(a, 1));
    order(CMD_USE_INTRINSIC);
    pointAtMapCell(2, 2);
    ASSERT_EQ(view->abilityArea.size(), 9u);
    view->abilityArea.clear();
    view->abilityValidity = 0;
    view->update();
    EXPECT_TRUE(view->abilityArea.empty()) << "judged again with nothing changed";
    battle->states.push_back(std::make_unique<BattleState>());
    view->update();
    EXPECT_EQ(view->abilityArea.size(), 9u) << "the last answer stood";
    EXPECT_EQ(view->abilityValidity, -1);
}

TEST_F(MapAbilityTest, AnAreaAbilityPreviewsItsCellsPerCursorCellAndIsUsedOnConfirm) {
    SpecialAbilityData a;
    Entity& u = caster(aimed(a, 1));
    order(CMD_USE_INTRINSIC);
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    EXPECT_EQ(view->targetingMode, 6);
    EXPECT_EQ(view->abilityCursor.x, -1);  // nothing aimed at before the first step

    pointAtMapCell(2, 2);
    EXPECT_EQ(view->abilityCursor, Pos3D(2, 2, 0));
    EXPECT_EQ(view->abilityValidity, -1);
    EXPECT_EQ(view->abilityRadius, 1);
    EXPECT_EQ(view->abilityArea.size(), 9u);
    // Out of reach: refused with its message index, the last area still shown.
    pointAtMapCell(4, 4);
    EXPECT_EQ(view->abilityValidity, 57);
    EXPECT_EQ(view->abilityArea.size(), 9u);
    EXPECT_FALSE(view->input(Command(CMD_TARG_CONF)) && view->abilityUse == nullptr);
    EXPECT_EQ(messages.back().index, 57);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);  // still aiming
    // At the map's corner the area is clipped to the map.
    pointAtMapCell(0, 1);
    EXPECT_EQ(view->abilityArea.size(), 6u);

    view->input(Command(CMD_TARG_CONF));  // the mouse button confirms
    EXPECT_EQ(view->abilityUse, nullptr);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_EQ(uses(u), 1);

    // Used again over the middle with the caster's own cell refused: each of the eight valid
    // marked cells gets the ability once, and only those.
    a.SELF_OK = false;
    a.effects.push_back(std::make_unique<SpecialAbilityEffect>());
    a.effects.back()->effectType = SA_EFFECT_FLUFF_CELL;
    std::vector<Pos3D> applied;
    setEffectHandler(SA_EFFECT_FLUFF_CELL, [&applied](EffectRun& run) {
        applied.push_back(run.objects.pos ? *run.objects.pos : Pos3D(-1, -1, -1));
        return EffectOutcome::PERFORMED;
    });
    order(CMD_USE_INTRINSIC);
    pointAtMapCell(1, 1);
    const std::vector<Pos3D> area = view->abilityArea;
    EXPECT_EQ(area.size(), 8u);
    EXPECT_EQ(std::count(area.begin(), area.end(), Pos3D(0, 0, 0)), 0);
    view->input(Command(CMD_TARG_CONF));
    EXPECT_EQ(applied, area);
    EXPECT_EQ(uses(u), 2);
    u.takeSpecialAbilities().reset();
}

// An area aimed at a cell out of sight was worked out but not drawn: only the red cursor showed,
// not what the ability would hit there. A cell out of reach still shows no area.
TEST_F(MapAbilityTest, AnAreaAimedAtACellOutOfSightIsDrawnUnderItsRedCursor) {
    SpecialAbilityData a;
    aimed(a, 1);
    a.VIS = SA_VIS_FAC_FOV;  // the centre must be in the side's sight now
    Entity& u = caster(a);
    Matrix3D<int32_t>& seen = us->getViewCounts();
    order(CMD_USE_INTRINSIC);
    const XColor green(0, 255, 0), red(255, 0, 0);
    const struct {
        const char* name;
        Pos2D cursor;
        bool centreSeen;
        int validity;
        bool areaDrawn;
    } rows[] = {
        {"in sight", {2, 2}, true, -1, true},
        {"out of sight", {2, 2}, false, 94, true},
        {"out of reach", {4, 4}, true, 57, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        seen.fill(1);
        seen.at(row.cursor.x, row.cursor.y, 0) = row.centreSeen ? 1 : 0;
        view->abilityCursor.x = -1;  // judged afresh
        pointAtMapCell(row.cursor.x, row.cursor.y);
        ASSERT_EQ(view->abilityValidity, row.validity);
        gameTime = 0;  // no pulse yet
        view->render();
        const XColor cursorBase = back(row.cursor.x, row.cursor.y), areaBase = back(3, 3);
        gameTime = 500;  // the pulses at their height, 0.35
        view->render();
        const XColor cursorPulse = colorAddScaled(cursorBase, row.validity == -1 ? green : red, 0.35f);
        EXPECT_EQ(back(row.cursor.x, row.cursor.y),
                  row.areaDrawn ? colorAddScaled(cursorPulse, green, 0.35f) : cursorPulse);
        EXPECT_EQ(back(3, 3), row.areaDrawn ? colorAddScaled(areaBase, green, 0.35f) : areaBase);
    }
    view->input(Command(CMD_TARG_CANCEL));
    u.takeSpecialAbilities().reset();
}

// An ability aimed by hand that shoots a projectile (PROJ_SHOOT) used to show no line of fire.
TEST_F(MapAbilityTest, AProjectileAbilityPreviewsItsLineOfFireWhileAimed) {
    SpecialAbilityData plain, shot;
    aimed(plain, 0);
    aimed(shot, 0);
    shot.effects.push_back(std::make_unique<SpecialAbilityEffect>());
    shot.effects.back()->effectType = SA_EFFECT_PROJ_SHOOT;
    Entity& u = caster(shot);
    order(CMD_USE_INTRINSIC);
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    EXPECT_TRUE(view->lofPreview);
    view->input(Command(CMD_TARG_CANCEL));
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_FALSE(view->lofPreview);
    // Without the effect nothing is previewed.
    u.takeSpecialAbilities().reset();
    u.mergeSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{&plain}));
    order(CMD_USE_INTRINSIC);
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    EXPECT_FALSE(view->lofPreview);
    view->input(Command(CMD_TARG_CANCEL));
    u.takeSpecialAbilities().reset();
}

// A use straight from an item kept the reach of the last weapon aimed: the line of fire of the
// item's ability was coloured in range or out of it by the rifle's 20 cells.
TEST_F(MapAbilityTest, AnItemAbilitysFirePreviewIsColouredByItsOwnReach) {
    start({{".....", ".....", ".....", ".....", "....."}});
    battle->getAreaMarks().create(5, 5, 1);
    const Records::Biped body = Records::biped();
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = actorAt({0, 0, 0}, 4);
    SpecialAbilityData dart;
    aimed(dart, 0);
    dart.triggerType = SA_TRIGGER_USE_ON_CELL;
    dart.effects.push_back(std::make_unique<SpecialAbilityEffect>());
    dart.effects.back()->effectType = SA_EFFECT_PROJ_SHOOT;
    Handle<Item> wand = WorldFactories::createItem(&addRecord(itemCompendium, "Wand"));
    wand->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{&dart}));
    ASSERT_TRUE(wand->moveToSlot(u.getHandle(), body.rightHand, false));
    const struct {
        IntRange reach;
        Pos2D cell;
        bool inRange;
    } rows[] = {
        {{0, 3}, {3, 0}, true},   {{0, 3}, {3, 3}, false},   {{2, 3}, {1, 0}, false},
        {{-1, -1}, {1, 1}, true}, {{-1, -1}, {2, 0}, false}, {{-2, -2}, {0, 1}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.reach.min << "-" << r.reach.max << " at " << r.cell.x << "," << r.cell.y);
        dart.RANGE = r.reach;
        view->targetingMaxRange = 20;  // a rifle aimed before
        view->targetingMinRange = 0;
        order(CMD_USE_R);
        ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
        ASSERT_TRUE(view->lofPreview);
        EXPECT_EQ(view->targetingMaxRange, r.reach.max);
        EXPECT_EQ(view->targetingMinRange, r.reach.min);
        pointAtMapCell(r.cell.x, r.cell.y);
        EXPECT_EQ(view->previewInRange, r.inRange);
        order(CMD_TARG_CANCEL);
    }
    wand->setSpecialAbilities(nullptr);
}

// The use record survived the view's tear-down: F10 or F9 while aiming an ability carried the
// aim into the next battle.
TEST_F(MapAbilityTest, TheViewsSetUpForANewBattleDropsTheAbilityBeingAimed) {
    SpecialAbilityData a;
    Entity& u = caster(aimed(a, 0));
    order(CMD_USE_INTRINSIC);
    ASSERT_NE(view->abilityUse, nullptr);
    ASSERT_EQ(view->abilityUse->stage(), ManualUse::Stage::AIMING);
    view->show();  // what the view does after a new game or a load
    EXPECT_EQ(view->abilityUse, nullptr);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_EQ(view->abilityCursor.x, -1);
    u.takeSpecialAbilities().reset();
}

TEST_F(MapAbilityTest, ATwoStepAbilityAsksForItsDestinationThenEscapeFreesTheUse) {
    SpecialAbilityData a;
    aimed(a, 0);
    a.triggerType = SA_TRIGGER_CAST_ON_ENT;
    auto move = std::make_unique<SpecialAbilityEffect>();
    move->effectType = SA_EFFECT_FLUFF;
    move->controlled = true;
    move->range = IntRange(0, 2);
    a.effects.push_back(std::move(move));
    Entity& u = caster(a);
    unitAt({1, 1, 0});  // the target of the first step
    order(CMD_USE_INTRINSIC);
    pointAtMapCell(1, 1);
    ASSERT_EQ(view->abilityValidity, -1);
    view->input(Command(CMD_TARG_CONF_KEY));
    EXPECT_TRUE(view->abilitySecondStep);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    EXPECT_EQ(uses(u), 0);
    // The destination is previewed: too far from the first target, then within reach.
    pointAtMapCell(4, 4);
    EXPECT_EQ(view->abilitySecondCursor, Pos3D(4, 4, 0));
    EXPECT_EQ(view->abilitySecondValidity, 57);
    EXPECT_EQ(view->abilityCursor, Pos3D(1, 1, 0));
    pointAtMapCell(2, 1);
    EXPECT_EQ(view->abilitySecondValidity, -1);
    view->input(Command(CMD_TARG_CANCEL));
    EXPECT_EQ(view->abilityUse, nullptr);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_EQ(uses(u), 0);

    // Again, to the end: the second confirm uses it.
    order(CMD_USE_INTRINSIC);
    pointAtMapCell(1, 1);
    view->input(Command(CMD_TARG_CONF_KEY));
    pointAtMapCell(2, 1);
    view->input(Command(CMD_TARG_CONF_KEY));
    EXPECT_EQ(view->abilityUse, nullptr);
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    EXPECT_EQ(uses(u), 1);
    u.takeSpecialAbilities().reset();
}

TEST_F(MapOrdersTest, PrimingArmsEachKindOfGrenadeItsOwnWay) {
    struct Case {
        const char* name;
        int use;
        int command;
        bool leftHandFull;
        std::vector<int> shown;
        int timeLeft;  ///< of 50; a prime costs 25
        bool detonatorInLeftHand = false;
        bool windowOpened = false;
        int count = -1;  ///< the grenade's count after it: -1 unarmed, 0 armed or primed for now
    };
    const Case cases[] = {
        {"proximity", GRENADE_USE_PROXY, CMD_PRIME_R, false, {83}, 50, false, false, 0},
        {"primed now", GRENADE_USE_PRIME, CMD_PRIME_R, false, {84}, 25, false, false, 0},
        {"primed in the window", GRENADE_USE_PRIME, CMD_PRIME_MAN_R, false, {}, 50, false, true},
        {"remote", GRENADE_USE_REMOTE, CMD_PRIME_R, false, {87}, 25, true},
        {"remote without a free hand", GRENADE_USE_REMOTE, CMD_PRIME_R, true, {86}, 50},
        {"thrown as it is", GRENADE_USE_IMPACT, CMD_PRIME_R, false, {85}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({{"....."}});
        const Records::Biped body = Records::biped();
        unitKind = Records::entity("Soldier", "Soldier", body.race);
        Entity& u = actorAt({0, 0, 0}, 2);
        ItemData& grenadeKind = addRecord(itemCompendium, "Grenade");
        grenadeKind.itemType = ITEM_GR;
        grenadeKind.grenadeUseType = c.use;
        grenadeKind.count = -1;
        addRecord(itemCompendium, "Detonator").itemType = ITEM_DE;
        Handle<Item> grenade = WorldFactories::createItem(&grenadeKind);
        ASSERT_TRUE(grenade->moveToSlot(u.getHandle(), body.rightHand, false));
        if (c.leftHandFull) {
            ASSERT_TRUE(
                WorldFactories::createItem(&grenadeKind)->moveToSlot(u.getHandle(), body.leftHand, false));
        }
        bool opened = false;
        view->primeOpener = [&](Handle<Entity>, Handle<Item> g) { opened = g == grenade; };
        messages.clear();
        order(c.command);
        std::vector<int> shown;
        for (const Shown& m : messages) shown.push_back(m.index);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), c.timeLeft);
        EXPECT_EQ(opened, c.windowOpened);
        EXPECT_EQ(grenade->getCount(), c.count);
        const Item* left = u.getItemInSlot(body.leftHand).get();
        EXPECT_EQ(c.detonatorInLeftHand,
                  left && left->getItemType() == ITEM_DE && left->getAmmo() == grenade);
        TearDown();
        SetUp();
    }
}

TEST_F(MapOrdersTest, GetDropAndSwapMoveItemsOrTellWhyNot) {
    start({{"....."}});
    const Records::Biped body = Records::biped();
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = actorAt({1, 0, 0}, 2);
    ItemData& clipKind = addRecord(itemCompendium, "Clip");
    order(CMD_GET_R);  // nothing on the ground
    order(CMD_SWAP);   // nothing in either hand
    Handle<Item> clip = WorldFactories::createItem(&clipKind);
    ASSERT_TRUE(clip->moveToCell({1, 0, 0}, 1, 0));
    order(CMD_GET_R);
    EXPECT_EQ(u.getItemInSlot(body.rightHand), clip);
    order(CMD_DROP_R);  // the hand keeps what it holds
    body.rightHand->removable = body.leftHand->removable = 3;
    order(CMD_SWAP);
    EXPECT_EQ(u.getItemInSlot(body.leftHand), clip);
    EXPECT_EQ(u.getItemInSlot(body.rightHand).get(), nullptr);
    order(CMD_DROP_L);
    EXPECT_EQ(cellMap.at(1, 0, 0)->getTopNonBodyItem(), clip);
    std::vector<std::vector<std::string>> shown;
    for (const Shown& m : messages) shown.push_back({std::to_string(m.index), m.t1, m.t2});
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"78", "", ""},
                                                            {"80", "", ""},
                                                            {"77", "Clip", ""},
                                                            {"111", "Clip", "RightHand"},
                                                            {"82", "Clip", "LeftHand"},
                                                            {"81", "Clip", ""}}));
}

TEST_F(MapOrdersTest, LabelKeysShowOnPressAndHideOnReleaseAndWindowsOpen) {
    start({{"..."}});
    Entity& u = actorAt({0, 0, 0}, 2);
    std::vector<int> labels;
    battleHooks.showMapLabels = [&](int kind, bool, const std::vector<Handle<Entity>>&) {
        labels.push_back(kind);
    };
    battleHooks.hideMapLabels = [&](int kind) { labels.push_back(-1 - kind); };
    order(CMD_LAB_SOLDIERS);
    order(CMD_UNLAB_SOLDIER);
    order(CMD_LAB_ITEMS);
    EXPECT_EQ(labels, (std::vector<int>{2, -3, 4}));
    Handle<Entity> profiled;
    int logs = 0;
    view->profileOpener = [&](Handle<Entity> e) { profiled = e; };
    view->combatLogOpener = [&] { ++logs; };
    order(CMD_PROFILE);
    order(CMD_COMBAT_LOG);
    EXPECT_EQ(profiled.get(), &u);
    EXPECT_EQ(logs, 1);
}

TEST_F(MapOrdersTest, CheatsActOnlyInDebugModeAndTheRelationsGoToTheCombatLog) {
    start({{"..."}});
    actorAt({0, 0, 0}, 2);
    EXPECT_FALSE(order(CMD_UNLIM_TU));
    EXPECT_FALSE(battle->unlimitedTU);
    EXPECT_TRUE(order(CMD_DEBUG_TOGGLE));
    EXPECT_TRUE(debugMode);
    applyPendingDomains();  // a domain switched on goes live with the next event
    EXPECT_TRUE(order(CMD_UNLIM_TU));
    EXPECT_TRUE(battle->unlimitedTU);
    battle->alliances.create(3, 3, 0);
    const size_t before = combatLog.size();
    order(CMD_SHOW_RELATION);
    EXPECT_EQ(combatLog.size(), before + 4);
    order(CMD_DEBUG_TOGGLE);
    EXPECT_FALSE(order(CMD_UNLIM_TU));
    debugMode = false;
}

// The teleport cheat used to write a large unit's footprint outside the map at its edge.
TEST_F(MapOrdersTest, TeleportAtTheMapEdgeIsRefused) {
    start({{"...", "..."}});
    Entity& u = actorAt({0, 0, 0}, 2);
    Entity& other = unitAt({1, 1, 0});
    EXPECT_FALSE(teleportOrder(u, {3, 0, 0}));
    EXPECT_FALSE(teleportOrder(u, other.getOrigin()));
    EXPECT_TRUE(teleportOrder(u, {2, 1, 0}));
    EXPECT_EQ(u.getOrigin(), Pos3D(2, 1, 0));
    std::vector<int> shown;
    for (const Shown& m : messages) shown.push_back(m.index);
    EXPECT_EQ(shown, (std::vector<int>{30, 29}));
}

TEST_F(MapOrdersTest, TheRelationTableHasAHeaderAndOneRowAFaction) {
    start({{"..."}});
    battle->alliances.create(3, 3, 0);
    battle->alliances.at(0, 1) = -100;
    battle->alliances.at(2, 2) = 7;
    EXPECT_EQ(relationLines(), (std::vector<std::string>{"       0   1   2", "  0    0-100   0",
                                                         "  1    0   0   0", "  2    0   0   7"}));
}

TEST_F(MapOrdersTest, DisplayModesCycleByNameAndTheFieldOfViewHighlightEndsWithTheTurn) {
    start({{"..."}});
    actorAt({0, 0, 0}, 2);
    battle->renderMode = 0;
    for (int i = 0; i < 4; ++i) order(CMD_NEXT_FOV_MODE);
    order(CMD_PREV_FOV_MODE);
    std::vector<std::string> names;
    for (const Shown& m : messages) names.push_back(std::to_string(m.index) + " " + m.t1);
    EXPECT_EQ(names, (std::vector<std::string>{"0 Unlit", "0 Grayscale", "0 Unlit Grayscale", "0 Normal",
                                               "0 Unlit Grayscale"}));
    EXPECT_EQ(battle->renderMode, 3);
    std::vector<int> highlights;
    for (int i = 0; i < 4; ++i) {
        order(CMD_NEXT_FOV_HL);
        highlights.push_back(battle->secondaryViewMode);
    }
    EXPECT_EQ(highlights, (std::vector<int>{1, 2, 0, 1}));
    order(CMD_END_TURN);
    EXPECT_EQ(battle->secondaryViewMode, 0);
}

TEST_F(MapOrdersTest, FollowersAreShownOnlyInCataclysmAndAtMostOnceIn500Ms) {
    start({{"...", "..."}, {"...", "..."}});
    Entity& leader = actorAt({0, 0, 0}, 2);
    std::vector<int> direct;
    battleHooks.showMsgDirect = [&](int index) { direct.push_back(index); };
    const int mode = gameMode;
    gameMode = GAME_SANDBOX;
    gameTime = 10000;
    order(CMD_HL_FOLLOWERS);
    EXPECT_TRUE(direct.empty());
    gameMode = GAME_CATACLYSM;
    order(CMD_HL_FOLLOWERS);  // nobody follows
    gameTime += 499;
    order(CMD_HL_FOLLOWERS);  // too soon
    EXPECT_EQ(direct, std::vector<int>{134});
    // A unit on the upper level follows ours: the view goes up to it.
    Entity& follower = unitAt({2, 1, 1});
    follower.setAI(std::make_unique<EntityAI>(follower.getHandle(), 0, true));
    follower.getAI()->setFollowTarget(leader.getHandle());
    gameTime += 1;
    order(CMD_HL_FOLLOWERS);
    EXPECT_EQ(direct, std::vector<int>{134});
    EXPECT_EQ(view->getZView(), 1);
    EXPECT_EQ(mapParticleEngine->activeCount(), 1u);
    gameMode = mode;
}

// Switching the reach display left the range of the last flood in place, however stale.
TEST_F(MapOrdersTest, SwitchingThePathDisplayFloodsTheReachAnew) {
    start({{"..."}});
    Entity& u = actorAt({0, 0, 0}, 2);
    for (int press = 1; press <= 3; ++press) {
        dijkstraEntityMovementData::update(u.getHandle());
        ASSERT_NE(dijkstraEntityMovementData::keyOrigin.x, -1);
        order(CMD_NEXT_PATH_VIS);
        EXPECT_EQ(view->pathPreviewMode, press % 3);
        EXPECT_EQ(dijkstraEntityMovementData::keyOrigin.x, -1) << "press " << press;
    }
}

// The walk's preview kept the way and price it was searched with when the smashing switch ("h")
// or the walker's strength changed: no way past a crate he could now smash through, until the
// pointer moved. Taking to the air alone changes the way too: over the gap beside the crate.
TEST_F(MapOrdersTest, TheWalkPreviewFollowsTheSmashingSwitchAndTheWalkersStrength) {
    Entity& u = walkerBeforeACrate();
    order(CMD_NEXT_PATH_VIS);
    ASSERT_EQ(view->pathPreviewMode, 1);
    const Pos3D goal(4, 0, 0);
    pointAt(view->toScreen(Pos2D(goal.x + view->viewOffset.x, goal.y + view->viewOffset.y)));
    view->render();
    ASSERT_TRUE(view->pathCells.empty()) << "no way past the crate without smashing";
    const struct {
        const char* name;
        int order;  ///< 0: none
        int strength;
        bool flying;
        bool through;
    } rows[] = {
        {"h: smashing", CMD_TOG_SMASH, 50, false, true},
        {"too weak to smash", 0, 20, false, false},
        {"flying over the gap", 0, 20, true, true},
        {"landed", 0, 20, false, false},
        {"strong again", 0, 50, false, true},
        {"h again: not smashing", CMD_TOG_SMASH, 50, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.order != 0) {
            EXPECT_TRUE(order(row.order));
        }
        u.setAttribCurrent(ATTRIB_ST, row.strength);
        u.setFlying(row.flying);
        view->render();
        std::vector<Pos3D> path;
        int tu = 0, stamina = 0;
        EXPECT_EQ(battle->findPath(u.getOrigin(), goal, &u, path, tu, stamina), row.through);
        EXPECT_EQ(view->pathCells, path);
        EXPECT_EQ(!view->pathCells.empty() && view->pathCells.back() == goal, row.through);
        // A way not found costs nothing: it kept the price of the straight line tried first.
        EXPECT_EQ(view->pathTUCost, row.through ? tu : 0);
        EXPECT_EQ(view->pathStaminaCost, row.through ? stamina : 0);
    }
}

// The reach shown was flooded again only when the walker's place, time, stamina or smashing
// switch changed: one too weak now to smash the crate was still shown the cells behind it, and
// after the debug command that forgets the side's map (a walk leads only through known cells)
// the cells it could no longer reach. Taking to the air alone floods it again too: over the gap.
TEST_F(MapOrdersTest, TheReachShownFollowsTheWalkersStrengthAndTheSidesMap) {
    Entity& u = walkerBeforeACrate();
    order(CMD_TOG_SMASH);
    order(CMD_NEXT_PATH_VIS);
    order(CMD_NEXT_PATH_VIS);
    ASSERT_EQ(view->pathPreviewMode, 2);
    const struct {
        const char* name;
        int strength;
        bool flying;
        bool through;
    } rows[] = {
        {"strong enough to smash", 50, false, true}, {"too weak to smash", 20, false, false},
        {"flying over the gap", 20, true, true},     {"landed", 20, false, false},
        {"strong again", 50, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        u.setAttribCurrent(ATTRIB_ST, row.strength);
        u.setFlying(row.flying);
        view->render();
        EXPECT_EQ(dijkstraEntityMovementData::isInRange(4, 0, 0), row.through);
    }
    commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, true);
    applyPendingDomains();
    for (const auto& [command, known] : {std::pair{CMD_CLEAR_KMAP, false}, {CMD_FILL_KMAP, true}}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(order(command));
        view->render();
        EXPECT_EQ(dijkstraEntityMovementData::isInRange(1, 0, 0), known);
    }
    commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, false);
}

TEST_F(MapOrdersTest, EndingTheTurnClearsThePreviewsAndScores) {
    start({{"..."}});
    actorAt({0, 0, 0}, 2);
    view->roofView = true;
    view->pathPreviewMode = 2;
    view->setLofPreview(true);
    scoreEnabled[SCORE_TURNS_PASSED][static_cast<size_t>(gameMode)] = 1;  // as a scenario's score line does
    order(CMD_END_TURN);
    EXPECT_EQ(scorekeeper.getScore(SCORE_TURNS_PASSED), 1);
    EXPECT_FALSE(view->roofView);
    EXPECT_EQ(view->pathPreviewMode, 0);
    EXPECT_FALSE(view->lofPreview);
    EXPECT_EQ(battle->phase, PHASE_END_TURN);
}

}  // namespace
