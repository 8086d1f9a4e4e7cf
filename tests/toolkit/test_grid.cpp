/*
 * Checks the 2-D, 3-D and windowed grids: cell order, clipping, turning, ownership and saved form.
 * Many tests look at a grid through its saved bytes, which hold the sizes first and then the
 * cells, so comparing two saved texts compares sizes and contents at once. Rotation is checked
 * against the coordinate function that maps a single cell, and refused reads are checked to leave
 * the target grid as it was.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "support/log_capture.h"
#include "toolkit/grid.h"

namespace {

// Works for any grid with a serialize method; equal results mean equal sizes and equal cells.
std::string saved(const auto& grid) {
    std::ostringstream out;
    grid.serialize(out);
    return out.str();
}

// Decodes the four bytes at a byte offset, not at a cell number, so callers add the size header
// and multiply the cell index by 4 themselves.
int32_t wordAt(const std::string& bytes, size_t offset) {
    std::istringstream in(bytes.substr(offset, 4));
    int32_t v = 0;
    readLE32(in, v);
    return v;
}

/// A world object kept in an owning grid: its saved form is one 4-byte value.
struct Block {
    int hp;
    explicit Block(int h) : hp(h) {}
    explicit Block(std::istream& in) : hp(0) { readBinary(in, hp); }
    void serialize(std::ostream& out) const { writeBinary(out, hp); }
};

}  // namespace

TEST(Grid, CellsAreLaidOutXMajor) {
    Matrix2D<int> flat(3, 4, 0);
    flat.at(2, 1) = 99;
    // Element x * sizeY + y follows the two 4-byte sizes.
    EXPECT_EQ(wordAt(saved(flat), 8 + (2 * 4 + 1) * 4), 99);

    Matrix3D<int> box(4, 5, 6, 0);
    box.at(1, 2, 3) = 77;
    // In three dimensions z runs fastest: (1 * 5 + 2) * 6 + 3 = 45 cells come before this one,
    // after three 4-byte sizes.
    EXPECT_EQ(wordAt(saved(box), 12 + 45 * 4), 77);
    EXPECT_EQ(box.getMaxPos(), Pos3D(3, 4, 5));
    EXPECT_TRUE(box.inBounds(3, 4, 5));
    // A coordinate equal to the size is already outside: y may be 4 at most here.
    EXPECT_FALSE(box.inBounds(Pos3D(0, 5, 0)));
    EXPECT_FALSE(box.inBounds(-1, 0, 0));
    EXPECT_EQ(flat.getMaxX(), 2);
    EXPECT_EQ(flat.getMaxY(), 3);
}

TEST(Grid, ResizeKeepsCellsOnlyWhenTheSizeIsUnchanged) {
    Matrix2D<int> flat(2, 2, 5);
    flat.resize(2, 2);
    EXPECT_EQ(flat.at(1, 1), 5);
    // Only the new size is checked, since the old cells are not kept once the size changes.
    flat.resize(3, 2);
    EXPECT_EQ(flat.getSizeX(), 3);

    Matrix3D<uint8_t> box(2, 2, 2, 9);
    box.resize(2, 2, 2);
    EXPECT_EQ(box.at(1, 1, 1), 9);
    // Clearing sets cells to the zero value of their type, not back to the fill value 9 given at
    // construction.
    box.clear();
    EXPECT_EQ(box.at(1, 1, 1), 0);

    Matrix2D<Pos2D> points(2, 2, Pos2D(3, 4));
    points.clear();
    EXPECT_EQ(points.at(0, 1), Pos2D(0, 0));
}

TEST(Grid, ClipBoxAndRect) {
    Matrix3D<int> map(10, 10, 4);
    // The box is centre minus and plus the radius, cut to the grid. For the second row x would run
    // from 7 to 11 and is cut to 9, and z from 1 to 5 is cut to 3.
    const struct {
        Pos3D centre;
        int r;
        Pos3D min, max;
    } rows[] = {
        {{0, 0, 0}, 2, {0, 0, 0}, {2, 2, 2}},
        {{9, 9, 3}, 2, {7, 7, 1}, {9, 9, 3}},
        {{5, 5, 1}, 1, {4, 4, 0}, {6, 6, 2}},
    };
    for (const auto& row : rows) {
        Cube box = map.clipBox(row.centre, row.r);
        EXPECT_EQ(box.min, row.min) << toString(row.centre);
        EXPECT_EQ(box.max, row.max) << toString(row.centre);
    }
    Pos2D lo, hi;
    // The two radii are separate: x spans 5 to 11 and is cut to 9, y spans -1 to 3 and is cut to
    // 0.
    map.clipRect(Pos2D(8, 1), 3, 2, lo, hi);
    EXPECT_EQ(lo, Pos2D(5, 0));
    EXPECT_EQ(hi, Pos2D(9, 3));
}

// A radius from data as large as an int holds overflowed when added to the centre, and the box
// came out empty or wrapped round.
TEST(Grid, ClipBoxWithTheLargestRadiusIsTheWholeGrid) {
    Matrix3D<int> map(10, 10, 4);
    const int huge = std::numeric_limits<int>::max();
    for (const Pos3D centre : {Pos3D(0, 0, 0), Pos3D(9, 9, 3), Pos3D(5, 2, 1)}) {
        const Cube box = map.clipBox(centre, huge);
        EXPECT_EQ(box.min, Pos3D(0, 0, 0)) << toString(centre);
        EXPECT_EQ(box.max, Pos3D(9, 9, 3)) << toString(centre);
    }
    Pos3D lo, hi;
    // Only y has a small radius, so it alone stays narrow, 4 to 6, while x and z cover the whole
    // grid.
    map.clipBox(Pos3D(5, 5, 1), huge, 1, huge, lo, hi);
    EXPECT_EQ(lo, Pos3D(0, 4, 0));
    EXPECT_EQ(hi, Pos3D(9, 6, 3));
}

TEST(Grid, RandomPosDrawsZThenYThenX) {
    Matrix3D<int> map(7, 5, 3);
    randomGen.seed(11);
    Pos3D p = map.randomPos();
    randomGen.seed(11);
    // The same seed replays the same numbers. The declarators run in the order written, whereas
    // draws made as arguments of one call would have no fixed order. Another draw order in
    // randomPos would change every position generated from a given seed.
    int z = randomGen.randInt(0, 2), y = randomGen.randInt(0, 4), x = randomGen.randInt(0, 6);
    EXPECT_EQ(p, Pos3D(x, y, z));
}

TEST(Grid, WindowReadsDefaultOutside) {
    // The window starts at (5, 5, 0) and is 3 by 3 by 1 cells, so x and y run from 5 to 7; any
    // other position reads as -7.
    WindowMatrix3D<int> window(20, 20, 2, 5, 5, 0, 3, 3, 1, -7, true);
    window.at(5, 5, 0) = 1;
    window.at(Pos3D(7, 7, 0)) = 2;
    // Calls through the const reference choose the const form of at, those through window the
    // other one, so both ways of reading are covered.
    const auto& view = window;
    EXPECT_EQ(view.at(5, 5, 0), 1);
    EXPECT_EQ(view.at(7, 7, 0), 2);
    for (Pos3D outside : {Pos3D(8, 5, 0), Pos3D(4, 5, 0), Pos3D(5, 5, 1)}) EXPECT_EQ(view.at(outside), -7);

    window.at(8, 5, 0) = 42;  // a write outside reaches no cell
    // Reading the same outside place again must give the default, so the 42 written there may not
    // linger.
    EXPECT_EQ(window.at(8, 5, 0), -7);
    for (int x = 5; x <= 7; ++x)
        for (int y = 5; y <= 7; ++y) EXPECT_NE(view.at(x, y, 0), 42);
    EXPECT_EQ(window.getLastX(), 7);
    EXPECT_EQ(window.getOriginY(), 5);

    window.setWindow(0, 0, 0, 3, 3, 1, false);  // same size: cells stay
    // Cells belong to places within the window, not to world positions: the 1 written at (5, 5, 0)
    // now appears at the new origin.
    EXPECT_EQ(view.at(0, 0, 0), 1);
    window.reset(10, 10, 1, 3);
    EXPECT_EQ(view.at(0, 0, 0), 3);
    // The last x is 0 after the reset, so this position lies outside and shows that the default
    // has become 3 as well.
    EXPECT_EQ(view.at(1, 0, 0), 3);
    EXPECT_EQ(window.getLastX(), 0);
}

TEST(GridRotation, ThreeByThreeRowByRow) {
    Matrix2D<int> g(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) g.at(x, y) = y * 3 + x + 1;
    // The rows 1 2 3, 4 5 6, 7 8 9 turn clockwise, with y counted downwards: the left column read
    // from the bottom, 7 4 1, becomes the first row.
    rotateMatrix3D_90(g);
    EXPECT_EQ(g.at(0, 0), 7);
    EXPECT_EQ(g.at(1, 0), 4);
    EXPECT_EQ(g.at(2, 0), 1);
}

TEST(GridRotation, AgreesWithRotateCoord90ForEverySizeUpToEight) {
    for (int n = 1; n <= 8; ++n) {
        Matrix2D<int> g(n, n);
        // With at most eight rows, x * 100 + y is different for every cell, so a value tells where
        // it came from.
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) g.at(x, y) = x * 100 + y;
        Matrix2D<int> original = g;
        rotateMatrix3D_90(g);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) {
                Pos3D to = rotateCoord90(Pos3D(x, y, 0), n);
                EXPECT_EQ(g.at(to.x, to.y), x * 100 + y) << "n=" << n << " from " << x << "," << y;
            }
        // Together with the turn above these make four, which must bring every cell home.
        for (int turn = 0; turn < 3; ++turn) rotateMatrix3D_90(g);
        EXPECT_EQ(saved(g), saved(original)) << "four turns, n=" << n;

        // The same turn of an area inside a larger 3-D grid, on every level, outside untouched.
        const int ox = 2, oy = 1;
        // The area starts at (2, 1), leaving two columns before it, one after it and one row on
        // either side, so a write beyond any edge would show.
        Matrix3D<int> box(n + 3, n + 2, 2);
        for (int x = 0; x < n + 3; ++x)
            for (int y = 0; y < n + 2; ++y)
                for (int z = 0; z < 2; ++z) box.at(x, y, z) = x * 100 + y * 10000 + z;
        Matrix3D<int> before = box;
        rotateMatrix3D_90(box, ox, oy, n);
        for (int x = 0; x < n + 3; ++x)
            for (int y = 0; y < n + 2; ++y)
                for (int z = 0; z < 2; ++z) {
                    bool inside = x >= ox && x < ox + n && y >= oy && y < oy + n;
                    if (!inside) {
                        EXPECT_EQ(box.at(x, y, z), before.at(x, y, z));
                        continue;
                    }
                    // rotateCoord90 counts from the corner of the area, so the offset is taken off
                    // before the call and added again to its result.
                    Pos3D to = rotateCoord90(Pos3D(x - ox, y - oy, z), n);
                    EXPECT_EQ(box.at(to.x + ox, to.y + oy, z), before.at(x, y, z)) << "area n=" << n;
                }
    }
}

// Adds nothing to LogCapture; it gives these tests a suite name of their own.
class GridRotationErrors : public LogCapture {};

TEST_F(GridRotationErrors, NonSquareAndOutsideAreasAreFatal) {
    Matrix2D<int> wide(3, 4, 0);
    EXPECT_THROW(
        {
            try {
                rotateMatrix3D_90(wide);
            } catch (const FatalLogError& e) {
                EXPECT_STREQ(e.what(), "Only x/y square matrices accepted | rotateMatrix3D_90()");
                // Thrown again so that EXPECT_THROW still sees the exception after its text was
                // compared.
                throw;
            }
        },
        FatalLogError);
    Matrix3D<int> box(5, 4, 1, 0);
    // On a grid of 5 by 4, 3 + 3 = 6 passes the x size and 2 + 3 = 5 the y size. The negative
    // offsets need a check of their own, since -1 + 2 = 1 is within both sizes.
    const struct {
        int ox, oy, n;
        const char* text;
    } rows[] = {
        {3, 0, 3, "Offset area exceeds x-dimension | rotateMatrix3D_90()"},
        {0, 2, 3, "Offset area exceeds y-dimension | rotateMatrix3D_90()"},
        {-1, 0, 2, "Offset area exceeds x-dimension | rotateMatrix3D_90()"},
        {0, -1, 2, "Offset area exceeds y-dimension | rotateMatrix3D_90()"},
    };
    for (const auto& row : rows) {
        try {
            rotateMatrix3D_90(box, row.ox, row.oy, row.n);
            ADD_FAILURE() << "no FATAL for " << row.ox << "," << row.oy;
        } catch (const FatalLogError& e) {
            EXPECT_STREQ(e.what(), row.text);
        }
    }
}

// Assigning a grid that owns its cells used to copy the pointers, so both grids deleted the
// same cells; an owning grid now cannot be copied, only moved.
TEST(Grid, OwningGridCannotBeCopied) {
    // These hold at compile time: making an owning grid copyable would stop the build, not fail
    // the run.
    static_assert(!std::is_copy_assignable_v<Matrix3D<std::unique_ptr<Block>>>);
    static_assert(!std::is_copy_constructible_v<Matrix3D<std::unique_ptr<Block>>>);
    static_assert(!std::is_copy_assignable_v<Matrix2D<std::unique_ptr<Block>>>);
    static_assert(std::is_copy_assignable_v<Matrix3D<int>>);
    Matrix3D<std::unique_ptr<Block>> a(2, 1, 1);
    a.at(0, 0, 0) = std::make_unique<Block>(3);
    Matrix3D<std::unique_ptr<Block>> b = std::move(a);
    EXPECT_EQ(b.at(0, 0, 0)->hp, 3);
    b.deleteAll();
    EXPECT_EQ(b.getSizeX(), 0);
}

TEST(GridSaving, RoundTripsKeepEmptyOwnedCellsInPlace) {
    Matrix3D<std::unique_ptr<Block>> cells(2, 2, 1);
    cells.at(0, 1, 0) = std::make_unique<Block>(8);
    cells.at(1, 0, 0) = std::make_unique<Block>(-1);
    std::string bytes = saved(cells);
    // Three sizes, then the cells with y running before x. An empty cell is a single 0 byte, a
    // filled one a 1 byte followed by its value: 12 + 1 + 5 + 5 + 1 = 24. The length is passed
    // because the text contains zero bytes and would otherwise end at the first one.
    EXPECT_EQ(bytes, std::string("\x02\0\0\0\x02\0\0\0\x01\0\0\0"
                                 "\x00"
                                 "\x01\x08\0\0\0"
                                 "\x01\xFF\xFF\xFF\xFF"
                                 "\x00",
                                 24));
    std::istringstream in(bytes);
    Matrix3D<std::unique_ptr<Block>> back(in);
    // Still good means that the reader took exactly the bytes of the grid and never tried to read
    // past them.
    ASSERT_TRUE(in.good());
    EXPECT_EQ(back.at(0, 0, 0), nullptr);
    EXPECT_EQ(back.at(0, 1, 0)->hp, 8);
    EXPECT_EQ(back.at(1, 0, 0)->hp, -1);
    EXPECT_EQ(back.at(1, 1, 0), nullptr);
    EXPECT_EQ(saved(back), bytes);

    Matrix3D<uint8_t> bytesGrid(1, 2, 3, 0xAB);
    std::string small = saved(bytesGrid);
    // Byte cells take one byte each, with no widening to a word.
    EXPECT_EQ(small.size(), 12u + 6u);
    std::istringstream in2(small);
    Matrix3D<uint8_t> bytesBack(in2);
    EXPECT_EQ(saved(bytesBack), small);

    Matrix2D<int> flat(2, 3, 4);
    Matrix2D<int> flatBack;
    // create is given the sizes as arguments, so the stream must begin at the first cell; the 8
    // bytes cut off are the two saved sizes.
    std::istringstream in4(saved(flat).substr(8));
    EXPECT_TRUE(flatBack.create(2, 3, &in4));
    EXPECT_EQ(saved(flatBack), saved(flat));
}

TEST(GridSaving, CallersLimitsRefuseLargerGrids) {
    const Pos3D mapLimit(60, 60, 6);
    std::istringstream fits(saved(Matrix3D<uint8_t>(60, 60, 6, 1)));
    Matrix3D<uint8_t> map;
    // The limits are inclusive: a grid of exactly the limit is accepted.
    EXPECT_TRUE(map.unserialize(fits, mapLimit));
    // Each size passes one limit by one, so a check missing on a single axis would show.
    for (Pos3D size : {Pos3D(61, 1, 1), Pos3D(1, 61, 1), Pos3D(1, 1, 7)}) {
        std::istringstream in(saved(Matrix3D<uint8_t>(size.x, size.y, size.z, 1)));
        EXPECT_FALSE(map.unserialize(in, mapLimit)) << toString(size);
        // The grid read before stays in place after a refusal.
        EXPECT_EQ(map.getSizeX(), 60);
    }
    std::istringstream flatIn(saved(Matrix2D<int>(5, 3, 1)));
    Matrix2D<int> flat;
    EXPECT_FALSE(flat.unserialize(flatIn, 4, 4));
}

namespace {

TEST(GridSaving, LargeIntegerGridsKeepOneLittleEndianWordPerCellAcrossBlocks) {
    // 70 x 60 x 2 cells: more than two of the blocks the writer and reader work in.
    Matrix3D<int32_t> grid(70, 60, 2);
    // The cell index minus 4000 gives values of both signs, and the large term added on level 1
    // fills the high bytes too, so a lost or swapped byte would show.
    for (int x = 0; x < 70; ++x)
        for (int y = 0; y < 60; ++y)
            for (int z = 0; z < 2; ++z)
                grid.at(x, y, z) = (x * 60 + y) * 2 + z - 4000 + (z ? INT32_MIN / 2 : 0);
    const std::string bytes = saved(grid);
    ASSERT_EQ(bytes.size(), 12u + 70u * 60 * 2 * 4);
    for (size_t cell : {size_t{0}, size_t{4095}, size_t{4096}, size_t{8191}, size_t{8192}, size_t{8399}}) {
        // Undoes the index for 60 rows of 2 levels. Cell 4096 gives x = 34, y = 2048 % 60 = 8 and
        // z = 0, and back again (34 * 60 + 8) * 2 = 4096.
        const int x = static_cast<int>(cell / 120), y = static_cast<int>(cell / 2 % 60),
                  z = static_cast<int>(cell % 2);
        EXPECT_EQ(wordAt(bytes, 12 + cell * 4), grid.at(x, y, z)) << cell;
    }
    std::istringstream in(bytes);
    Matrix3D<int32_t> back;
    ASSERT_TRUE(back.unserialize(in));
    EXPECT_EQ(saved(back), bytes);

    // Cut inside the second and inside the last block, and one byte short: refused, grid kept.
    for (size_t keep : {size_t{12 + 5000 * 4}, bytes.size() - 1000, bytes.size() - 1}) {
        std::istringstream cut(bytes.substr(0, keep));
        // Starts with one known cell, so a read that was applied in part would show in the size or
        // the value.
        Matrix3D<uint32_t> kept(1, 1, 1, 7u);
        EXPECT_FALSE(kept.unserialize(cut)) << keep;
        EXPECT_TRUE(cut.fail());
        EXPECT_EQ(kept.getSizeX(), 1);
        EXPECT_EQ(kept.at(0, 0, 0), 7u);
    }
}

}  // namespace
