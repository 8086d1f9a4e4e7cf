/*
 * Decides which cells and props come down when something that held them up is gone. An object
 * losing its place runs supportChecks(), which unlinks it from its supporters and hands the links
 * it held to the walk. The walk calls checkSupportLoss() on each object at the end of those links,
 * and one that collapses pushes its own links in turn. Pending work sits on a shared stack instead
 * of in nested calls, so long collapses do not deepen the call stack. Routines queued with
 * supportThen() run once the entries pushed above them are done.
 */
#include "world/terrain/support.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/cell_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "toolkit/path2d.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/terrain/support_links.h"

SupportFinderCallback supportFinderCallback;
SupportWalkStats supportWalkStats;

namespace {

/// One entry of the walk: the directions still to examine around an object, or the rest of a
/// routine waiting for what it examined.
struct WalkEntry {
    // When set, the entry is a waiting routine and the fields below go unused; when empty, it is a
    // list of links to examine.
    std::function<void()> rest;
    Pos3D origin;
    bool props = false;
    std::vector<int32_t> links;
    size_t next = 0;
    std::string tag;
};

std::vector<WalkEntry> walk;
bool walking = false;

Prop* propAtPos(const Pos3D& p) {
    const Cell* cell = mapCellAt(p);
    return cell ? cell->getProp().get() : nullptr;
}

void noteDepth() {
    if (static_cast<int64_t>(walk.size()) > supportWalkStats.peakDepth)
        supportWalkStats.peakDepth = static_cast<int64_t>(walk.size());
}

/// Examines the object at origin + step d.
void examine(const Pos3D& origin, bool props, int d, const std::string& tag) {
    if (!isSupportDirection(d)) return;
    const Pos3D target = origin + supportSteps[d];
    if (!props) {
        Cell* cell = mapCellAt(target);
        if (!cell) {
            logFatal(tag + " at " + toString(origin) + " supporting nonexistent Cell at " + toString(target),
                     "Cell::supportChecks()");
            return;
        }
        cell->checkSupportLoss();
        return;
    }
    Prop* prop = propAtPos(target);
    if (!prop) {
        logError(tag + " at " + toString(origin) + " supporting nonexistent Prop at " + toString(target),
                 "Prop::supportChecks()");
        return;
    }
    prop->checkSupportLoss();
}

/// An unfinished walk (a FATAL entry thrown through it) is emptied.
struct WalkGuard {
    ~WalkGuard() {
        if (!walking) return;
        walking = false;
        walk.clear();
    }
};

/// The support strength of the searched kind below which a column stands on something.
bool standsOnSomething(const Pos3D& below, bool props) {
    if (props) {
        const Prop* prop = propAtPos(below);
        return prop && prop->hasLinkTo(4);
    }
    const Cell* cell = mapCellAt(below);
    return cell && cell->hasLinkTo(4);
}

}  // namespace

// Gives 0 towards smaller y, 1 towards larger x, 2 towards larger y and 3 towards smaller x. If x
// differs, y is ignored, so the points should share a row or column; equal points give 0.
int cardinalDirectionBetween(int x1, int y1, int x2, int y2) {
    if (x1 == x2) return y1 < y2 ? 2 : 0;
    return x1 < x2 ? 1 : 3;
}

bool SupportFinderCallback::isPassable(int, int, void*) {
    return true;
}

bool SupportFinderCallback::getMoveCost(int ax, int ay, int bx, int by, void* user, int& cost) {
    if (std::abs(bx - ax) + std::abs(by - ay) != 1) {
        logFatal("Points not cardinal: " + coordText(ax, ay) + " and " + coordText(bx, by),
                 "SupportFinderCallback::getMoveCost()");
        return false;
    }
    const Search* search = static_cast<const Search*>(user);
    const Pos3D b(bx, by, search ? search->z : 0);
    // The search runs outwards from the unsupported object, so a step from a to b is allowed only
    // if b holds a, and the direction is taken from b back to a. For a at (3,5) and b at (4,5) it
    // is 3.
    const int d = cardinalDirectionBetween(bx, by, ax, ay);
    bool supports = false;
    if (search && search->props) {
        const Prop* prop = propAtPos(b);
        supports = prop && prop->hasLinkTo(d);
    } else {
        const Cell* cell = mapCellAt(b);
        supports = cell && cell->hasLinkTo(d);
    }
    if (!supports) return false;
    cost = 1;
    return true;
}

// Looks for a chain of sideways links from p to a column that is held from below, at most reach
// steps away. The level below is read, so p.z must be above 0, which both callers make sure of.
bool findSideSupport(const Pos3D& p, int reach, bool props) {
    std::vector<Pos2D> goals;
    for (int gx = p.x - reach; gx <= p.x + reach; ++gx)
        for (int gy = p.y - reach; gy <= p.y + reach; ++gy) {
            // The reach is counted in cardinal steps: with a reach of 2, an offset of (1,1) counts
            // and (2,1) does not.
            if (!cellMap.inBounds(gx, gy, p.z) || std::abs(gx - p.x) + std::abs(gy - p.y) > reach) continue;
            if (standsOnSomething(Pos3D(gx, gy, p.z - 1), props)) goals.emplace_back(gx, gy);
        }
    if (goals.empty()) return false;
    if (cartographer2D.getWidth() != cellMap.getSizeX() || cartographer2D.getHeight() != cellMap.getSizeY())
        cartographer2D.resize(cellMap.getSizeX(), cellMap.getSizeY());
    SupportFinderCallback::Search search{p.z, props};
    std::vector<Pos2D> route;
    if (!cartographer2D.findPathToAny(p.x, p.y, goals, supportFinderCallback, &search, route)) return false;
    // A goal within reach can still need a longer route, since the links may lead round a gap, so
    // the route's length is tested as well.
    return static_cast<int>(route.size()) <= reach;
}

