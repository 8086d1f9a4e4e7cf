#include <utility>
#include <vector>

#include "world/score_count.h"

// The score keeper comes with the battle core. Until then the world's counts are remembered
// here, in order, as (score, amount), so that the rules that count can be checked.
std::vector<std::pair<int, int>> pendingScoreCounts;

void countScore(int scoreId, int amount, const std::string&) {
    pendingScoreCounts.emplace_back(scoreId, amount);
}
