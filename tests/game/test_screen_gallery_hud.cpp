// The screen gallery's head-up display beside a small battle: in orders, while aiming and during
// another side's turn, compared with golden files (--update-goldens rewrites them).
#include <gtest/gtest.h>

#include <string>

#include "data/item_data.h"
#include "engine/root.h"
#include "game/help_window.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"
#include "map_view_fixture.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "toolkit/game_time.h"
#include "world/items/item.h"
#include "world/unit_records.h"

namespace {

struct GalleryHudRecords : WorldTest {
    using WorldTest::Biped;
    using WorldTest::biped;
    using WorldTest::entity;
    using WorldTest::item;
    using WorldTest::newItem;
    void TestBody() override {}
};

class HudScreenGalleryTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        loadParticles(shippedInterfaceDir() + "/particles2D.xt");
        if (inlineColors.empty()) inlineColors.resize(1);
        build({std::vector<std::string>(5, "......."), std::vector<std::string>(5, "       ")});
        const GalleryHudRecords::Biped body = GalleryHudRecords::biped();
        Handle<Entity> h =
            WorldFactories::createEntity(GalleryHudRecords::entity("Ranger", "Ranger", body.race));
        us->addMember(h, true);
        h->changePos(Pos3D(1, 1, 0), false);
        h->setAttribMax(ATTRIB_TU, 60);
        h->setAttribCurrent(ATTRIB_TU, 60);
        setActing(*h.get());
        ItemData* d = GalleryHudRecords::item("Rifle", ITEM_WE, 12);
        d->name = "Rifle";
        d->accuracy = {0, 60, 0, 80};
        d->tuCost = {0, 25, 0, 50};
        rifle = &GalleryHudRecords::newItem(d);
        WorldTestAccess::setCount(*rifle, 12);
        WorldTestAccess::carryDirectly(*h.get(), *rifle, body.rightHand);
        hud = new CHud(&root());
        hud->show();
        hud->update();
    }
    void TearDown() override {
        if (auto* help = dynamic_cast<CHelp*>(helpConsole)) help->removeAll();
        helpTexts.clear();
        helpHistory.assign(kHelpTopicCount, 0);
        if (hud) root().removeChild(hud);
        hud = nullptr;
        MapViewTest::TearDown();
    }
    /// The panel's upper rows, at half past a whole five seconds (the
    /// hidden movement's dots restart every five).
    std::string panel() {
        gameTime = (gameTime / 5000 + 1) * 5000 + 500;
        hud->render();
        // The panel's cells are two screen columns wide: its own cells read better.
        const std::string all = consoleText(*hud);
        size_t end = 0;
        for (int row = 0; row < 26 && end != std::string::npos; ++row) end = all.find('\n', end) + 1;
        return all.substr(0, end);
    }

    CHud* hud = nullptr;
    Item* rifle = nullptr;
};

TEST_F(HudScreenGalleryTest, InOrders) {
    EXPECT_TRUE(matchesGoldenFile("screen_hud_orders.txt", panel()));
}

TEST_F(HudScreenGalleryTest, WhileAiming) {
    view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    view->targetingItem = rifle->getHandle();
    view->targetingMode = ATTACK_MODE_AIMED;
    view->previewTarget = Pos3D(4, 3, 0);
    EXPECT_TRUE(matchesGoldenFile("screen_hud_targeting.txt", panel()));
}

TEST_F(HudScreenGalleryTest, DuringAnotherSidesTurn) {
    Handle<Faction> them =
        WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), true, 0, true));
    battle->factions.push_back(them);
    view->setFocusFaction(us.get());
    battle->currentFaction = them;
    EXPECT_TRUE(matchesGoldenFile("screen_hud_other_side.txt", panel()));
}

// A first-use help panel on the head-up display held its highlight off the screen's edges, so the
// darkening and the dotted outline covered the panel's outermost column and top row: "EN 100"
// read "EN 10", "HP 90" read "HP 9" and the title was gone.
TEST_F(HudScreenGalleryTest, AHelpHighlightLeavesEveryLetterOfThePanel) {
    Entity& unit = *us->getActor().get();
    unit.setAttribMax(ATTRIB_EN, 100);
    unit.setAttribCurrent(ATTRIB_EN, 100);
    unit.setAttribMax(ATTRIB_HP, 90);
    unit.setAttribCurrent(ATTRIB_HP, 90);
    ASSERT_TRUE(loadHelpTexts(shippedInterfaceDir() + "/help.xt"));
    helpHistory.assign(kHelpTopicCount, 1);  // none opens by itself
    const Rect panelRect = hud->getRect();
    for (int topic : {HELP_SCREEN, HELP_HUD_TOP}) {
        const std::string name = "screen_hud_help_" + std::to_string(topic) + ".txt";
        SCOPED_TRACE(name);
        showHelp(topic);
        ASSERT_NE(helpConsole, nullptr);
        std::string text;
        ASSERT_TRUE(screenSettles(name, helpConsole, text, stepFrames, screenSeenText,
                                  Rect(panelRect.x, 0, panelRect.w, 26)));
        EXPECT_TRUE(matchesGoldenFile(name, text));
        // Neither darkened: the last digit keeps the colour of its bar's name at the left edge.
        for (const int row : {11, 12})
            EXPECT_EQ(root().getForeColor(panelRect.x + panelRect.w - 2, row),
                      root().getForeColor(panelRect.x, row))
                << "row " << row;
        dynamic_cast<CHelp*>(helpConsole)->removeAll();
        step();
        ASSERT_EQ(helpConsole, nullptr);
    }
}

}  // namespace
