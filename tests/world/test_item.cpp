/*
 * Checks what an item reports about itself when that depends on its data record, its slot, its
 * loaded clip or the unit tied to it. A test fills in a record, makes a live item from it with
 * newItem, brings it into a state through WorldTestAccess and reads the result back through the
 * item's getters. Items can share a record, and some answers are read from it at call time, while
 * traits and armour values are copied into the item. Calls out to the battle are caught by lambdas
 * placed in battleHooks, and the details of a trigger are read from the global saTriggerContext.
 */
#include "unit_records.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"

class ItemTest : public UnitTest {};

TEST_F(ItemTest, NewItemLiesAtTheOriginInNoPlace) {
    Item& rock = newItem(item("Rock", ITEM_GE));
    EXPECT_EQ(rock.getSlot(), nullptr);
    EXPECT_EQ(rock.getPos(), Pos3D(0, 0, 0));
    EXPECT_EQ(rock.getLocationName(), "");
}

TEST_F(ItemTest, DefaultGlyphByItemType) {
    const struct {
        int type;
        int glyph;
    } cases[] = {{ITEM_GE, '&'}, {ITEM_WE, '['}, {ITEM_AM, '\''}, {ITEM_GR, '*'},
                 {ITEM_DE, '&'}, {ITEM_AR, '}'}, {ITEM_BO, '%'},  {ITEM_SA, '!'}};
    for (const auto& c : cases) EXPECT_EQ(newItem(item("I", c.type)).getAscii(), c.glyph) << c.type;
    // A glyph set in the record wins over the default for its type: a weapon would show '[' but
    // this one shows 'Z'.
    ItemData* own = item("Own", ITEM_WE);
    own->ascii = 'Z';
    EXPECT_EQ(newItem(own).getAscii(), 'Z');
}

// The level splits the percentage into thirds, with 0 kept for an empty clip: 1 to 33 gives 1, 34
// to 66 gives 2, 67 and above gives 3. The clip's record holds 100 rounds, so rounds and percent
// are the same number here.
TEST_F(ItemTest, AmmunitionLevelsByPercent) {
    ItemData* clipData = item("Clip", ITEM_AM, 100);
    ItemData* rifleData = item("Rifle", ITEM_WE);
    rifleData->compatibleAmmo = {clipData->id};
    const struct {
        int rounds, level;
    } cases[] = {{0, 0}, {1, 1}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {100, 3}};
    for (const auto& c : cases) {
        Item& rifle = newItem(rifleData);
        Item& clip = newItem(clipData);
        WorldTestAccess::load(rifle, clip);
        // The rounds are set on the clip after loading, and the rifle must report them, so its
        // count is read through the clip and not stored at loading time.
        WorldTestAccess::setCount(clip, c.rounds);
        EXPECT_EQ(rifle.getAmmoCount(), c.rounds);
        EXPECT_EQ(rifle.getAmmoPercent(), c.rounds) << c.rounds;
        EXPECT_EQ(rifle.getAmmoLevel(), c.level) << c.rounds;
    }
}

TEST_F(ItemTest, AmmunitionOfWeaponsWithoutClipsAndOfEmptyOnes) {
    ItemData* clipData = item("Clip", ITEM_AM, 20);
    ItemData* rifleData = item("Rifle", ITEM_WE);
    rifleData->compatibleAmmo = {clipData->id};
    // A weapon that takes clips but has none loaded reports zero for all three values.
    Item& empty = newItem(rifleData);
    EXPECT_EQ(empty.getAmmoCount(), 0);
    EXPECT_EQ(empty.getAmmoPercent(), 0);
    EXPECT_EQ(empty.getAmmoLevel(), 0);

    // A data count of -1 marks a weapon that needs no rounds: the count stays -1, yet the
    // percentage reads as full and the level as the highest.
    Item& laser = newItem(item("Laser", ITEM_WE, -1));
    EXPECT_EQ(laser.getAmmoCount(), -1);
    EXPECT_EQ(laser.getAmmoPercent(), 100);
    EXPECT_EQ(laser.getAmmoLevel(), 3);

    // With no compatible ammunition the weapon counts its own rounds against its own record: 5 of
    // 10 is 50 percent.
    Item& bow = newItem(item("Bow", ITEM_WE, 10));
    WorldTestAccess::setCount(bow, 5);
    EXPECT_EQ(bow.getAmmoPercent(), 50);

    // Only weapons count rounds.
    Item& clip = newItem(clipData);
    EXPECT_EQ(clip.getAmmoCount(), 0);
    EXPECT_EQ(clip.getAmmoPercent(), 0);
}

