// Console locations: the cells every one of the 50 locations stands for on consoles of four
// sizes, with and without a title, the order particles are spawned in, the end points of the
// streams, the random points and the fatal failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "effects/particle2d.h"
#include "effects/particle2d_data.h"
#include "interface/console.h"
#include "interface/widgets.h"
#include "support/log_capture.h"
#include "toolkit/random.h"

namespace {

using Particle2D::Particle;

// Gives a cell as "x,y" without a space, the form used in the expected strings below. Negative
// numbers keep their sign, so the cell left of the console's first one reads "-1,0".
std::string cellText(const Pos2D& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

/// Each spawned particle as "x,y" or "x,y>tx,ty" (with a target), the title's prefixed "t".
std::vector<std::string> spawned(Console& c) {
    std::vector<std::string> out;
    // Walks the engine's active list by index, so the result shows the order of spawning as well
    // as the cells. A particle that had already ended would be missing from it, which is why dot_
    // has to be endless.
    const auto collect = [&out](Particle2D::Engine& e, const char* prefix) {
        for (size_t i = 0; i < e.activeCount(); ++i) {
            const Particle& p = *e.activeAt(i);
            out.push_back(prefix + cellText(p.getPosition()) +
                          (p.hasTarget() ? ">" + cellText(p.getTarget()) : ""));
        }
    };
    // The console's own particles come first, then those of its title if it has one. The "t" keeps
    // the two apart, because a title counts cells from its own left end: "t0,0" on the 72 x 50
    // console lies at column 31 of that console.
    collect(c.particles(), "");
    if (ConsoleTitle* t = c.getTitle()) collect(t->particles(), "t");
    return out;
}

/// Up to three particles in full; more as "n: first second .. last".
std::string summary(const std::vector<std::string>& items) {
    std::string out;
    // An empty list gives "", the expected text where a location matches no cell, such as
    // CONSOLE_LOC_FILL_SPACE on 1 x 1, whose only cell holds the glyph.
    if (items.size() <= 3) {
        for (const std::string& s : items) out += (out.empty() ? "" : " ") + s;
        return out;
    }
    // The twenty cells of a full 5 x 4 console become "20: 0,0 0,1 .. 4,3". The count, the first
    // two cells and the last one show the direction and extent of the walk; the cells between are
    // not compared.
    return std::to_string(items.size()) + ": " + items[0] + " " + items[1] + " .. " + items.back();
}

// Takes the part of the location's name after CONSOLE_LOC_STREAM_. The leading "FATAL " is the one
// spawnText() puts before a logged entry, so a cell of kRows can hold either a failure or a list
// of particles.
std::string tooShort(const char* stream) {
    return std::string("FATAL console too short for CONSOLE_LOC_STREAM_") + stream +
           " | Console::spawnParticle()";
}
// The counterpart for streams that run along a row and so need width. On 3 x 3
// CONSOLE_LOC_STREAM_RIGHT can still go from column 0 to 2, but its interior form has only column
// 1 left and fails.
std::string tooNarrow(const char* stream) {
    return std::string("FATAL console too narrow for CONSOLE_LOC_STREAM_") + stream +
           " | Console::spawnParticle()";
}

class ConsoleLocationTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        dot_.tag = "Dot";  // endless and still: every spawned particle stays on the list
        // The tests of random points need the same draws on every run, since whether a limited
        // number of draws reaches both ends of a range depends on the seed.
        randomGen.seed(47);
    }

    /// A console of w x h with a glyph in its last cell and a back colour in its first; with
    /// a centred title when one is given.
    std::unique_ptr<Console> makeConsole(int w, int h, const char* title) {
        auto c = std::make_unique<Console>(nullptr, w, h, 0, 0);
        // This is the one cell that CONSOLE_LOC_FILL_CHAR finds and CONSOLE_LOC_FILL_SPACE leaves
        // out: on 3 x 3 the first gives "2,2" and the second the other eight cells.
        c->setGlyph(w - 1, h - 1, '#');
        // Makes a cell visible without a glyph, so CONSOLE_LOC_FILL_VISIBLE gives "0,0 2,2" on 3 x
        // 3. On 1 x 1 both marks fall on the same cell, which is listed once.
        c->setBackColor(0, 0, XColor(10, 20, 30), BLEND_SET);
        // The console owns the title from here on and works out its place, so nothing in this file
        // deletes one.
        if (title) c->setTitle(new ConsoleTitle(c.get(), title, 0, TITLE_CENTRE));
        return c;
    }

