#pragma once
// The bounds of the saved numbers that play lets grow without a limit of its own. A save whose
// number lies outside the bound is damaged: the bound lies far beyond anything a battle reaches,
// and keeps the arithmetic that uses the number (a sum, a product, one more step) inside the
// int range. Numbers that play keeps within limits of its own (smoke 0-15, a unit's attributes
// from its data and the abilities' caps, a fire level's fuel) are bounded where they are read.

#include <cstdint>

/// A round, and what stamps or counts rounds (turns on a side, an ability's rounds, a spotted
/// unit's age): one a round, over a hundred days of play at a round a second, and far from
/// where a round plus an ability's duration or a stamp plus two overflows.
inline constexpr int32_t kMaxSavedRound = 10'000'000;

/// A level that hits, steps and abilities raise without a ceiling: a unit's stun, fire, motion
/// in its turn, time units or stamina past the maximum, an armour action's time still to pay,
/// a fire in a cell or prop, a faction's count of the eyes on a cell. The fire sound weighs up
/// to 324 levels together; a level plus one hit stays far inside the int range.
inline constexpr int32_t kMaxSavedLevel = 1'000'000;

/// The wounds of one body part: the wound count sums them over up to 256 parts, and its
/// bleeding chance multiplies that by 25.
inline constexpr int32_t kMaxSavedWounds = 100'000;

/// The uses of one ability instance: counted one by one and compared with the definition's
/// limits.
inline constexpr int32_t kMaxSavedUses = 1'000'000'000;

/// The sides of armour as a refusal names them: front, left, right, rear, under.
inline constexpr const char* kArmourSideNames[5] = {"front", "left", "right", "rear", "under"};
