#pragma once
// Dense 2-D and 3-D grids over one flat array (x-major: the last index varies fastest), a
// window into a larger 3-D space that reads a default value outside it, and the quarter turn
// of square grids used when maps are assembled from rotated pieces.
//
// Access has no bounds test: callers test inBounds or clip first. A grid of owned pointers is
// a grid of std::unique_ptr and cannot be copied.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <type_traits>
#include <vector>

#include "toolkit/log.h"
#include "toolkit/points.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "toolkit/text.h"

/// Largest saved grid: per side, and in cells. Anything larger is a damaged save.
constexpr int kMaxGridSide = 1024;
constexpr int64_t kMaxGridCells = int64_t(1) << 24;

namespace grid_detail {

template <typename T>
struct IsUniquePtr : std::false_type {};
template <typename U>
struct IsUniquePtr<std::unique_ptr<U>> : std::true_type {};

/// Sets every cell to all-zero bytes (a null pointer for owned cells).
template <typename T>
void zeroCells(std::vector<T>& cells) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (!cells.empty()) std::memset(static_cast<void*>(cells.data()), 0, cells.size() * sizeof(T));
    } else {
        for (T& c : cells) c = T{};
    }
}

/// The saved form of one cell: a plain value image, or an owned object behind a presence byte.
template <typename T>
void writeCell(std::ostream& out, const T& cell) {
    if constexpr (IsUniquePtr<T>::value)
        writeOptional(out, cell);
    else
        writeBinary(out, cell);
}

template <typename T>
bool readCell(std::istream& in, T& cell) {
    if constexpr (IsUniquePtr<T>::value)
        return readOptional(in, cell);
    else
        return readBinary(in, cell) || failRead(in);
}

/// Reads stored sizes and refuses what no grid of the game can have, or any size above the
/// caller's limit for that axis.
bool readSizes(std::istream& in, int* sizes, int count, const int* limits);

/// 32-bit integer cells (light layers, every unit's field of view: most of a save's bytes)
/// pass through the stream a block at a time, with the same little-endian image per cell
/// that writeCell gives, instead of one stream call per cell.
template <typename T>
constexpr bool kBlockCells = std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>;
constexpr size_t kCellBlock = 4096;

template <typename T>
void writeCells(std::ostream& out, const std::vector<T>& cells) {
    if constexpr (kBlockCells<T>) {
        char bytes[kCellBlock * 4];
        for (size_t at = 0; at < cells.size(); at += kCellBlock) {
            const size_t n = cells.size() - at < kCellBlock ? cells.size() - at : kCellBlock;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t v = static_cast<uint32_t>(cells[at + i]);
                bytes[4 * i] = static_cast<char>(v & 0xFF);
                bytes[4 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
                bytes[4 * i + 2] = static_cast<char>((v >> 16) & 0xFF);
                bytes[4 * i + 3] = static_cast<char>((v >> 24) & 0xFF);
            }
            out.write(bytes, static_cast<std::streamsize>(n * 4));
        }
    } else {
        for (const T& c : cells) writeCell(out, c);
    }
}

/// Reads count cells; they are appended only as they arrive, so a damaged size allocates
/// nothing large before the short read shows. Room for the cells of a usual map is taken at
/// once (a field of view per unit: growing each from a small start costs the load dearly).
template <typename T>
bool readCells(std::istream& in, size_t count, std::vector<T>& cells) {
    constexpr size_t kFirstRoom = size_t{1} << 16;
    std::vector<T> read;
    read.reserve(count < kFirstRoom ? count : kFirstRoom);
    if constexpr (kBlockCells<T>) {
        unsigned char bytes[kCellBlock * 4];
        for (size_t at = 0; at < count; at += kCellBlock) {
            const size_t n = count - at < kCellBlock ? count - at : kCellBlock;
            if (!in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(n * 4)))
                return failRead(in);
            for (size_t i = 0; i < n; ++i)
                read.push_back(static_cast<T>(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                                              uint32_t(bytes[4 * i + 2]) << 16 |
                                              uint32_t(bytes[4 * i + 3]) << 24));
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            T cell{};
            if (!readCell(in, cell)) return false;
            read.push_back(std::move(cell));
        }
    }
    cells = std::move(read);
    return true;
}

