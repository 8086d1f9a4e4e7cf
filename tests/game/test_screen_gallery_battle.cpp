// The screen gallery's battle windows: the abilities list and the priming window beside a unit
// on a small map, with the shipped animations, compared with golden files (--update-goldens).
#include <gtest/gtest.h>

#include <string>

#include "battle_windows_fixture.h"
#include "data/item_data.h"
#include "engine/command.h"
#include "interface/command_ids.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "world/item.h"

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
        return screenSettles(name, window, text, step, screenText);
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

}  // namespace
