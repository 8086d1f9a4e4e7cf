#pragma once
// A light carried by props, items, armours and units.

#include <istream>
#include <memory>
#include <ostream>

#include "toolkit/savestream.h"

struct LightSource {
    int intensity = 0;
    int radius = 0;
    bool on = false;

    bool operator==(const LightSource&) const = default;
};

/// Intensity and radius as 4 bytes each, then the on flag as 1 byte.
template <>
struct SavedForm<LightSource> {
    static void write(std::ostream& out, const LightSource& light) {
        writeBinary(out, static_cast<int32_t>(light.intensity));
        writeBinary(out, static_cast<int32_t>(light.radius));
        writeBinary(out, light.on);
    }
    static std::unique_ptr<LightSource> read(std::istream& in) {
        auto light = std::make_unique<LightSource>();
        int32_t intensity, radius;
        bool on;
        if (!readBinary(in, intensity) || !readBinary(in, radius) || !readBinary(in, on)) {
            failRead(in);
            return nullptr;
        }
        *light = LightSource{intensity, radius, on};
        return light;
    }
};
