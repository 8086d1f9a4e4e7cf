/*
 * Moves items between chambers, unit slots, worn armour and ground cells, and checks that both
 * ends of each tested link agree afterwards. A test usually builds item data first, creates items
 * from it with newItem(), and then moves them. Sounds and triggers are gathered in the shared
 * hooks, which have to be cleared before the step being measured; two tests replace the trigger
 * hook with their own. Refused moves show as false, often with a log entry, while broken
 * preconditions are caught as text by fatalOf(). Handles are taken before any step that may delete
 * an item, because references die with it.
 */
#include <algorithm>
#include <functional>

#include "item_places_fixture.h"
#include "world/message_ids.h"
#include "world/trigger_context.h"

class ItemPlacesTest : public PlacesTest {
protected:
    /// Sound stand-ins for the stone of the map: one per row of the item-sound table, for the
    /// sound class of id 0.
    void stoneSounds() {
        // Must run before a test copies soundClass into item data, as the pointer is null until
        // then.
        soundClass = &addRecord(soundClassCompendium, "Metal");
        // Every row starts with one null entry, so sound types not set below have no stone sound.
        map->stone->classSounds.assign(SOUND_CLASS_SOUND_TYPE_COUNT, std::vector<SoundData*>(1, nullptr));
        map->stone->classSounds[SOUND_CLASS_FALL][0] = hooks.addSound("stone fall");
        map->stone->classSounds[SOUND_CLASS_DROP][0] = hooks.addSound("stone drop");
        map->stone->classSounds[SOUND_CLASS_PICK_UP][0] = hooks.addSound("stone pick-up");
    }
    std::vector<std::string> soundTags() const {
        std::vector<std::string> tags;
        for (const RecordedSound& s : hooks.sounds)
            tags.push_back(*reinterpret_cast<const std::string*>(s.sound) + " " + toString(s.pos) + " " +
                           std::to_string(s.group));
        return tags;
    }
    // Keeps the order of firing, so comparing the result also checks which trigger came first.
    std::vector<int> triggerTypes() const {
        std::vector<int> types;
        for (const RecordedTrigger& t : hooks.triggers) types.push_back(t.triggerType);
        return types;
    }
    /// An item whose data lists an ability, so that its own triggers fire.
    Item& withAbility(ItemData* data) {
        data->specialAbilities = {fakeAbilityMutable(0)};
        return newItem(data);
    }

    SoundClassData* soundClass = nullptr;
};

// ---- Ammunition.