    /// What spawning at a location gives, or "FATAL " + the entry.
    std::string spawnText(Console& c, int location, int target = CONSOLE_LOC_NONE, int fillStart = 0,
                          int fillExtend = 0) {
        const std::string fatal =
            fatalOf([&] { c.spawnParticle(&dot_, location, target, fillStart, fillExtend); });
        // A call that went through leaves `fatal` empty and is judged by its particles; a failed
        // one is judged by its log entry alone.
        return fatal.empty() ? summary(spawned(c)) : "FATAL " + fatal;
    }

    // Particles point to this template instead of copying it. As a member of the fixture it
    // outlives the consoles, which are local to the test bodies.
    Particle2D::ParticleData dot_;
};

struct Size {
    int w, h;
    const char* title;
};
// Titles centred: "T" at 0 on 1 x 1, at 1 on 3 x 3; "Ab" at 1 on 5 x 4; "Combat Log" at 31.
const Size kSizes[4] = {{1, 1, "T"}, {3, 3, "T"}, {5, 4, "Ab"}, {72, 50, "Combat Log"}};

// The strings stand in the order of kSizes, because the test uses one index for both arrays. An
// empty string means that the call succeeds and spawns nothing.
struct Row {
    int location;
    std::string onSize[4];  ///< 1 x 1, 3 x 3, 5 x 4, 72 x 50
};

