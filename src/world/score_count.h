#pragma once
// The world's way to count towards the battle's scores (terrain changed, growths that came
// into being).

#include <string>

/// Adds an amount to a score of the battle's score keeper; a score that needs a text counts
/// each distinct text once.
void countScore(int scoreId, int amount, const std::string& text);