TEST_F(ItemPlacesTest, SpendingRoundsAsOneTable) {
    // In rows without a clip, clipLeft is false because no clip ever existed. roundsLeft is not
    // looked at when the weapon is gone.
    const struct {
        const char* name;
        bool clip;  // rounds in a clip, else the weapon's own count
        int rounds;
        bool unlimited;  // the battle's "Unlimited Ammo"
        bool weaponLeft, clipLeft;
        int roundsLeft;
    } cases[] = {
        {"own count 1 is used up by its only shot", false, 1, false, false, false, 0},
        {"own count 1 with Unlimited Ammo", false, 1, true, true, false, 1},
        {"own count -1 never changes", false, -1, false, true, false, -1},
        {"own count 3", false, 3, false, true, false, 2},
        {"a spent clip is deleted", true, 1, false, true, false, 0},
        {"a clip of 1 with Unlimited Ammo", true, 1, true, true, true, 1},
        {"a clip of 2", true, 2, false, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle().unlimitedAmmo = c.unlimited;
        // A new unit for each row starts with an empty hand, so the item count below can only be 0
        // or 1.
        Entity& unit = newUnit(soldierKind);
        Gun g = gunData(c.rounds);
        // Without compatible ammunition the weapon spends its own count instead of looking for a
        // clip.
        if (!c.clip) g.weapon->compatibleAmmo.clear(), g.weapon->count = c.rounds;
        Item& weapon = newItem(g.weapon);
        // The weapon may be deleted by its last shot, after which only the handle can still be
        // asked.
        const Handle<Item> weaponHandle = weapon.getHandle();
        ASSERT_TRUE(weapon.moveToSlot(unit.getHandle(), body.rightHand, false));
        Handle<Item> clipHandle;
        if (c.clip) {
            Item& clip = newItem(g.clip);
            clipHandle = clip.getHandle();
            ASSERT_TRUE(clip.moveToChamber(weaponHandle));
        }
        weapon.decrementAmmo();
        EXPECT_EQ(alive(weaponHandle), c.weaponLeft);
        EXPECT_EQ(alive(clipHandle), c.clipLeft);
        // A chambered clip belongs to its weapon and is not in the unit's list, so a loaded rifle
        // still counts as 1.
        EXPECT_EQ(unit.getItems().size(), c.weaponLeft ? 1u : 0u) << "the used-up weapon leaves the hand";
        // The reference to the weapon is dead at this point, so the checks below must be skipped.
        if (!c.weaponLeft) continue;
        EXPECT_EQ(weapon.getAmmoCount(), c.roundsLeft);
        // hasAmmo() tells whether a clip is loaded, not whether rounds are left: the weapon with 2
        // own rounds left still answers false.
        EXPECT_EQ(weapon.hasAmmo(), c.clipLeft);
    }
}

// A burst is allowed when the rounds cover its lower bound. With bursts of 3 to 5, a clip of 3 is
// enough and a clip of 2 is not, while snap and aimed shots need 1.
TEST_F(ItemPlacesTest, EnoughAmmunitionForTheMode) {
    Gun g = gunData();  // bursts of 3 to 5
    const struct {
        const char* name;
        int clipRounds;  // -2 nothing loaded, -3 a weapon with its own count
        int ownCount;
        int mode;
        bool enough;
    } cases[] = {
        {"a burst needs its fewest shots", 2, 0, ATTACK_MODE_BURST, false},
        {"a burst of exactly three", 3, 0, ATTACK_MODE_BURST, true},
        {"a snap needs one", 1, 0, ATTACK_MODE_SNAP, true},
        {"an aimed shot needs one", 1, 0, ATTACK_MODE_AIMED, true},
        {"an empty clip", 0, 0, ATTACK_MODE_SNAP, false},
        {"nothing loaded", -2, 0, ATTACK_MODE_SNAP, false},
        {"own rounds short of a burst", -3, 2, ATTACK_MODE_BURST, false},
        {"own rounds unlimited", -3, -1, ATTACK_MODE_BURST, true},
    };
    for (const auto& c : cases) {
        ItemData* data = g.weapon;
        if (c.clipRounds == -3) {
            // The laser gets the same burst range as the rifle, so its 2 own rounds fall short for
            // the same reason as the clip of 2, and -1 passes as unlimited.
            data = item("Laser", ITEM_WE, c.ownCount);
            data->burstCount = IntRange(3, 5);
        }
        Item& weapon = newItem(data);
        if (c.clipRounds >= 0) {
            Item& clip = newItem(g.clip);
            // The count is written directly because spending the last round deletes the clip, so
            // normal use could not leave an empty one in the chamber.
            WorldTestAccess::setCount(clip, c.clipRounds);
            ASSERT_TRUE(clip.moveToChamber(weapon.getHandle()));
        }
        EXPECT_EQ(weapon.hasEnoughAmmo(c.mode), c.enough) << c.name;
    }
    EXPECT_FALSE(newItem(g.clip).hasEnoughAmmo(ATTACK_MODE_SNAP)) << "not a weapon";
    // Melee uses no ammunition: the answer is true, but the call itself is logged as a mistake of
    // the caller.
    EXPECT_TRUE(newItem(item("Knife", ITEM_WE, -1)).hasEnoughAmmo(ATTACK_MODE_MELEE));
    EXPECT_EQ(lastEntry(), "Not supposed to call this method w/ATTACK_MODE_MELEE | Item::hasEnoughAmmo()");
}

// Callers must check for ammunition before spending it. The four states that break this rule are
// no weapon, own count at 0, no clip, and a clip at 0, and each has its own message.
TEST_F(ItemPlacesTest, SpendingFromAWeaponThatCannotFireIsFatal) {
    Gun g = gunData();
    Item& rock = newItem(item("Rock", ITEM_GE));
    Item& bow = newItem(item("Bow", ITEM_WE, 4));
    // Reached by direct access, since firing the last of its own rounds would remove the bow.
    WorldTestAccess::setCount(bow, 0);
    Item& unloaded = newItem(g.weapon);
    Item& loaded = newItem(g.weapon);
    Item& clip = newItem(g.clip);
    ASSERT_TRUE(clip.moveToChamber(loaded.getHandle()));
    // Emptied only after loading, so the chamber names a clip that exists but has nothing to
    // spend.
    WorldTestAccess::setCount(clip, 0);
    EXPECT_EQ(fatalOf([&] { rock.decrementAmmo(); }), "Rock is not a weapon | Item::decrementAmmo()");
    EXPECT_EQ(fatalOf([&] { bow.decrementAmmo(); }), "Bow already depleted | Item::decrementAmmo()");
    EXPECT_EQ(fatalOf([&] { unloaded.decrementAmmo(); }), "Rifle is not loaded | Item::decrementAmmo()");
    EXPECT_EQ(fatalOf([&] { loaded.decrementAmmo(); }),
              "Rifle ammo (Clip) already depleted | Item::decrementAmmo()");
    // The rifle has no clip, so there is nothing to take out, and removeItem() treats that as
    // fatal.
    EXPECT_EQ(fatalOf([&] { unloaded.removeItem(); }), "Item does not exist (null) | Item::removeItem()");
}

// It used to leave two clips claiming one chamber: the weapon named the new one, the old one
// still named the weapon, and a clip made for it by the AI or a script stayed in no place.
TEST_F(ItemPlacesTest, LoadingALoadedWeaponKeepsTheLoadedClip) {
    Entity& unit = soldier();
    Gun g = gunData();
    Item& rifle = newItem(g.weapon);
    Item& loaded = newItem(g.clip);
    Item& spare = newItem(g.clip);
    ASSERT_TRUE(rifle.moveToSlot(unit.getHandle(), body.rightHand, false));
    ASSERT_TRUE(loaded.moveToChamber(rifle.getHandle()));
    ASSERT_TRUE(spare.moveToSlot(unit.getHandle(), body.belt, false));

    // The refusal has to come before the spare leaves the belt. Were it taken out first, it would
    // end up in no place at all.
    EXPECT_FALSE(spare.moveToChamber(rifle.getHandle()));
    EXPECT_EQ(lastEntry(), "Rifle already loaded with Clip, cannot load Clip | Item::moveToChamber()");
    EXPECT_EQ(rifle.getAmmo(), loaded.getHandle());
    EXPECT_EQ(loaded.getWeapon(), rifle.getHandle());
    EXPECT_EQ(loaded.getSlot(), chamberSlotRecord);
    EXPECT_TRUE(carries(unit, spare)) << "the refused clip stays where it was";
    EXPECT_EQ(spare.getSlot(), body.belt);

    // A caller that made a fresh clip for the weapon destroys it when it is refused.
    const size_t liveBefore = itemManager.getSlotCount() - itemManager.getFreeSlots().size();
    // A new item has no place yet, and a refused move gives it none. If the caller did not destroy
    // it, it would stay managed with nothing naming it, and the count below would be one higher.
    Item& fresh = newItem(g.clip);
    const Handle<Item> freshHandle = fresh.getHandle();
    if (!fresh.moveToChamber(rifle.getHandle())) fresh.destroy();
    EXPECT_FALSE(alive(freshHandle));
    EXPECT_EQ(itemManager.getSlotCount() - itemManager.getFreeSlots().size(), liveBefore);

    // Loading the clip that is loaded already changes nothing.
    EXPECT_TRUE(loaded.moveToChamber(rifle.getHandle()));
    EXPECT_EQ(rifle.getAmmo(), loaded.getHandle());
}

// A clip goes straight from one chamber to another without being unloaded first. The old weapon
// must forget it in the same move, or two weapons would claim one clip.
TEST_F(ItemPlacesTest, ClipsMoveBetweenChambers) {
    Gun g = gunData();
    Item& first = newItem(g.weapon);
    Item& second = newItem(g.weapon);
    Item& clip = newItem(g.clip);
    ASSERT_TRUE(clip.moveToChamber(first.getHandle()));
    ASSERT_TRUE(clip.moveToChamber(second.getHandle()));
    EXPECT_FALSE(first.hasAmmo());
    EXPECT_EQ(second.getAmmo(), clip.getHandle());
    EXPECT_EQ(clip.getWeapon(), second.getHandle());
    // A null weapon is refused with false, not treated as fatal.
    EXPECT_FALSE(newItem(g.clip).moveToChamber(Handle<Item>()));
}

// ---- Moves, triggers and sounds.

TEST_F(ItemPlacesTest, PickUpTriggerOnlyWhenAskedAndOnlyFromTheGround) {
    Entity& unit = soldier();
    const Pos3D here(2, 1, 0);
    // The trigger needs both conditions: the caller asks for it and the item lay on the ground.
    // Three of the rows break one of them.
    const struct {
        const char* name;
        int from;  // 0 nowhere, 1 the ground, 2 the belt
        bool asked;
        bool fires;
    } cases[] = {{"from the ground, asked", 1, true, true},
                 {"from the ground, not asked", 1, false, false},
                 {"between two slots, asked", 2, true, false},
                 {"from nowhere, asked", 0, true, false}};
    for (const auto& c : cases) {
        hooks.triggers.clear();
        Item& medkit = withAbility(item("Medkit", ITEM_GE));
        if (c.from == 1) {
            // Placing fires no trigger itself, so nothing has to be cleared between this step and
            // the measured one.
            ASSERT_TRUE(medkit.moveToCell(here, ITEM_MOVE_PLACED, -1));
        } else if (c.from == 2) {
            ASSERT_TRUE(medkit.moveToSlot(unit.getHandle(), body.belt, false));
        }
        // Medkits of earlier rows are still in this hand, and the move succeeds all the same: an
        // occupied slot is no reason for moveToSlot() to refuse.
        ASSERT_TRUE(medkit.moveToSlot(unit.getHandle(), body.rightHand, c.asked));
        EXPECT_EQ(triggerTypes(), c.fires ? std::vector<int>{SA_TRIGGER_ITEM_ACQUIRED} : std::vector<int>{})
            << c.name;
        // The user is set in every row, whether or not the trigger fired.
        EXPECT_EQ(medkit.getUser(), unit.getHandle());
    }

    // The unit is the actor, the item the event and the target, its data's name the extra.
    Entity* actor = nullptr;
    Item* eventItem = nullptr;
    Item* target = nullptr;
    std::string extra;
    // Stands in for the recording hook from here on and writes into the locals above, so they must
    // outlive the moves below. The extra text may be null and then reads as empty.
    battleHooks.triggerAbilities = [&](int, Entity* a, Entity*, Prop*, Item* ev, const Pos3D*,
                                       const std::string* x, SpecialAbilities&, Entity*, Prop*, Item* t,
                                       const Pos3D*) {
        actor = a, eventItem = ev, target = t, extra = x ? *x : "";
        return false;
    };
    Item& scanner = withAbility(item("Scanner", ITEM_GE));
    ASSERT_TRUE(scanner.moveToCell(here, ITEM_MOVE_PLACED, -1));
    ASSERT_TRUE(scanner.moveToSlot(unit.getHandle(), body.leftHand, true));
    EXPECT_EQ(actor, &unit);
    EXPECT_EQ(eventItem, &scanner);
    EXPECT_EQ(target, &scanner);
    EXPECT_EQ(extra, "Scanner");
}

// The kind of move alone decides what is heard and fired. Placing is silent, dropping only sounds,
// falling sounds and fires one trigger, and throwing also fires its own trigger before the one for
// the fall.
TEST_F(ItemPlacesTest, LandingSoundsAndTriggersByMoveKind) {
    stoneSounds();
    const Pos3D here(3, 2, 0);
    const struct {
        int kind;
        std::vector<std::string> sounds;
        std::vector<int> triggers;
    } cases[] = {
        {ITEM_MOVE_PLACED, {}, {}},
        {ITEM_MOVE_DROPPED, {"stone drop (3,2,0) 16"}, {}},
        {ITEM_MOVE_FELL, {"stone fall (3,2,0) 16"}, {SA_TRIGGER_ITEM_FELL}},
        {ITEM_MOVE_THROWN, {"stone fall (3,2,0) 16"}, {SA_TRIGGER_ITEM_THROWN, SA_TRIGGER_ITEM_FELL}},
    };
    for (const auto& c : cases) {
        hooks.sounds.clear(), hooks.triggers.clear();
        ItemData* data = item("Rifle", ITEM_WE, -1);
        // Set before the item is created; the rock below has no sound class and therefore stays
        // silent.
        data->soundClass = soundClass;
        Item& rifle = withAbility(data);
        EXPECT_TRUE(rifle.moveToCell(here, c.kind, -1));
        EXPECT_EQ(soundTags(), c.sounds) << c.kind;
        EXPECT_EQ(triggerTypes(), c.triggers) << c.kind;
        EXPECT_TRUE(onGround(rifle, here));
    }
    // Picking up sounds where the item lay; an item without a sound class is silent.
    hooks.sounds.clear();
    Entity& unit = soldier();
    // Four rifles lie in this cell by now. Any of them will do, as all share one sound class.
    const Handle<Item> top = cellAt(here).getItems().front();
    ASSERT_TRUE(top->moveToSlot(unit.getHandle(), body.belt, false));
    EXPECT_EQ(soundTags(), std::vector<std::string>{"stone pick-up (3,2,0) 16"});
    Item& rock = newItem(item("Rock", ITEM_GE));
    ASSERT_TRUE(rock.moveToCell(here, ITEM_MOVE_DROPPED, -1));
    // Still the single pick-up sound from before, because the list was not cleared: the rock added
    // none.
    EXPECT_EQ(hooks.sounds.size(), 1u);
}

// The sound is looked up first in the material of a prop that items land on, then in the floor's.
// The prop answers only if it carries the flag and its material has a sound for this class and
// type.
TEST_F(ItemPlacesTest, PropThatItemsSoundOnAnswersFirst) {
    stoneSounds();
    MaterialData& wood = addTestMaterial("Wood");
    // Wood starts with null in every row, so the first drop on the table has to fall back to the
    // stone floor.
    wood.classSounds.assign(SOUND_CLASS_SOUND_TYPE_COUNT, std::vector<SoundData*>(1, nullptr));
    PropData& table = addTestPropType("Table", 'T', &wood);
    PropData& crate = addTestPropType("Crate", 'C', &wood);
    table.noFallDamage = true;  // items landing on it sound on wood
    map->define('T', map->floor, &table);
    map->define('C', map->floor, &crate);
    // Puts the table at x 0 and the crate at x 1, which are the positions dropAt() is called with.
    map->build({{"TC."}});
    ItemData* data = item("Rifle", ITEM_WE, -1);
    data->soundClass = soundClass;
    auto dropAt = [&](int x) {
        hooks.sounds.clear();
        EXPECT_TRUE(newItem(data).moveToCell(Pos3D(x, 0, 0), ITEM_MOVE_DROPPED, -1));
        return soundTags();
    };
    EXPECT_EQ(dropAt(0), std::vector<std::string>{"stone drop (0,0,0) 16"}) << "wood has no such sound";
    // Filling in this one entry changes the answer for the same cell from stone to wood, with no
    // other difference between the two drops.
    wood.classSounds[SOUND_CLASS_DROP][0] = hooks.addSound("wood drop");
    EXPECT_EQ(dropAt(0), std::vector<std::string>{"wood drop (0,0,0) 16"});
    // The crate is of the same wood, which has a drop sound by now, so only the flag explains the
    // stone sound.
    EXPECT_EQ(dropAt(1), std::vector<std::string>{"stone drop (1,0,0) 16"}) << "a prop without the flag";
}

// Two separate things are followed here: lightItems, which holds lit items on the ground, and
// entityLightDirty, which marks that the light carried by units must be worked out again.
TEST_F(ItemPlacesTest, LitItemsJoinAndLeaveTheLitItems) {
    Entity& unit = soldier();
    ItemData* flare = item("Flare", ITEM_GE);
    flare->light = std::make_unique<LightSource>(LightSource{5, 4, true});
    Item& lit = newItem(flare);
    const Handle<Item> h = lit.getHandle();
    // Returns a count, so an item entered twice would show as 2.
    auto listed = [&] { return std::count(battle().lightItems.begin(), battle().lightItems.end(), h); };

    ASSERT_TRUE(lit.moveToCell(Pos3D(2, 2, 0), ITEM_MOVE_DROPPED, -1));
    EXPECT_EQ(listed(), 1);
    // Cleared by hand before each measured move, otherwise a flag set earlier would pass for the
    // effect of the next one.
    battle().entityLightDirty = false;
    ASSERT_TRUE(lit.moveToSlot(unit.getHandle(), body.belt, false));
    EXPECT_EQ(listed(), 0);
    EXPECT_FALSE(battle().entityLightDirty) << "a belt casts no carried light";
    ASSERT_TRUE(lit.moveToSlot(unit.getHandle(), body.rightHand, false));
    EXPECT_TRUE(battle().entityLightDirty) << "a hand does";
    battle().entityLightDirty = false;
    ASSERT_TRUE(lit.moveToCell(Pos3D(2, 2, 0), ITEM_MOVE_DROPPED, -1));
    EXPECT_TRUE(battle().entityLightDirty) << "leaving the hand";
    EXPECT_EQ(listed(), 1);
    // Taking the item out of play from the ground has to undo three links: the lit list, the slot
    // and the cell.
    lit.removeFromPlay();
    EXPECT_EQ(listed(), 0);
    EXPECT_EQ(lit.getSlot(), nullptr);
    EXPECT_TRUE(cellAt(Pos3D(2, 2, 0)).getItems().empty());

    // Switched off in the data before the item is made, so the dark flare starts unlit and its
    // drop must not list it.
    flare->light->on = false;
    Item& dark = newItem(flare);
    ASSERT_TRUE(dark.moveToCell(Pos3D(2, 2, 0), ITEM_MOVE_DROPPED, -1));
    EXPECT_EQ(listed(), 0);
    EXPECT_TRUE(battle().lightItems.empty());
}

// A trigger may delete the very item that is being moved. The move has to notice this after the
// call, report false and leave no entry behind in a cell or a unit.
TEST_F(ItemPlacesTest, TriggerThatDestroysTheItemEndsTheMove) {
    Entity& unit = soldier();
    battleHooks.triggerAbilities = [](int, Entity*, Entity*, Prop*, Item* ev, const Pos3D*,
                                      const std::string*, SpecialAbilities&, Entity*, Prop*, Item*,
                                      const Pos3D*) {
        ev->destroy();
        return true;
    };
    Item& grenade = withAbility(item("Egg", ITEM_GE));
    const Handle<Item> h = grenade.getHandle();
    // The reference cannot be used after this line, so the checks go through the handle taken
    // before.
    EXPECT_FALSE(grenade.moveToCell(Pos3D(1, 2, 0), ITEM_MOVE_FELL, 1));
    EXPECT_FALSE(alive(h));
    EXPECT_TRUE(cellAt(Pos3D(1, 2, 0)).getItems().empty());

    Item& relic = withAbility(item("Relic", ITEM_GE));
    const Handle<Item> r = relic.getHandle();
    // The destroying hook is already active here, so the relic survives only because a placed item
    // fires no trigger.
    ASSERT_TRUE(relic.moveToCell(Pos3D(1, 2, 0), ITEM_MOVE_PLACED, -1)) << "placing fires nothing";
    // The pick-up was asked for and starts from the ground, so the trigger fires and deletes the
    // relic before it can end up on the belt.
    EXPECT_FALSE(relic.moveToSlot(unit.getHandle(), body.belt, true));
    EXPECT_FALSE(alive(r));
    EXPECT_TRUE(unit.getItems().empty());
}

// The target is checked before the item leaves its old place. In the other order, a bad cell or a
// null unit would strand the rock in no place, although the caller was told that nothing had
// happened.
TEST_F(ItemPlacesTest, MovesThatFindNoPlaceChangeNothing) {
    Entity& unit = soldier();
    Item& rock = newItem(item("Rock", ITEM_GE));
    ASSERT_TRUE(rock.moveToSlot(unit.getHandle(), body.belt, false));
    EXPECT_FALSE(rock.moveToCell(Pos3D(9, 9, 9), ITEM_MOVE_DROPPED, -1));
    EXPECT_EQ(lastEntry(), "No cell at (9,9,9) for Rock | Item::moveToCell()");
    EXPECT_FALSE(rock.moveToSlot(Handle<Entity>(), body.pack, false));
    EXPECT_EQ(lastEntry(), "Entity does not exist (null) for Rock | Item::moveToSlot()");
    EXPECT_TRUE(carries(unit, rock));
    EXPECT_EQ(rock.getSlot(), body.belt);
}

// ---- The unit's side of the places.

TEST_F(ItemPlacesTest, WeaponWithItsClipWeighsBothAndNothingInAWeightlessSlot) {
    Entity& unit = soldier();
    Gun g = gunData();  // rifle 7, clip 2
    Item& rifle = newItem(g.weapon);
    Item& clip = newItem(g.clip);
    ASSERT_TRUE(rifle.moveToSlot(unit.getHandle(), body.rightHand, false));
    EXPECT_EQ(rifle.getWeight(), 7);
    // Loading raises the weapon's weight from 7 to 7 + 2 = 9, and the unit's load follows without
    // the weapon being moved again.
    ASSERT_TRUE(clip.moveToChamber(rifle.getHandle()));
    EXPECT_EQ(rifle.getWeight(), 9);
    EXPECT_EQ(unit.getCarriedWeight(), 9);
    // The slot decides whether weight counts: in the pack both rifle and clip drop out, so 9
    // becomes 0.
    ASSERT_TRUE(rifle.moveToSlot(unit.getHandle(), body.pack, false));
    EXPECT_EQ(rifle.getWeight(), 0);
    EXPECT_EQ(unit.getCarriedWeight(), 0);
    EXPECT_EQ(clip.getPos(), unit.getOrigin()) << "the clip follows its weapon to its holder";
}

// An attached unit lends the body its name and colour. The link is a handle, so when the unit is
// gone the body falls back to its own data instead of reading a deleted unit.
TEST_F(ItemPlacesTest, BodyStandsForItsUnitUntilTheUnitIsGone) {
    buildNamedColors();
    soldierKind->color = XColor(1, 2, 3);
    Entity& unit = soldier();
    const Handle<Entity> unitHandle = unit.getHandle();
    // Hides the fixture's member of the same name, so in this test body is the corpse and not the
    // set of slots.
    Item& body = newItem(item("Corpse", ITEM_BO));
    body.setEntity(unitHandle);
    EXPECT_EQ(body.getName(), "Trooper (Unc)");
    EXPECT_EQ(body.getColor(), XColor(1, 2, 3));
    // A second attachment is fatal even for the same unit.
    EXPECT_EQ(fatalOf([&] { body.setEntity(unitHandle); }),
              "Item already has attached entity (Trooper) | Item::setEntity()");
    EXPECT_EQ(fatalOf([&] { newItem(item("Husk", ITEM_BO)).setEntity(Handle<Entity>()); }),
              "Entity does not exist (null) | Item::setEntity()");

    // Destroying the body takes the unit with it, announced with the unit as actor.
    Item& other = newItem(item("Corpse", ITEM_BO));
    // Attaches directly, past the checks of setEntity(), so that two bodies name one unit. This is
    // how the first body later comes to hold the handle of a unit that is gone.
    WorldTestAccess::attach(other, unitHandle);
    ASSERT_TRUE(other.moveToCell(Pos3D(1, 1, 0), ITEM_MOVE_FELL, -1));
    hooks.combat.clear();
    other.destroy();
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, kCombatMsgDies);
    // Only the address is compared. The unit has been deleted by now, and its reference must not
    // be read.
    EXPECT_EQ(hooks.combat[0].actor1, &unit);
    EXPECT_TRUE(cellAt(Pos3D(1, 1, 0)).getItems().empty());

    // The unit died with its body; the first body now names a unit that is gone.
    EXPECT_EQ(unitHandle.get(), nullptr);
    EXPECT_EQ(body.getName(), "Corpse");
    EXPECT_EQ(body.getColor(), colorPalette[5]);
    // Destroying a body whose unit is already gone is logged but not fatal.
    EXPECT_EQ(fatalOf([&] { body.destroy(); }), "");
    EXPECT_EQ(lastEntry(), "Entity data already gone | Item::killEntity()");
}