/// A negative size is a caller's mistake: logged, and taken as 0.
int checkedSize(int size, const char* place);

/// Base that makes a grid copyable exactly when its cells are: a grid of owned cells copied
/// would delete them twice.
template <bool Copyable>
struct CopyGuard {};
template <>
struct CopyGuard<false> {
    CopyGuard() = default;
    CopyGuard(const CopyGuard&) = delete;
    CopyGuard& operator=(const CopyGuard&) = delete;
    CopyGuard(CopyGuard&&) = default;
    CopyGuard& operator=(CopyGuard&&) = default;
};

}  // namespace grid_detail

template <typename T>
class Matrix2D : grid_detail::CopyGuard<std::is_copy_constructible_v<T>> {
    static_assert(!std::is_same_v<T, bool>, "use a byte grid");

public:
    Matrix2D() = default;
    Matrix2D(int w, int h) { resize(w, h); }
    Matrix2D(int w, int h, const T& value) requires std::is_copy_constructible_v<T> { create(w, h, value); }
    /// Reads the saved form; a damaged one leaves the grid empty and the stream failed.
    explicit Matrix2D(std::istream& in) { unserialize(in); }

    /// New cells of the given sizes, read from the stream when one is given; false (grid
    /// empty) when the stream is short.
    bool create(int w, int h, std::istream* in = nullptr) {
        resizeFresh(w, h);
        if (!in) return true;
        if (!grid_detail::readCells(*in, cells.size(), cells)) {
            resizeFresh(0, 0);
            return false;
        }
        return true;
    }
    void create(int w, int h, const T& value) requires std::is_copy_assignable_v<T> {
        resize(w, h);
        fill(value);
    }
    /// Keeps the cells when both sizes are unchanged; otherwise new, unset cells.
    void resize(int w, int h) {
        if (w == sizeX && h == sizeY) return;
        resizeFresh(w, h);
    }
    void clear() { grid_detail::zeroCells(cells); }
    void fill(const T& value) requires std::is_copy_assignable_v<T> {
        for (T& c : cells) c = value;
    }

    T& at(int x, int y) { return cells[static_cast<size_t>(x) * sizeY + y]; }
    const T& at(int x, int y) const { return cells[static_cast<size_t>(x) * sizeY + y]; }
    T& at(const Pos2D& p) { return at(p.x, p.y); }
    const T& at(const Pos2D& p) const { return at(p.x, p.y); }
    bool inBounds(int x, int y) const { return x >= 0 && x < sizeX && y >= 0 && y < sizeY; }
    bool inBounds(const Pos2D& p) const { return inBounds(p.x, p.y); }
    int getSizeX() const { return sizeX; }
    int getSizeY() const { return sizeY; }
    int getMaxX() const { return sizeX - 1; }
    int getMaxY() const { return sizeY - 1; }

    /// sizeX, sizeY, then every cell in element order.
    void serialize(std::ostream& out) const {
        writeLE32(out, static_cast<int32_t>(sizeX));
        writeLE32(out, static_cast<int32_t>(sizeY));
        grid_detail::writeCells(out, cells);
    }
    /// Replaces the grid with the saved one; on a damaged save, or one larger than the
    /// limits, the grid is left as it was.
    bool unserialize(std::istream& in, int maxX = kMaxGridSide, int maxY = kMaxGridSide) {
        int sizes[2];
        const int limits[2] = {maxX, maxY};
        std::vector<T> read;
        if (!grid_detail::readSizes(in, sizes, 2, limits) ||
            !grid_detail::readCells(in, static_cast<size_t>(sizes[0]) * sizes[1], read))
            return false;
        sizeX = sizes[0], sizeY = sizes[1];
        cells = std::move(read);
        return true;
    }

    /// Destroys every owned cell and empties the grid.
    void deleteAll() requires grid_detail::IsUniquePtr<T>::value { resizeFresh(0, 0); }

private:
    void resizeFresh(int w, int h) {
        sizeX = grid_detail::checkedSize(w, "Matrix2D::resize()");
        sizeY = grid_detail::checkedSize(h, "Matrix2D::resize()");
        cells = std::vector<T>(static_cast<size_t>(sizeX) * sizeY);
    }

