#pragma once
// The only way new units, items, props and factions enter the battle: each factory creates the
// object, registers it with its manager and hands the new handle to the object and to the
// caller. The game manager inherits them (class GM : public DataLoaders, public WorldFactories),
// so they are called as GM members. Objects read from a save are rebuilt by the managers.

#include "toolkit/handles.h"

class Prop;
struct PropData;

class WorldFactories {
public:
    /// A new prop of the type, registered and holding its handle; on no cell until the caller
    /// places it.
    static Handle<Prop> createProp(const PropData* data);
};
