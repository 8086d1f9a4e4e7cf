#pragma once
// A unit on the battlefield.

#include <istream>
#include <ostream>

#include "toolkit/handles.h"

class Faction;

class Entity {
public:
    Entity() = default;
    explicit Entity(std::istream& in);
    void serialize(std::ostream& out) const;

    Handle<Entity> getHandle() const { return handle; }
    void setHandle(Handle<Entity> h) { handle = h; }
    Handle<Faction> getFaction() const { return faction; }
    /// The highest level the unit occupies.
    int getTopLevel() const;

private:
    Handle<Entity> handle;
    Handle<Faction> faction;
};