    int sizeX = 0, sizeY = 0;
    std::vector<T> cells;
};

template <typename T>
class Matrix3D : grid_detail::CopyGuard<std::is_copy_constructible_v<T>> {
    static_assert(!std::is_same_v<T, bool>, "use a byte grid");

public:
    Matrix3D() = default;
    Matrix3D(int x, int y, int z) { resize(x, y, z); }
    Matrix3D(int x, int y, int z, const T& value) requires std::is_copy_assignable_v<T> {
        resize(x, y, z);
        fill(value);
    }
    /// Reads the saved form; a damaged one leaves the grid empty and the stream failed.
    explicit Matrix3D(std::istream& in) { unserialize(in); }

    /// New cells of the given sizes, read as 4-byte (or 1-byte) images when a stream is given;
    /// false (grid empty) when the stream is short.
    bool create(int x, int y, int z, std::istream* in = nullptr) {
        resizeFresh(x, y, z);
        if (!in) return true;
        if (!grid_detail::readCells(*in, cells.size(), cells)) {
            resizeFresh(0, 0, 0);
            return false;
        }
        return true;
    }
    /// Keeps the cells when all sizes are unchanged; otherwise new, unset cells.
    void resize(int x, int y, int z) {
        if (x == sizeX && y == sizeY && z == sizeZ) return;
        resizeFresh(x, y, z);
    }
    void clear() { grid_detail::zeroCells(cells); }
    void fill(const T& value) requires std::is_copy_assignable_v<T> {
        for (T& c : cells) c = value;
    }

    T& at(int x, int y, int z) { return cells[index(x, y, z)]; }
    const T& at(int x, int y, int z) const { return cells[index(x, y, z)]; }
    T& at(const Pos3D& p) { return at(p.x, p.y, p.z); }
    const T& at(const Pos3D& p) const { return at(p.x, p.y, p.z); }
    bool inBounds(int x, int y, int z) const {
        return x >= 0 && x < sizeX && y >= 0 && y < sizeY && z >= 0 && z < sizeZ;
    }
    bool inBounds(const Pos3D& p) const { return inBounds(p.x, p.y, p.z); }
    int getSizeX() const { return sizeX; }
    int getSizeY() const { return sizeY; }
    int getSizeZ() const { return sizeZ; }
    Pos3D getMaxPos() const { return Pos3D(sizeX - 1, sizeY - 1, sizeZ - 1); }

    /// The box of radii around centre, cut to the grid. Worked in 64 bits: a radius from data may
    /// be as large as an int holds.
    void clipBox(const Pos3D& c, int rx, int ry, int rz, Pos3D& min, Pos3D& max) const {
        auto low = [](int centre, int r) {
            return static_cast<int>(std::max<int64_t>(int64_t{centre} - r, 0));
        };
        auto high = [](int centre, int r, int size) {
            return static_cast<int>(std::min<int64_t>(int64_t{centre} + r, int64_t{size} - 1));
        };
        min.set(low(c.x, rx), low(c.y, ry), low(c.z, rz));
        max.set(high(c.x, rx, sizeX), high(c.y, ry, sizeY), high(c.z, rz, sizeZ));
    }
    void clipBox(const Pos3D& c, int r, Pos3D& min, Pos3D& max) const { clipBox(c, r, r, r, min, max); }
    Cube clipBox(const Pos3D& c, int rx, int ry, int rz) const {
        Cube box;
        clipBox(c, rx, ry, rz, box.min, box.max);
        return box;
    }
    Cube clipBox(const Pos3D& c, int r) const { return clipBox(c, r, r, r); }
    /// clipBox on x and y only.
    void clipRect(const Pos2D& c, int rx, int ry, Pos2D& min, Pos2D& max) const {
        min.set(c.x - rx < 0 ? 0 : c.x - rx, c.y - ry < 0 ? 0 : c.y - ry);
        max.set(c.x + rx > sizeX - 1 ? sizeX - 1 : c.x + rx, c.y + ry > sizeY - 1 ? sizeY - 1 : c.y + ry);
    }
    void clipRect(const Pos2D& c, int r, Pos2D& min, Pos2D& max) const { clipRect(c, r, r, min, max); }