// The percentage divided by the data's count, which may be 0 (a weapon or clip defined with
// no rounds): a division by zero.
TEST_F(ItemTest, AmmoPercentOfAZeroDataCountIsZero) {
    Item& club = newItem(item("Club", ITEM_WE, 0));
    // Rounds are set above zero so that the expected 0 can come only from the record's zero count,
    // not from an empty weapon.
    WorldTestAccess::setCount(club, 3);
    EXPECT_EQ(club.getAmmoPercent(), 0);
    EXPECT_EQ(club.getAmmoLevel(), 0);

    ItemData* hollow = item("Hollow", ITEM_AM, 0);
    ItemData* gunData = item("Gun", ITEM_WE);
    gunData->compatibleAmmo = {hollow->id};
    Item& gun = newItem(gunData);
    Item& clip = newItem(hollow);
    WorldTestAccess::load(gun, clip);
    // The same case through a clip: 7 rounds in a clip whose record says 0 must still give 0
    // percent.
    WorldTestAccess::setCount(clip, 7);
    EXPECT_EQ(gun.getAmmoPercent(), 0);
}

// The lower stackRank comes first, and at equal rank the heavier item does. Items equal in both
// answer true in either direction, so true means "may stand before", not "strictly before".
TEST_F(ItemTest, SortsBeforeByOrderThenWeightAndBothWaysOnATie) {
    auto make = [&](int order, int weight) -> Item& {
        ItemData* d = item("I", ITEM_GE, 0, weight);
        d->stackRank = order;
        return newItem(d);
    };
    Item& low = make(1, 5);
    Item& high = make(2, 5);
    Item& heavy = make(1, 9);
    Item& twin = make(1, 5);
    EXPECT_TRUE(low.sortsBefore(high));
    EXPECT_FALSE(high.sortsBefore(low));
    EXPECT_TRUE(heavy.sortsBefore(low));
    EXPECT_FALSE(low.sortsBefore(heavy));
    EXPECT_TRUE(low.sortsBefore(twin));
    EXPECT_TRUE(twin.sortsBefore(low));
}

TEST_F(ItemTest, BodyTakesItsUnitsNameAndColourUntilTheUnitIsGone) {
    buildNamedColors();
    Biped b = biped("Sectoid");
    EntityData* grey = entity("Grey", "Grey", b.race);
    grey->color = XColor(1, 2, 3);
    Entity& unit = newUnit(grey);
    Item& body = newItem(item("Corpse", ITEM_BO));
    WorldTestAccess::attach(body, unit.getHandle());
    EXPECT_EQ(body.getName(), "Grey (Unc)");
    // Shortened, a body keeps its state and loses letters of its name.
    for (const auto& [room, shown] : std::vector<std::pair<int, std::string>>{
             {10, "Grey (Unc)"}, {9, "Gre (Unc)"}, {6, " (Unc)"}, {4, " (Un"}, {0, ""}, {-1, ""}})
        EXPECT_EQ(body.getName(room), shown) << room;
    EXPECT_EQ(body.getColor(), XColor(1, 2, 3));
    EXPECT_FALSE(body.isLargeBody());
    Item& bigBody = newItem(item("Carcass", ITEM_BO));
    WorldTestAccess::attach(bigBody, newUnit(entity("Ox", "Ox", race("Ox", 2, 9, 0, {}))).getHandle());
    EXPECT_TRUE(bigBody.isLargeBody());
    // Whether a body is large comes from the attached unit, so cutting that tie makes the same
    // item an ordinary body again.
    bigBody.detachEntity();
    EXPECT_FALSE(bigBody.isLargeBody());
    // The body still holds the unit's handle after this, but the handle no longer leads to a unit.
    // Name and colour must then fall back to the item's own, and the name is shortened plainly
    // because there is no state to keep.
    entityManager.remove(unit.getHandle(), true);
    EXPECT_EQ(body.getName(), "Corpse");
    EXPECT_EQ(body.getName(4), "Corp");
    EXPECT_EQ(body.getColor(), colorPalette[5]);
}

