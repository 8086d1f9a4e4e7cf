/*
 * Turns a statistic into a fraction or a share of its maximum, and saves and loads it as raw
 * binary fields.
 */
#include "world/units/attribute.h"

#include "toolkit/log.h"
#include "toolkit/savestream.h"

float Attribute::getPercent() const {
    if (max == 0) {
        logFatal("Division by zero (max=0)", "Attribute::getPercent()");
        return 0.0f;
    }
    return static_cast<float>(current) / static_cast<float>(max);
}

int Attribute::getPercentOfMax(int p) const {
    // With p 25 and max 50, 1250 / 100.0 gives 12.5, cut to 12.
    return static_cast<int>(static_cast<double>(p * max) / 100.0);
}

void Attribute::write(std::ostream& out) const {
    writeBinary(out, initial);
    writeBinary(out, current);
    writeBinary(out, max);
}

bool Attribute::read(std::istream& in) {
    int32_t i, c, m;
    // Must keep the field order of write.
    if (!readBinary(in, i) || !readBinary(in, c) || !readBinary(in, m)) return failRead(in);
    initial = i, current = c, max = m;
    return true;
}