// The clip goes with the weapon, and so must its entry in the battle's list of items with
// abilities, which would otherwise keep a handle to a deleted clip.
TEST_F(ItemPlacesTest, DestroyingALoadedWeaponDeletesItsClip) {
    Entity& unit = soldier();
    Gun g = gunData();
    g.clip->specialAbilities = {fakeAbilityMutable(2)};  // a round trigger: listed by the battle
    Item& rifle = newItem(g.weapon);
    Item& clip = newItem(g.clip);
    const Handle<Item> rifleHandle = rifle.getHandle(), clipHandle = clip.getHandle();
    ASSERT_TRUE(rifle.moveToSlot(unit.getHandle(), body.rightHand, false));
    ASSERT_TRUE(clip.moveToChamber(rifleHandle));
    // The rifle has no ability of its own, so the clip is the only entry.
    EXPECT_EQ(battle().getSAItems(), std::vector<Handle<Item>>{clipHandle});
    rifle.destroy();
    EXPECT_FALSE(alive(rifleHandle));
    EXPECT_FALSE(alive(clipHandle));
    EXPECT_TRUE(unit.getItems().empty());
    EXPECT_TRUE(battle().getSAItems().empty());
}

// Both ways of taking worn armour off need to be told how to handle the removal. Leaving it out is
// fatal, and it is noticed before anything is detached, so the vest is still worn afterwards.
TEST_F(ItemPlacesTest, TakingWornArmourOffWithoutARemovalTypeIsFatal) {
    Entity& unit = soldier();
    Item& vest = newItem(vestData());
    ASSERT_TRUE(vest.moveToArmorSlot(unit.getHandle()));
    const std::string fatal = "removing armor but armorRemoveHandling not set | Item::removeFromSlot()";
    EXPECT_EQ(fatalOf([&] { vest.moveToSlot(unit.getHandle(), body.rightHand, false); }), fatal);
    EXPECT_EQ(fatalOf([&] { vest.removeFromPlay(); }), fatal);
    EXPECT_EQ(unit.getArmor(), vest.getHandle()) << "still worn";
    // The same move succeeds once a removal type is given: the vest leaves the armour place and
    // becomes an ordinary carried item.
    ASSERT_TRUE(vest.moveToSlot(unit.getHandle(), body.rightHand, false, ARMOR_REMOVE_DROP));
    EXPECT_TRUE(unit.getArmor().isNull());
    EXPECT_TRUE(carries(unit, vest));
}

