// A unit marked by a delayed mutation rises as a new unit where it died.

#include <array>
#include <vector>

#include "data/entity_data.h"
#include "data/name_tables.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/units/entity.h"
#include "world/units/unit_mutation.h"

namespace {

/// The faction kind of each saRelativeFactionType from ALIEN (2) on.
constexpr std::array<int, 7> kRelationKinds = {1, 0, 2, 9, 8, 10, 7};

}  // namespace

// Turns the mutation's relative faction into a real one. 0 is the dead unit's side and 1 the
// actor's; from 2 on the value less 2 indexes kRelationKinds, so 5 reads entry 3 and looks up kind
// 9. Values outside the table, a missing actor or no battle give a null handle.
Handle<Faction> mutationFaction(int relativeFaction, const Entity& dead, const Entity* actor) {
    if (relativeFaction == 0) return dead.getFaction();
    if (relativeFaction == 1) return actor ? actor->getFaction() : Handle<Faction>();
    const int index = relativeFaction - 2;
    if (!battleScape || index < 0 || index >= static_cast<int>(kRelationKinds.size()))
        return Handle<Faction>();
    return battleScape->findFaction(kRelationKinds[static_cast<size_t>(index)]);
}

// Spawns the new unit first, then copies state from the dead one, and destroys the remains last.
// If the spawn fails, the copying and effects are skipped but the remains still go; the early
// return leaves them in place.
Handle<Entity> raiseMutation(Entity& dead, Handle<Entity> actor, const DelayedMutation& mutation,
                             const std::vector<Handle<Item>>& remains, const Pos3D& origin) {
    if (!battleScape || !mutation.definition) return Handle<Entity>();
    const Handle<Faction> side = mutationFaction(mutation.relativeFaction, dead, actor.get());
    const Handle<Entity> made =
        battleScape->spawnEntity(side, false, mutation.definition->tag, &origin, dead.getFacing(), "", "", "",
                                 "", "", "", AI_TYPE_COUNT);
    Entity* risen = made.get();
    if (risen) {
        // Mode 0 hands over the dead unit's remaining time and mode 1 leaves none; other modes
        // keep what the spawn gave.
        if (mutation.tuMode == 0)
            risen->setAttribCurrent(ATTRIB_TU, dead.getAttribCurrent(ATTRIB_TU));
        else if (mutation.tuMode == 1)
            risen->zeroTime();
        if (mutation.keepArmor && dead.getArmor().isNull()) {
            // The wear of each side carries over as a percentage; a side the old definition
            // gives no armour keeps the new unit's value.
            const std::array<int, 5>& base = dead.getData()->naturalArmor;
            // With an old base of 40 worn down to 10, the share is 10 * 100 / 40 = 25 percent, so
            // a new value of 60 becomes 15. Both divisions drop the fraction.
            const std::array<int32_t, 5>& worn = dead.getArmorValues();
            std::array<int32_t, 5>& values = risen->getArmorValues();
            for (size_t s = 0; s < values.size(); ++s)
                if (base[s] != 0) values[s] = values[s] * (worn[s] * 100 / base[s]) / 100;
        }
        if (mutation.particle >= 0 && battleHooks.spawnParticles3D)
            battleHooks.spawnParticles3D(mutation.particle, risen->getOccupied());
        if (mutation.message >= 0)
            COMBAT_MSG(mutation.message, mutation.definition->name, "", "", actor.get(), &dead);
        if (mutation.sound) {
            Pos3D centre;
            risen->getCenter(centre);
            playBattleSoundAtPos(centre, mutation.sound, -1);
        }
    }
    for (Handle<Item> h : remains)
        if (Item* body = h.get()) body->destroy();
    return made;
}
