// The screen gallery's battle windows: the abilities list, the priming window and a scanner
// beside units on a small map, with the shipped animations, compared with golden files
// (--update-goldens).
#include <gtest/gtest.h>

#include <string>

#include "battle_windows_fixture.h"
#include "data/item_data.h"
#include "data/race_data.h"
#include "effects/particle2d_data.h"
#include "engine/command.h"
#include "game/scanner_window.h"
#include "interface/command_ids.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "world/items/item.h"
#include "world/world_factories.h"

namespace {

class BattleScreenGalleryTest : public BattleWindowsTest {
protected:
    void SetUp() override {
        BattleWindowsTest::SetUp();
        loadParticles(shippedInterfaceDir() + "/particles2D.xt");
    }
    template <typename Window>
    static ::testing::AssertionResult settled(const std::string& name, Window* const& window,
                                              std::string& text) {
        return screenSettles(name, window, text, stepFrames, screenSeenText);
    }
};

TEST_F(BattleScreenGalleryTest, AbilitiesWindow) {
    Entity& u = start({{"....."}}, {1, 0, 0});
    give(u, {&ability("Flare"), &ability("Field Dressing", SA_SELECTABLE_ALWAYS, 12, 7),
             &ability("Beacon", SA_SELECTABLE_ALWAYS, 0, 4)});
    applyPendingDomains();
    view->input(Command(CMD_USE_INTRINSIC));
    applyPendingDomains();
    ASSERT_NE(abilitiesConsole, nullptr);
    std::string text;
    ASSERT_TRUE(settled("screen_abilities.txt", abilitiesConsole, text));
    EXPECT_TRUE(matchesGoldenFile("screen_abilities.txt", text));
}

TEST_F(BattleScreenGalleryTest, PrimingWindow) {
    const Records::Biped body = Records::biped();
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& u = start({{"....."}}, {1, 0, 0});
    ItemData& kind = addRecord(itemCompendium, "Grenade", "Frag Grenade");
    kind.itemType = ITEM_GR;
    kind.grenadeUseType = GRENADE_USE_PRIME;
    Handle<Item> grenade = WorldFactories::createItem(&kind);
    ASSERT_TRUE(grenade->moveToSlot(u.getHandle(), body.rightHand, false));
    applyPendingDomains();
    view->input(Command(CMD_PRIME_MAN_R));
    applyPendingDomains();
    ASSERT_NE(primeConsole, nullptr);
    std::string text;
    ASSERT_TRUE(settled("screen_priming.txt", primeConsole, text));
    EXPECT_TRUE(matchesGoldenFile("screen_priming.txt", text));
}

// The shipped motion scan (its blips, interval and circle) around a unit that stepped into its
// cell beside one two cells wide that did the same: blips over the map picture where the circle
// reaches, the picture alone beyond it. The blips animate for as long as the scanner is open, so
// the picture is taken in the step they first show, once the frame and the view have opened.
TEST_F(BattleScreenGalleryTest, ScannerWindow) {
    build({{".....", ".....", ".....", ".....", "....."}, {"     ", "     ", "     ", "     ", "     "}});
    battle->phase = PHASE_FACTION_ACTS;
    battle->getAreaMarks().create(5, 5, 2);
    installBattleWindows(*view);
    RaceData* tallRace = Records::race("Tall", 1, 14, 10, {});
    RaceData* bigRace = Records::race("Big", 2, 8, 6, {});
    tallRace->motionPerStep = bigRace->motionPerStep = 5;
    Handle<Entity> tall = WorldFactories::createEntity(Records::entity("Tall", "Tall", tallRace));
    Handle<Entity> big = WorldFactories::createEntity(Records::entity("Big", "Big", bigRace));
    for (Handle<Entity> h : {tall, big}) us->addMember(h, true);
    tall->changePos({0, 1, 0}, false);
    big->changePos({2, 3, 0}, false);
    tall->move({1, 1, 0}, 0, true, true);
    big->move({3, 3, 0}, 0, true, true);
    step();  // the map picture the scanner copies

    SpecialAbilityEffect effect;
    effect.effectType = SA_EFFECT_SCANNER;
    effect.range = IntRange(1, 2);
    effect.scan = SA_SCAN_MOTION;
    effect.vRange = 1;
    effect.aoeShape = AOE_SHAPE_CIRCLE;
    effect.aoeVis = SA_VIS_ANY;
    effect.interval = 1;
    for (const char* name : {"ScanBlip0", "ScanBlip1", "ScanBlip2"}) {
        const Particle2D::ParticleData* p = nullptr;
        ASSERT_TRUE(getParticle2D(name, p));
        effect.blip.push_back(p);
    }
    applyPendingDomains();
    battleHooks.openScanner({2, 2, 0}, effect, tall, Rect());
    applyPendingDomains();
    ASSERT_NE(scannerConsole, nullptr);
    const auto open = [] {
        return scannerConsole->getState() == CONSOLE_SHOWN &&
               scannerConsole->getView()->getState() == CONSOLE_SHOWN;
    };
    for (int i = 0; i < 1000 && scannerConsole && !open(); ++i) step();
    ASSERT_TRUE(scannerConsole && open()) << "screen_scanner.txt never settled";
    step();
    EXPECT_TRUE(matchesGoldenFile("screen_scanner.txt", screenSeenText(scannerConsole->getRect())));
}

}  // namespace