TEST_F(ItemPlacesTest, StartingEquipmentIsWornCarriedAndLoadedInCreationOrder) {
    Gun g = gunData();
    ItemData* vest = vestData();
    // Armour and weapons have to be set on the kind first, because createEntity() makes the
    // equipment while it creates the unit.
    soldierKind->autoArmor = vest;
    soldierKind->autoWeapons = {g.weapon};
    const Handle<Entity> unit = WorldFactories::createEntity(soldierKind);
    // The shared generation counter gives later objects higher generations.
    const Handle<Item> worn = unit->getArmor();
    const Handle<Item> held = unit->getHeldItem(SLOT_MANIPULABLE_PRIMARY);
    ASSERT_TRUE(alive(worn) && alive(held));
    // The kind lists no clip. It comes from the weapon's compatible ammunition and is loaded
    // during creation.
    const Handle<Item> clip = held->getAmmo();
    ASSERT_TRUE(alive(clip));
    EXPECT_EQ(worn->getData(), vest);
    EXPECT_EQ(held->getData(), g.weapon);
    EXPECT_EQ(clip->getData(), g.clip);
    // The four generations must rise in the order unit, armour, weapon, clip, which fixes the
    // order in which they are created.
    EXPECT_LT(unit.getGeneration(), worn.getGeneration());
    EXPECT_LT(worn.getGeneration(), held.getGeneration());
    EXPECT_LT(held.getGeneration(), clip.getGeneration());
    EXPECT_EQ(worn->getSlot(), armorSlotRecord);
    EXPECT_EQ(held->getSlot(), body.rightHand);
    EXPECT_EQ(clip->getSlot(), chamberSlotRecord);
    EXPECT_EQ(clip->getWeapon(), held);
    // Worn armour and the chambered clip are named elsewhere, so the carried list holds the weapon
    // alone.
    EXPECT_EQ(unit->getItems(), std::vector<Handle<Item>>{held});
    // Vest, rifle and clip make three, so nothing extra was created along the way.
    EXPECT_EQ(itemManager.getSlotCount(), 3u);
}

