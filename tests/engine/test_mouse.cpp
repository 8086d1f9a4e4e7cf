/*
 * Feeds pixel positions to the mouse and checks which console becomes the hover, using consoles
 * that log the calls they get. The log is shared by the tests and outlives each one, so a test
 * clears it before its first motion. The consoles stand side by side on the root, so a motion's
 * column picks the one that is hit.
 */
#include <functional>

#include "started_engine.h"

namespace {

std::vector<std::string> hoverCalls;

class Hoverable : public XConsole {
public:
    Hoverable(XConsole* parent, const std::string& name, int x, bool accepts)
        : XConsole(parent, 10, 10, x, 0), name_(name), accepts_(accepts) {}
    bool hoverBegin() override {
        hoverCalls.push_back(name_ + ":begin");
        return accepts_;
    }
    void hoverEnd() override {
        hoverCalls.push_back(name_ + ":end");
        // Runs after the logging, so the end is on record before the callback removes any console.
        if (onEnd) onEnd();
    }
    std::function<void()> onEnd;

private:
    std::string name_;
    bool accepts_;
};

class MouseTest : public StartedEngine {};

TEST_F(MouseTest, HoverFollowsTheConsoleUnderThePointer) {
    hoverCalls.clear();
    XRoot& root = *engine.getRootConsole();
    auto* a = new Hoverable(&root, "a", 0, true);
    new Hoverable(&root, "shy", 20, false);
    // With cells of 6 x 12 pixels, x = 20 falls in column 3 and y = 49 in row 4.
    mouse->onMotion(6 * 3 + 2, 12 * 4 + 1);
    EXPECT_EQ(mouse->getCell(), Pos2D(3, 4));
    EXPECT_TRUE(mouse->isHovering(a));
    mouse->onMotion(6 * 5, 12 * 5);  // the same console: nothing new
    EXPECT_EQ(hoverCalls, std::vector<std::string>{"a:begin"});

    mouse->onMotion(6 * 21, 12 * 2);
    EXPECT_EQ(hoverCalls, (std::vector<std::string>{"a:begin", "a:end", "shy:begin"}));
    EXPECT_EQ(mouse->getHover(), nullptr) << "a console that refuses never becomes the hover";

    // Makes the hover non-null again; otherwise the null check after the removal would prove
    // nothing.
    mouse->onMotion(6 * 2, 12 * 2);
    EXPECT_TRUE(mouse->isHovering(a));
    root.removeChild(a);
    EXPECT_EQ(mouse->getHover(), nullptr) << "a deleted console is forgotten";
}

// A button closing its tooltip as the pointer leaves it, onto that very tooltip: the tooltip
// was deleted and then told that the pointer had entered it.
TEST_F(MouseTest, AHoverEndThatClosesTheConsoleUnderThePointerLeavesWhatIsBelow) {
    hoverCalls.clear();
    XRoot& root = *engine.getRootConsole();
    auto* button = new Hoverable(&root, "button", 0, true);
    auto* tooltip = new Hoverable(&root, "tooltip", 10, true);
    button->onEnd = [&] { root.removeChild(tooltip); };
    mouse->onMotion(6 * 2, 12 * 2);
    // Column 12 lies in the tooltip's columns 10 to 19, but the button's end removes it first, so
    // no "tooltip:begin" is logged.
    mouse->onMotion(6 * 12, 12 * 2);
    EXPECT_EQ(hoverCalls, (std::vector<std::string>{"button:begin", "button:end"}));
    EXPECT_TRUE(mouse->isHovering(&root));
}

}  // namespace
