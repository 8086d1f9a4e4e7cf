#pragma once
// A light carried by props, items, armours and units.

#include <istream>
#include <memory>
#include <ostream>

#include "toolkit/points.h"
#include "toolkit/savestream.h"

/// A light reaches no farther than the largest side of any map; the radius is squared in 32 bits.
inline constexpr int kMaxLightRadius = 60;

struct LightSource {
    int intensity = 0;
    int radius = 0;
    bool on = false;

    bool operator==(const LightSource&) const = default;
};

/// The weakest and the strongest intensity of the lights the loaded records carry (items, props,
/// units and armours), 0 among them: every light of a battle is a copy of one of them.
IntRange lightIntensitiesOfData();

/// Saved inside items, units and props behind a presence byte: intensity and radius (4 bytes
/// each), then the on flag (1 byte).
template <>
struct SavedForm<LightSource> {
    static void write(std::ostream& out, const LightSource& light) {
        writeBinary(out, static_cast<int32_t>(light.intensity));
        writeBinary(out, static_cast<int32_t>(light.radius));
        writeBinary(out, light.on);
    }
    /// On a short read, a radius outside 0..kMaxLightRadius, or an intensity no light of the
    /// data has (it is summed into the light layers), the stream fails (and the caller drops
    /// the light).
    static std::unique_ptr<LightSource> read(std::istream& in) {
        auto light = std::make_unique<LightSource>();
        int32_t intensity, radius;
        if (!readBinary(in, intensity) || !readBinary(in, radius) || !readBinary(in, light->on)) {
            failRead(in);
            return light;
        }
        const IntRange data = lightIntensitiesOfData();
        if (!savedNumberWithin(in, "light radius", radius, 0, kMaxLightRadius) ||
            !savedNumberWithin(in, "light intensity", intensity, data.min, data.max))
            return light;
        light->intensity = intensity;
        light->radius = radius;
        return light;
    }
};
