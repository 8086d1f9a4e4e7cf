// The screen gallery's head-up display beside a small battle: in orders, while aiming and during
// another side's turn, compared with golden files (--update-goldens rewrites them).
#include <gtest/gtest.h>

#include <string>

#include "data/item_data.h"
#include "engine/root.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/message_data.h"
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

}  // namespace