// The ability container exists only while there is something in it: it is null at first, made by
// the first grant and dropped with the last removal.
TEST_F(ItemPlacesTest, GrantedAbilitiesComeAndGo) {
    Item& rock = newItem(item("Rock", ITEM_GE));
    rock.removeSpecialAbility(nullptr);
    EXPECT_EQ(lastEntry(), "No special abilities | Item::removeSpecialAbility()");
    rock.addGrantedAbility(fakeAbility(0), false);
    // With false, an ability the item already holds is not added again, so the count stays at 1;
    // with true below it becomes 2.
    rock.addGrantedAbility(fakeAbility(0), false);
    ASSERT_NE(rock.getSpecialAbilities(), nullptr);
    EXPECT_EQ(rock.countSpecialAbility(10), 1) << "held already";
    rock.addGrantedAbility(fakeAbility(0), true);
    EXPECT_EQ(rock.countSpecialAbility(10), 2);
    EXPECT_TRUE(battle().getSAItems().empty()) << "a granted ability does not list the item";
    // The first entry is fetched anew for each removal, as the list changes. After the second
    // removal the container is null and must not be dereferenced.
    rock.removeSpecialAbility(rock.getSpecialAbilities()->getAbilities()[0].get());
    rock.removeSpecialAbility(rock.getSpecialAbilities()->getAbilities()[0].get());
    EXPECT_EQ(rock.getSpecialAbilities(), nullptr) << "the emptied container goes";
}
