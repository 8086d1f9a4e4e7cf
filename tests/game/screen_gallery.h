#pragma once
// The screen gallery's helpers: the shipped interface folder and the wait until a screen stands
// still, whatever its animations do.

#include <gtest/gtest.h>

#include <string>

#include "interface/console.h"
#include "support/screen_harness.h"

inline std::string shippedInterfaceDir() {
    return std::string(VANGUARD_SOURCE_DIR) + "/content/core/interface";
}

/// A harness step function, so any screen test's fixture can use it.
using GalleryStep = void (*)(int);
using GalleryText = std::string (*)(const Rect&);

/// Steps until the console is shown (opened, or a page that never animates) and the text of `area` (its own
/// rectangle when empty) has not changed for half a second of game time; the text then, or a failure naming
/// the screen.
template <typename Window>
::testing::AssertionResult screenSettles(const std::string& name, Window* const& window, std::string& text,
                                         GalleryStep step, GalleryText screen, Rect area = Rect()) {
    std::string last;
    int still = 0;
    for (int i = 0; i < 1000; ++i) {
        step(1);
        if (!window) return ::testing::AssertionFailure() << name << " closed before it settled";
        const std::string now = screen(area.w > 0 ? area : window->getRect());
        still = now == last && !window->isHidden() &&
                        (window->getState() == CONSOLE_SHOWN || window->getState() == CONSOLE_IDLE)
                    ? still + 1
                    : 0;
        last = now;
        if (still * 14 >= 500) {
            text = now;
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << name << " never settled";
}
