#pragma once
// Small value types for places and extents: console cells and map columns (Pos2D), map cells
// (Pos3D), boxes of cells (Cube), console rectangles (Rect) and the ranges of the data files.

#include <istream>
#include <ostream>
#include <string>

struct Pos2D {
    int x = -1, y = -1;  ///< (-1, -1) means unset

    Pos2D() = default;
    explicit Pos2D(int v) : x(v), y(v) {}
    Pos2D(int x_, int y_) : x(x_), y(y_) {}
    Pos2D(const Pos2D& base, int dx, int dy) : x(base.x + dx), y(base.y + dy) {}
    Pos2D(const Pos2D& a, const Pos2D& b) : x(a.x + b.x), y(a.y + b.y) {}

    void set(int v) { x = y = v; }
    void set(int x_, int y_) { x = x_, y = y_; }
    void set(const Pos2D& base, int dx, int dy) { x = base.x + dx, y = base.y + dy; }
    void set(const Pos2D& a, const Pos2D& b) { x = a.x + b.x, y = a.y + b.y; }
    void offset(int dx, int dy) { x += dx, y += dy; }
    Pos2D& operator+=(const Pos2D& o) {
        x += o.x, y += o.y;
        return *this;
    }
    Pos2D& operator-=(const Pos2D& o) {
        x -= o.x, y -= o.y;
        return *this;
    }
    Pos2D operator+(const Pos2D& o) const { return Pos2D(x + o.x, y + o.y); }
    Pos2D& operator*=(int k) {
        x *= k, y *= k;
        return *this;
    }
    bool operator==(const Pos2D& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Pos2D& o) const { return !(*this == o); }
    bool isAt(int x_, int y_) const { return x == x_ && y == y_; }
    /// The unset and off-grid test.
    bool isNegative() const { return x < 0 || y < 0; }

    void write(std::ostream& out) const;
    /// False (and the stream failed) on a short read; the point is unchanged then.
    bool read(std::istream& in);
};

struct Pos3D {
    int x = -1, y = -1, z = -1;  ///< (-1, -1, -1) means unset

    Pos3D() = default;
    explicit Pos3D(int v) : x(v), y(v), z(v) {}
    Pos3D(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
    Pos3D(const Pos3D& base, int dx, int dy, int dz) : x(base.x + dx), y(base.y + dy), z(base.z + dz) {}
    Pos3D(const Pos3D& a, const Pos3D& b) : x(a.x + b.x), y(a.y + b.y), z(a.z + b.z) {}
    Pos3D(const Pos3D& p, int k) : x(p.x * k), y(p.y * k), z(p.z * k) {}
    Pos3D(const Pos2D& p, int z_) : x(p.x), y(p.y), z(z_) {}

    void set(int x_, int y_, int z_) { x = x_, y = y_, z = z_; }
    void set(const Pos3D& base, int dx, int dy, int dz) { *this = Pos3D(base, dx, dy, dz); }
    void set(const Pos3D& a, const Pos3D& b) { *this = Pos3D(a, b); }
    void offset(int dx, int dy, int dz) { x += dx, y += dy, z += dz; }
    Pos3D& operator+=(const Pos3D& o) {
        x += o.x, y += o.y, z += o.z;
        return *this;
    }
    Pos3D& operator-=(const Pos3D& o) {
        x -= o.x, y -= o.y, z -= o.z;
        return *this;
    }
    Pos3D operator+(const Pos3D& o) const { return Pos3D(x + o.x, y + o.y, z + o.z); }
    Pos3D operator-(const Pos3D& o) const { return Pos3D(x - o.x, y - o.y, z - o.z); }
    Pos3D& operator*=(int k) {
        x *= k, y *= k, z *= k;
        return *this;
    }
    bool operator==(const Pos3D& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Pos3D& o) const { return !(*this == o); }
    bool isAt(int x_, int y_, int z_) const { return x == x_ && y == y_ && z == z_; }
    bool isNegative() const { return x < 0 || y < 0 || z < 0; }
    /// Each coordinate against its own pair; a lower bound above the upper one wins.
    void clamp(int minX, int maxX, int minY, int maxY, int minZ, int maxZ);

    void write(std::ostream& out) const;
    bool read(std::istream& in);
};

/// The step of each facing: 0 north (0,-1,0), clockwise in 45-degree steps to 7 north-west,
/// then 8 up and 9 down.
inline constexpr int kFacingCount = 10;
extern const Pos3D facingVectors[kFacingCount];

/// A quarter turn of x and y inside a square of side n; z is unchanged.
Pos3D rotateCoord90(const Pos3D& p, int n);
/// "(x,y,z)"
std::string toString(const Pos3D& p);
/// Euclidean distance rounded up, as distance2D.
int distance(const Pos3D& a, const Pos3D& b);
int distance(const Pos2D& a, const Pos2D& b);
float distanceExact(const Pos3D& a, const Pos3D& b);

/// A box of map cells; both corners inclusive.
struct Cube {
    Pos3D min, max;

    Cube() = default;
    Cube(const Pos3D& min_, const Pos3D& max_) : min(min_), max(max_) {}
    Cube(int x1, int y1, int z1, int x2, int y2, int z2) : min(x1, y1, z1), max(x2, y2, z2) {}

    void set(const Pos3D& min_, const Pos3D& max_) { min = min_, max = max_; }
    bool contains(const Pos3D& p) const;
    /// Draws z, then y, then x from randomGen.
    void randomPos(Pos3D& out) const;
    Pos3D center() const;
    void include(int x, int y, int z);

    void write(std::ostream& out) const;
    bool read(std::istream& in);
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    Rect() = default;
    Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
};

/// Written in data files as "a" (a to a), "-b" (1 to b) or "a-b".
struct IntRange {
    int min = 0, max = 0;

    IntRange() = default;
    explicit IntRange(int v) : min(v), max(v) {}
    IntRange(int a, int b) : min(a), max(b) {}
    bool parse(const std::string& text);
    /// Both ends included.
    int random() const;
};

/// Whole-number bounds read as IntRange's, kept as floats; draws a whole number, both ends included.
struct FloatRange {
    float min, max;

    explicit FloatRange(float v) : min(v), max(v) {}
    FloatRange(float a, float b) : min(a), max(b) {}
    bool parse(const std::string& text);
    int random() const;
};
