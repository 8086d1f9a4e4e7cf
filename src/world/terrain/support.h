#pragma once
// The collapse of what loses its support. Destroying one cell or prop examines what it held,
// which may collapse and examine what it held in turn, as far as the chain goes. The chain is
// walked on an explicit stack rather than by recursion, so a slab of a whole map coming down
// cannot overflow the program's stack; the walk keeps the order a recursion would have, so
// every roll is drawn in the same order.
//
// A routine that examines what an object held and then has more to do hands the rest of its
// work to the walk (supportThen) before it starts the examination: the rest runs once the
// examination is over, exactly where the recursion would have returned to it.

#include <cstdint>
#include <functional>

#include "toolkit/path_cost.h"
#include "toolkit/points.h"

/// The direction (0 north to 3 west) from the first point to the second, a horizontal
/// neighbour of it.
int cardinalDirectionBetween(int x1, int y1, int x2, int y2);

/// The step rules of the sideways support search: a step from A to B is allowed when B supports
/// A on the searched level (the cells', or the props' standing there).
class SupportFinderCallback : public Cartographer2DMoveCost {
public:
    /// The search's user data.
    struct Search {
        int z = 0;
        bool props = false;
    };
    bool isPassable(int x, int y, void* user) override;
    bool getMoveCost(int fromX, int fromY, int toX, int toY, void* user, int& cost) override;
};
extern SupportFinderCallback supportFinderCallback;

/// True when a sideways route of at most `reach` points, start included, leads from the
/// column over support of the searched kind to one standing on something of its level.
bool findSideSupport(const Pos3D& p, int reach, bool props);

/// Examines each direction of the copied links of the object at `origin` (cells or props) in
/// turn; runs the walk to its end unless a walk is already running, which then takes it over.
void supportExamine(const Pos3D& origin, bool props, std::vector<int32_t> links, const std::string& tag);
/// The rest of a routine, run once everything examined before it returns is done: at once when
/// no walk is running.
void supportThen(std::function<void()> rest);
/// Starts the walk when none runs; a walk already running goes on with what was handed to it.
void runSupportWalk();

/// What the walks have done since the last reset (the benchmark reads it).
struct SupportWalkStats {
    int64_t supportTests = 0;  ///< collapse tests made
    int64_t peakDepth = 0;     ///< most entries the walk's stack held at once
};
extern SupportWalkStats supportWalkStats;
/// Empties the walk (a test that ended in a FATAL entry leaves its walk unfinished).
void resetSupportWalk();