TEST_F(ItemTest, WeightAddsTheClipAndIsNothingInAWeightlessSlot) {
    Biped b = biped();
    Entity& unit = newUnit(entity("Trooper", "Trooper", b.race));
    ItemData* clipData = item("Clip", ITEM_AM, 10, 2);
    ItemData* rifleData = item("Rifle", ITEM_WE, 0, 9);
    rifleData->compatibleAmmo = {clipData->id};
    Item& rifle = newItem(rifleData);
    Item& clip = newItem(clipData);
    // The rifle's 9 and the clip's 2 add up to 11, which is also what the unit carries once the
    // rifle is on its belt.
    WorldTestAccess::load(rifle, clip);
    EXPECT_EQ(rifle.getWeight(), 11);
    WorldTestAccess::carry(unit, rifle, b.belt);
    EXPECT_EQ(unit.getCarriedWeight(), 11);
    Item& stone = newItem(item("Stone", ITEM_GE, 0, 4));
    WorldTestAccess::carry(unit, stone, b.pack);
    // The stone weighs 4 in its record, but in this slot the item itself reports 0, so the unit's
    // total stays at 11.
    EXPECT_EQ(stone.getWeight(), 0);
    EXPECT_EQ(unit.getCarriedWeight(), 11);
}

TEST_F(ItemTest, AbilitiesAreBuiltAndListedOnlyWhenTheDataHasThem) {
    BattleScape battle;
    // Must be set before the items are made, because an item with abilities enters itself in the
    // current battle's list.
    battleScape = &battle;
    Item& plain = newItem(item("Plain", ITEM_GE));
    EXPECT_EQ(plain.getSpecialAbilities(), nullptr);
    EXPECT_EQ(plain.countSpecialAbility(10), 0);
    EXPECT_TRUE(battle.getSAItems().empty());

    ItemData* charmData = item("Charm", ITEM_GE);
    // The first and third entries are the same ability, the one counted under 10, so the count is
    // 2. The item is still listed just once in the battle.
    charmData->specialAbilities = {fakeAbilityMutable(0), fakeAbilityMutable(2), fakeAbilityMutable(0)};
    Item& charm = newItem(charmData);
    ASSERT_NE(charm.getSpecialAbilities(), nullptr);
    EXPECT_EQ(charm.countSpecialAbility(10), 2);
    EXPECT_EQ(battle.getSAItems(), std::vector<Handle<Item>>{charm.getHandle()});
    // One call takes away one of the two equal abilities, so the count falls from 2 to 1.
    charm.removeSpecialAbilities(fakeAbility(0), true);
    EXPECT_EQ(charm.countSpecialAbility(10), 1);
    // The battle is a local object, so the global pointer has to be cleared before it goes out of
    // scope, or it would dangle.
    battleScape = nullptr;
}

TEST_F(ItemTest, PositionAndLocationFollowThePlace) {
    Biped b = biped();
    Entity& unit = newUnit(entity("Trooper", "Trooper", b.race));
    WorldTestAccess::place(unit, Pos3D(4, 5, 1));
    Item& rifle = newItem(item("Rifle", ITEM_WE));
    Item& clip = newItem(item("Clip", ITEM_AM));
    Item& medkit = newItem(item("Kit", ITEM_GE));
    WorldTestAccess::carry(unit, rifle, b.rightHand);
    WorldTestAccess::carry(unit, medkit, b.belt);
    // The clip is never given a place of its own: it takes its position from the unit through the
    // rifle that holds it.
    WorldTestAccess::load(rifle, clip);
    Item& rock = newItem(item("Rock", ITEM_GE));
    WorldTestAccess::lay(rock, Pos3D(7, 8, 0));

    const struct {
        Item* item;
        Pos3D pos;
        const char* location;
    } cases[] = {{&rifle, Pos3D(4, 5, 1), "HANDS"},
                 {&clip, Pos3D(4, 5, 1), "CHAMBER"},
                 {&medkit, Pos3D(4, 5, 1), "INVENTORY"},
                 {&rock, Pos3D(7, 8, 0), "GROUND"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.item->getPos(), c.pos) << c.location;
        EXPECT_EQ(c.item->getLocationName(), c.location);
        // Asking for an item's place also leaves the location name in the trigger context, so the
        // value there belongs to the item asked last.
        EXPECT_EQ(saTriggerContext.I_SLOT, c.location);
    }
    // An item on the ground has no holder to follow, so the update must leave its position alone.
    rock.updatePosFromHolder();
    EXPECT_EQ(rock.getPos(), Pos3D(7, 8, 0));
}

