// The screen gallery's inventory: a soldier's window with an item selected, with the shipped
// animations, compared with a golden file (--update-goldens rewrites it).
#include <gtest/gtest.h>

#include <string>

#include "engine/root.h"
#include "interface/inventory.h"
#include "interface/inventory_fixture.h"
#include "interface/window_fixture.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "support/screen_harness.h"

namespace {

/// The headless screen inside a test of the world.
class GalleryRig : public ScreenTest {
public:
    void TestBody() override {}
    void up() { SetUp(); }
    void down() { TearDown(); }
    using ScreenTest::loadParticles;
    using ScreenTest::root;
    using ScreenTest::screenSeenText;
    using ScreenTest::step;
    using ScreenTest::stepFrames;
};

class InventoryScreenGalleryTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        rig.up();
        GalleryRig::loadParticles(shippedInterfaceDir() + "/particles2D.xt");
        hooks.install();
        setWindowServices(&services);
        window = new CInventory(&GalleryRig::root());
    }
    void TearDown() override {
        setWindowServices(nullptr);
        rig.down();
        InventoryTest::TearDown();
    }
    GalleryRig rig;
    RecordingServices services;
    CInventory* window = nullptr;
};

TEST_F(InventoryScreenGalleryTest, WithASelection) {
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    carry(unit, thing("Rifle", ITEM_WE, 2), kit[0]);
    drop(thing("Flare"), Pos3D(1, 1, 0));
    window->open(unit.getHandle());
    std::string text;
    ASSERT_TRUE(screenSettles("inventory", window, text, GalleryRig::stepFrames, GalleryRig::screenSeenText));
    window->typeKey('a', 0);
    ASSERT_NE(window->getSelectionText(), nullptr);
    ASSERT_TRUE(screenSettles("screen_inventory_selection.txt", window, text, GalleryRig::stepFrames,
                              GalleryRig::screenSeenText));
    EXPECT_TRUE(matchesGoldenFile("screen_inventory_selection.txt", text));
}

// After an item went to the ground the header's texts read "ove Lindqvist", "5/61 TU": their
// sweep left the first cell uncoloured whenever a frame was longer than its step.
TEST_F(InventoryScreenGalleryTest, AfterAnItemGoesToTheGround) {
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    window->open(unit.getHandle());
    std::string text;
    ASSERT_TRUE(screenSettles("inventory", window, text, GalleryRig::stepFrames, GalleryRig::screenSeenText));
    window->typeKey('a', 0);
    window->typeKey('0', 2);
    ASSERT_TRUE(screenSettles("screen_inventory_to_ground.txt", window, text, GalleryRig::stepFrames,
                              GalleryRig::screenSeenText));
    EXPECT_NE(text.find("Knife"), std::string::npos);
    EXPECT_TRUE(matchesGoldenFile("screen_inventory_to_ground.txt", text));
}

}  // namespace
