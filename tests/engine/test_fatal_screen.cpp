#include <ctime>
#include <fstream>

#include "started_engine.h"
#include "support/console_text.h"

namespace {

class FatalScreen : public StartedEngine {
protected:
    // The child of a death test runs SetUp again, with a folder and a log file named with its own
    // pid, and ends without TearDown. In the death statement it moves into the parent's folder
    // (which the parent removes) and drops its own folder and log file (the open log keeps writing
    // to the unlinked file), leaving its pid for the parent to check.
    void moveIntoParentsFolder() {
        const std::filesystem::path own = dir_;
        dir_ = scratchFolder(::getppid());
        std::filesystem::current_path(dir_);
        std::filesystem::remove_all(own);
        std::filesystem::remove(logPathOf(::getpid()));
        std::ofstream(dir_ / "child.pid") << ::getpid();
    }

    // Each run of these tests used to leave the child's log file in the temporary folder.
    void expectNoFolderOfTheChild() {
        int child = 0;
        std::ifstream(dir_ / "child.pid") >> child;
        ASSERT_NE(child, 0);
        EXPECT_FALSE(std::filesystem::exists(scratchFolder(child)))
            << "the child's scratch folder was left behind";
        EXPECT_FALSE(std::filesystem::exists(logPathOf(child))) << "the child's log file was left behind";
    }
};

std::string rowText(const XConsole& c, int y) {
    std::string s;
    for (int x = 0; x < c.getWidth(); ++x) s += glyphText(c.getGlyph(x, y));
    return s;
}

TEST_F(FatalScreen, BoxIsABlackBandWithTheTextCentredInRed) {
    XRoot& root = *engine.getRootConsole();
    auto* under = new XConsole(&root, 160, 60, 0, 0);
    under->fillBackColor(blue5);
    root.compose();
    drawFatalBox(
        root, "Encountered a fatal error and must close\n(see run.log for details)\n\nPress any key to exit");
    // Four lines: the band runs from row 27 to row 32, the text from row 28.
    EXPECT_EQ(root.getBackColor(0, 26), blue5);
    for (int y = 27; y <= 32; ++y) EXPECT_EQ(root.getBackColor(80, y), black) << "row " << y;
    EXPECT_EQ(root.getBackColor(0, 33), blue5);
    const std::string first = rowText(root, 28);
    const size_t at = first.find("Encountered a fatal error and must close");
    ASSERT_NE(at, std::string::npos) << first;
    EXPECT_EQ(at, 80u - 40u / 2u);
    EXPECT_EQ(root.getForeColor(static_cast<int>(at), 28), red5);
    EXPECT_NE(rowText(root, 29).find("(see run.log for details)"), std::string::npos);
    EXPECT_EQ(rowText(root, 30), std::string(160, ' '));
    EXPECT_NE(rowText(root, 31).find("Press any key to exit"), std::string::npos);
}

TEST_F(FatalScreen, BackslashesOfLogTextsArePrinted) {
    XRoot& root = *engine.getRootConsole();
    drawFatalBox(root, "C:\\f1\\path");
    EXPECT_NE(rowText(root, 30).find("C:\\f1\\path"), std::string::npos) << rowText(root, 30);
}

Uint32 pressKeyLater(Uint32, void*) {
    // How much processor time the waiting screen used so far, for the parent to read.
    std::ofstream("cpu.txt") << static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
    return 0;
}

// The waiting loop used to poll flat out; mouse motion must not end it, a key does (code 1).
TEST_F(FatalScreen, WaitsAsleepIgnoresMotionAndEndsOnAKey) {
    // SDL's timer thread must exist in the child: start it afresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EXIT(
        {
            moveIntoParentsFolder();
            JLog::setCallback(showFatalScreen);
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            SDL_PushEvent(&motion);
            SDL_AddTimer(400, pressKeyLater, nullptr);
            const std::clock_t before = std::clock();
            std::ofstream("start.txt") << static_cast<double>(before) / CLOCKS_PER_SEC;
            logFatal("Something broke", "here()");
        },
        ::testing::ExitedWithCode(1), "");
    expectNoFolderOfTheChild();
    double start = 0, cpu = 0;
    std::ifstream(dir_ / "start.txt") >> start;
    std::ifstream in(dir_ / "cpu.txt");
    ASSERT_TRUE(in.good()) << "the screen ended before the key came";
    in >> cpu;
    EXPECT_LT(cpu - start, 0.2) << "processor seconds used while waiting 0.4 s";
}

// A failure before the window existed used to end the program with no text anywhere.
TEST_F(FatalScreen, FatalBeforeTheRootExistsEndsAtOnceOnStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // SDL's timer thread runs: no bare fork
    engine.destroyRoot();
    ASSERT_EXIT(
        {
            moveIntoParentsFolder();
            JLog::setCallback(showFatalScreen);
            logFatal("Too early", "KILN_Init()");
        },
        ::testing::ExitedWithCode(1), "^FATAL ERROR: Too early \\| KILN_Init\\(\\)\n$");
    expectNoFolderOfTheChild();
}

Uint32 saveRowsAndPressKey(Uint32, void*) {
    // What the screen shows by now, for the parent to read; then the key that ends it.
    std::ofstream out("rows.txt");
    for (int y = 0; y < 60; ++y) out << rowText(*engine.getRootConsole(), y) << "\n";
    out.close();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&e);
    return 0;
}

TEST_F(FatalScreen, StartUpMessageShowsItsTextAndEndsOnAButton) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string message =
        "Unable to load mod created for Quarrow 0.9 (you are using Quarrow 1.0)\n"
        "Please update the mod or use the proper Quarrow version";
    ASSERT_EXIT(
        {
            moveIntoParentsFolder();
            SDL_AddTimer(200, saveRowsAndPressKey, nullptr);
            showFatalMessage(message);
        },
        ::testing::ExitedWithCode(1), "");
    expectNoFolderOfTheChild();
    std::ifstream in(dir_ / "rows.txt");
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 60u) << "the screen ended before the button came";
    // Four lines (the message's two, an empty one, the prompt) centred on row 30: the text
    // starts at row 28.
    const std::string first = "Unable to load mod created for Quarrow 0.9 (you are using Quarrow 1.0)";
    EXPECT_EQ(rows[28].find(first), 80u - first.size() / 2) << rows[28];
    EXPECT_NE(rows[29].find("Please update the mod or use the proper Quarrow version"), std::string::npos);
    EXPECT_EQ(rows[30], std::string(160, ' '));
    EXPECT_NE(rows[31].find("Press any key to exit"), std::string::npos) << rows[31];
}

TEST_F(FatalScreen, StartUpMessageWithoutAWindowGoesToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    engine.destroyRoot();
    ASSERT_EXIT(
        {
            moveIntoParentsFolder();
            showFatalMessage("Cannot start");
        },
        ::testing::ExitedWithCode(1), "^Cannot start\n$");
    expectNoFolderOfTheChild();
}

}  // namespace
