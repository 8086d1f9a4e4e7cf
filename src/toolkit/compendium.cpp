/*
 * Stores the address that getCompendiumObject compares with its argument, and finds enumeration
 * names by a linear scan that skips null entries.
 */
#include "toolkit/compendium.h"

namespace {
const void* particle2DAddress = nullptr;
}

void setParticle2DCompendium(const void* compendium) {
    particle2DAddress = compendium;
}

const void* getParticle2DCompendium() {
    return particle2DAddress;
}

int lookupEnum(const char* const* names, int count, std::string_view key) {
    for (int i = 0; i < count; ++i)
        if (names[i] && key == names[i]) return i;
    return -1;
}
