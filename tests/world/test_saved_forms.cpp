/*
 * Checks that saved units, items, AIs and actions load and save again to the same bytes, and that
 * a form cut short or holding a value out of range gives no object. The fixture builds one unit
 * with something in each part of its form; tests save it, load the bytes and compare. For damage
 * they either change the unit before saving or overwrite four bytes, found through marker values
 * beside the field. A refusal may leave a fault text, which takeSavedFault() hands out once, so
 * tests empty it before a load they judge by it.
 */
#include <cstring>
#include <functional>
#include <tuple>

#include "data/dataset.h"
#include "unit_records.h"
#include "world/ai/entity_ai.h"
#include "world/traits/special_abilities.h"
#include "world/units/multiturn_action.h"

namespace {

// Gives an address to compare, not a message: the eight bytes behind it are no MessageTemplate, so
// nothing may read through the pointer. The hooks below ignore the reference they are handed, and
// the static storage makes each call return the same address.
const MessageTemplate* fakeMessage() {
    alignas(8) static char storage[8];
    return reinterpret_cast<const MessageTemplate*>(storage);
}

// Distinct values placed in fields that sit next to the ones a damaged form changes, so a
// test can find those in the bytes; each within what play can make of its field.
constexpr int32_t kTurnsMarker = 0x00786A5C;   // followed by the view grid's sizes
constexpr int32_t kPainkillerMarker = 0x03D9;  // preceded by the natural armour's count and values
constexpr int32_t kFireMarker = 0x000E4C5B;    // followed by the attribute count
constexpr int32_t kCountMarker = 0x44556677;  // an item's count (its data's): 12 bytes before its armour flag

// Looks for the marker as it lies in memory. A marker that is absent or occurs twice fails the
// test, since a patch at a wrong place could be refused for another reason than the one tested.
size_t offsetOf(const std::string& bytes, int32_t marker) {
    char image[4];
    std::memcpy(image, &marker, 4);
    const size_t at = bytes.find(std::string(image, 4));
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(std::string(image, 4), at + 1), std::string::npos) << "marker not unique";
    return at;
}

// Works on its own copy, so one base form serves many cases. The length stays the same, and four
// bytes from `at` must exist.
std::string patched(std::string bytes, size_t at, int32_t value) {
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
}

}  // namespace

class SavedFormTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        // The message hooks agree on one reference, id 89 with tag ARMOR_ON, so that an action's
        // completion message can be written and found again without real messages.
        battleHooks.combatMessageId = [](const MessageTemplate&) { return 89; };
        battleHooks.combatMessageTag = [](const MessageTemplate&) { return std::string("ARMOR_ON"); };
        battleHooks.readCombatMessageRef = [](std::istream& in, const MessageTemplate*& message) {
            std::optional<SavedRecordRef> ref;
            // False here means the reference could not be read. One that is absent loads as a null
            // message and succeeds; the known one gives the fake address; another one is left to
            // refuseDamagedTagOrNoteMissing, whose answer decides whether the load goes on.
            if (!readSavedRecordRef(in, ref)) return false;
            message = ref && ref->id == 89 && ref->tag == "ARMOR_ON" ? fakeMessage() : nullptr;
            return !ref || message || refuseDamagedTagOrNoteMissing(in, ref->tag, false);
        };
        b = biped();
        tough = trait("Tough");
    }

    /// A soldier with something in every part of its form; the map is `mapSize` large.
    Entity& fullUnit(const Pos3D& mapSize = Pos3D(5, 4, 3)) {
        cellMap.resize(mapSize.x, mapSize.y, mapSize.z);
        nameset("Set", {"Al", "Bo"}, {"Cy"}, {"Dee", "Eve"});
        b.race->traits = {Trait{tough, 2}};
        b.race->specialAbilities = {fakeAbilityMutable(0)};
        EntityData* kind = entity("Soldier", "Soldier", b.race);
        kind->attributes[ATTRIB_TU] = IntRange(40, 70);
        kind->specialAbilities = {fakeAbilityMutable(1)};
        kind->light = std::make_unique<LightSource>(LightSource{30, 5, true});
        kind->gender = GENDER_TYPE_COUNT;
        // Seeded just before the unit is made, so what construction draws, such as ATTRIB_TU
        // between 40 and 70, comes out alike at each call.
        randomGen.seed(4242);
        Entity& unit = newUnit(kind);
        WorldTestAccess::place(unit, Pos3D(2, 1, 1));
        unit.setFacing(3);
        WorldTestAccess::fov(unit).at(1, 1, 1) = 1;
        WorldTestAccess::wounds(unit)[1] = 2;
        WorldTestAccess::setTurnsInFaction(unit, kTurnsMarker);
        WorldTestAccess::setPainkillers(unit, kPainkillerMarker);
        WorldTestAccess::setFireLevel(unit, kFireMarker);
        unit.setStun(4);
        Item& rifle = newItem(item("Rifle", ITEM_WE, -1));
        WorldTestAccess::carry(unit, rifle, b.rightHand);
        unit.setLastWeapon(rifle.getHandle());
        ItemData* vest = item("Vest", ITEM_AR);
        armour(vest, {3, 2, 2, 1, 0});
        WorldTestAccess::wear(unit, newItem(vest));
        unit.setMultiturnAction(std::make_unique<MultiturnAction>(25, fakeMessage(), "Vest", nullptr));
        auto ai = std::make_unique<EntityAI>(unit.getHandle(), AI_SCOUT, true);
        ai->reset(Pos3D(4, 3, 0));
        ai->setGoal(Cube(0, 0, 0, 4, 3, 2));
        unit.setAI(std::move(ai));
        return unit;
    }

    /// The unit's form, or the bytes a change to it gives.
    std::string unitBytes(const std::function<void(Entity&)>& change = nullptr,
                          const Pos3D& mapSize = Pos3D(5, 4, 3)) {
        // The change runs on the finished unit just before it is saved, so it can bring about
        // states the loader has to refuse. Each call builds another unit, which stays with the
        // manager after the bytes are returned.
        Entity& unit = fullUnit(mapSize);
        if (change) change(unit);
        return savedBytes(unit);
    }

    Biped b{};
    TraitData* tough = nullptr;
};

