#pragma once
// The computer's play of a whole faction's turn: its members act one after the other, in a
// random order, each member's AI run step by step until it reports the member done; then the
// faction's turn ends. One small step per update step, so that the actions it queues play out
// in between. The faction owns its driver.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "toolkit/handles.h"

class Entity;
class Faction;

class FactionAIDriver {
public:
    explicit FactionAIDriver(Handle<Faction> faction);
    /// The saved form: the faction and the step. Saved only between turns, so a step other than
    /// 0 fails the stream (the order it would need is not saved).
    explicit FactionAIDriver(std::istream& in);
    void serialize(std::ostream& out) const;

    /// One step of the faction's turn; the last one ends the turn (the battle's phase 7).
    void update();

    Handle<Faction> getFaction() const { return faction; }
    int getStep() const { return step; }
    const std::vector<Handle<Entity>>& getOrder() const { return order; }

private:
    Handle<Faction> faction;
    int32_t step = 0;
    std::vector<Handle<Entity>> order;
    int32_t orderIndex = 0;
};
