#pragma once
// The fixture of the tests of time units, stamina and the unit's turn: units of a small body
// whose parts bleed and slow them by known amounts, standing on a floor of a text-layer map.

#include <gtest/gtest.h>

#include <string>

#include "data/body_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "unit_records.h"
#include "world/units/entity.h"
#include "world_map_fixture.h"

class UnitTurnTest : public WorldMapTest {
protected:
    void SetUp() override {
        WorldMapTest::SetUp();
        arm = bodyPart("Arm", {});
        arm->bleeding = 2;
        leg = bodyPart("Leg", {});
        leg->bleeding = 1;
        leg->tuPenalty = 1;
        chest = bodyPart("Chest", {});
        chest->staminaPenalty = 1;
        map->build({{"....", "....", "....", "...."}});
    }

    /// Wound slots of the units made here, in body-part order.
    enum Part { ARM = 0, LEG = 1, CHEST = 2 };

    /// A unit `size` cells wide with every attribute at 50 and the body above, whose race
    /// takes `inPercent` of fire and `smPercent` of smoke, its origin at `origin` (the cells are
    /// not told).
    Entity& unit(const Pos3D& origin = Pos3D(1, 1, 0), int inPercent = 100, int size = 1,
                 int smPercent = 100) {
        const std::string n = std::to_string(raceCompendium.size());
        RaceData* r = race("Race" + n, size, 9, 0, {arm, leg, chest});
        r->damagePercent.fill(100);
        r->damagePercent[DAMAGE_IN] = inPercent;
        r->damagePercent[DAMAGE_SM] = smPercent;
        Entity& u = newUnit(entity("Kind" + n, "Unit" + n, r));
        WorldTestAccess::place(u, origin);
        return u;
    }

    static void setTU(Entity& u, int current, int max) {
        u.setAttribMax(ATTRIB_TU, max);
        u.setAttribCurrent(ATTRIB_TU, current);
    }
    static void wound(Entity& u, Part part, int n) { WorldTestAccess::wounds(u)[part] = n; }

    /// The messages posted to the combat log with that index.
    int combatCount(int index) const {
        int n = 0;
        for (const RecordedMessage& m : hooks.combat) n += m.index == index;
        return n;
    }

    BodyPartData* arm = nullptr;
    BodyPartData* leg = nullptr;
    BodyPartData* chest = nullptr;
};