TEST_F(SavedFormTest, UnitRoundTripIsByteIdentical) {
    const std::string bytes = unitBytes();
    const std::unique_ptr<Entity> loaded = loadedFrom<Entity>(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(savedBytes(*loaded), bytes);
    EXPECT_TRUE(missingDataObjects.empty());
    // The load restored what construction and play made.
    Entity& original = *entityManager.get(loaded->getHandle());
    // The loaded unit has the original's handle but lives outside the manager, so the manager
    // still answers with the original, and the two can be compared.
    EXPECT_EQ(loaded->getName(), original.getName());
    EXPECT_EQ(loaded->getOrigin(), Pos3D(2, 1, 1));
    EXPECT_EQ(loaded->getAttribute(ATTRIB_TU).initial, original.getAttribute(ATTRIB_TU).initial);
    EXPECT_EQ(loaded->getTraitDegree(tough->id), 2);
    ASSERT_NE(loaded->getSpecialAbilities(), nullptr);
    EXPECT_EQ(loaded->getSpecialAbilities()->size(), 2u);
    ASSERT_NE(loaded->getMultiturnAction(), nullptr);
    EXPECT_EQ(loaded->getMultiturnAction()->completionMessage, fakeMessage());
    ASSERT_NE(loaded->getAI(), nullptr);
    EXPECT_EQ(loaded->getAI()->getType(), AI_SCOUT);
    EXPECT_EQ(loaded->getInventory(), original.getInventory());
    EXPECT_TRUE(loaded->isPosInFOV(Pos3D(1, 1, 1)));
}

TEST_F(SavedFormTest, UnitsOfTheEntityManagerRoundTrip) {
    fullUnit();
    newUnit(entity("Drone", "Drone", race("Drone", 2, 9, 0, {})));  // unplaced: two placeholders
    std::ostringstream first;
    entityManager.serialize(first);
    // Emptied first, so that the units and the slot count of 2 can come only from the form.
    entityManager.clear(true);
    std::istringstream in(first.str());
    ASSERT_TRUE(entityManager.unserialize(in));
    std::ostringstream second;
    entityManager.serialize(second);
    EXPECT_EQ(second.str(), first.str());
    EXPECT_EQ(entityManager.getSlotCount(), 2u);
}

TEST_F(SavedFormTest, ItemsOfEveryTypeRoundTrip) {
    Entity& holder = newUnit(entity("K", "Trooper", b.race));
    ItemData* vestData = item("Vest", ITEM_AR);
    ArmorData* vest = armour(vestData, {5, 4, 3, 2, 1});
    vest->specialAbilities = {fakeAbilityMutable(1)};
    vest->light = std::make_unique<LightSource>(LightSource{12, 2, false});
    ItemData* lampData = item("Lamp", ITEM_GE);
    lampData->light = std::make_unique<LightSource>(LightSource{80, 6, true});
    ItemData* charmData = item("Charm", ITEM_SA);
    charmData->specialAbilities = {fakeAbilityMutable(0), fakeAbilityMutable(1)};
    charmData->traits = {Trait{tough, 7}};
    ItemData* clipData = item("Clip", ITEM_AM, 30);
    ItemData* rifleData = item("Rifle", ITEM_WE);
    rifleData->compatibleAmmo = {clipData->id};

    std::vector<Item*> items;
    // One item for each type, with counts from -1 upward, so that the form is tried with a
    // negative count and with 0 as well.
    for (int type = 0; type < ITEM_TYPE_COUNT; ++type)
        items.push_back(&newItem(item("Plain", type, type - 1)));
    Item& worn = newItem(vestData);
    WorldTestAccess::wear(holder, worn);
    Item& spare = newItem(vestData);
    // Changes the item's own armour state, not the record, which still says 3 there. The copy must
    // come back with 5, 4, 0, 2, 1.
    spare.getArmorValueRef(2) = 0;
    Item& lamp = newItem(lampData);
    WorldTestAccess::lay(lamp, Pos3D(3, 2, 1));
    Item& charm = newItem(charmData);
    WorldTestAccess::carry(holder, charm, b.belt);
    Item& rifle = newItem(rifleData);
    Item& clip = newItem(clipData);
    WorldTestAccess::load(rifle, clip);
    items.insert(items.end(), {&worn, &spare, &lamp, &charm, &rifle, &clip});

    for (const Item* original : items) {
        const std::string bytes = savedBytes(*original);
        const std::unique_ptr<Item> loaded = loadedFrom<Item>(bytes);
        ASSERT_NE(loaded, nullptr) << original->getName();
        EXPECT_EQ(savedBytes(*loaded), bytes) << original->getName();
        EXPECT_EQ(loaded->getPos(), original->getPos());
    }
    EXPECT_TRUE(missingDataObjects.empty());
    const std::unique_ptr<Item> vestCopy = loadedFrom<Item>(savedBytes(spare));
    EXPECT_EQ(vestCopy->getArmorState()->armorValues, (std::array<int32_t, 5>{5, 4, 0, 2, 1}));
    EXPECT_EQ(vestCopy->getArmorState()->specialAbilities->size(), 1u);
    EXPECT_FALSE(vestCopy->getArmorState()->light->on);
    // Worn armour lends its abilities to the wearer and lights up.
    const std::unique_ptr<Item> wornCopy = loadedFrom<Item>(savedBytes(worn));
    // Both differ from the spare vest of the same record, which keeps one ability and a light that
    // is off: the load has to restore the worn state, not rebuild it from the record.
    EXPECT_EQ(wornCopy->getArmorState()->specialAbilities, nullptr);
    EXPECT_TRUE(wornCopy->getArmorState()->light->on);
}

TEST_F(SavedFormTest, AIRoundTrips) {
    Entity& unit = fullUnit();
    const std::string bytes = savedBytes(*unit.getAI());
    // 110 bytes in all. DamagedAIFormsAreRefused counts on this layout, with the handle first and
    // the home facing 16 bytes from the end, so a field added to the form touches both tests.
    ASSERT_EQ(bytes.size(), 4u + 16 + 12 + 4 + 4 + 1 + 1 + 12 + 4 + 24 + 12 + 4 + 12);
    const std::unique_ptr<EntityAI> loaded = loadedFrom<EntityAI>(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(savedBytes(*loaded), bytes);
}

// Every cut of a saved unit, item and AI is refused: nothing is read past the end and no
// object comes back.
TEST_F(SavedFormTest, CutFormsAreRefused) {
    // A small map keeps the view grid and so the form short: each prefix is loaded on its own, so
    // the work grows with the square of the length.
    Entity& holder = fullUnit(Pos3D(2, 2, 2));
    const std::string unit = savedBytes(holder);
    ItemData* vestData = item("Vest", ITEM_AR);
    armour(vestData, {1, 1, 1, 1, 1})->light = std::make_unique<LightSource>(LightSource{1, 1, true});
    vestData->specialAbilities = {fakeAbilityMutable(0)};
    vestData->traits = {Trait{tough, 1}};
    const std::string vest = savedBytes(newItem(vestData));
    const std::string ai = savedBytes(*holder.getAI());
    for (size_t n = 0; n < unit.size(); ++n) ASSERT_EQ(loadedFrom<Entity>(unit.substr(0, n)), nullptr) << n;
    for (size_t n = 0; n < vest.size(); ++n) ASSERT_EQ(loadedFrom<Item>(vest.substr(0, n)), nullptr) << n;
    for (size_t n = 0; n < ai.size(); ++n) ASSERT_EQ(loadedFrom<EntityAI>(ai.substr(0, n)), nullptr) << n;
}

// Each refusal names the field, its value and what it must be; only a form whose bytes ran out is
// reported as a record that ends early (a facing of 8 or a broken footprint used to be).
TEST_F(SavedFormTest, DamagedUnitFormsAreRefused) {
    const std::string base = unitBytes();
    // Offsets counted from the markers: the grid sizes follow the turns directly. Before the
    // painkillers lie five armour values and their count, 5 * 4 + 4 = 24 bytes. The attribute
    // count follows the fire level.
    const size_t sizes = offsetOf(base, kTurnsMarker) + 4;
    const size_t armourCount = offsetOf(base, kPainkillerMarker) - 24;
    const size_t attributeCount = offsetOf(base, kFireMarker) + 4;
    ASSERT_NE(loadedFrom<Entity>(base), nullptr);
    // The grid's three sides lie at sizes, sizes + 4 and sizes + 8. Sides of 60 by 60 are within
    // the limits but call for more cells than bytes follow, hence the empty reason. The undamaged
    // unit stands on (2,1,1) and (2,1,2): dropping the upper cell leaves 1 from (2,1,1), and
    // swapping the two makes the footprint start at (2,1,2).
    const struct {
        std::string bytes;
        const char* what;
        const char* reason;  ///< what the refusal names; "" for bytes that run out
    } cases[] = {
        {patched(base, attributeCount, 11), "11 attributes", "an array of 11 values, must be 12"},
        {patched(base, attributeCount, 13), "13 attributes", "an array of 13 values, must be 12"},
        {patched(base, armourCount, 4), "4 natural armour values", "an array of 4 values, must be 5"},
        {patched(base, armourCount, 6), "6 natural armour values", "an array of 6 values, must be 5"},
        {patched(base, sizes, 61), "a view grid wider than any map", "a grid side of 61, must be 0 to 60"},
        {patched(base, sizes + 8, 7), "a view grid deeper than any map", "a grid side of 7, must be 0 to 6"},
        {patched(base, sizes, -5), "a negative view grid size", "a grid side of -5, must be 0 to 60"},
        {patched(patched(base, sizes, 60), sizes + 4, 60), "a view grid larger than the bytes", ""},
        {unitBytes([](Entity& u) { WorldTestAccess::wounds(u).push_back(0); }),
         "a wound without its body part", " wound counts for "},
        {unitBytes([](Entity& u) { WorldTestAccess::wounds(u).pop_back(); }),
         "a body part without its wounds", " wound counts for "},
        {unitBytes([](Entity& u) { WorldTestAccess::occupied(u).pop_back(); }), "a footprint missing its top",
         ": footprint of 1 cells from (2,1,1), must be the "},
        {unitBytes(
             [](Entity& u) { std::swap(WorldTestAccess::occupied(u)[0], WorldTestAccess::occupied(u)[1]); }),
         "a footprint out of order", ": footprint of 2 cells from (2,1,2), must be the "},
        {unitBytes([](Entity& u) { WorldTestAccess::occupied(u)[1].x += 1; }), "a footprint with a gap",
         ": footprint of 2 cells from (2,1,1), must be the "},
        {unitBytes([](Entity& u) { WorldTestAccess::occupied(u).push_back(Pos3D(2, 1, 3)); }),
         "a footprint taller than the race", ": footprint of 3 cells from (2,1,1), must be the "},
        {unitBytes([](Entity& u) { WorldTestAccess::occupied(u).assign(2, Pos3D(-100, -100, -100)); }),
         "two placeholders for a one-cell race", ": footprint of 2 cells from (-100,-100,-100)"},
        {unitBytes([](Entity& u) { WorldTestAccess::occupied(u).clear(); }), "no footprint at all",
         ": footprint of 0 cells, must be the "},
        {unitBytes([](Entity& u) { WorldTestAccess::setGender(u, 3); }), "gender 3",
         ": gender 3, must be 0 to 2"},
        {unitBytes([](Entity& u) { u.setFacing(8); }), "facing 8", ": facing 8, must be 0 to 7"},
        {unitBytes([](Entity& u) { u.setFacing(-1); }), "facing -1", ": facing -1, must be 0 to 7"},
        {unitBytes([](Entity& u) { u.replaceAI(std::make_unique<EntityAI>(u.getHandle(), 9, true)); }),
         "an AI of type 9", "AI type 9, must be 0 to 5"},
    };
    for (const auto& c : cases) {
        takeSavedFault();
        EXPECT_EQ(loadedFrom<Entity>(c.bytes), nullptr) << c.what;
        const std::string reason = takeSavedFault();
        if (*c.reason)
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        else
            EXPECT_EQ(reason, "") << c.what;
        // Through the manager: nothing is kept of a damaged unit.
        ObjectManager<Entity>& manager = entityManager;
        // The unit inside a manager's form: one slot, the byte 1 that marks it as filled, the
        // unit, then the lists and the number that end the form.
        std::ostringstream form;
        writeLE32(form, int32_t{1});
        form << '\1' << c.bytes;
        writeVector(form, std::vector<uint32_t>{1});
        writeVector(form, std::vector<uint32_t>{});
        writeLE32(form, uint32_t{7});
        manager.clear(true);
        std::istringstream in(form.str());
        EXPECT_FALSE(manager.unserialize(in)) << c.what;
        EXPECT_EQ(manager.getSlotCount(), 0u) << c.what;
        // The manager takes the fault into its own log line, naming the slot. With no fault noted
        // it reports that the slot ends early, and the last check then holds by itself, as an
        // empty text is found in any line.
        const std::string line = entriesAt(LOG_ERROR).back();
        if (*c.reason)
            EXPECT_EQ(line.rfind("Damaged saved object manager: slot 0: ", 0), 0u) << c.what << ": " << line;
        else
            EXPECT_EQ(line.rfind("Damaged saved object manager: slot 0 ends early", 0), 0u)
                << c.what << ": " << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.what << ": " << line;
    }
}

TEST_F(SavedFormTest, FootprintsThatCanExistLoad) {
    for (int size = 1; size <= 3; ++size) {
        const Entity& unit = newUnit(entity("K", "Blob", race("Blob", size, 9, 0, {})));
        // Not yet placed, a unit holds one placeholder for each step of its size, so 1 to 3 here,
        // and not its size squared.
        EXPECT_EQ(unit.getOccupied().size(), static_cast<size_t>(size));
        EXPECT_NE(loadedFrom<Entity>(savedBytes(unit)), nullptr) << "unplaced, size " << size;
    }
    // Placed standing (two levels) or kneeling (one level).
    Entity& kneeler = newUnit(entity("K", "Ape", race("Ape", 2, 17, 8, {})));
    WorldTestAccess::place(kneeler, Pos3D(1, 1, 0));
    EXPECT_NE(loadedFrom<Entity>(savedBytes(kneeler)), nullptr);
    WorldTestAccess::setKneeling(kneeler, true);
    // Placed once more so that the footprint follows the kneeling height: 2 by 2 cells on one
    // level make 4, while two levels take 8.
    WorldTestAccess::place(kneeler, Pos3D(1, 1, 0));
    EXPECT_EQ(kneeler.getOccupied().size(), 4u);
    EXPECT_NE(loadedFrom<Entity>(savedBytes(kneeler)), nullptr);
}

// A unit lying down kept the cells it fell from in its saved form; older saves still hold them,
// and load lying as the game leaves such a unit now.
TEST_F(SavedFormTest, AUnitLyingDownIsSavedWithoutCells) {
    b.race->corpseItem = item("Body", ITEM_BO);
    Entity* fallen = nullptr;
    std::vector<Pos3D> fellFrom;
    // The cells are copied before the fall, because falling empties the list, and the unit's
    // address is kept so that its footprint can be changed later. The unit stays with the manager,
    // so the pointer holds.
    const std::string lying = unitBytes([&](Entity& u) {
        fellFrom = u.getOccupied();
        u.fallUnconscious();
        fallen = &u;
    });
    const std::unique_ptr<Entity> loaded = loadedFrom<Entity>(lying);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->getOccupied().empty());
    EXPECT_EQ(loaded->getBodyItems().size(), 1u);
    EXPECT_EQ(savedBytes(*loaded), lying);

    // Puts the old cells back to make a form as older saves hold it. The ASSERT_NE makes sure it
    // really differs, so that the equal bytes at the end show the load dropped the cells.
    WorldTestAccess::occupied(*fallen) = fellFrom;
    const std::string older = savedBytes(*fallen);
    ASSERT_NE(older, lying);
    const std::unique_ptr<Entity> fromOlder = loadedFrom<Entity>(older);
    ASSERT_NE(fromOlder, nullptr);
    EXPECT_TRUE(fromOlder->getOccupied().empty());
    EXPECT_EQ(savedBytes(*fromOlder), lying);

    // A broken footprint is refused lying or standing.
    WorldTestAccess::occupied(*fallen) = {Pos3D(2, 1, 1)};
    takeSavedFault();
    EXPECT_EQ(loadedFrom<Entity>(savedBytes(*fallen)), nullptr);
    EXPECT_NE(takeSavedFault().find(": footprint of 1 cells from (2,1,1), must be the "), std::string::npos);
}

TEST_F(SavedFormTest, MissingRecordsFailTheLoad) {
    const std::string bytes = unitBytes();
    // A renamed definition is noted, and the game's load fails on the note.
    entityCompendium[0]->tag = "Renamed";
    // The load gives a unit all the same and only notes the tag, so whoever loads has to look at
    // missingDataObjects afterwards.
    EXPECT_NE(loadedFrom<Entity>(bytes), nullptr);
    EXPECT_EQ(missingDataObjects, std::vector<std::string>{"Soldier"});
    // With no definitions at all there is nothing to build the unit on.
    missingDataObjects.clear();
    clearWorldObjects();
    entityCompendium.clear();
    EXPECT_EQ(loadedFrom<Entity>(bytes), nullptr);
}

TEST_F(SavedFormTest, DamagedItemFormsAreRefused) {
    ItemData* vestData = item("Vest", ITEM_AR, kCountMarker);
    armour(vestData, {1, 2, 3, 4, 5});
    Item& vest = newItem(vestData);
    const std::string armourBytes = savedBytes(vest);
    // The armour flag lies 12 bytes after the count; the number of armour values follows it, at
    // flag + 4.
    const size_t flag = offsetOf(armourBytes, kCountMarker) + 12;
    Item& rock = newItem(item("Rock", ITEM_GE, kCountMarker));
    const std::string rockBytes = savedBytes(rock);
    const size_t rockFlag = offsetOf(rockBytes, kCountMarker) + 12;
    std::string noData = rockBytes;
    noData[4] = 0;  // the data reference's presence byte
    std::string manyTraits = rockBytes;
    // The data reference takes 1 + 4 + 4 + 4 bytes: presence, id, the tag's length and the four
    // letters of Rock. The sum is 38, and a tag of another length would move the trait count, so
    // the next check makes sure that a count of 0 lies there.
    const size_t traits = 4 + 1 + 4 + 4 + 4 + 1 + 4 + 12 + 4;  // handle, data, slot, holder, pos, weapon
    ASSERT_EQ(manyTraits.substr(traits, 4), std::string(4, '\0'));
    const struct {
        std::string bytes;
        const char* what;
        const char* reason;
    } cases[] = {
        {patched(armourBytes, flag, 2), "armour flag 2", "(Vest): armour flag 2, must be 0 or 1"},
        {patched(armourBytes, flag, 0), "an armour without its state",
         "(Vest): armour flag 0 on an armour, must be 1"},
        {patched(rockBytes, rockFlag, 1), "a state on an item that is no armour",
         "(Rock): armour flag 1 on an item that is no armour, must be 0"},
        {patched(armourBytes, flag + 4, 4), "4 armour values", "an array of 4 values, must be 5"},
        {patched(armourBytes, flag + 4, 6), "6 armour values", "an array of 6 values, must be 5"},
        {patched(armourBytes, flag + 4, -1), "-1 armour values", "an array of -1 values, must be 5"},
        {noData, "no item data", ": no item record"},
        {patched(manyTraits, traits, 2000000000), "two billion traits",
         "a list of 2000000000 entries, at most "},
    };
    for (const auto& c : cases) {
        takeSavedFault();
        EXPECT_EQ(loadedFrom<Item>(c.bytes), nullptr) << c.what;
        const std::string reason = takeSavedFault();
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
    // Both base forms load, so each refusal above comes from its one change.
    EXPECT_NE(loadedFrom<Item>(armourBytes), nullptr);
    EXPECT_NE(loadedFrom<Item>(rockBytes), nullptr);
}

TEST_F(SavedFormTest, DamagedAIFormsAreRefused) {
    Entity& unit = newUnit(entity("K", "Alien", race("Grey", 1, 9, 0, {})));
    const std::string base = savedBytes(EntityAI(unit.getHandle(), AI_GUARD, true));
    // The unit's handle (4 bytes), then step, type and state; the home facing is 16 bytes from the end.
    const size_t step = 4, type = 8, state = 12, facing = base.size() - 16;
    // The case's name is also part of the expected fault, such as "AI step 6, must be 0 to 5", so
    // it has to spell the field and value as the loader does.
    const struct {
        size_t at;
        int32_t value;
        const char* what;
    } cases[] = {{type, 6, "type 6"},         {type, -1, "type -1"}, {step, 6, "step 6"},
                 {step, -1, "step -1"},       {state, 6, "state 6"}, {state, -2, "state -2"},
                 {facing, 8, "home facing 8"}};
    for (const auto& c : cases) {
        takeSavedFault();
        EXPECT_EQ(loadedFrom<EntityAI>(patched(base, c.at, c.value)), nullptr) << c.what;
        // The field, its value and what it must be.
        EXPECT_EQ(takeSavedFault(),
                  std::string("AI ") + c.what + ", must be 0 to " + (c.at == facing ? "7" : "5"));
    }
    // One field changes at a time while the others keep the values of a guard just made, so this
    // shows that each number is accepted, not that each combination is.
    for (int32_t ok = 0; ok <= 5; ++ok) {
        EXPECT_NE(loadedFrom<EntityAI>(patched(base, step, ok)), nullptr) << ok;
        EXPECT_NE(loadedFrom<EntityAI>(patched(base, state, ok)), nullptr) << ok;
        EXPECT_NE(loadedFrom<EntityAI>(patched(base, type, ok)), nullptr) << ok;
    }
}

TEST_F(SavedFormTest, ActionAndTraitReferences) {
    // The armour's name and its text, as the armours' loader notes them.
    noteDataText(DataTexts::ArmorTexts, "Vest");
    noteDataText(DataTexts::ArmorTexts, "Fast, it dons the vest");
    const MultiturnAction action(12, fakeMessage(), "Vest", "Fast");
    const std::unique_ptr<MultiturnAction> loaded = loadedFrom<MultiturnAction>(savedBytes(action));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->completionMessage, fakeMessage());
    EXPECT_EQ(loaded->text2, "Fast");
    const MultiturnAction silent(3, nullptr, nullptr, nullptr);
    const std::string silentBytes = savedBytes(silent);
    EXPECT_EQ(savedBytes(*loadedFrom<MultiturnAction>(silentBytes)), silentBytes);
    // The armour's texts went into the logs at the action's end as they were saved: an escape or a
    // line break of a forged save reached the screen, the log and the record. They hold what the
    // armours' texts and names hold, and no other data text makes them.
    const auto refused = [](const char* t1, const char* t2) {
        // Returns the fault, or an empty text when the action loads. The completion message is
        // null, so that the two texts alone decide.
        takeSavedFault();
        const bool loaded =
            loadedFrom<MultiturnAction>(savedBytes(MultiturnAction(12, nullptr, t1, t2))) != nullptr;
        return loaded ? std::string() : takeSavedFault();
    };
    // Noting both control bytes under other kinds does not allow them in an armour text. In the
    // first text below, the letters V and e take bytes 0 and 1, so the fault names byte 2.
    noteDataText(DataTexts::Any, "\x1B\n");
    noteDataText(DataTexts::UnitNames, "\x1B\n");
    EXPECT_EQ(refused("Ve\x1Bst", "Fast"),
              "armour action text 1 holding the control byte 0x1B at byte 2, which the game never writes");
    EXPECT_EQ(refused("Vest", "Fa\nst"),
              "armour action text 2 holding the control byte 0x0A at byte 2, which the game never writes");
    // A noted armour text that holds 0x1B makes that byte acceptable in both texts of an action.
    // It is the character that counts, not the whole text, and the line break, which no noted
    // armour text holds, stays refused.
    noteDataText(DataTexts::ArmorTexts, "dons the \x1B vest");
    EXPECT_EQ(refused("Ve\x1Bst", "Fa\x1Bst"), "");
    EXPECT_EQ(refused("Vest", "Fa\nst"),
              "armour action text 2 holding the control byte 0x0A at byte 2, which the game never writes");

    // A trait always names its type.
    std::ostringstream out;
    // A null type is written all the same, but reading it back gives no trait at all instead of
    // one without a type.
    SavedForm<Trait>::write(out, Trait{nullptr, 3});
    std::istringstream in(out.str());
    EXPECT_EQ(savestream_detail::readObject<Trait>(in), nullptr);
}
