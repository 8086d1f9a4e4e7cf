/*
 * Builds a random 2-D simplex field and samples it at a point that drifts with game time.
 * SimplexNoise fills its gradient and permutation tables once, and get() then only reads them.
 * AnimatedNoise owns such a field plus an offset added to both coordinates: init() must come
 * first, advance() moves the offset when it is due, and sample() reads the field there.
 */
#include "toolkit/noise.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace {

// Skew to and from the lattice of equilateral triangles.
const float kSkew = 0.5f * (std::sqrt(3.0f) - 1.0f);
const float kUnskew = (3.0f - std::sqrt(3.0f)) / 6.0f;
// A corner's falloff peaks near 0.0092 for a unit gradient; this brings the sum of three
// corners to about -1..1 (what is left over is clamped).
constexpr float kScale = 99.0f;
constexpr int kMaxDimensions = 4;

}  // namespace

SimplexNoise::SimplexNoise(int dimensions) {
    float drawn[kMaxDimensions];
    dimensions = std::clamp(dimensions, 1, kMaxDimensions);
    for (auto& gradient : gradients_) {
        float length = 0.0f;
        for (int d = 0; d < dimensions; ++d) {
            drawn[d] = randomGen.randFloat(-0.5f, 0.5f);
            // Dimensions beyond the second still count towards the length, so they weaken the
            // stored pair: draws 0.3, 0, 0.4 have length 0.5 and keep (0.6, 0).
            length += drawn[d] * drawn[d];
        }
        length = std::sqrt(length);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        gradient[0] = drawn[0] * scale;
        gradient[1] = dimensions > 1 ? drawn[1] * scale : 0.0f;
    }
    for (int i = 0; i < 256; ++i) permutation_[i] = static_cast<uint8_t>(i);
    // Swapping keeps each value 0..255 in the table exactly once, so every gradient stays
    // reachable.
    for (int i = 255; i > 0; --i) {
        const int j = randomGen.randInt(0.0f, 255.0f);
        std::swap(permutation_[i], permutation_[j]);
    }
}

float SimplexNoise::get(const float* coordinates) const {
    const float x = coordinates[0], y = coordinates[1];
    const float s = (x + y) * kSkew;
    // floor, unlike a plain cast, also rounds down for negative coordinates, so cells keep the
    // same size across zero.
    const int i = static_cast<int>(std::floor(x + s));
    const int j = static_cast<int>(std::floor(y + s));
    const float t = static_cast<float>(i + j) * kUnskew;
    const float x0 = x - (static_cast<float>(i) - t);
    const float y0 = y - (static_cast<float>(j) - t);
    // Which of the two triangles of the skewed cell holds the point.
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = 1 - i1;

    // Offsets from the cell's three corners. For (0.5, 0) the cell is (0, 0) and x0 exceeds y0, so
    // the middle corner is (1, 0).
    const float cx[3] = {x0, x0 - static_cast<float>(i1) + kUnskew, x0 - 1.0f + 2.0f * kUnskew};
    const float cy[3] = {y0, y0 - static_cast<float>(j1) + kUnskew, y0 - 1.0f + 2.0f * kUnskew};
    const int ci[3] = {i, i + i1, i + 1};
    const int cj[3] = {j, j + j1, j + 1};

    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        float falloff = 0.5f - cx[k] * cx[k] - cy[k] * cy[k];
        // The skip is needed because the squaring below would turn a negative falloff into a
        // positive contribution.
        if (falloff <= 0.0f) continue;
        // Masking wraps lattice indices into the table, negative ones included: -1 becomes 255.
        const int hash = permutation_[(ci[k] + permutation_[cj[k] & 255]) & 255];
        falloff *= falloff;
        sum += falloff * falloff * (gradients_[hash][0] * cx[k] + gradients_[hash][1] * cy[k]);
    }
    return std::clamp(sum * kScale, -1.0f, 1.0f);
}

void AnimatedNoise::init(int dimensions, float speed, int interval) {
    release();
    if (dimensions < 1 || dimensions > kMaxDimensions) {
        logError("Invalid noise dimensions " + std::to_string(dimensions) + ", using 2",
                 "AnimatedNoise::init()");
        dimensions = 2;
    }
    dimensions_ = dimensions;
    noise_ = std::make_unique<SimplexNoise>(dimensions);
    offset_ = randomFloatCRT(0.0f, 10.0f);
    speed_ = speed;
    interval_ = interval;
    // Due at once, so the next advance() already moves the offset.
    nextChange_ = static_cast<uint32_t>(gameTime);
    // Samples always fill two coordinates, whatever the dimensions.
    coordinates_ = std::make_unique<float[]>(static_cast<size_t>(std::max(dimensions, 2)));
}

float AnimatedNoise::sample(const Pos2D& p) {
    if (!noise_) return 0.0f;
    coordinates_[0] = static_cast<float>(p.x) + offset_;
    coordinates_[1] = static_cast<float>(p.y) + offset_;
    return std::fabs(noise_->get(coordinates_.get()));
}

void AnimatedNoise::advance() {
    if (static_cast<uint32_t>(gameTime) >= nextChange_) {
        offset_ += speed_;
        // Counted from now rather than from the missed due time, so a late call brings no catch-up
        // steps.
        nextChange_ = static_cast<uint32_t>(gameTime) + static_cast<uint32_t>(interval_);
    }
}

void AnimatedNoise::release() {
    noise_.reset();
    coordinates_.reset();
}
