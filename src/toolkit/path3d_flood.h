#pragma once
// The cost-limited flood of Cartographer3D and the helpers it inlines: a template, so that a
// final cost class is called directly. Included by toolkit/path3d.h only.

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace path3d_detail {

// Same level straight, same level diagonal, up, down, level above, level below.
inline constexpr int8_t kOffsets[26][3] = {
    {-1, 0, 0},   {+1, 0, 0},   {0, -1, 0},   {0, +1, 0},   {-1, -1, 0}, {+1, -1, 0}, {-1, +1, 0},
    {+1, +1, 0},  {0, 0, +1},   {0, 0, -1},   {-1, 0, +1},  {+1, 0, +1}, {0, -1, +1}, {0, +1, +1},
    {-1, -1, +1}, {+1, -1, +1}, {-1, +1, +1}, {+1, +1, +1}, {-1, 0, -1}, {+1, 0, -1}, {0, -1, -1},
    {0, +1, -1},  {-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}};

// The candidates by column: the eight columns around the cell on its level (the first eight
// candidates are their cells on the cell's own level, in this order) and the cell's own column
// last. For each column, its candidate bits by which of its cells at z - 1, z and z + 1 are
// wanted (bits 0, 1 and 2 of the index; bit 3 is ignored); the cell itself is never a candidate.
constexpr uint32_t columnBits(int column, int cells) {
    uint32_t bits = 0;
    for (int i = 0; i < 26; ++i) {
        const int dx = kOffsets[i][0], dy = kOffsets[i][1], dz = kOffsets[i][2];
        const bool inColumn =
            column == 8 ? dx == 0 && dy == 0 : dx == kOffsets[column][0] && dy == kOffsets[column][1];
        if (inColumn && (cells >> (dz + 1) & 1)) bits |= uint32_t{1} << i;
    }
    return bits;
}
struct ColumnBits {
    uint32_t bits[9][16];
    constexpr ColumnBits() : bits() {
        for (int column = 0; column < 9; ++column)
            for (int cells = 0; cells < 16; ++cells) bits[column][cells] = columnBits(column, cells);
    }
};
inline constexpr ColumnBits kColumnBits;

// a / d for any a below 2^32 as one multiplication by this reciprocal (d >= 2; 0 stands for 1).
inline uint64_t reciprocal(int d) {
    return d >= 2 ? UINT64_MAX / static_cast<uint64_t>(d) + 1 : 0;
}

inline uint32_t divide(uint32_t a, uint64_t reciprocal) {
    return reciprocal ? static_cast<uint32_t>((static_cast<unsigned __int128>(reciprocal) * a) >> 64) : a;
}

}  // namespace path3d_detail

inline Pos3D Cartographer3D::coordinates(int cell) const {
    using path3d_detail::divide;
    const uint32_t column = divide(static_cast<uint32_t>(cell), depthReciprocal_);
    const uint32_t x = divide(column, heightReciprocal_);
    const uint32_t y = column - x * static_cast<uint32_t>(paddedHeight_);
    const uint32_t z = static_cast<uint32_t>(cell) - column * static_cast<uint32_t>(paddedDepth_);
    return Pos3D(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(z) - 1);
}

__attribute__((always_inline)) inline uint32_t Cartographer3D::unsettledAround(int c, int32_t closed) const {
    const Node* const nodes = nodes_.data();
#if defined(__SSE2__)
    // Column by column: the marks at z - 1, z and z + 1 compared at once.
    const __m128i closedMarks = _mm_set1_epi32(closed);
    auto column = [&](int k, int at) __attribute__((always_inline)) {
        const __m128 low =
            _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + at - 1)));
        const __m128 high =
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nodes + at + 1)));
        const __m128i marks = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const int unsettled = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(closedMarks, marks)));
        return path3d_detail::kColumnBits.bits[k][unsettled];
    };
    uint32_t pending = column(8, c);
    for (int k = 0; k < 8; ++k) pending |= column(k, c + neighbourDelta_[k]);
    return pending;
