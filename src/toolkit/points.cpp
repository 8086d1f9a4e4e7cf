/*
 * Carries points, boxes and ranges between memory and their stored forms, and does the cell
 * arithmetic the rest of the program asks of them. On streams a point is its coordinates in x, y,
 * z order as 32-bit little-endian values, and a box is its min corner followed by its max, so
 * writers and readers must keep the same order. Ranges are parsed from text first and drawn from
 * afterwards. Draws come from the shared randomGen, so each one moves the sequence that later
 * callers see.
 */
#include "toolkit/points.h"

#include <cmath>

#include "toolkit/bytes.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

void Pos2D::write(std::ostream& out) const {
    writeLE32(out, x);
    writeLE32(out, y);
}

bool Pos2D::read(std::istream& in) {
    // Both values land in locals first, so a stream that ends after x cannot leave a half-read
    // point.
    int32_t rx, ry;
    if (!readLE32(in, rx) || !readLE32(in, ry)) return false;
    set(rx, ry);
    return true;
}

void Pos3D::clamp(int minX, int maxX, int minY, int maxY, int minZ, int maxZ) {
    auto one = [](int& v, int lo, int hi) {
        if (v < lo)
            v = lo;
        else if (v > hi)
            v = hi;
    };
    one(x, minX, maxX);
    one(y, minY, maxY);
    one(z, minZ, maxZ);
}

void Pos3D::write(std::ostream& out) const {
    writeLE32(out, x);
    writeLE32(out, y);
    writeLE32(out, z);
}

bool Pos3D::read(std::istream& in) {
    int32_t rx, ry, rz;
    if (!readLE32(in, rx) || !readLE32(in, ry) || !readLE32(in, rz)) return false;
    set(rx, ry, rz);
    return true;
}

// For n = 4 the corner (0,0) goes to (3,0) and (1,0) to (3,1); four turns bring a cell back. With
// x and y in 0 to n - 1 the result stays in the square.
Pos3D rotateCoord90(const Pos3D& p, int n) {
    return Pos3D(n - 1 - p.y, p.x, p.z);
}

std::string toString(const Pos3D& p) {
    return coordText(p.x, p.y, p.z);
}

int distance(const Pos3D& a, const Pos3D& b) {
    return distance3D(a.x, a.y, a.z, b.x, b.y, b.z);
}

int distance(const Pos2D& a, const Pos2D& b) {
    return distance2D(a.x, a.y, b.x, b.y);
}

float distanceExact(const Pos3D& a, const Pos3D& b) {
    // The squares are summed as int before the cast, so the sum must fit one: differences up to
    // 26754 on all three axes do.
    int dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
}

// A box whose min lies above its max on some axis contains nothing.
bool Cube::contains(const Pos3D& p) const {
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

void Cube::randomPos(Pos3D& out) const {
    out.z = randomGen.randInt(static_cast<float>(min.z), static_cast<float>(max.z));
    out.y = randomGen.randInt(static_cast<float>(min.y), static_cast<float>(max.y));
    out.x = randomGen.randInt(static_cast<float>(min.x), static_cast<float>(max.x));
}

Pos3D Cube::center() const {
    // Half the extent is added to min, so an even-sized box rounds towards min, also below zero: 2
    // to 5 gives 3, -5 to -2 gives -4.
    return Pos3D((max.x - min.x) / 2 + min.x, (max.y - min.y) / 2 + min.y, (max.z - min.z) / 2 + min.z);
}

// Only ever grows the box. A default Cube already holds the cell (-1,-1,-1), which would stay
// inside, so set the corners to a first cell beforehand.
void Cube::include(int x, int y, int z) {
    auto one = [](int v, int& lo, int& hi) {
        if (v < lo)
            lo = v;
        else if (v > hi)
            hi = v;
    };
    one(x, min.x, max.x);
    one(y, min.y, max.y);
    one(z, min.z, max.z);
}

void Cube::write(std::ostream& out) const {
    min.write(out);
    max.write(out);
}

bool Cube::read(std::istream& in) {
    Pos3D a, b;
    if (!a.read(in) || !b.read(in)) return false;
    set(a, b);
    return true;
}

namespace {

/// The four written forms of a range; false for "a-" and for a reversed range: "a-b" with b
/// below a, or "-b" with b below 1 (from 1 to 0 or less).
template <typename T>
bool parseRange(const std::string& text, T& min, T& max) {
    // The first dash picks the form. A refusal may already have changed the bounds ("5-3" leaves 5
    // and 3), so callers must go by the result.
    size_t dash = text.find('-');
    if (dash == 0) {
        min = 1;
        // "-2147483648" has no positive counterpart: read wide, it is refused below.
        const long long top = -static_cast<long long>(stringToInt(text));
        if (top > 2147483647LL) return false;
        max = static_cast<T>(top);
        return !(max < min);
    }
    if (dash == std::string::npos) {
        min = max = static_cast<T>(stringToInt(text));
        return true;
    }
    // Empty text has no dash and has returned above, so size() - 1 cannot wrap here.
    if (dash == text.size() - 1) return false;
    min = static_cast<T>(stringToInt(text.substr(0, dash)));
    max = static_cast<T>(stringToInt(text.substr(dash + 1)));
    return !(max < min);
}

}  // namespace

bool IntRange::parse(const std::string& text) {
    return parseRange(text, min, max);
}

int IntRange::random() const {
    return randomGen.randInt(static_cast<float>(min), static_cast<float>(max));
}

bool FloatRange::parse(const std::string& text) {
    return parseRange(text, min, max);
}

int FloatRange::random() const {
    // The bounds are whole numbers: each of them is drawn like every value between them.
    return randomGen.randInt(min, max);
}

// Indexed by facing, so the order is fixed. Among the first eight, the opposite of i is (i + 4) %
// 8: 3 is (1,1,0) and 7 is (-1,-1,0).
const Pos3D facingVectors[kFacingCount] = {{0, -1, 0}, {1, -1, 0}, {1, 0, 0},   {1, 1, 0}, {0, 1, 0},
                                           {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, 0, 1}, {0, 0, -1}};
