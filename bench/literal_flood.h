/*
 * Runs a Dijkstra flood from one start cell over a three-dimensional grid and hands the cells it
 * reaches to the cost object, cheapest first, until the heap is empty or a visit returns true. The
 * heap holds entry ids ordered by f_, while marks_ and g_ are indexed by cell. Marks are stamps
 * that grow with each search, so the arrays are reused without clearing nearly every time, and one
 * object can run only one search at a time.
 */
#pragma once
// The cost-limited flood as the game's first version ran it, kept as the baseline that the
// benchmarks (and one test) hold Cartographer3D::dijkstra against. It is the same search with
// the same tie rules and the same results, stored as that version stored it (entry ids with
// their own coordinate arrays) and, above all, improving a queued cell by scanning the whole
// heap for it instead of looking its position up.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/path_cost.h"

class LiteralFlood3D {
public:
    LiteralFlood3D(int width, int height, int depth)
        : width_(width),
          height_(height),
          depth_(depth),
          heap_(entries()),
          entryX_(entries()),
          entryY_(entries()),
          entryZ_(entries()),
          f_(entries()),
          marks_(padded()),
          g_(padded()) {}

    void dijkstra(int x, int y, int z, int limit, Cartographer3DDijkstraCost& cost, void* user) {
        if (!inBounds(x, y, z)) return;
        // Stamps of earlier searches lie below the new open_ and so read as untouched; the first
        // search uses 12 for closed and 11 for open. Past a million the marks are wiped before the
        // numbers start over, or an old stamp could match a new one.
        if (closed_ > 1000000) {
            std::fill(marks_.begin(), marks_.end(), 0);
            closed_ = 10;
        }
        g_[cell(x, y, z)] = 0;
        closed_ += 2;
        open_ = closed_ - 1;
        heap_[1] = 1;
        entryX_[1] = x, entryY_[1] = y, entryZ_[1] = z;
        f_[1] = 0;
        size_ = 1;
        // The start takes id 1 without advancing nextId_, so the first queued neighbour reuses
        // that id. This works because the start has been popped and its coordinates copied to
        // locals by then.
        nextId_ = 1;

        while (size_ > 0) {
            const int id = heap_[1];
            const int cx = entryX_[id], cy = entryY_[id], cz = entryZ_[id];
            const int c = cell(cx, cy, cz);
            marks_[c] = closed_;
            if (cost.visit(cx, cy, cz, user, f_[id])) return;
            heap_[1] = heap_[size_];
            --size_;
            siftDown();

            auto tryCandidate = [&](int nx, int ny, int nz) {
                if (!inBounds(nx, ny, nz)) return;
                const int n = cell(nx, ny, nz);
                if (marks_[n] == closed_) return;
                int step = 0;
                if (!cost.getStepCost(cx, cy, cz, nx, ny, nz, user, step)) return;
                const int g = g_[c] + step;
                // A queued cell has already passed the limit, so a lower cost passes too. An equal
                // cost changes nothing: the first route found wins a tie.
                if (marks_[n] == open_) {
                    if (g < g_[n]) {
                        g_[n] = g;
                        for (int i = 1; i <= size_; ++i) {
                            const int e = heap_[i];
                            if (entryX_[e] == nx && entryY_[e] == ny && entryZ_[e] == nz) {
                                f_[e] = g;
                                siftUp(i);
                            }
                        }
                    }
                } else if (g <= limit) {
                    ++size_;
                    const int e = nextId_++;
                    heap_[size_] = e;
                    entryX_[e] = nx, entryY_[e] = ny, entryZ_[e] = nz;
                    g_[n] = g;
                    f_[e] = g;
                    siftUp(size_);
                    marks_[n] = open_;
                }
            };
            int ex = 0, ey = 0, ez = 0;
            if (cost.getExtraNeighbour(cx, cy, cz, ex, ey, ez, user)) tryCandidate(ex, ey, ez);
            for (const auto& o : kOffsets) tryCandidate(cx + o[0], cy + o[1], cz + o[2]);
        }
    }

private:
    // The order matters for ties, since cells of equal cost enter the heap in this sequence.
    static constexpr int kOffsets[26][3] = {
        {-1, 0, 0},   {+1, 0, 0},   {0, -1, 0},   {0, +1, 0},   {-1, -1, 0}, {+1, -1, 0}, {-1, +1, 0},
        {+1, +1, 0},  {0, 0, +1},   {0, 0, -1},   {-1, 0, +1},  {+1, 0, +1}, {0, -1, +1}, {0, +1, +1},
        {-1, -1, +1}, {+1, -1, +1}, {-1, +1, +1}, {+1, +1, +1}, {-1, 0, -1}, {+1, 0, -1}, {0, -1, -1},
        {0, +1, -1},  {-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}};

    size_t entries() const { return static_cast<size_t>(width_) * height_ * depth_ + 3; }
    size_t padded() const { return static_cast<size_t>(width_ + 1) * (height_ + 1) * (depth_ + 1); }
    int cell(int x, int y, int z) const { return (x * height_ + y) * depth_ + z; }
    bool inBounds(int x, int y, int z) const {
        // A negative coordinate turns into a huge unsigned number, so one comparison per axis
        // tests both ends.
        return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height_) &&
               static_cast<unsigned>(z) < static_cast<unsigned>(depth_);
    }

    void siftUp(int at) {
        while (at != 1 && f_[heap_[at]] < f_[heap_[at / 2]]) {
            std::swap(heap_[at], heap_[at / 2]);
            at /= 2;
        }
    }

    void siftDown() {
        int v = 1;
        for (;;) {
            const int u = v;
            if (2 * u + 1 <= size_) {
                // With >= the entry sinks past equal children, and if all three are equal it goes
                // to the right one. Changing this to > would alter the visiting order among equal
                // costs.
                if (f_[heap_[u]] >= f_[heap_[2 * u]]) v = 2 * u;
                if (f_[heap_[v]] >= f_[heap_[2 * u + 1]]) v = 2 * u + 1;
            } else if (2 * u <= size_) {
                if (f_[heap_[u]] >= f_[heap_[2 * u]]) v = 2 * u;
            }
            if (u == v) break;
            std::swap(heap_[u], heap_[v]);
        }
    }

    int width_, height_, depth_;
    int32_t closed_ = 10, open_ = 9;
    int size_ = 0, nextId_ = 1;
    std::vector<int32_t> heap_, entryX_, entryY_, entryZ_, f_;  // by heap index / entry id
    std::vector<int32_t> marks_, g_;                            // by cell
};