// Only queues the routine. Outside a running walk it waits until a later supportExamine() or
// runSupportWalk() starts one.
void supportThen(std::function<void()> rest) {
    WalkEntry entry;
    entry.rest = std::move(rest);
    walk.push_back(std::move(entry));
    noteDepth();
}

// Called outside a walk, this returns only when the whole collapse is finished; called from within
// one, it returns at once and leaves the entry to the outer loop.
void supportExamine(const Pos3D& origin, bool props, std::vector<int32_t> links, const std::string& tag) {
    WalkEntry entry;
    entry.origin = origin;
    entry.props = props;
    entry.links = std::move(links);
    entry.tag = tag;
    walk.push_back(std::move(entry));
    noteDepth();
    runSupportWalk();
}

void runSupportWalk() {
    // Examinations and routines come back here through supportExamine(). Returning at once leaves
    // a single loop working on the stack.
    if (walking) return;
    walking = true;
    WalkGuard guard;
    while (!walk.empty()) {
        WalkEntry& top = walk.back();
        if (top.rest) {
            // The routine is moved out and its entry popped before the call, because it may push
            // entries, which can reallocate the vector and leave top dangling.
            std::function<void()> rest = std::move(top.rest);
            walk.pop_back();
            rest();
            continue;
        }
        if (top.next >= top.links.size()) {
            walk.pop_back();
            continue;
        }
        // The examination may push onto the walk: copy what it needs first.
        const int d = top.links[top.next++];
        const Pos3D origin = top.origin;
        const bool props = top.props;
        const std::string tag = top.tag;
        examine(origin, props, d, tag);
    }
    walking = false;
}

void resetSupportWalk() {
    walk.clear();
    walking = false;
    supportWalkStats = SupportWalkStats();
}

// ---- Cells.

void Cell::supportChecks() {
    // The supporter in direction d stands at pos - supportSteps[d], and its link d is the one that
    // leads to this cell.
    for (int d = 0; d < kSupportDirections; ++d)
        if (Cell* supporter = mapCellAt(pos - supportSteps[d])) supporter->removeLink(d);
    std::vector<int32_t> held;
    // The links are taken away before the walk starts, so this cell has stopped being a supporter
    // by the time those it held are tested.
    held.swap(links);
    supportExamine(pos, false, std::move(held), getTag());
}

void Cell::checkSupportLoss() {
    if (!data || !battleScape || !battleScape->isGravityOn() || pos.z == 0 || isEmpty()) return;
    ++supportWalkStats.supportTests;
    bool fromBelow = false;
    const int n = countLinks(fromBelow);
    // Losing the last supporter, or the support from below that it once had, brings the cell down
    // without a roll.
    bool collapses = n == 0 || (!fromBelow && linkedFromBelow);
    if (!collapses) {
        const Cell* under = mapCellAt(Pos3D(pos, 0, 0, -1));
        // A cell made after the map was built counts no supporters: it takes no roll.
        if (!(under && under->hasLinkTo(4)) && linkedCount > 0) {
            // The chance grows with the share of supporters lost. With 3 left of 4 the limit is (4
            // - 3) * (100 / 4) = 25, so a stability of 50 collapses on half the rolls and one of
            // 100 on a quarter. With none lost the limit is 0 and the roll cannot bring it down.
            const int r = randomGen.randInt(1.0f, static_cast<float>(data->stability));
            collapses = r <= (linkedCount - n) * (100 / linkedCount);
        }
    }
    // The reach comes from stability: 60 gives 2 steps, and anything under 25 gives 0, which
    // leaves only the cell's own column.
    if (!collapses && !fromBelow) collapses = !findSideSupport(pos, data->stability / 25, false);
    if (!collapses) return;
    takeDamage(0, DAMAGE_IM, true, false, 0);
    supportChecks();
}

// ---- Props.

void Prop::supportChecks() {
    for (int d = 0; d < kSupportDirections; ++d)
        if (Prop* supporter = propAtPos(pos - supportSteps[d])) supporter->removeLink(d);
    std::vector<int32_t> held;
    held.swap(links);
    supportExamine(pos, true, std::move(held), getTag());
}

void Prop::checkSupportLoss() {
    // A prop already falling is left to its fall state.
    if (!data || !battleScape || !battleScape->isGravityOn() || pos.z == 0 ||
        battleScape->isPropFalling(handle))
        return;
    ++supportWalkStats.supportTests;
    bool fromBelow = false;
    const int n = countLinks(fromBelow);
    bool collapses = n == 0 || (!fromBelow && linkedFromBelow);
    if (!collapses) {
        const Prop* under = propAtPos(Pos3D(pos, 0, 0, -1));
        // Rubble, spawned and fallen props count no supporters, while stale links of moved
        // props may still reach them: no roll then (it would divide by 0).
        if (!(under && under->hasLinkTo(4)) && linkedCount > 0) {
            // The inner division drops its remainder: 1 lost of 3 gives a limit of 33, and 2 lost
            // give 66.
            const int r = randomGen.randInt(1.0f, static_cast<float>(data->stability));
            collapses = r <= (linkedCount - n) * (100 / linkedCount);
        }
    }
    if (!collapses && !fromBelow) collapses = !findSideSupport(pos, data->stability / 25, true);
    if (!collapses) return;
    // The prop is destroyed only after everything it held has been examined, so the routine is
    // queued before supportChecks(). It goes through the handle because the prop may be gone by
    // then.
    const Handle<Prop> self = handle;
    supportThen([self] {
        if (Prop* prop = self.get()) prop->takeDamage(0, DAMAGE_IM, true, false, 0);
    });
    supportChecks();
}
