#pragma once
// An item: lying on the map, carried in a unit's slot, worn as armour, loaded into a weapon as
// its ammunition, standing for the body of a fallen unit, or in no place at all.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/color.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

struct ArmorData;
struct InvSlotData;
struct ItemData;
struct LightSource;
struct Trait;
class Entity;
class Faction;
class SpecialAbilities;
class SpecialAbility;
class SpecialAbilityData;

/// How an item reaches the ground.
enum itemMoveKind { ITEM_MOVE_PLACED, ITEM_MOVE_DROPPED, ITEM_MOVE_FELL, ITEM_MOVE_THROWN };

/// What becomes of the items in worn armour's own slots when it comes off; 0 is not set.
enum armorRemoveType { ARMOR_REMOVE_NOT_SET, ARMOR_REMOVE_DESTROY, ARMOR_REMOVE_DROP };

/// What an armour item keeps while it exists: its five side values (front, left, right, rear,
/// under) as damage has left them, and the abilities and light it gives its wearer.
struct ArmorState {
    ArmorState();
    /// The values, abilities and light of the armour's record.
    explicit ArmorState(const ArmorData& data);
    ~ArmorState();

    /// 4-byte count (5) and the values; the abilities and the light behind presence bytes.
    void serialize(std::ostream& out) const;
    /// False (stream failed) on a damaged form, a count other than 5 included.
    bool unserialize(std::istream& in);

    std::array<int32_t, 5> armorValues{};
    std::unique_ptr<SpecialAbilities> specialAbilities;
    std::unique_ptr<LightSource> light;
};

/// The most turns a grenade is primed for: one digit typed in the priming window.
inline constexpr int kMaxPrimeTurns = 9;

class Item {
public:
    /// Not yet registered and in no place, at (0, 0, 0); the data must be set.
    /// WorldFactories::createItem makes items.
    explicit Item(const ItemData* data);
    /// The saved form; a damaged one fails the stream. Nothing is registered with the battle.
    explicit Item(std::istream& in);
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    void serialize(std::ostream& out) const;

