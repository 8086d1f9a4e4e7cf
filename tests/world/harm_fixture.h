#pragma once
// The fixture of the tests of harm to units: a floor of three levels (ground, a floor above it,
// open air on top), two hostile sides (the player's organisation and the aliens), a two-armed
// body whose six parts cover every place a critical wound can land and bleed, a corpse item and
// helpers that place units through their own moves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/body_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "support/battle_map.h"
#include "unit_records.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

class HarmTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        map->build({{"........", "........", "........", "........", "........", "........"},
                    {"........", "........", "........", "........", "........", "........"},
                    {"        ", "        ", "        ", "        ", "        ", "        "}});
        vanguard = addFaction(0);
        aliens = addFaction(1);
        corpse = item("Corpse", ITEM_BO);
        for (int o = 0; o < BODYPART_ORIENTATION_TYPE_COUNT; ++o) {
            BodyPartData* part = bodyPart("Part" + std::to_string(o), {});
            part->orientation = o;
            part->bleeding = 1;
            parts.push_back(part);
        }
        human = kind("Human", 1);
    }

    /// A unit kind of that footprint, every attribute `value`, the body above and a corpse.
    EntityData* kind(const std::string& tag, int size, int standing = 17, int value = 50) {
        RaceData* r = race(tag + "Race", size, standing, 0, parts);
        r->damagePercent.fill(100);
        r->weight = 10;
        r->viewRange = 4;
        r->corpseItem = corpse;
        return entity(tag, tag, r, value);
    }

    /// A unit of the kind standing at the origin, a member of the side (none for null).
    Entity& unit(const Pos3D& origin, Handle<Faction> side = Handle<Faction>(), EntityData* of = nullptr) {
        Entity& u = newUnit(of ? of : human);
        u.changePos(origin, false);
        if (Faction* f = side.get()) f->addMember(u.getHandle(), true);
        return u;
    }

    static Cell& cellAt(const Pos3D& p) { return *cellMap.at(p); }

    /// The items of the type lying anywhere on the map, in map order.
    static std::vector<Item*> itemsOfType(int type) {
        std::vector<Item*> out;
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z)
                    for (Handle<Item> h : cellMap.at(x, y, z)->getItems())
                        if (Item* it = h.get(); it && it->getItemType() == type) out.push_back(it);
        return out;
    }

    int combatCount(int index) const {
        int n = 0;
        for (const RecordedMessage& m : hooks.combat) n += m.index == index;
        return n;
    }

    static int score(int id) { return scorekeeper.getScore(id); }

    /// A seed whose draws of randomGen pass the test (it is given randomGen, freshly seeded);
    /// randomGen is left seeded with it.
    template <typename F>
    static int seedWhere(F&& test) {
        for (int s = 1; s < 1000000; ++s) {
            randomGen.seed(s);
            if (test()) {
                randomGen.seed(s);
                return s;
            }
        }
        ADD_FAILURE() << "no seed passes";
        return 1;
    }

    std::unique_ptr<TestBattleMap> map;
    Handle<Faction> vanguard, aliens;
    ItemData* corpse = nullptr;
    std::vector<const BodyPartData*> parts;
    EntityData* human = nullptr;
};