    /// Draws z, then y, then x from randomGen.
    Pos3D randomPos() const {
        int z = randomGen.randInt(0.0f, static_cast<float>(sizeZ - 1));
        int y = randomGen.randInt(0.0f, static_cast<float>(sizeY - 1));
        int x = randomGen.randInt(0.0f, static_cast<float>(sizeX - 1));
        return Pos3D(x, y, z);
    }

    /// The three sizes, then every cell in element order (owned cells behind a presence byte).
    void serialize(std::ostream& out) const {
        writeLE32(out, static_cast<int32_t>(sizeX));
        writeLE32(out, static_cast<int32_t>(sizeY));
        writeLE32(out, static_cast<int32_t>(sizeZ));
        grid_detail::writeCells(out, cells);
    }
    /// Replaces the grid with the saved one; on a damaged save, or one larger than the
    /// limits (the battle map passes its own), the grid is left as it was.
    bool unserialize(std::istream& in, const Pos3D& maxSize = Pos3D(kMaxGridSide)) {
        int sizes[3];
        const int limits[3] = {maxSize.x, maxSize.y, maxSize.z};
        std::vector<T> read;
        if (!grid_detail::readSizes(in, sizes, 3, limits) ||
            !grid_detail::readCells(in, static_cast<size_t>(sizes[0]) * sizes[1] * sizes[2], read))
            return false;
        sizeX = sizes[0], sizeY = sizes[1], sizeZ = sizes[2];
        cells = std::move(read);
        return true;
    }

    /// Destroys every owned cell and empties the grid.
    void deleteAll() requires grid_detail::IsUniquePtr<T>::value { resizeFresh(0, 0, 0); }

private:
    size_t index(int x, int y, int z) const { return (static_cast<size_t>(x) * sizeY + y) * sizeZ + z; }
    void resizeFresh(int x, int y, int z) {
        sizeX = grid_detail::checkedSize(x, "Matrix3D::resize()");
        sizeY = grid_detail::checkedSize(y, "Matrix3D::resize()");
        sizeZ = grid_detail::checkedSize(z, "Matrix3D::resize()");
        cells = std::vector<T>(static_cast<size_t>(sizeX) * sizeY * sizeZ);
    }

    int sizeX = 0, sizeY = 0, sizeZ = 0;
    std::vector<T> cells;
};

/// A box-shaped window of a larger 3-D space: cells inside the window are stored, every point
/// outside reads the default value.
template <typename T>
class WindowMatrix3D {
public:
    WindowMatrix3D() : inner(1, 1, 1) {}
    WindowMatrix3D(int fullX, int fullY, int fullZ, int originX, int originY, int originZ, int windowX,
                   int windowY, int windowZ, const T& defaultValue, bool fillWindow)
        : fullX(fullX),
          fullY(fullY),
          fullZ(fullZ),
          inner(windowX, windowY, windowZ),
          windowX(inner.getSizeX()),
          windowY(inner.getSizeY()),
          windowZ(inner.getSizeZ()),
          originX(originX),
          originY(originY),
          originZ(originZ),
          defaultValue(defaultValue) {
        if (fillWindow) fill();
    }

    /// A new space with a 1 x 1 x 1 window at (0, 0, 0) holding the default value.
    void reset(int fx, int fy, int fz, const T& value) {
        fullX = fx, fullY = fy, fullZ = fz;
        defaultValue = value;
        originX = originY = originZ = 0;
        windowX = windowY = windowZ = 1;
        inner.create(1, 1, 1);
        inner.fill(value);
    }
    /// Moves and sizes the window; the cells stay only when the size did not change.
    void setWindow(int ox, int oy, int oz, int wx, int wy, int wz, bool fillWindow) {
        originX = ox, originY = oy, originZ = oz;
        inner.resize(wx, wy, wz);
        windowX = inner.getSizeX(), windowY = inner.getSizeY(), windowZ = inner.getSizeZ();
        if (fillWindow) fill();
    }
    void fill() { inner.fill(defaultValue); }