    /// Stores the handle, then builds the data's abilities and lists the item with the battle's
    /// round triggers; an item whose data has no ability keeps none and is not listed.
    void setHandle(Handle<Item> h);
    Handle<Item> getHandle() const { return handle; }
    const ItemData* getData() const { return data; }
    int getDataId() const;
    const std::string& getDataName() const;
    /// A body item of a unit that exists: its name + " (Unc)"; otherwise the data's name.
    std::string getName() const;
    /// The name within maxLength characters: a body's unit name is shortened and its " (Unc)"
    /// kept, since the state is what the line is read for; any other name is cut at its end.
    std::string getName(int maxLength) const;
    XColor getColor() const;
    /// The data's glyph, or its item type's default when that is 0.
    int getAscii() const;
    int getItemType() const;
    int getCount() const { return count; }
    int getGrenadeUseType() const;
    /// "PROXY", "PRIME" or "REMOTE": the user arms it by hand.
    bool isManualGrenade() const;
    int getAttackModeAccuracy(int mode) const;
    /// Percent of the user's maximum time units.
    int getAttackModeCost(int mode) const;
    int getWieldType() const;
    int getTargetingValue() const;
    bool hasTargetingValue() const { return getTargetingValue() > 0; }
    int getRange() const;
    int getSize() const;
    int getDurability() const;
    /// 0 in a weightless slot; a weapon with loaded ammunition adds the ammunition's weight.
    int getWeight() const { return getWeightIn(slot); }
    /// What the item would weigh in that slot, by the rule of getWeight.
    int getWeightIn(const InvSlotData* place) const;
    bool getAmmoFlag() const;
    /// The volley flag: all shots of an attack leave in one step without a view refresh.
    bool skipsViewRefresh() const;
    bool isCompatibleAmmo(const ItemData* ammo) const;
    bool hasAmmo() const { return ammo.notNull(); }
    Handle<Item> getAmmo() const { return ammo; }
    /// For a detonator, the charge its press sets off: the item it is linked to while that
    /// exists and is set to go off by remote; null once the charge is gone, and for a link no
    /// arming makes (to the detonator itself, to an item of another fuse or of none).
    Item* getLinkedCharge() const;
    /// Rounds left (-1 unlimited); 0 for items that are not weapons.
    int getAmmoCount() const;
    /// 0 to 100; 0 for items that are not weapons and where the data's count is 0.
    int getAmmoPercent() const;
    /// 0 empty, 1 up to 33 percent, 2 up to 66, 3 above.
    int getAmmoLevel() const;
    Handle<Entity> getHolderEntity() const { return holder; }
    Handle<Entity> getAttachedEntity() const { return attachedEntity; }
    Handle<Faction> getOwnerFaction() const { return ownerFaction; }
    Handle<Entity> getUser() const { return user; }
    const InvSlotData* getSlot() const { return slot; }
    Handle<Item> getWeapon() const { return weapon; }
    /// A body item whose unit exists and is wider than one cell.
    bool isLargeBody() const;
    const Trait* getTrait(int traitId) const;
    int getTraitDegree(int traitId) const;
    const std::vector<std::unique_ptr<Trait>>& getTraits() const { return traits; }
    SpecialAbilities* getSpecialAbilities() const { return abilities.get(); }
    void setSpecialAbilities(std::unique_ptr<SpecialAbilities> list);
    int countSpecialAbility(int abilityId) const;
    LightSource* getLight() const { return light.get(); }
    ArmorState* getArmorState() const { return armorState.get(); }
    /// Side 0 to 4 of the armour state; the item must be an armour.
    int32_t& getArmorValueRef(int side) { return armorState->armorValues[static_cast<size_t>(side)]; }
    /// Where the item is on the map, following its weapon or its holder.
    Pos3D getPos() const;
    /// "GROUND", "CHAMBER", "HANDS" or "INVENTORY", also written to the abilities' item-location
    /// text; asked only of items that are in a slot.
    std::string getLocationName() const;
    /// In a hand slot whose use type is the data's.
    bool isReadyInHand() const;
    /// Lower order value first, then the heavier; equal items sort before each other both ways,
    /// so this is no strict ordering: never hand it to std::sort or a binary search.
    bool sortsBefore(const Item& other) const;

    void setAmmo(Handle<Item> h) { ammo = h; }
    void setUser(Handle<Entity> h) { user = h; }
    void updatePosFromHolder() { pos = getPos(); }
    void decrementCount() { --count; }
    void setCountFlag(bool flag) { count = flag ? 1 : 0; }
    void detachEntity() { attachedEntity = Handle<Entity>(); }
    void addTrait(std::unique_ptr<Trait> trait);
    /// Takes that very trait out of the list and hands it back; null when it is not there.
    std::unique_ptr<Trait> removeTrait(const Trait* trait);
    void removeSpecialAbilities(const SpecialAbilityData* ability, bool firstOnly);
    /// Sets the damage-type text and fires ITEM_DESTROYED on the item's own abilities.
    void triggerDestroyed(int damageType);

    /// The proximity fuse of an armed item on the ground tested against a unit that moved; true
    /// when the item went off.
    bool checkProximity(Handle<Entity> mover);

    /// Type 1 always, type 2 only when armed on the player's side: the data's particle at pos.
    void startAnimation();
    void stopAnimation();

