#pragma once
// A side of the battle: its members, its view of the map and its turn.

#include <istream>
#include <ostream>

#include "toolkit/handles.h"

class Faction {
public:
    explicit Faction(int kind);
    explicit Faction(std::istream& in);
    void serialize(std::ostream& out) const;

    Handle<Faction> getHandle() const { return handle; }
    void setHandle(Handle<Faction> h) { handle = h; }
    /// Index into factionNames.
    int getKind() const { return kind; }
    /// The computer plays this faction (it has an AI driver).
    bool isAIControlled() const { return aiControlled; }
    void setAIControlled(bool on) { aiControlled = on; }

private:
    Handle<Faction> handle;
    int kind = 0;
    bool aiControlled = false;
};
