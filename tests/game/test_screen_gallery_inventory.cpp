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
    using ScreenTest::command;
    using ScreenTest::loadParticles;
    using ScreenTest::root;
    using ScreenTest::screenBackMarks;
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

// Esc, or a second line chosen, ended the selection but left the line that had been selected in
// its highlight's green: the Rifle still looked selected after Esc, so "u" and "0" seemed to do
// nothing, until the window was closed and opened again.
TEST_F(InventoryScreenGalleryTest, TheLineOfAnEndedSelectionLosesItsHighlight) {
    Entity& unit = ranger();
    carry(unit, thing("Rifle", ITEM_WE, 2), kit[0]);
    carry(unit, thing("Knife"), kit[2]);
    window->open(unit.getHandle());
    std::string text;
    ASSERT_TRUE(screenSettles("inventory", window, text, GalleryRig::stepFrames, GalleryRig::screenSeenText));
    auto backOf = [&](size_t line) {
        const CInvItem* l = window->getEquipment()->itemLines.at(line);
        const Pos2D at = l->toScreen(Pos2D(0, 0));
        return GalleryRig::screenBackMarks(Rect(at.x, at.y, l->getWidth(), 1));
    };
    const std::string plain = std::string(kInvLineWidth, '.') + "\n";
    const std::string lit = std::string(kInvLineWidth, '#') + "\n";
    const auto settle = [&](const char* step) {
        ASSERT_TRUE(screenSettles(step, window, text, GalleryRig::stepFrames, GalleryRig::screenSeenText));
    };
    ASSERT_EQ(backOf(0), plain);
    window->typeKey('a', 0);
    settle("the Rifle selected");
    ASSERT_EQ(backOf(0), lit);

    EXPECT_TRUE(GalleryRig::command(CMD_INV_CANCEL));
    settle("Esc");
    ASSERT_EQ(window->getSelectionText(), nullptr);
    EXPECT_EQ(backOf(0), plain) << "Esc: the Rifle no longer looks selected";

    window->typeKey('a', 0);
    settle("the Rifle again");
    window->typeKey('b', 0);
    settle("the Knife");
    ASSERT_EQ(window->getSelectionText()->getText(), "Knife");
    EXPECT_EQ(backOf(0), plain) << "a second line chosen: the Rifle no longer looks selected";
    EXPECT_EQ(backOf(1), lit);
}

}  // namespace
