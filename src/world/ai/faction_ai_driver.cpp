#include "world/ai/faction_ai_driver.h"

#include <algorithm>

#include "data/entity_data.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/factions/faction_names.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

FactionAIDriver::FactionAIDriver(Handle<Faction> f) : faction(f) {}

FactionAIDriver::FactionAIDriver(std::istream& in) {
    if (!faction.unserialize(in) || !readLE32(in, step)) {
        failRead(in);
        return;
    }
    // A faction is saved only between the computer's turns.
    if (step != 0) refuseSaved(in, "faction AI step " + intToString(step) + ", must be 0");
}

void FactionAIDriver::serialize(std::ostream& out) const {
    faction.serialize(out);
    writeLE32(out, step);
}

void FactionAIDriver::update() {
    Faction* side = faction.get();
    if (!side) {
        logError("Driven faction does not exist", "FactionAIDriver::update()");
        return;
    }
    const auto inOrder = [&] { return orderIndex >= 0 && static_cast<size_t>(orderIndex) < order.size(); };
    if (step == 0) step = 1;
    if (step == 1) {
        // Shuffled with the runtime generator, so the order does not follow the map seed.
        order = side->getMembers();
        shuffleVector(order);
        orderIndex = 0;
        step = 2;
    }
    if (step == 2) {
        // A faction without members has nobody to make the actor: straight on to the next one.
        if (!inOrder()) {
            step = 4;
        } else {
            side->actor = side->memberIndex(order[static_cast<size_t>(orderIndex)]);
            step = 3;
        }
    }
    if (step == 3) {
        Entity* unit = order[static_cast<size_t>(orderIndex)].get();
        if (unit && !unit->runAI()) return;
        step = 4;
        return;
    }
    if (step == 4) {
        ++orderIndex;
        if (inOrder()) {
            step = 2;
            return;
        }
        // Units that joined during the turn (spawned, or won over) act after the others.
        for (Handle<Entity> member : side->getMembers())
            if (std::find(order.begin(), order.end(), member) == order.end()) order.push_back(member);
        if (inOrder()) {
            step = 2;
            return;
        }
        step = 5;
    }
    if (step == 5) {
        side->actor = -1;
        step = 0;
        if (battleScape) battleScape->endTurn();
    }
}

void TimedFactionChange::end(bool announce) {
    Entity* unit = entity.get();
    if (!unit) {
        logError("Entity of a change of side does not exist", "TimedFactionChange::end()");
        return;
    }
    // Sent back by hand (a second switch, the round events) it stands in its former side
    // already: its own AI is all that returns, when it had one.
    if (unit->getFaction() == formerFaction) {
        if (suspendedAI) unit->replaceAI(std::move(suspendedAI));
        return;
    }
    unit->replaceAI(std::move(suspendedAI));
    // Type 6 keeps the AI just handed back (or none, for a player faction).
    unit->changeFaction(formerFaction, AI_TYPE_COUNT);
    if (!announce) return;
    const Faction* restored = unit->getFaction().get();
    const int kind = restored ? restored->getKind() : -1;
    COMBAT_MSG(kCombatMsgSideRestored, kind >= 0 && kind < kFactionKindCount ? factionNames[kind] : "", "",
               "", unit);
}
