#pragma once
// The fixture of the destruction tests: the item places' battle and small maps, plus cell and
// prop types that break, the map's ground and earth, an explosion maker and hooks that let an
// ability act on its own holder.

#include <functional>
#include <string>

#include "data/explosion_data.h"
#include "item_places_fixture.h"
#include "world/combat/explosion.h"
#include "world/terrain/prop_fall.h"
#include "world/terrain/support.h"

class DestructionTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        map->stone->damageTypePercent.fill(100);
        ground = &addTestCellType("Ground", 'g', true, map->stone);
        earth = &addTestCellType("Earth", 'e', false, map->stone);
        earth->integrity = 10;
        earth->verticalSupport = 1;
        groundCellRecord = ground;
        earthCellRecord = earth;
        map->define('g', ground);
        map->define('e', earth);
        // A breakable wall, and a crate standing on floor.
        brick = &addTestCellType("Brick", 'b', false, map->stone);
        brick->integrity = 20;
        brick->verticalSupport = 2;
        brick->sideSupport = 1;
        brick->blocksExplosions = true;
        map->define('b', brick);
        crate = &addTestPropType("Crate", 'c', map->stone);
        crate->integrity = 40;
        crate->passable = false;
        map->define('c', map->floor, crate);
    }

    /// An explosion type in the explosions compendium.
    static ExplosionData* explosion(int damageType, int power, int radius) {
        auto e = std::make_unique<ExplosionData>();
        e->tag = "Blast" + std::to_string(explosionCompendium.size());
        e->damageType = damageType;
        e->power = power;
        e->radius = radius;
        e->particle = 7;
        explosionCompendium.push_back(std::move(e));
        return explosionCompendium.back().get();
    }

    /// Answers every ability trigger by calling `act` with the trigger type and the effect's
    /// prop and item.
    void onTrigger(std::function<void(int, Prop*, Item*)> act) {
        battleHooks.triggerAbilities = [this, act](int type, Entity*, Entity*, Prop*, Item*, const Pos3D*,
                                                   const std::string*, SpecialAbilities& holder, Entity*,
                                                   Prop* prop, Item* item, const Pos3D*) {
            hooks.triggers.push_back({type, &holder});
            act(type, prop, item);
            return true;
        };
    }

    /// Objects of the manager that exist.
    template <typename T>
    static size_t live(const ObjectManager<T>& manager) {
        return manager.getSlotCount() - manager.getFreeSlots().size();
    }

    std::vector<int> combatIndices() const {
        std::vector<int> out;
        for (const RecordedMessage& m : hooks.combat) out.push_back(m.index);
        return out;
    }

    CellData* ground = nullptr;
    CellData* earth = nullptr;
    CellData* brick = nullptr;
    PropData* crate = nullptr;
};
