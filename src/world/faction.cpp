/*
 * Saves a faction's kind as one 32-bit little-endian number.
 */
#include "world/faction.h"

#include "toolkit/savestream.h"

Faction::Faction(int k) : kind(k) {}
Faction::Faction(std::istream& in) {
    readLE32(in, kind);
}

void Faction::serialize(std::ostream& out) const {
    writeLE32(out, kind);
}
