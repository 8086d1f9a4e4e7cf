// Where a unit that an effect creates, changes or moves can stand: the cheapest origin near a
// position, cleared or refused by the effect's CONSTRICTED handling.

#include <algorithm>
#include <vector>

#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

constexpr int kOccupiedCost = 100000;
constexpr int kBlockedCost = 100;
constexpr int kIndestructibleCost = 10000;

/// The box a unit of `size` cells across and `levels` high occupies from an origin, clipped to
/// the map's levels; the origins are chosen so that it never leaves the map across.
struct Box {
    Pos3D origin;
    int size;
    int topLevel;  ///< one past the last level

    template <typename Visit>
    void forEachCell(Visit&& visit) const {
        for (int x = origin.x; x < origin.x + size; ++x)
            for (int y = origin.y; y < origin.y + size; ++y)
                for (int z = origin.z; z < topLevel; ++z)
                    if (Cell* cell = cellMap.at(x, y, z).get()) visit(*cell);
    }
};

int obstacleCost(int integrity) {
    return integrity == -1 ? kIndestructibleCost : integrity + kBlockedCost;
}

int boxCost(const Box& box, const Entity* standAside) {
    int cost = 0;
    box.forEachCell([&](const Cell& cell) {
        const Entity* there = cell.getEntity().get();
        if (there && there != standAside) cost += kOccupiedCost;
        if (const Prop* p = cell.getProp().get(); p && !p->isPassable())
            cost += obstacleCost(p->getBaseIntegrity());
        if (!cell.isPassableWithProp()) cost += obstacleCost(cell.getDataValueB());
    });
    return cost;
}

/// Crushes what blocks the box; with CLEAR also removes the units standing in it, but for the
/// unit the room is made for (a mutating unit stands in its own new box).
void clearBox(const Box& box, bool removeUnits, Handle<Entity> spared) {
    box.forEachCell([&](Cell& cell) {
        if (Prop* p = cell.getProp().get(); p && !p->isPassable()) p->crush(false, 0);
        if (!cell.isPassableWithProp()) cell.takeFireDamage(false);
        if (removeUnits)
            if (Entity* there = cell.getEntity().get(); there && there->getHandle() != spared)
                there->destroy();
    });
}

}  // namespace

bool saFitEntity(const SpecialAbilityEffect& effect, Handle<Entity> entityHandle, Pos3D& pos) {
    const RaceData* race = effect.entity ? effect.entity->race : nullptr;
    Entity* given = entityHandle.get();
    auto refuse = [&](int message) {
        COMBAT_MSG(message, "", "", "", given, nullptr, Pos3D());
        return false;
    };
    if (!race) return refuse(kCombatMsgNoRoom);
    const int sizeX = cellMap.getSizeX(), sizeY = cellMap.getSizeY(), levels = cellMap.getSizeZ();
    const int newSize = std::max(race->size, 1);
    const int height = std::max(race->getHeightInCells(), 1);
    const int givenSize = given ? std::max(given->getRaceSize(), 1) : 1;

    Pos3D at = pos;
    if (at.z + height > levels) at.z = levels - height;
    at.z = std::max(at.z, 0);
    // The box spans every level up to the top of the map, the top level included.
    const int topLevel = std::min(at.z + height, levels);

    const int x0 = std::max(at.x - newSize, 0), y0 = std::max(at.y - newSize, 0);
    const int x1 = std::min({at.x + givenSize, sizeX - 1, sizeX - newSize + 1});
    const int y1 = std::min({at.y + givenSize, sizeY - 1, sizeY - newSize + 1});
    std::vector<Pos3D> cheapest;
    int best = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const Box box{Pos3D(x, y, at.z), newSize, topLevel};
            const int cost = distance2D(at.x, at.y, x, y) + boxCost(box, given);
            if (cheapest.empty() || cost < best) {
                cheapest.clear();
                best = cost;
            }
            if (cost == best) cheapest.push_back(box.origin);
        }
    if (cheapest.empty()) return refuse(kCombatMsgNoRoom);
    const Pos3D origin =
        cheapest[static_cast<size_t>(randomGen.randInt(0, static_cast<int>(cheapest.size()) - 1))];

    if (best >= kOccupiedCost && effect.constricted != SA_CONSTRICTED_CLEAR) return refuse(kCombatMsgNoRoom);
    if (best >= kBlockedCost) {
        switch (effect.constricted) {
            case SA_CONSTRICTED_FAIL:
                return refuse(kCombatMsgNoRoom);
            case SA_CONSTRICTED_DIE:
                if (given) {
                    COMBAT_MSG(kCombatMsgNoRoomCrushed, "", "", "", given, nullptr, Pos3D());
                    given->destroy();
                }
                return false;
            default:
                clearBox(Box{origin, newSize, topLevel}, effect.constricted == SA_CONSTRICTED_CLEAR,
                         entityHandle);
        }
    }
    pos = origin;
    return true;
}
