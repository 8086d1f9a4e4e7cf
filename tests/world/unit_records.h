#pragma once
// Test support for units and items: dataset records made in code (slots, body parts, races,
// items, armours, unit kinds, name sets) in the global compendiums, a few stand-in ability
// definitions known to the hooks by address, placing of units by hand and of items by their
// moves, seeds that make the first draw a chosen value, and the world's
// globals reset around every test.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/nameset_data.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "support/log_capture.h"
#include "support/world_fixture.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

/// Reaches the fields that tests set by hand; items are placed by their own moves.
struct WorldTestAccess {
    /// Lays out the footprint from the origin as a placed unit holds it.
    static void place(Entity& unit, const Pos3D& origin) {
        unit.occupied.clear();
        const int size = unit.getRaceSize();
        for (int z = 0; z < unit.getHeightCells(); ++z)
            for (int dx = 0; dx < size; ++dx)
                for (int dy = 0; dy < size; ++dy) unit.occupied.push_back(Pos3D(origin, dx, dy, z));
    }
    /// Off its cells without lying down as a body: a unit that is nowhere, which no move leaves.
    static void lift(Entity& unit) {
        for (const Pos3D& p : unit.occupied)
            if (Cell* cell = cellMap.inBounds(p) ? cellMap.at(p.x, p.y, p.z).get() : nullptr;
                cell && cell->getEntity() == unit.handle)
                cell->entityLeaves();
        unit.occupied.clear();
    }
    /// Into the slot by the item's own move.
    static void carry(Entity& unit, Item& item, const InvSlotData* slot) {
        EXPECT_TRUE(item.moveToSlot(unit.handle, slot, false));
    }
    /// Worn by the item's own move, the armour's record made to fit the unit's anatomy first.
    static void wear(Entity& unit, Item& armour) {
        ArmorData* record = const_cast<ArmorData*>(armour.getData()->armor);
        const AnatomyData* anatomy = unit.getRace()->anatomy;
        if (record && std::find(record->compatibleAnatomies.begin(), record->compatibleAnatomies.end(),
                                anatomy) == record->compatibleAnatomies.end())
            record->compatibleAnatomies.push_back(anatomy);
        EXPECT_TRUE(armour.moveToArmorSlot(unit.handle));
    }
    static void load(Item& weapon, Item& clip) { EXPECT_TRUE(clip.moveToChamber(weapon.handle)); }
    /// Straight into a slot without the unit's checks (a place no move reaches).
    static void carryDirectly(Entity& unit, Item& item, const InvSlotData* slot) {
        item.slot = slot;
        item.holder = unit.handle;
        unit.items.push_back(item.handle);
    }
    /// On the ground without a cell to lie in (maps without cells).
    static void lay(Item& item, const Pos3D& pos) {
        item.slot = groundSlotRecord;
        item.pos = pos;
    }
    static void setCount(Item& item, int count) { item.count = count; }
    /// Puts the cell into the unit's field of view (the grid sized to the map first).
    static void seeInFOV(Entity& unit, const Pos3D& p) {
        unit.fovGrid.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        unit.fovGrid.at(p.x, p.y, p.z) = unit.fovStamp;
    }
    static void setOwnerFaction(Item& item, Handle<Faction> faction) { item.ownerFaction = faction; }
    /// Off the ground and out of every slot, as if a unit had taken it.
    static void takeAway(Item& item) {
        item.removeFromSlot(0);
        item.slot = nullptr;
    }
    static void attach(Item& body, Handle<Entity> unit) { body.attachedEntity = unit; }
    static void setKneeling(Entity& unit, bool kneeling) { unit.kneeling = kneeling; }
    /// What the unit's step sets off, as the move's last part raises it.
    static bool stepTriggers(Entity& unit, int& significantRuns) {
        return unit.triggerStepAbilities(significantRuns);
    }
    static Matrix3D<int32_t>& fov(Entity& unit) { return unit.fovGrid; }
    static int32_t& fovStamp(Entity& unit) { return unit.fovStamp; }
    /// The eye and range of the unit's last view.
    static Pos3D eyeCell(const Entity& unit) { return unit.eyeCell; }
    static void setEyeCell(Entity& unit, const Pos3D& eye) { unit.eyeCell = eye; }
    static int viewRange(const Entity& unit) { return unit.viewRange; }
    static std::vector<Pos3D>& occupied(Entity& unit) { return unit.occupied; }
    static std::vector<int32_t>& wounds(Entity& unit) { return unit.wounds; }
    static std::array<Attribute, 12>& attributes(Entity& unit) { return unit.attributes; }
    static void setFireLevel(Entity& unit, int level) { unit.fireLevel = level; }
    static void setTurnsInFaction(Entity& unit, int n) { unit.turnsInFaction = n; }
    static void setPainkillers(Entity& unit, int n) { unit.painkillers = n; }
    static void setGender(Entity& unit, int g) { unit.gender = g; }
    static void setName(Entity& unit, const std::string& name) { unit.name = name; }
    static void setSmashing(Entity& unit, bool on) { unit.smashing = on; }
    static void reserve(Entity& unit, int tu, int mode, Handle<Item> weapon = Handle<Item>()) {
        unit.reservedTU = tu;
        unit.reservationMode = mode;
        unit.reservationWeapon = weapon;
    }
    static void setMotion(Entity& unit, int motion) { unit.motion = motion; }
    static void setStaminaRegen(Entity& unit, int regen) { unit.staminaRegen = regen; }
    static void setViewRange(Entity& unit, int range) { unit.viewRange = range; }
    static std::vector<Handle<Item>>& bodyItems(Entity& unit) { return unit.bodyItems; }
    static std::unique_ptr<LightSource>& light(Entity& unit) { return unit.light; }
    static void setViewCounted(Entity& unit, bool counted) { unit.viewCounted = counted; }
    static std::array<int32_t, 5>& naturalArmor(Entity& unit) { return unit.naturalArmor; }
};

