#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "support/console_text.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string> calls;

// A console that reports what reaches it and can act on it (close itself, open a window).
class Probe : public XConsole {
public:
    Probe(XConsole* parent, const std::string& name, int x = 0, int y = 0, int w = 4, int h = 2)
        : XConsole(parent, w, h, x, y), name_(name) {}
    bool input(const Command& c) override {
        calls.push_back(name_ + ":in" + std::to_string(c.id));
        if (onInput) onInput(c);
        return takes;
    }
    void inputAscii(int code, int kind) override {
        calls.push_back(name_ + ":ascii" + std::to_string(code) + "/" + std::to_string(kind));
    }
    void update() override {
        calls.push_back(name_ + ":up");
        if (onUpdate) onUpdate();
    }
    bool takes = false;
    std::function<void(const Command&)> onInput;
    std::function<void()> onUpdate;

private:
    std::string name_;
};

// A console that runs something as it is deleted (a window closing what it opened).
class Owner : public XConsole {
public:
    explicit Owner(XConsole* parent) : XConsole(parent, 4, 2, 0, 0) {}
    ~Owner() override {
        if (onDelete) onDelete();
    }
    std::function<void()> onDelete;
};

class ConsoleTreeTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        buildNamedColors();
        calls.clear();
    }
    void TearDown() override {
        commandMgr = nullptr;
        LogCapture::TearDown();
    }
};

TEST_F(ConsoleTreeTest, KeyCommandsGoToTheLastChildFirst) {
    XRoot root(20, 10);
    auto* a = new Probe(&root, "a");
    auto* b = new Probe(&root, "b");
    EXPECT_FALSE(root.input(Command(7)));
    EXPECT_EQ(calls, (std::vector<std::string>{"b:in7", "a:in7"}));
    calls.clear();
    b->takes = true;
    EXPECT_TRUE(root.input(Command(7)));
    EXPECT_EQ(calls, std::vector<std::string>{"b:in7"});
    calls.clear();
    root.setHidden(true);
    EXPECT_FALSE(root.input(Command(7)));
    EXPECT_TRUE(calls.empty());
    (void)a;
}

TEST_F(ConsoleTreeTest, MouseCommandsGoOnlyToTheConsolesUnderThePointer) {
    XRoot root(20, 10);
    new Probe(&root, "left", 0, 0);
    new Probe(&root, "right", 10, 0);
    root.input(Command(9, Pos2D(11, 1)));
    EXPECT_EQ(calls, std::vector<std::string>{"right:in9"});
}

TEST_F(ConsoleTreeTest, FindConsoleAtTakesTheFrontMostVisibleChild) {
    XRoot root(20, 10);
    auto* a = new Probe(&root, "a", 0, 0, 10, 5);
    auto* inner = new Probe(a, "inner", 2, 2, 3, 2);
    auto* b = new Probe(&root, "b", 5, 0, 10, 5);
    EXPECT_EQ(root.findConsoleAt(Pos2D(6, 1)), b);
    EXPECT_EQ(root.findConsoleAt(Pos2D(2, 3)), inner);
    b->setHidden(true);
    EXPECT_EQ(root.findConsoleAt(Pos2D(6, 1)), a);
    EXPECT_EQ(root.findConsoleAt(Pos2D(19, 9)), &root);
    EXPECT_EQ(root.findConsoleAt(Pos2D(20, 0)), nullptr);
}

// Windows that closed themselves during input or update were deleted while the walk still
// held them, and the walk went on over a changed list.
TEST_F(ConsoleTreeTest, ConsolesRemovedDuringAWalkAreDeletedAfterIt) {
    XRoot root(20, 10);
    auto* a = new Probe(&root, "a");
    auto* b = new Probe(&root, "b");
    auto* c = new Probe(&root, "c");
    new Probe(b, "b1");
    a->onUpdate = [&] { root.removeChild(a); };
    b->onUpdate = [&] {
        root.removeChild(c);
        b->clearChildren();
    };
    root.update();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:up", "b:up"}));
    ASSERT_EQ(root.getLayers().size(), 2u);
    EXPECT_EQ(root.getLayers()[0], std::vector<XConsole*>{b});
    EXPECT_TRUE(root.getLayers()[1].empty());
    calls.clear();
    root.update();
    EXPECT_EQ(calls, std::vector<std::string>{"b:up"});

    calls.clear();
    b->onInput = [&](const Command&) { root.removeChildrenExcept(nullptr); };
    root.input(Command(3));
    EXPECT_FALSE(root.hasChildren());
    EXPECT_EQ(calls, std::vector<std::string>{"b:in3"});
}

// Moving a console (or one of its ancestors) after one of its children was removed in the same
// walk called setPos on the removed child's empty slot.
TEST_F(ConsoleTreeTest, MovingAParentWithAChildRemovedInTheSameWalkMovesTheRest) {
    XRoot root(40, 20);
    auto* outer = new Probe(&root, "outer", 1, 1, 30, 10);
    auto* parent = new Probe(outer, "parent", 2, 2, 20, 6);
    auto* gone = new Probe(parent, "gone", 0, 0);
    auto* kept = new Probe(parent, "kept", 3, 1);
    {
        XTreeHold hold;
        parent->removeChild(gone);
        parent->setPos(Pos2D(4, 3));
        EXPECT_EQ(kept->getAbsPos(), Pos2D(1 + 4 + 3, 1 + 3 + 1));
        outer->setPos(Pos2D(5, 2));
        EXPECT_EQ(kept->getAbsPos(), Pos2D(5 + 4 + 3, 2 + 3 + 1));
    }
    EXPECT_EQ(root.findConsoleAt(Pos2D(12, 6)), kept);
}