    bool inWindow(int x, int y, int z) const {
        return x - originX >= 0 && x - originX < windowX && y - originY >= 0 && y - originY < windowY &&
               z - originZ >= 0 && z - originZ < windowZ;
    }
    /// Outside the window: a scratch cell reset to the default value, so a write there
    /// reaches no cell of the window.
    T& at(int x, int y, int z) {
        if (inWindow(x, y, z)) return inner.at(x - originX, y - originY, z - originZ);
        scratch = defaultValue;
        return scratch;
    }
    const T& at(int x, int y, int z) const {
        if (inWindow(x, y, z)) return inner.at(x - originX, y - originY, z - originZ);
        return defaultValue;
    }
    T& at(const Pos3D& p) { return at(p.x, p.y, p.z); }
    const T& at(const Pos3D& p) const { return at(p.x, p.y, p.z); }

    int getOriginX() const { return originX; }
    int getOriginY() const { return originY; }
    int getLastX() const { return originX + windowX - 1; }
    int getLastY() const { return originY + windowY - 1; }

private:
    int fullX = 1, fullY = 1, fullZ = 1;
    Matrix3D<T> inner;
    int windowX = 1, windowY = 1, windowZ = 1;
    int originX = 0, originY = 0, originZ = 0;
    T defaultValue{};
    T scratch{};
};

/// A quarter turn in place: the content at (x, y) moves to (n - 1 - y, x). FATAL for a grid
/// that is not square.
template <typename T>
void rotateMatrix3D_90(Matrix2D<T>& grid) {
    if (grid.getSizeX() != grid.getSizeY()) {
        logFatal("Only x/y square matrices accepted", "rotateMatrix3D_90()");
        return;
    }
    const int n = grid.getSizeX();
    for (int i = 0; i < n / 2; ++i) {
        for (int j = 0; j < (n + 1) / 2; ++j) {
            T& a = grid.at(i, j);
            T& b = grid.at(j, n - 1 - i);
            T& c = grid.at(n - 1 - i, n - 1 - j);
            T& d = grid.at(n - 1 - j, i);
            T oldA = a;
            a = b;
            b = c;
            c = d;
            d = oldA;
        }
    }
}

/// Turns the n x n area whose first cell is (ox, oy) a quarter turn on every level. FATAL when
/// the area does not lie inside the grid.
template <typename T>
void rotateMatrix3D_90(Matrix3D<T>& grid, int ox, int oy, int n) {
    if (ox < 0 || n < 0 || ox + n > grid.getSizeX()) {
        logFatal("Offset area exceeds x-dimension", "rotateMatrix3D_90()");
        return;
    }
    if (oy < 0 || oy + n > grid.getSizeY()) {
        logFatal("Offset area exceeds y-dimension", "rotateMatrix3D_90()");
        return;
    }
    Matrix2D<T> area(n, n);
    for (int z = 0; z < grid.getSizeZ(); ++z) {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) area.at(j, k) = grid.at(ox + j, oy + k, z);
        rotateMatrix3D_90(area);
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) grid.at(ox + j, oy + k, z) = area.at(j, k);
    }
}

/// A saved grid whose cells all lie within lo..hi passes; the first cell outside refuses the
/// record, naming the field, the cell's place and value, and the range.
template <typename T>
bool savedCellsWithin(std::istream& in, const std::string& field, const Matrix3D<T>& grid, int64_t lo,
                      int64_t hi) {
    for (int x = 0; x < grid.getSizeX(); ++x)
        for (int y = 0; y < grid.getSizeY(); ++y)
            for (int z = 0; z < grid.getSizeZ(); ++z)
                if (const int64_t v = grid.at(x, y, z); v < lo || v > hi)
                    return savedNumberWithin(in, field + " at " + coordText(x, y, z), v, lo, hi);
    return true;
}

template <typename T>
bool savedCellsWithin(std::istream& in, const std::string& field, const Matrix2D<T>& grid, int64_t lo,
                      int64_t hi) {
    for (int x = 0; x < grid.getSizeX(); ++x)
        for (int y = 0; y < grid.getSizeY(); ++y)
            if (const int64_t v = grid.at(x, y); v < lo || v > hi)
                return savedNumberWithin(in, field + " at " + coordText(x, y), v, lo, hi);
    return true;
}
