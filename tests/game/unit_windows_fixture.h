#pragma once
// Test support for the unit windows and the combat log: the headless screen with the window
// fakes, these windows' own particles (tests/fixtures/interface/unit_windows_particles2D.xt:
// every window template sends all its triggers at its birth), and helpers to step a window
// until it is settled or closed.

#include <string>

#include "interface/window_fixture.h"

class UnitWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        loadParticles(std::string(VANGUARD_FIXTURES_DIR) + "/interface/unit_windows_particles2D.xt");
    }

    /// Steps until the console and its children are settled; false when they never are.
    static bool settle(const Console& window) {
        for (int i = 0; i < 50; ++i) {
            if (window.getState() == CONSOLE_SHOWN && window.isSettled()) return true;
            step();
        }
        return false;
    }
    /// Steps past a closing fade.
    static void stepPastFade() { step(40); }
};
