// Ten thousand seeded random moves between the places an item can be in, checking after each
// that every item is in exactly one place and that every list naming it agrees.

#include <map>
#include <random>
#include <sstream>

#include "item_places_fixture.h"

// Works as a loop of three parts: randomMove() changes one item's place, the test body tops up the
// population, and placeFaults() compares what items say about themselves with what cells, units
// and weapons say about them. The handles in made are the test's own record of what should exist,
// so nothing in the world has to be trusted for the item list.
class ItemFuzzTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        Gun g = gunData(30);
        ItemData* flare = item("Flare", ITEM_GE, 0, 1);
        // The light is switched on, so flares give the lit-item check in placeFaults() something
        // to test.
        flare->light = std::make_unique<LightSource>(LightSource{4, 3, true});
        ItemData* coat = vestData("Coat");
        // back() reaches the coat's armour record only while it is the newest one, so this has to
        // run before the next vestData() call below.
        armorCompendium.back()->inventorySlots = {rack};
        kinds = {g.weapon, g.clip, item("Pistol", ITEM_WE, -1, 3), vestData(),
                 coat,     flare,  item("Rock", ITEM_GE, 0, 2),    item("Corpse", ITEM_BO)};
        // With two units, items also pass from one carrier or wearer to another.
        units = {soldier(Pos3D(1, 1, 0)).getHandle(), soldier(Pos3D(4, 1, 0)).getHandle()};
    }

    // Both ends are included: pick(0, 5) can return six values.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(draw); }
    template <typename T>
    T pickOf(const std::vector<T>& list) {
        // The list must not be empty, since a size of 0 would ask for the range 0 to -1, which the
        // distribution does not allow. Callers check lists that may run out.
        return list[static_cast<size_t>(pick(0, static_cast<int>(list.size()) - 1))];
    }

    void addRandomItem() { made.push_back(WorldFactories::createItem(pickOf(kinds))); }
    // Handles of destroyed items stay in made and give null from get(), so filtering here is what
    // drops them.
    std::vector<Handle<Item>> live() const {
        std::vector<Handle<Item>> out;
        for (Handle<Item> h : made)
            if (h.get()) out.push_back(h);
        return out;
    }
    static bool isWorn(const Item& item) { return item.getSlot() == armorSlotRecord; }

    /// The first disagreement between the places and the lists that name them; "" when none.
    std::string placeFaults() const {
        // Faults are appended, not returned at once, so one broken move can report several of them
        // together.
        std::ostringstream fault;
        // Counts how often each raw handle is named by a cell, a unit's item list, worn armour or
        // a weapon's chamber.
        std::map<uint32_t, int> refs;
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z)
                    for (Handle<Item> h : cellMap.at(x, y, z)->getItems()) {
                        if (!h.get()) fault << "a gone item lies at " << coordText(x, y, z) << "; ";
                        ++refs[h.getRaw()];
                    }
        for (Handle<Entity> u : units) {
            for (Handle<Item> h : u->getItems()) {
                if (!h.get()) fault << "a unit carries a gone item; ";
                ++refs[h.getRaw()];
            }
            if (u->getArmor().notNull()) {
                if (!u->getArmor().get()) fault << "a unit wears a gone item; ";
                ++refs[u->getArmor().getRaw()];
            }
        }
        const std::vector<Handle<Item>> items = live();
        // Clips are counted in a pass of their own, because a weapon may come later in the list
        // than its clip, and the checks below need the final counts.
        for (Handle<Item> h : items)
            if (h->getAmmo().notNull()) {
                if (!h->getAmmo().get()) fault << h->getName() << " holds a gone clip; ";
                ++refs[h->getAmmo().getRaw()];
            }
        for (Handle<Item> h : items) {
            const Item& i = *h;
            const InvSlotData* slot = i.getSlot();
            const int n = refs[h.getRaw()];
            const std::string name = i.getName() + " " + std::to_string(h.getRaw());
            // An item with a slot must be named once, an item out of play not at all. A chambered
            // clip that also stayed in a belt's list would give 2 and be reported.
            if (n != (slot ? 1 : 0)) fault << name << " is named " << n << " times; ";
            if ((slot == chamberSlotRecord) != i.getWeapon().notNull())
                fault << name << " has a stray weapon; ";
            // Worn armour counts as held too. A chambered clip does not: it names its weapon, and
            // the holder is found through that.
            const bool held = slot && slot != groundSlotRecord && slot != chamberSlotRecord;
            if (held != i.getHolderEntity().notNull()) fault << name << " has a stray holder; ";
            if (slot == groundSlotRecord) {
                const auto& list = cellMap.at(i.getPos())->getItems();
                if (std::find(list.begin(), list.end(), h) == list.end())
                    fault << name << " is not in its cell; ";
            } else if (slot == chamberSlotRecord) {
                const Item* gun = i.getWeapon().get();
                if (!gun || gun->getAmmo() != h) fault << name << " is not its weapon's clip; ";
            } else if (slot == armorSlotRecord) {
                const Entity* wearer = i.getHolderEntity().get();
                if (!wearer || wearer->getArmor() != h) fault << name << " is not worn by its holder; ";
            } else if (slot) {
                const Entity* carrier = i.getHolderEntity().get();
                if (!carrier) {
                    // Without a carrier the two list checks below would dereference null, so this
                    // item ends here.
                    fault << name << " has no carrier; ";
                    continue;
                }
                const auto& list = carrier->getItems();
                const auto& slots = carrier->getInventory();
                if (std::find(list.begin(), list.end(), h) == list.end())
                    fault << name << " is not carried; ";
                // Catches an item left in a pocket whose armour has been taken off, as those slots
                // leave the unit's inventory with it.
                if (std::find(slots.begin(), slots.end(), slot) == slots.end())
                    fault << name << " is in a slot its carrier lacks; ";
            }
        }
        // A lit item is listed for the light map exactly while it lies on the ground.
        for (Handle<Item> h : battleScape->lightItems)
            if (!h.get()) fault << "a gone item is listed as lit; ";
        for (Handle<Item> h : items)
            if (h->getLight() && h->getLight()->on) {
                const auto& lit = battleScape->lightItems;
                // Counting instead of finding also shows an item listed twice, which would
                // otherwise pass as listed.
                const auto listed = std::count(lit.begin(), lit.end(), h);
                if (listed != (h->getSlot() == groundSlotRecord ? 1 : 0))
                    fault << h->getName() << " is listed as lit " << listed << " times; ";
            }
        // Slots in use are all slots less the free ones: 20 slots with 4 free means 16 items. A
        // difference from the known items means one was created or deleted behind the test's back.
        const size_t managed = itemManager.getSlotCount() - itemManager.getFreeSlots().size();
        if (managed != items.size()) fault << managed << " items managed, " << items.size() << " known; ";
        return fault.str();
    }

    /// One random move of a random item; its name for the failure message.
    std::string randomMove() {
        // Never empty here, because the test refills to 16 items before the next move.
        const std::vector<Handle<Item>> items = live();
        Item& it = *pickOf(items);
        // Drawn for every move because the item may turn out to be worn armour, which cannot be
        // taken off without a removal type.
        const int removal = pick(ARMOR_REMOVE_DESTROY, ARMOR_REMOVE_DROP);
        Entity& unit = *pickOf(units);
        switch (pick(0, 5)) {
            case 0: {
                const Pos3D at(pick(0, cellMap.getSizeX() - 1), pick(0, cellMap.getSizeY() - 1), 0);
                it.moveToCell(at, pick(ITEM_MOVE_PLACED, ITEM_MOVE_THROWN), pick(-1, 1), removal);
                return "ground";
            }
            case 1: {
                // Worn armour never goes into its own slots, which leave with it.
                std::vector<const InvSlotData*> targets;
                for (const InvSlotData* s : unit.getInventory())
                    if (!isWorn(it) || s->slotType != INV_SLOT_ARMOR) targets.push_back(s);
                // The result is ignored on purpose: a refused move is a valid outcome, as long as
                // placeFaults() still finds nothing.
                it.moveToSlot(unit.getHandle(), pickOf(targets), pick(0, 1) == 1, removal);
                return "slot";
            }
            case 2: {
                std::vector<Handle<Item>> armours;
                // moveToArmorSlot() is given no removal type here, so armour that is already worn
                // is left out.
                for (Handle<Item> h : items)
                    if (h->getItemType() == ITEM_AR && !isWorn(*h)) armours.push_back(h);
                if (armours.empty()) return "armour (skipped)";
                pickOf(armours)->moveToArmorSlot(unit.getHandle());
                return "armour";
            }
            case 3: {
                std::vector<Handle<Item>> clips, guns;
                for (Handle<Item> h : items) {
                    if (h->getItemType() == ITEM_AM) clips.push_back(h);
                    // Only weapons that take clips qualify. They may be loaded already, and the
                    // clip may sit in another chamber, so refusals and chamber changes both occur.
                    if (!h->getData()->compatibleAmmo.empty()) guns.push_back(h);
                }
                if (clips.empty() || guns.empty()) return "chamber (skipped)";
                pickOf(clips)->moveToChamber(pickOf(guns));
                return "chamber";
            }
            case 4:
                // removeFromPlay() takes no removal type and is fatal for worn armour.
                if (isWorn(it)) return "out of play (skipped)";
                it.removeFromPlay();
                return "out of play";
            default:
                // The reference is dead after this call; only the handle in made remains, and
                // live() skips it.
                it.destroy();
                return "destroy";
        }
    }

    // The fixed seed repeats the same run with the same standard library, so a reported move
    // number can be reached again.
    std::mt19937 draw{2022};
    std::vector<const ItemData*> kinds;
    std::vector<Handle<Entity>> units;
    std::vector<Handle<Item>> made;
};

TEST_F(ItemFuzzTest, EveryItemStaysInExactlyOnePlace) {
    std::map<std::string, int> moves;
    while (live().size() < 16) addRandomItem();
    for (int n = 0; n < 10000; ++n) {
        const std::string move = randomMove();
        ++moves[move];
        // Destroyed items, with the clips and pocket contents that go with them, are replaced.
        while (live().size() < 16) addRandomItem();
        // Nothing here reads these records; clearing them stops ten thousand moves from piling up
        // in memory.
        hooks.sounds.clear(), hooks.triggers.clear(), hooks.shown.clear();
        const std::string faults = placeFaults();
        // Stops at the first bad move, since later ones would start from a broken state and hide
        // the cause.
        ASSERT_EQ(faults, "") << "after move " << n << " (" << move << ")";
    }
    // Every kind of move was made, and refusals left nothing half-done.
    for (const char* kind : {"ground", "slot", "armour", "chamber", "out of play", "destroy"})
        EXPECT_GT(moves[kind], 100) << kind << " (" << moves[std::string(kind) + " (skipped)"] << " skipped)";
    // Refused moves may log, but none may reach the fatal level.
    EXPECT_TRUE(entriesAt(LOG_FATAL).empty());
}
