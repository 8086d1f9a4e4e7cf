// Who may interrupt a unit's action with reaction fire.

#include <algorithm>

#include "data/race_data.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/units/entity.h"

namespace {

void addOnce(std::vector<Handle<Entity>>& list, Handle<Entity> unit) {
    if (std::find(list.begin(), list.end(), unit) == list.end()) list.push_back(unit);
}

}  // namespace

// Records the unit as a triggerer, then gathers the hostile members who may react to it. The
// result tells whether one was found; on false the unit stays in triggerers all the same.
bool BattleScape::addReactionTriggerer(Handle<Entity> entity) {
    const Entity* unit = entity.get();
    if (!unit) return false;
    if (unit->getLifeState() != 0) {
        logError("Entity is already dead/unconscious", "BS::addReactionTriggerer()");
        return false;
    }
    addOnce(triggerers, entity);
    const auto spent = [this](Handle<Entity> h) {
        return std::find(spentReactors.begin(), spentReactors.end(), h) != spentReactors.end();
    };
    const int score = unit->getReactionScore();
    bool found = false;
    for (Handle<Faction> side : factions) {
        const Faction* faction = side.get();
        if (!faction || !unit->isHostileTo(side)) continue;
        for (Handle<Entity> memberHandle : faction->getMembers()) {
            const Entity* member = memberHandle.get();
            if (!member || member->getLifeState() != 0 || !member->canSee(entity)) continue;
            // A tie goes to the reacting member: against a score of 50, a member with 50 may react
            // and one with 49 may not.
            if (member->getReactionScore() < score) continue;
            // Some races hold their fire at a unit just turned away from their own side.
            const RaceData* race = member->getRace();
            if (race && race->restrictedReactions && findTimedFactionChange(entity) == side) continue;
            // A null item from getReactionWeapon rules the member out, as does being among the
            // spent reactors already.
            if (member->getReactionWeapon(entity, nullptr).isNull() || spent(memberHandle)) continue;
            addOnce(reactors, memberHandle);
            found = true;
        }
    }
    // The acting unit joins the reactors too, after those it provoked, unless it is spent. Without
    // a reactor it is not added.
    if (found && !spent(entity)) addOnce(reactors, entity);
    return found;
}