/// Stand-in ability definitions: the world only compares their addresses and asks the hooks.
inline const SpecialAbilityData* fakeAbility(int i) {
    alignas(8) static char storage[4][8];
    return reinterpret_cast<const SpecialAbilityData*>(storage[i]);
}
inline SpecialAbilityData* fakeAbilityMutable(int i) {
    return const_cast<SpecialAbilityData*>(fakeAbility(i));
}

/// World tests of units and items: the shared world fixture, plus the stand-in abilities above
/// known to the hooks by address, the three slots every item place is compared with, a small map
/// of cells and the seed these tests pin their draws to.
class UnitTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        installAbilityFacts();
        groundSlotRecord = slot("Ground");
        chamberSlotRecord = slot("ITEM_CHAMBER");
        armorSlotRecord = slot("ENTITY_ARMOR");
        cellMap.deleteAll();
        cellMap.resize(10, 10, 3);
        randomGen.seed(1);
    }

    /// Ability 0 and 1 are plain, 2 fires on ITEM_NEW_ROUND; ids 10 + i, tags "SA" + i.
    static void installAbilityFacts() {
        auto index = [](const SpecialAbilityData& a) {
            for (int i = 0; i < 4; ++i)
                if (&a == fakeAbility(i)) return i;
            return -1;
        };
        battleHooks.abilityId = [=](const SpecialAbilityData& a) { return 10 + index(a); };
        battleHooks.abilityTag = [=](const SpecialAbilityData& a) { return "SA" + std::to_string(index(a)); };
        battleHooks.abilityTriggerType = [=](const SpecialAbilityData& a) {
            return index(a) == 2 ? SA_TRIGGER_ITEM_NEW_ROUND : SA_TRIGGER_MOVE;
        };
        battleHooks.readAbilityRef = [](std::istream& in, const SpecialAbilityData*& data) {
            std::optional<SavedRecordRef> ref;
            if (!readSavedRecordRef(in, ref)) return false;
            data = nullptr;
            if (!ref) return true;
            if (ref->id >= 10 && ref->id < 14 && ref->tag == "SA" + std::to_string(ref->id - 10)) {
                data = fakeAbility(static_cast<int>(ref->id) - 10);
                return true;
            }
            return refuseDamagedTagOrNoteMissing(in, ref->tag, false);
        };
    }
};

/// A seed after which the first randInt(lo, hi) of randomGen gives `want`; randomGen is left
/// seeded with it.
inline int seedForFirstDraw(int lo, int hi, int want) {
    for (int s = 1; s < 1000000; ++s) {
        randomGen.seed(s);
        if (randomGen.randInt(static_cast<float>(lo), static_cast<float>(hi)) == want) {
            randomGen.seed(s);
            return s;
        }
    }
    ADD_FAILURE() << "no seed draws " << want;
    return 1;
}

template <typename T>
std::string savedBytes(const T& object) {
    std::ostringstream out;
    object.serialize(out);
    return out.str();
}

/// The object rebuilt from bytes the way the managers do; null when the form is refused.
template <typename T>
std::unique_ptr<T> loadedFrom(const std::string& bytes) {
    std::istringstream in(bytes);
    std::unique_ptr<T> object = std::make_unique<T>(in);
    if (!in.good()) return nullptr;
    return object;
}
