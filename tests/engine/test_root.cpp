/*
 * Composes small consoles into a root console and checks which glyphs, colours and owners end up
 * in its cells. A console enters the draw list of a layer when it is created under the root;
 * compose() then works from the front console backwards and stamps the records of the cells it
 * fills with the frame's number. One test compares the result with a plain back-to-front painter,
 * the others pin down single rules.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/font.h"
#include "engine/root.h"
#include "support/console_text.h"
#include "support/log_capture.h"

namespace {

// Two font positions, the second wide, without any sheets: enough for composition.
class RootTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        buildNamedColors();
        auto& types = engine.getFontTypes();
        types.clear();
        glyphMaps.clear();
        types.resize(2);
        types[0].init(false, 32, 8);
        types[1].init(true, 32, 8);
    }
    void TearDown() override {
        engine.getFontTypes().clear();
        glyphMaps.clear();
        LogCapture::TearDown();
    }
};

// Gives a reproducible colour for i; the multipliers are odd, so a channel repeats only after 256
// steps. shade(5) is (185, 199, 9).
XColor shade(int i) {
    return XColor(static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 91 % 256),
                  static_cast<uint8_t>(i * 53 % 256));
}

void fillPattern(XConsole& c, int seed) {
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            // Every third value of i gives a blank, so compositions meet empty cells too: with
            // seed 1, cell (0, 0) has i = 1 and 'B', cell (2, 0) has i = 15 and a blank.
            int i = seed + x * 7 + y * 13;
            c.setGlyph(x, y, i % 3 == 0 ? 32 : 'A' + i % 26, shade(i));
            c.setBackColor(x, y, shade(i + 5), BLEND_SET);
        }
}

// Back to front, each console painted over what lies behind it: the order a simple painter
// would use, and what composing front to back must equal wherever at most one translucent
// console covers a cell.
std::vector<XCell> paintersReference(XRoot& root) {
    // Starts from the root's own cells, so it must run before compose() overwrites them.
    std::vector<XCell> out(root.getCells());
    for (const auto& layer : root.getLayers())
        for (XConsole* c : layer) {
            if (!c->isVisible() || !c->isOnScreen()) continue;
            for (int ly = 0; ly < c->getHeight(); ++ly)
                for (int lx = 0; lx < c->getWidth(); ++lx) {
                    const XCell& src = c->getCell(lx, ly);
                    // Local cells become screen cells here; a console at x = -2 has its columns 0
                    // and 1 cut off and column 2 at the left edge.
                    const int x = c->getAbsPos().x + lx, y = c->getAbsPos().y + ly;
                    if (src.back == keyColor || x < 0 || y < 0 || x >= root.getWidth() ||
                        y >= root.getHeight())
                        continue;
                    XCell& dst = out[static_cast<size_t>(y) * root.getWidth() + x];
                    if (c->isOpaque())
                        dst = src;
                    else
                        blendCellOver(dst, src, c->getForeAlpha(), c->getBackAlpha(), true);
                }
        }
    return out;
}

TEST_F(RootTest, ComposedLayersMatchThePaintersReference) {
    XRoot root(20, 10);
    auto* back = new XConsole(&root, 20, 10, 0, 0);
    fillPattern(*back, 1);
    auto* a = new XConsole(&root, 8, 5, 2, 2);
    fillPattern(*a, 2);
    auto* b = new XConsole(&root, 6, 4, 6, 4);  // after a in layer 0: in front of it
    fillPattern(*b, 3);
    auto* child = new XConsole(a, 3, 2, 1, 1);  // one layer above its parent
    fillPattern(*child, 4);
    auto* keyed = new XConsole(&root, 10, 6, 4, 1, 0, false, 1);
    keyed->fillBackColor();
    keyed->setGlyph(1, 1, 'K', red5);
    keyed->setBackColorRect(2, 2, 3, 2, blue3);
    keyed->setGlyph(3, 3, 'Q', white);
    // The two translucent consoles lie on rows 5 to 8 and 0 to 2, so no cell is under both, as the
    // reference requires. Their foreground alphas fall on either side of one half, which covers
    // both outcomes of the glyph choice.
    auto* faint = new XConsole(&root, 9, 4, -2, 5, 0, false, 2);  // partly off the screen
    fillPattern(*faint, 5);
    faint->setForeAlpha(0.25f);
    faint->setBackAlpha(0.5f);
    auto* strong = new XConsole(&root, 8, 3, 12, 0, 0, false, 2);
    fillPattern(*strong, 6);
    strong->setForeAlpha(0.75f);
    strong->setBackAlpha(0.3f);
    auto* hidden = new XConsole(&root, 20, 10, 0, 0, 0, true, 3);
    fillPattern(*hidden, 7);
    auto* away = new XConsole(&root, 4, 4, 25, 0, 0, false, 3);
    fillPattern(*away, 8);

    ASSERT_EQ(root.getLayers().size(), 4u);
    EXPECT_EQ(root.getLayers()[1].front(), child);

    const std::vector<XCell> expected = paintersReference(root);
    root.compose();
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].differs(root.getCells()[i])) ++wrong;
    EXPECT_EQ(wrong, 0) << consoleText(root);
    EXPECT_NE(root.getCell(5, 2).code, 'K') << "a glyph on a key-coloured back is not shown";
    EXPECT_EQ(root.getCell(7, 4).code, 'Q');
}

// Later consoles lie in front within a layer, so columns 2 and 3, which both consoles cover, show
// '2' until raiseConsole() brings first to the front of layer 0.
TEST_F(RootTest, DrawListLayersAndRaising) {
    XRoot root(10, 5);
    auto* first = new XConsole(&root, 4, 1, 0, 0);
    auto* second = new XConsole(&root, 4, 1, 2, 0);
    first->print(0, 0, "1111");
    second->print(0, 0, "2222");
    root.compose();
    EXPECT_EQ(consoleText(root).substr(0, 10), "112222    ");
    root.raiseConsole(first, 0);
    root.compose();
    EXPECT_EQ(consoleText(root).substr(0, 10), "111122    ");

    auto* high = new XConsole(&root, 2, 1, 0, 1, 0, false, 3);
    // A child goes one layer above its parent, so layer 4 comes into being; removing the parent
    // empties both lists but keeps the layers.
    auto* above = new XConsole(high, 1, 1, 0, 0);
    ASSERT_EQ(root.getLayers().size(), 5u);
    EXPECT_EQ(root.getLayers()[4].front(), above);

    XConsole loose(nullptr, 3, 3, 0, 0);
    new XConsole(&loose, 1, 1, 0, 0);  // its parent is in no draw list: never composed
    EXPECT_EQ(root.getLayers().size(), 5u);
    root.removeChild(high);
    EXPECT_TRUE(root.getLayers()[3].empty());
    EXPECT_TRUE(root.getLayers()[4].empty());
}

// Below half foreground alpha the lower glyph stays and fades towards the mixed back; above it the
// upper glyph takes over, itself faded towards that back. The result tells whether the lower glyph
// was kept. Backs mix by their own alpha: blue 100 and 200 at 0.5 give 150. A blank in front does
// not replace the glyph, so 'B' stays even at 0.75, and a back alpha of 1 fades it fully into the
// new back.
TEST_F(RootTest, BlendRuleFadesTheLowerOrUpperGlyph) {
    XCell behind;
    behind.setGlyph('B', XColor(200, 0, 0));
    behind.back = XColor(0, 0, 100);
    XCell front;
    front.setGlyph('A', XColor(0, 200, 0));
    front.back = XColor(0, 0, 200);

    XCell low = behind;
    EXPECT_TRUE(blendCellOver(low, front, 0.25f, 0.5f, true));
    EXPECT_EQ(low.code, 'B');
    EXPECT_EQ(low.back, XColor(0, 0, 150));
    EXPECT_EQ(low.fore, colorLerp(XColor(200, 0, 0), XColor(0, 0, 150), 0.5f));

    XCell high = behind;
    EXPECT_FALSE(blendCellOver(high, front, 0.75f, 0.5f, true));
    EXPECT_EQ(high.code, 'A');
    EXPECT_EQ(high.fore, colorLerp(XColor(0, 0, 150), XColor(0, 200, 0), 0.5f));

    XCell blankFront = front;
    blankFront.setGlyph(32);
    XCell keep = behind;
    EXPECT_TRUE(blendCellOver(keep, blankFront, 0.75f, 1.0f, true));
    EXPECT_EQ(keep.code, 'B');
    EXPECT_EQ(keep.fore, XColor(0, 0, 200));
}

TEST_F(RootTest, OpaqueFrontHidesTranslucentBehind) {
    XRoot root(4, 1);
    auto* back = new XConsole(&root, 4, 1, 0, 0);
    back->print(0, 0, "bbbb");
    auto* mid = new XConsole(&root, 4, 1, 0, 0);
    mid->print(0, 0, "mmmm");
    mid->setForeAlpha(0.5f);
    auto* front = new XConsole(&root, 2, 1, 0, 0);
    front->print(0, 0, "ff");
    root.compose();
    EXPECT_EQ(consoleText(root), "ffmm\n");
    EXPECT_EQ(root.getCell(0, 0).fore, white);
}

TEST_F(RootTest, StampWrapResetsEveryRecord) {
    XRoot root(3, 1);
    auto* c = new XConsole(&root, 3, 1, 0, 0);
    c->print(0, 0, "abc");
    root.compose();
    // The next frame would be 100001, but compose() starts again at 1. Old records have to be
    // cleared then, or a low stamp from an earlier frame could pass for the new one and keep "xyz"
    // from being drawn.
    root.setFrameStamp(100000);
    c->print(0, 0, "xyz");
    root.compose();
    EXPECT_EQ(root.getFrameStamp(), 1);
    EXPECT_EQ(consoleText(root), "xyz\n");
    EXPECT_EQ(root.getRecord(1, 0).stamp, 1);
}

TEST_F(RootTest, WideConsoleLeftOfTheScreenShowsItsRightHalves) {
    XRoot root(6, 1);
    // Each wide cell takes two screen columns: from x = -3, 'b' covers -1 and 0, 'c' 1 and 2, 'd'
    // 3 and 4. Column 0 therefore shows only the right half of 'b', which its record must say.
    auto* wide = new XConsole(&root, 4, 1, -3, 0, 1);
    ASSERT_TRUE(wide->isWide());
    wide->print(0, 0, "abcd");
    root.compose();
    EXPECT_EQ(consoleText(root), "bccdd \n");
    EXPECT_TRUE(root.getRecord(0, 0).rightHalf);
    EXPECT_FALSE(root.getRecord(1, 0).rightHalf);
    EXPECT_TRUE(root.getRecord(2, 0).rightHalf);
    EXPECT_EQ(root.getRecord(1, 0).owner, wide);
}

TEST_F(RootTest, KeyColouredCellsShowWhatLiesBehind) {
    XRoot root(5, 1);
    auto* back = new XConsole(&root, 5, 1, 0, 0);
    back->print(0, 0, "01234");
    auto* glass = new XConsole(&root, 5, 1, 0, 0);
    // Gives every back the key colour, so a glyph alone stays invisible; column 2 shows because
    // its back is set as well.
    glass->fillBackColor();
    glass->setGlyph(2, 0, 'X');
    glass->setBackColor(2, 0, red5, BLEND_SET);
    root.compose();
    EXPECT_EQ(consoleText(root), "01X34\n");
}

// A resized root kept the owner records of its old size, and the next composition wrote past them.
TEST_F(RootTest, AResizedRootComposesOverItsNewSize) {
    XRoot root(20, 10);
    // Composing once at 200 cells makes records of the old size exist before the root grows to
    // 360.
    root.compose();
    root.resize(30, 12);
    auto* screen = new XConsole(&root, 30, 12, 0, 0);
    fillPattern(*screen, 3);
    root.compose();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) {
            ASSERT_FALSE(root.getCell(x, y).differs(screen->getCell(x, y))) << x << "," << y;
            ASSERT_EQ(root.getRecord(x, y).owner, screen) << x << "," << y;
            ASSERT_EQ(root.getRecord(x, y).stamp, root.getFrameStamp()) << x << "," << y;
        }
}

}  // namespace
