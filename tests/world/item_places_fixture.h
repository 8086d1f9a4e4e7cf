#pragma once
// The fixture of the tests of item places, inventory and armour: a battle, a small map of
// floors (level 0) under open air (level 1), the three fixed slots set up as the game's data
// has them, a two-armed body with a belt and a weightless pack, armour slots, and unit and
// item makers.

#include <memory>
#include <string>
#include <vector>

#include "data/light_source.h"
#include "data/material_data.h"
#include "support/battle_map.h"
#include "unit_records.h"
#include "world/traits/special_abilities.h"

class PlacesTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        map->build({{"......", "......", "......"}, {"      ", "      ", "      "}});
        fixedSlot(groundSlotRecord, INV_SLOT_SPECIAL, SLOT_REMOVABLE_YES, false);
        fixedSlot(chamberSlotRecord, INV_SLOT_SPECIAL, SLOT_REMOVABLE_INTEG, false);
        fixedSlot(armorSlotRecord, INV_SLOT_ARMOR, SLOT_REMOVABLE_NO, false);
        body = biped();
        for (InvSlotData* s : {body.rightHand, body.leftHand, body.belt, body.pack}) {
            s->removable = SLOT_REMOVABLE_YES;
            s->pickUpFromGround = true;
        }
        pouch = slot("Pouch");
        rack = slot("Rack", 0, SLOT_USE_N);
        for (InvSlotData* s : {pouch, rack}) {
            s->slotType = INV_SLOT_ARMOR;
            s->removable = SLOT_REMOVABLE_YES;
        }
        // Every move is free unless a test prices it.
        slotTUMatrix = Matrix2D<int>(64, 64, 0);
        soldierKind = entity("Soldier", "Trooper", body.race);
        soldierKind->attributes[ATTRIB_TU] = IntRange(60, 60);
    }

    /// The game's data makes the three fixed slots what the moves expect of them.
    static void fixedSlot(const InvSlotData* record, int type, int removable, bool weightless) {
        InvSlotData& s = *invSlotCompendium[static_cast<size_t>(record->id)];
        s.slotType = type;
        s.removable = removable;
        s.weightless = weightless;
    }

    /// A soldier of the two-armed body standing at the position.
    Entity& soldier(const Pos3D& at = Pos3D(1, 1, 0)) {
        Entity& unit = newUnit(soldierKind);
        unit.changePos(at, false);
        return unit;
    }

    /// Armour that fits the two-armed body and brings the pouch.
    ItemData* vestData(const std::string& tag = "Vest") {
        ItemData* vest = item(tag, ITEM_AR, 0, 5);
        ArmorData* a = armour(vest, {10, 8, 8, 6, 4});
        a->compatibleAnatomies = {body.race->anatomy};
        a->inventorySlots = {pouch};
        a->removableType = SLOT_REMOVABLE_YES;
        return vest;
    }

    /// A rifle that takes the clip, and the clip with `rounds`.
    struct Gun {
        ItemData* weapon;
        ItemData* clip;
    };
    Gun gunData(int rounds = 3) {
        ItemData* clip = item("Clip", ITEM_AM, rounds, 2);
        ItemData* rifle = item("Rifle", ITEM_WE, 0, 7);
        rifle->compatibleAmmo = {clip->id};
        rifle->burstCount = IntRange(3, 5);
        return {rifle, clip};
    }

    static Cell& cellAt(const Pos3D& p) { return *cellMap.at(p); }
    static bool onGround(const Item& item, const Pos3D& p) {
        const auto& list = cellAt(p).getItems();
        return item.getSlot() == groundSlotRecord && item.getPos() == p &&
               std::count(list.begin(), list.end(), item.getHandle()) == 1;
    }
    static bool carries(const Entity& unit, const Item& item) {
        const auto& list = unit.getItems();
        return std::count(list.begin(), list.end(), item.getHandle()) == 1 &&
               item.getHolderEntity() == unit.getHandle();
    }
    static bool alive(Handle<Item> h) { return h.get() != nullptr; }

    std::unique_ptr<TestBattleMap> map;
    Biped body{};
    InvSlotData* pouch = nullptr;
    InvSlotData* rack = nullptr;
    EntityData* soldierKind = nullptr;
};
