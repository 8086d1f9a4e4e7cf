#include <gtest/gtest.h>

#include "world/battle_hooks.h"
#include "world/battlescape.h"

TEST(BattleHooks, UninstalledCallsDoNothing) {
    resetBattleHooks();
    EXPECT_FALSE(triggerAbilities(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr));
    SHOW_MSG(3, "a");
    COMBAT_MSG(4);
    EXPECT_FALSE(playBattleSound(Pos3D(1, 1, 1), nullptr, 14));
    EXPECT_EQ(getFocusFaction(), nullptr);
    EXPECT_TRUE(isPosVisibleInView(Pos3D(0, 0, 0)));
}
