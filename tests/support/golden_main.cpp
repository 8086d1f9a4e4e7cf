// The main of the test binaries of the layers below the abilities: gtest's own, which also takes
// "--update-goldens" (goldens kept as files are then rewritten).
#include <gtest/gtest.h>

#include "support/golden_files.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    takeUpdateGoldensArgument(argc, argv);
    return RUN_ALL_TESTS();
}
