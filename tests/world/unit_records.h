#pragma once
// Test support for units and items: dataset records made in code (slots, body parts, races,
// items, armours, unit kinds, name sets) in the global compendiums, a few stand-in ability
// definitions known to the hooks by address, direct placing of units and items (the moves
// between places come later), seeds that make the first draw a chosen value, and the world's
// globals reset around every test.

#include <gtest/gtest.h>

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
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "world/ability_types.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/faction.h"
#include "world/item.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

/// Reaches the fields that the moves between places (not built yet) would set.
struct WorldTestAccess {
    /// Lays out the footprint from the origin as a placed unit holds it.
    static void place(Entity& unit, const Pos3D& origin) {
        unit.occupied.clear();
        const int size = unit.getRaceSize();
        for (int z = 0; z < unit.getHeightCells(); ++z)
            for (int dx = 0; dx < size; ++dx)
                for (int dy = 0; dy < size; ++dy) unit.occupied.push_back(Pos3D(origin, dx, dy, z));
    }
    static void carry(Entity& unit, Item& item, const InvSlotData* slot) {
        item.slot = slot;
        item.holder = unit.handle;
        unit.items.push_back(item.handle);
    }
    static void wear(Entity& unit, Item& armour) {
        armour.slot = armorSlotRecord;
        armour.holder = unit.handle;
        unit.armor = armour.handle;
    }
    static void load(Item& weapon, Item& clip) {
        clip.slot = chamberSlotRecord;
        clip.weapon = weapon.handle;
        weapon.ammo = clip.handle;
    }
    static void lay(Item& item, const Pos3D& pos) {
        item.slot = groundSlotRecord;
        item.pos = pos;
    }
    static void setCount(Item& item, int count) { item.count = count; }
    static void attach(Item& body, Handle<Entity> unit) { body.attachedEntity = unit; }
    static void setKneeling(Entity& unit, bool kneeling) { unit.kneeling = kneeling; }
    static Matrix3D<int32_t>& fov(Entity& unit) { return unit.fovGrid; }
    static std::vector<Pos3D>& occupied(Entity& unit) { return unit.occupied; }
    static std::vector<int32_t>& wounds(Entity& unit) { return unit.wounds; }
    static std::array<Attribute, 12>& attributes(Entity& unit) { return unit.attributes; }
    static void setFireLevel(Entity& unit, int level) { unit.fireLevel = level; }
    static void setTurnsInFaction(Entity& unit, int n) { unit.turnsInFaction = n; }
    static void setPainkillers(Entity& unit, int n) { unit.painkillers = n; }
    static void setGender(Entity& unit, int g) { unit.gender = g; }
    static void setSmashing(Entity& unit, bool on) { unit.smashing = on; }
    static std::vector<Handle<Item>>& bodyItems(Entity& unit) { return unit.bodyItems; }
    static std::unique_ptr<LightSource>& light(Entity& unit) { return unit.light; }
};

/// Stand-in ability definitions: the world only compares their addresses and asks the hooks.
inline const SpecialAbilityData* fakeAbility(int i) {
    alignas(8) static char storage[4][8];
    return reinterpret_cast<const SpecialAbilityData*>(storage[i]);
}
inline SpecialAbilityData* fakeAbilityMutable(int i) {
    return const_cast<SpecialAbilityData*>(fakeAbility(i));
}

class UnitRecordTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        resetWorld();
        installAbilityFacts();
        // The three slots every item place is compared with.
        groundSlotRecord = slot("Ground");
        chamberSlotRecord = slot("ITEM_CHAMBER");
        armorSlotRecord = slot("ENTITY_ARMOR");
        cellMap.deleteAll();
        cellMap.resize(10, 10, 3);
    }
    void TearDown() override {
        resetWorld();
        LogCapture::TearDown();
    }

    /// The hooks go first: a test's recording hooks must not outlive it into the clean-up.
    static void resetWorld() {
        resetBattleHooks();
        clearWorldObjects();
        DataLoaders::clearDatasets();
        cellMap.deleteAll();
        usedEntityNames.clear();
        missingDataObjects.clear();
        battleScape = nullptr;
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
        battleHooks.abilityByRef = [](uint32_t id, const std::string& tag) -> const SpecialAbilityData* {
            if (id >= 10 && id < 14 && tag == "SA" + std::to_string(id - 10))
                return fakeAbility(int(id) - 10);
            missingDataObjects.push_back(tag);
            return nullptr;
        };
    }

    template <typename T>
    static T* add(Compendium<T>& compendium, std::unique_ptr<T> record) {
        record->id = static_cast<int>(compendium.size());
        compendium.push_back(std::move(record));
        return compendium.back().get();
    }

    static TraitData* trait(const std::string& tag) {
        auto t = std::make_unique<TraitData>();
        t->tag = tag;
        return add(traitCompendium, std::move(t));
    }
    static InvSlotData* slot(const std::string& tag, int manipulable = 0, int useType = 0,
                             bool weightless = false) {
        auto s = std::make_unique<InvSlotData>();
        s->tag = s->name = tag;
        s->manipulable = manipulable;
        s->useType = useType;
        s->weightless = weightless;
        return add(invSlotCompendium, std::move(s));
    }
    static BodyPartData* bodyPart(const std::string& tag, std::vector<const InvSlotData*> slots) {
        auto p = std::make_unique<BodyPartData>();
        p->tag = p->name = tag;
        p->slots = std::move(slots);
        return add(bodyPartCompendium, std::move(p));
    }
    static RaceData* race(const std::string& tag, int size, int standing, int kneeling,
                          std::vector<const BodyPartData*> parts) {
        auto a = std::make_unique<AnatomyData>();
        a->tag = a->name = tag + "Anatomy";
        a->bodyParts = std::move(parts);
        auto r = std::make_unique<RaceData>();
        r->tag = r->name = tag;
        r->size = size;
        r->standingHeight = standing;
        r->kneelingHeight = kneeling;
        r->anatomy = add(anatomyCompendium, std::move(a));
        r->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        return add(raceCompendium, std::move(r));
    }
    static ItemData* item(const std::string& tag, int type, int count = 0, int weight = 0) {
        auto it = std::make_unique<ItemData>();
        it->tag = it->name = tag;
        it->itemType = type;
        it->count = count;
        it->weight = weight;
        return add(itemCompendium, std::move(it));
    }
    static ArmorData* armour(ItemData* armourItem, std::array<int, 5> values) {
        auto a = std::make_unique<ArmorData>();
        a->item = armourItem;
        a->armor = values;
        ArmorData* record = add(armorCompendium, std::move(a));
        armourItem->armor = record;
        return record;
    }
    /// A unit kind whose twelve ranges are all `value` (TU 1 to 99 keeps every unit alive).
    static EntityData* entity(const std::string& tag, const std::string& name, const RaceData* r,
                              int value = 50) {
        auto e = std::make_unique<EntityData>();
        e->tag = tag;
        e->name = name;
        e->race = r;
        e->attributes.fill(IntRange(value, value));
        return add(entityCompendium, std::move(e));
    }
    static NamesetData* nameset(const std::string& tag, std::vector<std::string> male,
                                std::vector<std::string> female, std::vector<std::string> last) {
        auto n = std::make_unique<NamesetData>();
        n->tag = tag;
        n->firstNames[GENDER_MALE] = std::move(male);
        n->firstNames[GENDER_FEMALE] = std::move(female);
        n->lastNames = std::move(last);
        namesetCompendium.push_back(std::move(n));
        return namesetCompendium.back().get();
    }

    /// A two-armed body: head, torso (belt, pack), right arm (primary hand), left arm
    /// (secondary hand).
    struct Biped {
        InvSlotData *rightHand, *leftHand, *belt, *pack;
        RaceData* race;
    };
    static Biped biped(const std::string& raceTag = "Human", int standing = 17, int kneeling = 12) {
        Biped b;
        b.rightHand = slot("RightHand", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
        b.leftHand = slot("LeftHand", SLOT_MANIPULABLE_SECONDARY, SLOT_USE_H);
        b.belt = slot("Belt", 0, SLOT_USE_N);
        b.pack = slot("Pack", 0, SLOT_USE_N, true);
        b.race = race(raceTag, 1, standing, kneeling,
                      {bodyPart("Head", {}), bodyPart("Torso", {b.belt, b.pack}),
                       bodyPart("ArmR", {b.rightHand}), bodyPart("ArmL", {b.leftHand})});
        return b;
    }

    static Entity* unitOf(Handle<Entity> h) { return h.get(); }
    static Item* itemOf(Handle<Item> h) { return h.get(); }
    static Item& newItem(const ItemData* data) { return *WorldFactories::createItem(data).get(); }
    static Entity& newUnit(const EntityData* data) { return *WorldFactories::createEntity(data).get(); }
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
