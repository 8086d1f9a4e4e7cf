// The screen gallery's unit windows: the medi-kit, the profile and the combat log over a small
// battle, with the shipped animations, compared with golden files (--update-goldens rewrites).
#include <gtest/gtest.h>

#include <string>

#include "abilities/ability_hooks.h"
#include "abilities/special_ability.h"
#include "data/body_data.h"
#include "game/combat_log_window.h"
#include "game/medkit_window.h"
#include "game/minilog.h"
#include "game/profile_window.h"
#include "interface/interface_hooks.h"
#include "interface/layout.h"
#include "interface/message_loaders.h"
#include "interface/message_log.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "unit_windows_fixture.h"
#include "world/items/item.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"

namespace {

class UnitScreenGalleryTest : public UnitWorldTest {
protected:
    void SetUp() override {
        UnitWorldTest::SetUp();
        installAbilityHooks();
        loadParticles(shippedInterfaceDir() + "/particles2D.xt");
    }
    void TearDown() override {
        for (Console* c : {static_cast<Console*>(medkitConsole), static_cast<Console*>(profileConsole)})
            if (c) root().removeChild(c);
        step();
        combatLog.clear();
        minilogLog.clear();
        clearMessageDatasets();
        UnitWorldTest::TearDown();
    }
    template <typename Window>
    static ::testing::AssertionResult settled(const std::string& name, Window* const& window,
                                              std::string& text, Rect area = Rect()) {
        return screenSettles(name, window, text, stepFrames, screenSeenText, area);
    }
    /// A soldier with every statistic set apart.
    Entity& soldier(const std::string& name) {
        Entity& u = unit(name, "Human", 3);
        const int values[12][2] = {{54, 60}, {40, 80}, {25, 30}, {50, 50}, {70, 100}, {35, 40},
                                   {61, 61}, {45, 45}, {33, 33}, {20, 20}, {0, 10},   {151, 200}};
        for (int a = 0; a < 12; ++a) setStat(u, a, values[a][0], values[a][1]);
        u.setWounds(1, 2);
        u.getArmorValues() = {12, 10, 10, 8, 0};
        return u;
    }
    static SpecialAbilityData* kitFunction(const std::string& name, int effect, int tu) {
        auto a = std::make_unique<SpecialAbilityData>();
        a->id = static_cast<int>(specialAbilityCompendium.size());
        a->tag = a->name = name;
        a->triggerType = SA_TRIGGER_MEDKIT_FUNCTION;
        a->TU_TYPE = SA_USE_TIME_ABSOLUTE;
        a->TU_COST = tu;
        a->effects.push_back(std::make_unique<SpecialAbilityEffect>());
        a->effects.back()->effectType = effect;
        a->effects.back()->healHp = 2;
        specialAbilityCompendium.push_back(std::move(a));
        return specialAbilityCompendium.back().get();
    }
};

TEST_F(UnitScreenGalleryTest, Medkit) {
    Entity& user = soldier("Ann");
    Entity& patient = soldier("Bob");
    Item& kit = UnitRecords::newItem(UnitRecords::item("Medikit", ITEM_GE));
    kit.setSpecialAbilities(std::make_unique<SpecialAbilities>(
        std::vector<SpecialAbilityData*>{kitFunction("Bandage", SA_EFFECT_MED_HEAL, 12),
                                         kitFunction("Painkiller", SA_EFFECT_MED_PAINKILLER, 5)}));
    ManualUse use;
    use.openMedikit(user.getHandle(), patient.getHandle(), kit.getHandle());
    ASSERT_NE(openMedkit(use, &root()), nullptr);
    std::string text;
    ASSERT_TRUE(settled("screen_medkit.txt", medkitConsole, text));
    EXPECT_TRUE(matchesGoldenFile("screen_medkit.txt", text));
}

TEST_F(UnitScreenGalleryTest, Profile) {
    ASSERT_NE(showProfile(soldier("Medic").getHandle(), &root()), nullptr);
    std::string text;
    ASSERT_TRUE(settled("screen_profile.txt", profileConsole, text));
    // The title lost its first letter, the scale its digits and the rules their every other dash.
    EXPECT_TRUE(matchesGoldenFile("screen_profile.txt", text));
    // The bars had holes where a frame passed two of their cells at once.
    EXPECT_TRUE(matchesGoldenFile("screen_profile_bars.txt", screenBackMarks(profileConsole->getRect())));
}

TEST_F(UnitScreenGalleryTest, CombatLog) {
    // The lines print in black and take their colour from their style's opening.
    const std::string messages = std::string(VANGUARD_SOURCE_DIR) + "/content/core/messages/";
    ASSERT_TRUE(loadCombatMessageStyles(messages + "combat_styles.xt"));
    ASSERT_TRUE(processCombatMessageStyles());
    auto* window = new CCombatLog(&root());
    for (int i = 0; i < 60; ++i)
        combatLog.add(makeRawMessage("Line " + std::to_string(i) + " of the fight."));
    openCombatLog();
    Console* held = window;
    std::string text;
    const bool ok = settled("screen_combat_log.txt", held, text, combatLogRect);
    root().removeChild(window);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(matchesGoldenFile("screen_combat_log.txt", text));
}

// A repeat whose marker had no room on its message's last line added the whole text again,
// " <x2>" after it, so two hits read as three: the marker now stands on a line of its own.
TEST_F(UnitScreenGalleryTest, RepeatsInTheMinilogAndTheCombatLog) {
    const std::string messages = std::string(VANGUARD_SOURCE_DIR) + "/content/core/messages/";
    ASSERT_TRUE(loadCombatMessageStyles(messages + "combat_styles.xt"));
    ASSERT_TRUE(processCombatMessageStyles());
    ASSERT_TRUE(loadCombatMessages(messages + "combat.xt"));
    ASSERT_TRUE(processCombatMessages());
    installInterfaceHooks();
    // The battle's start: the minilog's log filled with blank lines, then the first message.
    battleHooks.resetMessageLogs();
    auto* minilog = new CMinilog(&root());
    minilog->open(-1);
    const std::string tank = "Tank, Tracked is hit by a plasma bolt.";
    const std::string blast = "Pranav Chaudhry is caught in the blast of a Fuel Barrel explosion.";
    const std::pair<std::string, int> posts[] = {{tank, 2}, {blast, 3}, {tank, 10}};
    for (const auto& [text, times] : posts)
        for (int k = 0; k < times; ++k) {
            combatLog.add(makeRawMessage(text));
            stepFrames(2);
        }
    Console* heldMinilog = minilog;
    std::string text;
    bool ok = settled("screen_minilog_repeats.txt", heldMinilog, text, minilogRect);
    root().removeChild(minilog);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(matchesGoldenFile("screen_minilog_repeats.txt", text));

    auto* window = new CCombatLog(&root());
    openCombatLog();
    Console* held = window;
    ok = settled("screen_combat_log_repeats.txt", held, text, combatLogRect);
    root().removeChild(window);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(matchesGoldenFile("screen_combat_log_repeats.txt", text));
}

}  // namespace
