#pragma once
// The names of the faction kinds. A faction's kind indexes this table; data files, scripts and
// ability conditions name factions by these texts.

inline constexpr int kFactionKindCount = 11;
extern const char* const factionNames[kFactionKindCount];