// clang-format off
const Row kRows[] = {
    {CONSOLE_LOC_FILL, {"0,0", "9: 0,0 0,1 .. 2,2", "20: 0,0 0,1 .. 4,3", "3600: 0,0 0,1 .. 71,49"}},
    {CONSOLE_LOC_FILL_TITLE, {"t0,0", "t0,0", "t0,0 t1,0", "10: t0,0 t1,0 .. t9,0"}},
    {CONSOLE_LOC_FILL_CHAR, {"0,0", "2,2", "4,3", "71,49"}},
    {CONSOLE_LOC_FILL_CHAR_TITLE, {"t0,0", "t0,0", "t0,0 t1,0", "9: t0,0 t1,0 .. t9,0"}},
    {CONSOLE_LOC_FILL_VISIBLE, {"0,0", "0,0 2,2", "0,0 4,3", "0,0 71,49"}},
    {CONSOLE_LOC_FILL_SPACE, {"", "8: 0,0 0,1 .. 2,1", "19: 0,0 0,1 .. 4,2", "3599: 0,0 0,1 .. 71,48"}},
    {CONSOLE_LOC_EDGE_TOP, {"0,0", "0,0 1,0 2,0", "5: 0,0 1,0 .. 4,0", "72: 0,0 1,0 .. 71,0"}},
    {CONSOLE_LOC_EDGE_TOP_EX_TITLE, {"", "0,0 2,0", "0,0 3,0 4,0", "62: 0,0 1,0 .. 71,0"}},
    {CONSOLE_LOC_EDGE_BOTTOM, {"0,0", "0,2 1,2 2,2", "5: 0,3 1,3 .. 4,3", "72: 0,49 1,49 .. 71,49"}},
    {CONSOLE_LOC_EDGE_LEFT, {"0,0", "0,0 0,1 0,2", "4: 0,0 0,1 .. 0,3", "50: 0,0 0,1 .. 0,49"}},
    {CONSOLE_LOC_EDGE_RIGHT, {"0,0", "2,0 2,1 2,2", "4: 4,0 4,1 .. 4,3", "50: 71,0 71,1 .. 71,49"}},
    {CONSOLE_LOC_HORZ, {"0,0", "1,0 1,1 1,2", "4: 2,0 2,1 .. 2,3", "50: 36,0 36,1 .. 36,49"}},
    {CONSOLE_LOC_HORZ_L, {"0,0", "1,0 1,1 1,2", "4: 2,0 2,1 .. 2,3", "50: 36,0 36,1 .. 36,49"}},
    {CONSOLE_LOC_HORZ_R, {"1,0", "2,0 2,1 2,2", "4: 3,0 3,1 .. 3,3", "50: 37,0 37,1 .. 37,49"}},
    {CONSOLE_LOC_VERT, {"0,0", "0,1 1,1 2,1", "5: 0,2 1,2 .. 4,2", "72: 0,25 1,25 .. 71,25"}},
    {CONSOLE_LOC_VERT_U, {"0,0", "0,1 1,1 2,1", "5: 0,2 1,2 .. 4,2", "72: 0,25 1,25 .. 71,25"}},
    {CONSOLE_LOC_VERT_D, {"0,1", "0,2 1,2 2,2", "5: 0,3 1,3 .. 4,3", "72: 0,26 1,26 .. 71,26"}},
    {CONSOLE_LOC_STREAM_DOWN, {tooShort("DOWN"), "0,0>0,2 1,0>1,2 2,0>2,2", "5: 0,0>0,3 1,0>1,3 .. 4,0>4,3",
                               "72: 0,0>0,49 1,0>1,49 .. 71,0>71,49"}},
    {CONSOLE_LOC_STREAM_UP, {tooShort("UP"), "0,2>0,0 1,2>1,0 2,2>2,0", "5: 0,3>0,0 1,3>1,0 .. 4,3>4,0",
                             "72: 0,49>0,0 1,49>1,0 .. 71,49>71,0"}},
    {CONSOLE_LOC_STREAM_RIGHT, {tooNarrow("RIGHT"), "0,0>2,0 0,1>2,1 0,2>2,2", "4: 0,0>4,0 0,1>4,1 .. 0,3>4,3",
                                "50: 0,0>71,0 0,1>71,1 .. 0,49>71,49"}},
    {CONSOLE_LOC_STREAM_LEFT, {tooNarrow("LEFT"), "2,0>0,0 2,1>0,1 2,2>0,2", "4: 4,0>0,0 4,1>0,1 .. 4,3>0,3",
                               "50: 71,0>0,0 71,1>0,1 .. 71,49>0,49"}},
    {CONSOLE_LOC_STREAM_DOWN_INTERIOR, {tooShort("DOWN_INTERIOR"), tooShort("DOWN_INTERIOR"),
                                        "5: 0,1>0,2 1,1>1,2 .. 4,1>4,2", "72: 0,1>0,48 1,1>1,48 .. 71,1>71,48"}},
    {CONSOLE_LOC_STREAM_UP_INTERIOR, {tooShort("UP_INTERIOR"), tooShort("UP_INTERIOR"),
                                      "5: 0,2>0,1 1,2>1,1 .. 4,2>4,1", "72: 0,48>0,1 1,48>1,1 .. 71,48>71,1"}},
    {CONSOLE_LOC_STREAM_RIGHT_INTERIOR, {tooNarrow("RIGHT_INTERIOR"), tooNarrow("RIGHT_INTERIOR"),
                                         "4: 1,0>3,0 1,1>3,1 .. 1,3>3,3", "50: 1,0>70,0 1,1>70,1 .. 1,49>70,49"}},
    {CONSOLE_LOC_STREAM_LEFT_INTERIOR, {tooNarrow("LEFT_INTERIOR"), tooNarrow("LEFT_INTERIOR"),
                                        "4: 3,0>1,0 3,1>1,1 .. 3,3>1,3", "50: 70,0>1,0 70,1>1,1 .. 70,49>1,49"}},
    {CONSOLE_LOC_STREAM_HORZ_L, {tooNarrow("HORZ_L"), tooNarrow("HORZ_L"), "2,1>0,1 2,2>0,2",
                                 "48: 36,1>0,1 36,2>0,2 .. 36,48>0,48"}},
    {CONSOLE_LOC_STREAM_HORZ_R, {tooNarrow("HORZ_R"), tooNarrow("HORZ_R"), "3,1>4,1 3,2>4,2",
                                 "48: 37,1>71,1 37,2>71,2 .. 37,48>71,48"}},
    {CONSOLE_LOC_STREAM_VERT_U, {tooShort("VERT_U"), tooShort("VERT_U"), "1,2>1,0 2,2>2,0 3,2>3,0",
                                 "70: 1,25>1,0 2,25>2,0 .. 70,25>70,0"}},
    {CONSOLE_LOC_STREAM_VERT_D, {tooShort("VERT_D"), tooShort("VERT_D"), "1,3>1,3 2,3>2,3 3,3>3,3",
                                 "70: 1,26>1,49 2,26>2,49 .. 70,26>70,49"}},
    {CONSOLE_LOC_CORNER_TL, {"0,0", "0,0", "0,0", "0,0"}},
    {CONSOLE_LOC_CORNER_TR, {"0,0", "2,0", "4,0", "71,0"}},
    {CONSOLE_LOC_CORNER_BL, {"0,0", "0,2", "0,3", "0,49"}},
    {CONSOLE_LOC_CORNER_BR, {"0,0", "2,2", "4,3", "71,49"}},
    {CONSOLE_LOC_TITLE_LEFT, {"-1,0", "0,0", "0,0", "30,0"}},
    {CONSOLE_LOC_TITLE_RIGHT, {"1,0", "2,0", "3,0", "41,0"}},
    {CONSOLE_LOC_TOP_C, {"0,0", "1,0", "2,0", "36,0"}},
    {CONSOLE_LOC_TOP_C_L, {"0,0", "1,0", "2,0", "36,0"}},
    {CONSOLE_LOC_TOP_C_R, {"1,0", "2,0", "3,0", "37,0"}},
    {CONSOLE_LOC_BOT_C, {"0,0", "1,2", "2,3", "36,49"}},
    {CONSOLE_LOC_BOT_C_L, {"0,0", "1,2", "2,3", "36,49"}},
    {CONSOLE_LOC_BOT_C_R, {"1,0", "2,2", "3,3", "37,49"}},
    {CONSOLE_LOC_LFT_C, {"0,0", "0,1", "0,2", "0,25"}},
    {CONSOLE_LOC_LFT_C_U, {"0,0", "0,1", "0,2", "0,25"}},
    {CONSOLE_LOC_LFT_C_D, {"0,1", "0,2", "0,3", "0,26"}},
    {CONSOLE_LOC_RGT_C, {"0,0", "2,1", "4,2", "71,25"}},
    {CONSOLE_LOC_RGT_C_U, {"0,0", "2,1", "4,2", "71,25"}},
    {CONSOLE_LOC_RGT_C_D, {"0,1", "2,2", "4,3", "71,26"}},
};
// clang-format on

