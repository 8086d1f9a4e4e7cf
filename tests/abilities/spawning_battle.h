#pragma once
// A battle for ability tests that makes units as the battle layer does.

#include <string>

#include "data/entity_data.h"
#include "support/world_fixture.h"
#include "world/factions/faction.h"
#include "world/world_factories.h"

/// A battle that makes units the way the battle layer does, as far as mutations need: the
/// definition by tag, placed, turned and enrolled.
class SpawningBattle : public RecordingBattleScape {
public:
    Handle<Entity> spawnEntity(Handle<Faction> faction, bool, const std::string& tag, const Pos3D* position,
                               int facing, const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&, const std::string&, int) override {
        for (const auto& d : entityCompendium) {
            if (!d || d->tag != tag) continue;
            const Handle<Entity> h = WorldFactories::createEntity(d.get());
            if (position) h->changePos(*position, false);
            h->setFacing(facing);
            if (Faction* f = faction.get()) f->addMember(h, true);
            return h;
        }
        return Handle<Entity>();
    }
};