// A child's destructor that removed a sibling shifted the list under the loop: it ran past the
// end and deleted the console it was to keep.
TEST_F(ConsoleTreeTest, RemovingAllButOneSurvivesADestructorThatRemovesASibling) {
    bool keptGone = false;  // before the root: the root's end deletes keptChild, which sets it
    XRoot root(20, 10);
    auto* kept = new Probe(&root, "kept");
    auto* tooltip = new Owner(&root);
    auto* window = new Owner(&root);
    auto* keptChild = new Owner(kept);
    keptChild->onDelete = [&] { keptGone = true; };
    window->onDelete = [&] { root.removeChild(tooltip); };
    root.removeChildrenExcept(kept);
    EXPECT_FALSE(keptGone);
    ASSERT_EQ(root.getLayers().size(), 2u);
    EXPECT_EQ(root.getLayers()[0], std::vector<XConsole*>{kept});
    EXPECT_EQ(root.findConsoleAt(Pos2D(0, 0)), keptChild);
}

// A console deleted during a walk (one of its own, outside the tree) was left among the
// parents to compact once the walk ended, and compacted after it was freed.
TEST_F(ConsoleTreeTest, AConsoleDeletedDuringAWalkIsNotTouchedAfterIt) {
    XRoot root(20, 10);
    auto* p = new Probe(&root, "p");
    p->onUpdate = [] {
        auto scratch = std::make_unique<XConsole>(nullptr, 4, 2, 0, 0);
        new XConsole(scratch.get(), 2, 1, 0, 0);
    };
    root.update();
    root.update();
    EXPECT_EQ(calls, (std::vector<std::string>{"p:up", "p:up"}));
}

// The program can end inside a walk (F4 quits from a key's input). The consoles still waiting
// for the walk's end were deleted at exit after the list of parents to compact, and their
// destructors took themselves off that freed list.
void endTheProgramInsideAWalk() {
    auto* root = new XRoot(20, 10);  // left to the exit, as the game's root is
    auto* p = new Probe(root, "p");
    auto* c = new Probe(p, "c");
    p->onUpdate = [p, c] {
        p->removeChild(c);
        std::exit(0);
    };
    root->update();
}

TEST_F(ConsoleTreeTest, ProgramEndingInsideAWalkFreesTheWaitingConsolesCleanly) {
    EXPECT_EXIT(endTheProgramInsideAWalk(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleTreeTest, BlitClipsSkipsKeyedCellsAndBlendsWhenTranslucent) {
    XConsole dest(nullptr, 3, 3, 0, 0);
    dest.print(0, 0, "...");
    dest.print(0, 1, "...");
    dest.print(0, 2, "...");
    XConsole src(nullptr, 4, 3, 0, 0);
    src.print(0, 0, "abcd");
    src.print(0, 1, "efgh");
    src.print(0, 2, "ijkl");
    src.setBackColor(1, 1, keyColor, BLEND_SET);
    src.blitTo(&dest, Pos2D(-1, 1));
    EXPECT_EQ(consoleText(dest), "...\nbcd\n.gh\n");

    XConsole faint(nullptr, 1, 1, 0, 0);
    faint.print(0, 0, "z");
    faint.setForeAlpha(0.25f);
    faint.blitTo(&dest, Pos2D(0, 0));
    EXPECT_EQ(dest.getGlyph(0, 0), '.') << "a faint glyph does not replace the one below";
}

// With the text receiver read after the commands ran, a window opened by a key press got that
// same press, and a receiver deleted by its command was called after its deletion.
TEST_F(ConsoleTreeTest, TextReceiverIsTheOneOfTheMomentTheKeyArrived) {
    XCommandMgr mgr;
    commandMgr = &mgr;
    XRoot root(20, 10);
    mgr.setCommandTarget([&](const Command& c) { root.input(c); });
    int domain = mgr.addDomain();
    CommandBinding open;
    open.id = 7;
    open.name = "open";
    open.code = 'o';
    mgr.addCommand(domain, open);
    mgr.setDomainActive(domain, true);

    Probe* window = nullptr;
    auto* opener = new Probe(&root, "opener");
    opener->onInput = [&](const Command& c) {
        if (c.id != 7) return;
        if (!window) {
            window = new Probe(&root, "window");
            mgr.setAsciiReceiver(window);
        } else {
            root.removeChild(window);
        }
    };
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = static_cast<SDLKey>('o');
    mgr.handleEvent(SDL_KEYDOWN, e);
    EXPECT_EQ(calls, std::vector<std::string>{"opener:in7"});

    calls.clear();
    e.key.keysym.sym = static_cast<SDLKey>('x');
    mgr.handleEvent(SDL_KEYDOWN, e);
    EXPECT_EQ(calls, std::vector<std::string>{"window:ascii120/0"});

    calls.clear();
    e.key.keysym.sym = static_cast<SDLKey>('o');
    mgr.handleEvent(SDL_KEYDOWN, e);  // closes the window: it must not hear the key
    EXPECT_EQ(calls, (std::vector<std::string>{"window:in7", "opener:in7"}));
    EXPECT_EQ(mgr.getAsciiReceiver(), nullptr);
}

}  // namespace
