#pragma once
// Test support for the inventory window: the world's fixture of item places (a small map, the
// three fixed slots, a two-armed body), a soldier of eleven slots of whom the window lists ten,
// item makers, and the sounds the window plays recorded instead of played.

#include <string>
#include <vector>

#include "engine/console.h"
#include "interface/inventory_actions.h"
#include "interface/inventory_lines.h"
#include "support/console_text.h"
#include "world/item_places_fixture.h"

class InventoryTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        sounds.clear();
        InventoryActions::playSound = [this](int s) { sounds.push_back(s); };
        const char* names[11] = {"RightHand", "LeftHand", "Belt",  "Pack",   "Holster", "Pouch L",
                                 "Pouch R",   "Sling",    "Boots", "Collar", "Spare"};
        std::vector<const InvSlotData*> torso;
        for (const char* n : names) {
            InvSlotData* s = slot(n);
            s->removable = SLOT_REMOVABLE_YES;
            s->pickUpFromGround = true;
            kit.push_back(s);
            torso.push_back(s);
        }
        // As in the game's data, the chamber lets its clip go: unloading asks the move rules.
        fixedSlot(chamberSlotRecord, INV_SLOT_SPECIAL, SLOT_REMOVABLE_YES, false);
        kit[0]->manipulable = SLOT_MANIPULABLE_PRIMARY;
        kit[2]->capacity = 12;
        kit[3]->capacity = 4;
        kit[3]->weightless = true;
        RaceData* r = race("Trooper10", 1, 17, 12, {bodyPart("Frame", torso)});
        tenSlotKind = entity("Ranger", "Ranger", r);
        tenSlotKind->attributes[ATTRIB_TU] = IntRange(60, 60);
    }
    void TearDown() override {
        InventoryActions::playSound = nullptr;
        PlacesTest::TearDown();
    }

    Entity& ranger(const Pos3D& at = Pos3D(1, 1, 0)) {
        Entity& unit = newUnit(tenSlotKind);
        unit.changePos(at, false);
        return unit;
    }
    /// An item of a kind of its own.
    Item& thing(const std::string& name, int type = ITEM_GE, int size = 1, int count = 0, int weight = 0) {
        ItemData* d = item(name + std::to_string(itemCompendium.size()), type, count, weight);
        d->name = name;
        d->size = size;
        return newItem(d);
    }
    Item& grenade(const std::string& name, int use, int count, int size = 1) {
        Item& g = thing(name, ITEM_GR, size);
        const_cast<ItemData*>(g.getData())->grenadeUseType = use;
        WorldTestAccess::setCount(g, count);
        return g;
    }
    static void carry(Entity& unit, Item& item, const InvSlotData* s) {
        WorldTestAccess::carryDirectly(unit, item, s);
    }
    static void drop(Item& item, const Pos3D& at) { EXPECT_TRUE(item.moveToCell(at, ITEM_MOVE_PLACED, -1)); }

    /// The lines of a half as its console draws them, rows 0 to `rows` - 1, 31 cells wide.
    static std::string halfText(const std::vector<InvSlotLine>& slots, const std::vector<InvItemLine>& items,
                                int rows) {
        std::vector<std::string> out(static_cast<size_t>(rows), std::string(kInvLineWidth, ' ') + "\n");
        for (const InvSlotLine& s : slots) {
            XConsole line(nullptr, kInvLineWidth, 1, 0, 0);
            drawSlotLine(line, s);
            out.at(static_cast<size_t>(s.y)) = consoleText(line);
        }
        for (const InvItemLine& i : items) {
            XConsole line(nullptr, kInvLineWidth, 1, 0, 0);
            drawItemLine(line, i);
            out.at(static_cast<size_t>(i.y)) = consoleText(line);
        }
        std::string text;
        for (const std::string& r : out) text += r;
        return text;
    }

    std::vector<int> sounds;
    std::vector<InvSlotData*> kit;
    EntityData* tenSlotKind = nullptr;
};