TEST_F(ItemTest, ReadyInHandOnlyInAHandOfItsUseType) {
    Biped b = biped();
    Entity& unit = newUnit(entity("Trooper", "Trooper", b.race));
    ItemData* pistolData = item("Pistol", ITEM_WE);
    pistolData->slotUseType = SLOT_USE_H;
    Item& inHand = newItem(pistolData);
    Item& onBelt = newItem(pistolData);
    WorldTestAccess::carry(unit, inHand, b.rightHand);
    WorldTestAccess::carry(unit, onBelt, b.belt);
    EXPECT_TRUE(inHand.isReadyInHand());
    EXPECT_FALSE(onBelt.isReadyInHand());
    // The use type is read from the shared record at call time, so changing it here alters the
    // answer for a pistol already in the hand.
    pistolData->slotUseType = SLOT_USE_W;
    EXPECT_FALSE(inHand.isReadyInHand());
}

TEST_F(ItemTest, DestroyedTriggerNamesTheDamageTypeAndFiresOnTheItem) {
    std::vector<int> fired;
    Item* seenItem = nullptr;
    battleHooks.triggerAbilities = [&](int type, Entity* actor, Entity*, Prop*, Item* eventItem, const Pos3D*,
                                       const std::string*, SpecialAbilities&, Entity*, Prop*, Item* target,
                                       const Pos3D*) {
        fired.push_back(type);
        // Destruction has no acting unit, and the destroyed item is both the event item and the
        // target.
        EXPECT_EQ(actor, nullptr);
        EXPECT_EQ(eventItem, target);
        seenItem = target;
        return true;
    };
    Item& plain = newItem(item("Plain", ITEM_GE));
    plain.triggerDestroyed(DAMAGE_HE);
    // The damage type is recorded even for an item without abilities; only the trigger itself is
    // skipped.
    EXPECT_EQ(saTriggerContext.DMG_TYPE, "HE");
    EXPECT_TRUE(fired.empty());

    ItemData* charmData = item("Charm", ITEM_GE);
    charmData->specialAbilities = {fakeAbilityMutable(1)};
    Item& charm = newItem(charmData);
    charm.triggerDestroyed(DAMAGE_IN);
    EXPECT_EQ(saTriggerContext.DMG_TYPE, "IN");
    EXPECT_EQ(fired, std::vector<int>{SA_TRIGGER_ITEM_DESTROYED});
    EXPECT_EQ(seenItem, &charm);
}

TEST_F(ItemTest, AnimationStartsByTypeAndArming) {
    std::vector<uint32_t> started, killed;
    battleHooks.startItemParticle = [&](Handle<Item> h, int, const Pos3D&) {
        started.push_back(h.getRaw());
        return true;
    };
    battleHooks.killItemParticle = [&](Handle<Item> h) {
        killed.push_back(h.getRaw());
        return true;
    };
    Biped b = biped();
    Entity& thrower = newUnit(entity("Trooper", "Trooper", b.race));
    Handle<Faction> computer = addFaction(1, true);
    Entity& alien = newUnit(entity("Alien", "Alien", b.race));
    alien.setFaction(computer);

    // Tells whether a fresh grenade asked for its particle. Type 0 never starts one and type 1
    // does so even without a user. Type 2 needs a primed or armed grenade whose user exists and
    // isn't in the computer's faction.
    auto animated = [&](int animationType, int fuse, int count, Handle<Entity> user) {
        ItemData* d = item("Mine", ITEM_GR, count);
        d->animationType = animationType;
        d->grenadeUseType = fuse;
        Item& mine = newItem(d);
        mine.setUser(user);
        // Cleared right before the call, so starts from earlier cases can't count for this one.
        started.clear();
        mine.startAnimation();
        return !started.empty();
    };
    EXPECT_TRUE(animated(1, GRENADE_USE_NONE, -1, Handle<Entity>()));
    EXPECT_FALSE(animated(0, GRENADE_USE_NONE, -1, thrower.getHandle()));
    EXPECT_TRUE(animated(2, GRENADE_USE_PRIME, 2, thrower.getHandle()));
    EXPECT_FALSE(animated(2, GRENADE_USE_PRIME, -1, thrower.getHandle())) << "not primed";
    EXPECT_FALSE(animated(2, GRENADE_USE_PROXY, -1, thrower.getHandle())) << "not armed";
    EXPECT_FALSE(animated(2, GRENADE_USE_PRIME, 2, Handle<Entity>())) << "no user";
    EXPECT_FALSE(animated(2, GRENADE_USE_PRIME, 2, alien.getHandle())) << "armed by the computer";

    // A destroyed item stops its particle.
    ItemData* glowData = item("Glow", ITEM_GE);
    glowData->animationType = 1;
    Handle<Item> glow = WorldFactories::createItem(glowData);
    glow.get()->startAnimation();
    itemManager.remove(glow, true);
    EXPECT_EQ(killed, std::vector<uint32_t>{glow.getRaw()});
}