#else
    uint32_t pending = 0;
    for (int i = 0; i < 26; ++i)
        pending |= static_cast<uint32_t>(nodes[c + neighbourDelta_[i]].mark < closed) << i;
    return pending;
#endif
}

template <class Cost, class Try>
__attribute__((always_inline)) inline void Cartographer3D::tryNeighbours(int c, const Pos3D& p,
                                                                         int32_t closed, const int32_t* delta,
                                                                         Cost& cost, void* user,
                                                                         Try& tryCandidate) const {
    using path3d_detail::kOffsets;
    int ex = 0, ey = 0, ez = 0;
    if (cost.getExtraNeighbour(p.x, p.y, p.z, ex, ey, ez, user) && inBounds(ex, ey, ez)) {
        const int n = index(ex, ey, ez);
        if (nodes_[static_cast<size_t>(n)].mark != closed) tryCandidate(ex, ey, ez, n);
    }
    // The neighbours not yet settled, border cells counting as settled, found all at once:
    // whether a neighbour is settled is a coin toss at the edge of a search, and asking them one
    // by one would cost a wrong guess for most cells. Nothing is settled while a cell's
    // neighbours are tried, so the set stays right throughout.
    uint32_t pending = unsettledAround(c, closed);
    while (pending) {
        const int i = std::countr_zero(pending);
        pending &= pending - 1;
        tryCandidate(p.x + kOffsets[i][0], p.y + kOffsets[i][1], p.z + kOffsets[i][2], c + delta[i]);
    }
}

template <class Cost>
void Cartographer3D::flood(int x, int y, int z, int limit, Cost& cost, void* user) {
    if (!inBounds(x, y, z)) return;
    startSearch(index(x, y, z));
    floodSome(limit, cost, user, INT32_MAX);
}

inline void Cartographer3D::beginFlood(int x, int y, int z) {
    if (inBounds(x, y, z))
        startSearch(index(x, y, z));
    else
        heap_.clear();
}

template <class Cost>
requires std::derived_from<Cost, Cartographer3DDijkstraCost>
bool Cartographer3D::continueFlood(int limit, Cost& cost, void* user, int cells) {
    return floodSome(limit, cost, user, cells);
}

template <class Cost>
bool Cartographer3D::floodSome(int limit, Cost& cost, void* user, int cells) {
    using path3d_detail::kOffsets;
    // Held in locals: the cost object's calls could otherwise make the compiler reload them.
    Node* const nodes = nodes_.data();
    const int32_t closed = closedStamp_, open = openStamp_;
    int32_t delta[26];
    for (int i = 0; i < 26; ++i) delta[i] = neighbourDelta_[i];

    while (!heap_.empty()) {
        if (cells-- <= 0) return false;
        const int c = heap_.topCell();
        const int gc = heap_.topPriority();
        nodes[c].mark = closed;
        const Pos3D p = coordinates(c);
        if (cost.visit(p.x, p.y, p.z, user, gc)) {
            heap_.clear();
            return true;
        }
        heap_.pop();

        // A cell is queued only within the limit, but stays reachable by a cheaper route later.
        // After the cost object's answer the outcome is worked out without a jump per question:
        // a refused step, a queued cell and a new one each come up often and at random, so the
        // one jump left is the rarer "queue or improve".
        auto tryCandidate = [&](int nx, int ny, int nz, int n) __attribute__((always_inline)) {
            Node& node = nodes[n];
            int step = 0;
            const bool allowed = cost.getStepCost(p.x, p.y, p.z, nx, ny, nz, user, step);
            const int g = static_cast<int>(static_cast<unsigned>(gc) + static_cast<unsigned>(step));
            const bool queued = node.mark == open;
            // A queued cell wants a cost below its own (never INT_MIN: costs are not negative),
            // a new one any cost within the limit.
            const int bound = queued ? node.g - 1 : limit;
            if (allowed & (g <= bound)) {
                node.g = g;
                if (queued) {
                    heap_.improve(n, g);
                } else {
                    node.mark = open;
                    heap_.push(n, g);
                }
            }
        };

        tryNeighbours(c, p, closed, delta, cost, user, tryCandidate);
    }
    return true;
}