bool needsTitle(int location) {
    // The first two fill the title's own cells, the third leaves those cells out of the top row,
    // and the last two are the points beside the title. None of them has a meaning without a
    // title, so each is fatal then.
    return location == CONSOLE_LOC_FILL_TITLE || location == CONSOLE_LOC_FILL_CHAR_TITLE ||
           location == CONSOLE_LOC_EDGE_TOP_EX_TITLE || location == CONSOLE_LOC_TITLE_LEFT ||
           location == CONSOLE_LOC_TITLE_RIGHT;
}

TEST_F(ConsoleLocationTest, EveryLocationOnFourSizesWithAndWithoutTitle) {
    // With 50 location types this asks for 47 rows, so a new location does not compile until it
    // gets a row. CONSOLE_LOC_NONE and the two random locations have tests of their own.
    static_assert(std::size(kRows) == kConsoleLocTypeCount - 3, "every location but none and the random two");
    for (bool withTitle : {true, false}) {
        for (const Row& row : kRows) {
            for (int s = 0; s < 4; ++s) {
                const Size& size = kSizes[s];
                // Each case gets a fresh console, since particles left from an earlier spawn would
                // show up in the next list.
                auto c = makeConsole(size.w, size.h, withTitle ? size.title : nullptr);
                std::string expected = row.onSize[s];
                // Other locations must give the same cells with and without a title. The choice of
                // message relies on the order of the location numbers: from CONSOLE_LOC_CORNER_TL
                // on they are single points, whose lookup in getConsoleLoc() reports the missing
                // title, while the sets before them are refused by spawnParticle() itself.
                if (!withTitle && needsTitle(row.location))
                    expected = row.location >= CONSOLE_LOC_CORNER_TL
                                   ? "FATAL No title | Console::getConsoleLoc()"
                                   : "FATAL No title | Console::spawnParticle()";
                EXPECT_EQ(spawnText(*c, row.location), expected)
                    << Particle2D::consoleLocTypeNames[row.location] << " on " << size.w << "x" << size.h
                    << (withTitle ? " with title" : "");
            }
        }
    }
}

