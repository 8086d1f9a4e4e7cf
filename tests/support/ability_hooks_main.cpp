// The main of the test binaries of the layers above the abilities: the abilities install their
// entries of the battle hooks once, before any test runs, as the game does at start-up.
#include <gtest/gtest.h>

#include "abilities/ability_hooks.h"
#include "support/golden_files.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    takeUpdateGoldensArgument(argc, argv);
    installAbilityHooks();
    return RUN_ALL_TESTS();
}
