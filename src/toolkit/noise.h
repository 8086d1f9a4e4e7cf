#pragma once
// Smooth noise for flickering and drifting effects: a 2-D simplex noise field, and
// AnimatedNoise, which slides a sample point along the field's diagonal as game time passes.

#include <cstdint>
#include <memory>

#include "toolkit/points.h"

/// 2-D simplex noise over a lattice of 256 random unit gradients and a shuffled permutation.
class SimplexNoise {
public:
    /// Draws its set-up from randomGen: for each of the 256 gradients `dimensions` values in
    /// -0.5..0.5 (then scaled to unit length), then 255 swaps of the permutation. Only the first
    /// two components of a gradient are sampled.
    explicit SimplexNoise(int dimensions);

    /// The field at (coordinates[0], coordinates[1]), in -1..1.
    float get(const float* coordinates) const;

private:
    uint8_t permutation_[256];
    float gradients_[256][2];
};

class AnimatedNoise {
public:
    AnimatedNoise() = default;
    ~AnimatedNoise() { release(); }
    AnimatedNoise(const AnimatedNoise&) = delete;
    AnimatedNoise& operator=(const AnimatedNoise&) = delete;

    /// (Re)builds the field with new draws; the start offset comes from randomFloatCRT(0, 10),
    /// so every run starts the same; the first change is due at the current gameTime.
    /// Dimensions outside 1..4 are an error and count as 2.
    void init(int dimensions, float speed, int interval);
    /// |noise| at (p.x + offset, p.y + offset), in 0..1; 0 before init.
    float sample(const Pos2D& p);
    /// Moves the offset by one speed step once the interval has passed; after a long gap it
    /// still moves one step only.
    void advance();
    void release();

private:
    int dimensions_ = 0;
    std::unique_ptr<SimplexNoise> noise_;
    float offset_ = 0.0f;
    float speed_ = 0.0f;
    int interval_ = 0;
    uint32_t nextChange_ = 0;
    std::unique_ptr<float[]> coordinates_;  ///< reused by every sample
};