TEST_F(ConsoleLocationTest, FillStartAndExtendWidenTheSetsPastTheConsole) {
    auto c = makeConsole(5, 4, nullptr);
    // The start moves the first column from 0 to -1 and the extension moves the last from 4 to 5,
    // which makes seven cells. Cells outside the console are spawned too, not clipped.
    EXPECT_EQ(spawnText(*c, CONSOLE_LOC_EDGE_TOP, CONSOLE_LOC_NONE, -1, 1), "7: -1,0 0,0 .. 5,0");
    auto d = makeConsole(3, 3, nullptr);
    // The cells past the edges read as blank, so only the glyph inside is found.
    EXPECT_EQ(spawnText(*d, CONSOLE_LOC_FILL_CHAR, CONSOLE_LOC_NONE, -1, 1), "2,2");
    auto e = makeConsole(5, 4, nullptr);
    // A positive start and a negative extension shrink the set on both axes: columns 1 to 3 and
    // rows 1 to 2, so 3 x 2 = 6 cells.
    EXPECT_EQ(spawnText(*e, CONSOLE_LOC_FILL, CONSOLE_LOC_NONE, 1, -1), "6: 1,1 1,2 .. 3,2");
    // The centre-to-edge streams keep to their interior range.
    auto f = makeConsole(5, 4, nullptr);
    // The result equals the 5 x 4 entry in kRows, where start and extension are 0: rows 1 and 2,
    // from column 2 to the left edge.
    EXPECT_EQ(spawnText(*f, CONSOLE_LOC_STREAM_HORZ_L, CONSOLE_LOC_NONE, -1, 1), "2,1>0,1 2,2>0,2");
}

TEST_F(ConsoleLocationTest, TopEdgeWithoutTitleStartsRightOfATitleAtTheLeftEnd) {
    auto c = makeConsole(5, 4, "Ab");
    // setTitle() has centred the title at column 1, so it is moved afterwards. "Ab" then covers
    // columns 0 and 1, no cell is left of it, and the row begins at column 2.
    c->getTitle()->setPos(Pos2D(0, 0));
    EXPECT_EQ(spawnText(*c, CONSOLE_LOC_EDGE_TOP_EX_TITLE), "2,0 3,0 4,0");
}

TEST_F(ConsoleLocationTest, TargetedPointsAimAtTheTargetsCentre) {
    auto c = makeConsole(5, 4, nullptr);
    EXPECT_EQ(spawnText(*c, CONSOLE_LOC_CORNER_TL, CONSOLE_LOC_CORNER_BR), "0,0>4,3");
    // Compares addresses: the particle must refer to the very template passed in.
    EXPECT_EQ(c->particles().activeAt(0)->getTemplate(), &dot_);
}

TEST_F(ConsoleLocationTest, RandomTargetIsDrawnBeforeTheRandomOrigin) {
    auto c = makeConsole(72, 50, nullptr);
    for (int seed : {3, 47, 1000}) {
        // Every generator shares one state: the reference draws come first, then the reseed.
        randomGen.seed(seed);
        // The reference draws must follow the order tested: the target before the origin, and y
        // before x in each. Declarators in one declaration are evaluated from left to right, so ty
        // is drawn before tx. The limits are the last row and column of the 72 x 50 console.
        const int ty = randomGen.randInt(0, 49), tx = randomGen.randInt(0, 71);
        const int oy = randomGen.randInt(0, 49), ox = randomGen.randInt(0, 71);
        randomGen.seed(seed);
        // The console is shared by the three seeds, so the previous particle has to go before the
        // list is read again.
        c->particles().killAll();
        c->spawnParticle(&dot_, CONSOLE_LOC_RANDOM, CONSOLE_LOC_RANDOM, 0, 0);
        EXPECT_EQ(summary(spawned(*c)), cellText(Pos2D(ox, oy)) + ">" + cellText(Pos2D(tx, ty)));
    }
}