    // ---- Places: nowhere, the ground of a cell, a unit's slot, a unit's armour, a weapon's
    // chamber. Every move takes the item out of its old place first.
    /// Takes the item out of its place; `slot` stays as it was, for the caller to set next.
    /// Worn armour needs a removal type (ARMOR_REMOVE_DESTROY or _DROP): 0 is FATAL.
    void removeFromSlot(int armorRemoveType);
    /// On the ground at the position, as found by the caller (itemMoveKind); fallStartLevel is
    /// the level the fall began on, -1 for none. False when the item is gone after landing.
    bool moveToCell(const Pos3D& position, int moveKind, int fallStartLevel, int armorRemoveType = 0);
    /// Into a unit's inventory slot; false when the item did not end up there (the unit is gone,
    /// or the pick-up trigger destroyed the item).
    bool moveToSlot(Handle<Entity> unit, const InvSlotData* slot, bool pickUpTrigger,
                    int armorRemoveType = 0);
    /// Worn by the unit as its armour. False when the unit refused it (logged): the item has
    /// left its old place and is in no place, for the caller to put elsewhere or destroy.
    bool moveToArmorSlot(Handle<Entity> unit);
    /// Loaded into the weapon's chamber. False, the item staying where it was, when the weapon
    /// is gone or already holds another clip (ERROR).
    bool moveToChamber(Handle<Item> weapon);
    /// Out of its place and in no place (a thrown item in flight).
    void removeFromPlay();

    // ---- Ammunition.
    /// On a weapon: forgets its loaded ammunition (FATAL when there is none).
    void removeItem();
    bool hasEnoughAmmo(int attackMode) const;
    /// On a weapon: spends one round; a weapon that carries its own rounds is used up with its
    /// last, a clip is deleted with its last. Unloaded, spent or not a weapon: FATAL.
    void decrementAmmo();
    /// True when the clip was deleted (n is 0 and removeWhenEmpty): it is gone then.
    bool setAmmoCount(int n, bool removeWhenEmpty);

    // ---- Bodies, destruction and granted abilities.
    /// The unit a body item stands for; FATAL for none or when one is attached already.
    void setEntity(Handle<Entity> unit);
    /// The unit a body item stands for dies with it.
    void killEntity();
    /// Out of its place and deleted, with its clip; a body takes its unit with it.
    void destroy();
    void addGrantedAbility(const SpecialAbilityData* ability, bool addEvenWhenHeld);
    void removeSpecialAbility(const SpecialAbility* instance);

    // ---- Fuses.
    /// Arms a "PRIME" fuse to go off after that many of its owner's turns (FATAL for another
    /// fuse or a negative count).
    void primeGrenade(int turns);
    /// Arms a "PROXY" or "PROXY_A" fuse (FATAL for another fuse).
    void activateGrenadeProximity();
    /// The fuse of an item with a thrown explosion reaching the ground (fallHeight in levels):
    /// true when it must explode instead of lying there; an armed fuse joins the battle's list.
    bool landingFuseExplodes(int moveKind, int fallHeight);
    /// Starts the item's thrown explosion at its position and destroys the item.
    void explodeThrown();

private:
    friend struct WorldTestAccess;

    bool unserialize(std::istream& in);
    /// The count and the armour of a read form lie where play can bring them; false (the
    /// record refused, the field named) otherwise.
    bool savedNumbersFit(std::istream& in) const;
    /// The landing or pick-up sound of the row (soundClassSoundType) at a position.
    void playPlaceSound(int row, const Pos3D& at) const;

    Handle<Item> handle;
    const ItemData* data = nullptr;
    const InvSlotData* slot = nullptr;
    Handle<Entity> holder;
    Pos3D pos{0, 0, 0};
    Handle<Item> weapon;
    std::vector<std::unique_ptr<Trait>> traits;
    std::unique_ptr<SpecialAbilities> abilities;
    Handle<Item> ammo;
    int32_t count = 0;
    Handle<Faction> ownerFaction;
    Handle<Entity> attachedEntity;
    std::unique_ptr<ArmorState> armorState;
    Handle<Entity> user;
    std::unique_ptr<LightSource> light;
    /// Its particle runs: stopping it needs no look at the record, which may be freed already
    /// when the item goes at the program's end.
    bool particleShown = false;
};

/// The glyph of each itemType when the data gives 0.
extern const int defaultItemGlyphs[8];
