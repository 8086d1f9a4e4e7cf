#pragma once
// The factions the missions place units in, and the AI type that keeps a definition's own.

constexpr int kPlayerFaction = 0;
constexpr int kAlienFaction = 1;
constexpr int kCivilianFaction = 6;
/// The unit definition's own AI type.
constexpr int kOwnAI = 6;
