#pragma once
// The map the path benchmarks search: a battle-sized grid of cells, each a wall or the price of
// entering it, and a cost object that charges a step as the game does in spirit: the price of
// the cell entered, half as much again for a diagonal on one level, twice for a step that
// changes all three coordinates. Prices follow one of two models:
// - a terrain mix: mostly floor (4), some rough ground (6) and rubble (8), and now and then a
//   prop that a unit smashes through (19);
// - any price from 1 to 12 with equal odds, the step costs of the path tests.
// On a map of one price a flood never finds a cheaper route to a queued cell, which hides the
// cost of improving heap entries; the more the prices vary, the more often it does.

#include <cstdint>
#include <random>
#include <vector>

#include "toolkit/path_cost.h"

enum class Prices { TerrainMix, OneToTwelve };

struct BenchMap {
    int w, h, d;
    std::vector<uint8_t> price;  ///< 0: wall

    /// wallPercent of the cells walled at random, the others priced by the model (seeded, so
    /// every run gets the same map).
    BenchMap(int w_, int h_, int d_, int wallPercent, unsigned seed = 1, Prices prices = Prices::TerrainMix)
        : w(w_), h(h_), d(d_), price(static_cast<size_t>(w_) * h_ * d_, 0) {
        static constexpr uint8_t kTerrain[20] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 19};
        std::mt19937 rng(seed);
        for (auto& p : price) {
            const bool wall = static_cast<int>(rng() % 100) < wallPercent;
            const unsigned roll = rng();
            const uint8_t open =
                prices == Prices::TerrainMix ? kTerrain[roll % 20] : static_cast<uint8_t>(1 + roll % 12);
            p = wall ? 0 : open;
        }
    }
    int index(int x, int y, int z) const { return (x * h + y) * d + z; }
    uint8_t& at(int x, int y, int z) { return price[index(x, y, z)]; }
    /// Opens a corridor along y = 0 and x = w - 1 on the lowest level and a shaft at the far
    /// corner, so that corner-to-corner searches always have an answer.
    void carveCorridor() {
        for (int x = 0; x < w; ++x) at(x, 0, 0) = 4;
        for (int y = 0; y < h; ++y) at(w - 1, y, 0) = 4;
        for (int z = 0; z < d; ++z) at(w - 1, h - 1, z) = 4;
    }
    bool step(int x1, int y1, int z1, int x2, int y2, int z2, int& cost) const {
        const int p = price[index(x2, y2, z2)];
        if (p == 0) return false;
        static constexpr int kHalves[4] = {0, 2, 3, 4};
        cost = p * kHalves[(x1 != x2) + (y1 != y2) + (z1 != z2)] / 2;
        return true;
    }
};

/// Answers every search from a BenchMap; the flood's visits go into a distance array, as the
/// movement-range cache would keep them.
class BenchCost final : public Cartographer3DMoveCost,
                        public Cartographer3DDijkstraCost,
                        public Cartographer2DMoveCost {
public:
    explicit BenchCost(const BenchMap& m) : map(m), distance(m.price.size(), -1) {}

    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }
    bool isPassable(int x, int y, int z, void*) override { return map.price[map.index(x, y, z)] != 0; }
    bool getMoveCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        return map.step(x1, y1, z1, x2, y2, z2, cost);
    }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        return map.step(x1, y1, z1, x2, y2, z2, cost);
    }
    bool visit(int x, int y, int z, void*, int cost) override {
        distance[map.index(x, y, z)] = cost;
        ++visits;
        return false;
    }
    bool isPassable(int x, int y, void*) override { return map.price[map.index(x, y, 0)] != 0; }
    bool getMoveCost(int x1, int y1, int x2, int y2, void*, int& cost) override {
        return map.step(x1, y1, 0, x2, y2, 0, cost);
    }

    const BenchMap& map;
    std::vector<int> distance;
    int visits = 0;
};