// Used to read its record in the destructor: at the program's end, after a FATAL entry, the
// records were freed first and the item read freed memory to decide whether to stop its particle.
TEST_F(ItemTest, ItemEndsItsParticleWithoutItsRecord) {
    std::vector<uint32_t> killed;
    battleHooks.startItemParticle = [](Handle<Item>, int, const Pos3D&) { return true; };
    battleHooks.killItemParticle = [&](Handle<Item> h) {
        killed.push_back(h.getRaw());
        return true;
    };
    // The test owns this record itself, so that it can be freed while the item is still alive.
    auto glow = std::make_unique<ItemData>();
    glow->tag = glow->name = "Glow";
    glow->animationType = 1;
    Handle<Item> h = WorldFactories::createItem(glow.get());
    ASSERT_NE(h.get(), nullptr);
    h.get()->startAnimation();
    // Even a read of the record just before it is freed would now say "no animation", so the
    // particle can be stopped only if the item remembers having started it.
    glow->animationType = 0;
    glow.reset();
    // The record is already gone here, so the item's removal must manage without it.
    itemManager.remove(h, true);
    EXPECT_EQ(killed, std::vector<uint32_t>{h.getRaw()});
}

TEST_F(ItemTest, TraitsAreCopiesAndRemovalHandsTheTraitBack) {
    TraitData* sharp = trait("Sharp");
    ItemData* knifeData = item("Knife", ITEM_WE, -1);
    knifeData->traits = {Trait{sharp, 3}};
    Item& knife = newItem(knifeData);
    ASSERT_NE(knife.getTrait(sharp->id), nullptr);
    // The degree matches but the address differs: the item has its own copy, and removing it
    // leaves the record's trait alone.
    EXPECT_NE(knife.getTrait(sharp->id), &knifeData->traits[0]);
    EXPECT_EQ(knife.getTraitDegree(sharp->id), 3);
    // Ownership passes to the caller, so the trait outlives its removal and its degree can still
    // be read.
    std::unique_ptr<Trait> taken = knife.removeTrait(knife.getTrait(sharp->id));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->degree, 3);
    EXPECT_EQ(knife.getTraitDegree(sharp->id), 0);
    // The pointer is still valid, but the knife no longer holds that trait, so there is nothing to
    // hand back and the result is null.
    EXPECT_EQ(knife.removeTrait(taken.get()), nullptr);
}

TEST_F(ItemTest, ArmourItemsAndOnlyThemCarryAState) {
    buildNamedColors();
    ItemData* vestData = item("Vest", ITEM_AR);
    ArmorData* vest = armour(vestData, {4, 3, 3, 2, 1});
    vest->specialAbilities = {fakeAbilityMutable(1)};
    vest->light = std::make_unique<LightSource>(LightSource{9, 3, true});
    Item& worn = newItem(vestData);
    ASSERT_NE(worn.getArmorState(), nullptr);
    EXPECT_EQ(worn.getArmorState()->armorValues, (std::array<int32_t, 5>{4, 3, 3, 2, 1}));
    ASSERT_NE(worn.getArmorState()->specialAbilities, nullptr);
    ASSERT_NE(worn.getArmorState()->light, nullptr);
    // The light is a separate object for each item, not a pointer into the armour's record.
    EXPECT_NE(worn.getArmorState()->light.get(), vest->light.get());
    // Writes through the reference into this item's state. The record keeps its 2, so other vests
    // made from it are not affected.
    worn.getArmorValueRef(3) = 0;
    EXPECT_EQ(vest->armor[3], 2);
    EXPECT_EQ(newItem(item("Rock", ITEM_GE)).getArmorState(), nullptr);
}