TEST_F(ConsoleLocationTest, RandomPointsStayInTheirRanges) {
    struct Case {
        int w, h, location;
        Rect range;  ///< the cells that can come up
    };
    // The interior leaves out a border of one cell on every side: 5 x 4 keeps columns 1 to 3 and
    // rows 1 to 2, and 3 x 3 keeps just the centre.
    const Case cases[] = {
        {1, 1, CONSOLE_LOC_RANDOM, Rect(0, 0, 1, 1)},
        {3, 3, CONSOLE_LOC_RANDOM, Rect(0, 0, 3, 3)},
        {3, 3, CONSOLE_LOC_RANDOM_INTERIOR, Rect(1, 1, 1, 1)},
        {5, 4, CONSOLE_LOC_RANDOM_INTERIOR, Rect(1, 1, 3, 2)},
        {72, 50, CONSOLE_LOC_RANDOM_INTERIOR, Rect(1, 1, 70, 48)},
    };
    for (const Case& k : cases) {
        Console c(nullptr, k.w, k.h, 0, 0);
        // Both start outside every range on the wrong side, so the first draw replaces all four
        // numbers.
        Pos2D low(1000, 1000), high(-1, -1);
        // With even draws, 400 of them miss a given end of a 70-cell range about three times in a
        // thousand. The fixed seed makes the outcome repeatable, but reordering the cases or
        // changing this count gives other draws.
        for (int i = 0; i < 400; ++i) {
            const Pos2D p = c.getConsoleLoc(k.location);
            // The extremes are taken for each axis on its own, so a corner of the range need not
            // come up itself; its column and its row may come from different draws.
            low = Pos2D(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Pos2D(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        // Every draw inside the range, and both ends of it reached.
        EXPECT_EQ(cellText(low) + " " + cellText(high),
                  cellText(Pos2D(k.range.x, k.range.y)) + " " +
                      cellText(Pos2D(k.range.x + k.range.w - 1, k.range.y + k.range.h - 1)))
            << Particle2D::consoleLocTypeNames[k.location] << " on " << k.w << "x" << k.h;
    }
}

TEST_F(ConsoleLocationTest, LocationsThatCannotBeSpawnedAreFatal) {
    struct Case {
        int location, target;
        std::string fatal;
    };
    // A target has to be a single point, and streams count as fill types here. Zero and negative
    // locations are refused by spawnParticle(), while numbers from 50 up get as far as
    // loadConsoleLoc(), as the place in the entry shows.
    const Case cases[] = {
        {CONSOLE_LOC_CORNER_TL, CONSOLE_LOC_FILL, "Target cannot use a fill type | Console::spawnParticle()"},
        {CONSOLE_LOC_FILL, CONSOLE_LOC_STREAM_VERT_D,
         "Target cannot use a fill type | Console::spawnParticle()"},
        {CONSOLE_LOC_NONE, CONSOLE_LOC_NONE, "Unrecognized consoleLocType: 0 | Console::spawnParticle()"},
        {-3, CONSOLE_LOC_NONE, "Unrecognized consoleLocType: -3 | Console::spawnParticle()"},
        {kConsoleLocTypeCount, CONSOLE_LOC_NONE,
         "Unrecognized consoleLocType: 50 | Console::loadConsoleLoc()"},
        {CONSOLE_LOC_CORNER_TL, 77, "Unrecognized consoleLocType: 77 | Console::loadConsoleLoc()"},
    };
    for (const Case& k : cases) {
        auto c = makeConsole(5, 4, "Ab");
        EXPECT_EQ(spawnText(*c, k.location, k.target), "FATAL " + k.fatal);
        // A refused call must leave no particle behind, so the check of the target has to come
        // before any spawning.
        EXPECT_FALSE(c->particles().hasParticles());
    }
    auto c = makeConsole(5, 4, nullptr);
    // getConsoleLoc() answers with one point, so a location that stands for a set of cells is
    // unknown to it, although spawnParticle() accepts the same number.
    EXPECT_EQ(fatalOf([&] { c->getConsoleLoc(CONSOLE_LOC_EDGE_TOP); }),
              "Unrecognized consoleLocType: 7 | Console::loadConsoleLoc()");
}

TEST_F(ConsoleLocationTest, UnknownParticleNameSpawnsNothing) {
    auto c = makeConsole(5, 4, nullptr);
    c->spawnNamedParticle("NoSuchParticle", CONSOLE_LOC_FILL);
    EXPECT_FALSE(c->particles().hasParticles());
    // An unknown name is only logged, by the lookup, and the spawn is then skipped; unlike an
    // unknown location it is not fatal.
    EXPECT_EQ(lastEntry(), "Compendium does not contain particle: NoSuchParticle | getParticle2D()");
}

}  // namespace
