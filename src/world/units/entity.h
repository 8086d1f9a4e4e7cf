#pragma once
// A unit on the battlefield: a soldier, an alien, a civilian or a creature, made from one
// EntityData whose race gives its body. The entity manager owns it; everything else names it
// by handle. The unit owns its traits, abilities, multi-turn action, own light and AI; the
// items it carries, wears or leaves as bodies belong to the item manager.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/color.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/action_result.h"
#include "world/sight/view_memo.h"
#include "world/trigger_context.h"
#include "world/units/attribute.h"

class EntityAI;
class Faction;
class Item;
class MultiturnAction;
class Prop;
class SoundData;
class SpecialAbilities;
class SpecialAbility;
class SpecialAbilityData;
struct BodyPartData;
struct EntityData;
struct ExplosionData;
struct InvSlotData;
struct ItemData;
struct LightSource;
struct RaceData;
struct Trait;

/// The game time (ms) at which a step sound last played; every walk in view keeps 300 ms of
/// quiet after it, and a walk out of view plays no step sound within them (it does not wait: the
/// player hears the same, and an unseen walk is never held by sounds). Differences with gameTime
/// are taken as unsigned 32-bit.
extern uint32_t lastStepSoundTime;
inline constexpr uint32_t kStepSoundQuiet = 300;
/// Its value before any step sound: 300 ms before the clock starts, so no walk waits for it.
inline constexpr uint32_t kNoStepSoundYet = 0u - kStepSoundQuiet;

/// Past this a unit's view stamps start again at 1 (its view grid emptied).
inline constexpr int32_t kMaxFOVStamp = 100000;
/// The longest view an armour's view modifier gives; a race's own view may be longer.
inline constexpr int kMaxArmouredViewRange = 100;

/// Every personal name given in this run: a name is drawn again (up to ten times) while it is
/// listed. Never cleared, so names stay taken across new games.
extern std::vector<std::string> usedEntityNames;

class Entity {
public:
    /// Not yet registered, placed or on a side; the data and its race must be set.
    /// WorldFactories::createEntity makes units.
    explicit Entity(const EntityData* data);
    /// The saved form; a damaged one (counts, sizes and footprint that cannot be) fails the stream.
    explicit Entity(std::istream& in);
    ~Entity();
    /// Makes one more view grid of the map's size and its lists ready for new units, while fewer
    /// than `count` are: one a step keeps a wave of new units from touching fresh memory at once.
    static void reserveViews(size_t count);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    void serialize(std::ostream& out) const;

    /// Stores the handle the manager gave, then makes and equips the starting armour and weapons.
    void setHandle(Handle<Entity> h);
    Handle<Entity> getHandle() const { return handle; }
    /// The twelve attributes and the stamina regeneration from the definition's ranges; exact
    /// takes every range's upper bound.
    void rollAttributes(bool exact);
    /// A personal name and gender from a random nameset; true when the nameset gave a gender.
    /// Without namesets or first names the name is "Noname" and the gender stays as it is.
    bool generateName();
    /// Stores the action; while one is in progress the new one is refused with an ERROR.
    void setMultiturnAction(std::unique_ptr<MultiturnAction> action);
    MultiturnAction* getMultiturnAction() const { return multiturnAction.get(); }

    // ---- The record.
    const EntityData* getData() const { return data; }
    const RaceData* getRace() const;
    const std::string& getName() const { return name; }
    int getGender() const { return gender; }
    int getRank() const { return rank; }
    XColor getDataColor() const;
    int getFacing() const { return facing; }
    void setFacing(int f) { facing = f; }
    /// The first cell of its footprint; while it lies unconscious, where its first body item
    /// is; a unit never placed answers its placeholder.
    Pos3D getOrigin() const;
    /// Empty while the unit lies unconscious: its body items stand for it on the map.
    const std::vector<Pos3D>& getOccupied() const { return occupied; }
    /// The cells the unit is in: its footprint while it stands, the cells of its body items
    /// while it lies. Fire, smoke and bleeding act there.
    std::vector<Pos3D> getWhereabouts() const;
    const Matrix3D<int32_t>& getFOVGrid() const { return fovGrid; }
    int getFOVStamp() const { return fovStamp; }
    /// Where its last view was cast from; (-1,-1,-1) before its first.
    const Pos3D& getEyeCell() const { return eyeCell; }
    bool isInFOV(int x, int y, int z) const;
    bool isPosInFOV(const Pos3D& p) const { return isInFOV(p.x, p.y, p.z); }
    Handle<Faction> getFaction() const { return faction; }
    /// Joins the side; the turns counted in a faction start again.
    void setFaction(Handle<Faction> f);
    int getFactionCount() const { return turnsInFaction; }
    bool canKneel() const;
    bool isKneeling() const { return kneeling; }
    bool isFlying() const { return flying; }
    void setFlying(bool b) { flying = b; }
    bool cannotUseItems() const;
    bool firesWithoutTurning() const;
    int getStun() const { return stun; }
    void setStun(int n) { stun = n; }
    const std::vector<const BodyPartData*>& getBodyParts() const { return bodyParts; }
    const std::vector<int32_t>& getWounds() const { return wounds; }
    int getWoundCount() const;
    /// Sets one body part's wounds (ability effects); nothing for a part the unit lacks.
    void setWounds(size_t part, int n) {
        if (part < wounds.size()) wounds[part] = n;
    }
    Handle<Item> getArmor() const { return armor; }
    /// The worn armour's name, or "NONE".
    std::string getArmorName() const;
    /// The five current side values, writable: the worn armour's, else the natural ones.
    std::array<int32_t, 5>& getArmorValues();
    const std::array<int32_t, 5>& getArmorValues() const;
    /// The worn armour's record values, else the definition's natural armour.
    const std::array<int, 5>& getBaseArmorValues() const;
    int getBaseArmorValue(int side) const { return getBaseArmorValues()[static_cast<size_t>(side)]; }
    int getPainkillers() const { return painkillers; }
    void addPainkillers(int n) { painkillers += n; }
    int getPanicType() const { return panicType; }
    void setPanic(int type, bool losesTurn) { panicType = type, losesNextTurn = losesTurn; }
    bool getLosesNextTurn() const { return losesNextTurn; }
    int getMotion() const { return motion; }
    int getFireLevel() const { return fireLevel; }
    void setFireLevel(int n) { fireLevel = n; }
    LightSource* getLight() const { return light.get(); }
    bool isSmashing() const { return smashing; }
    int getAttribCurrent(int a) const { return attributes[static_cast<size_t>(a)].current; }
    int getAttribMax(int a) const { return attributes[static_cast<size_t>(a)].max; }
    const Attribute& getAttribute(int a) const { return attributes[static_cast<size_t>(a)]; }
    void setAttribCurrent(int a, int v) { attributes[static_cast<size_t>(a)].current = v; }
    void setAttribMax(int a, int v) { attributes[static_cast<size_t>(a)].max = v; }
    int getStaminaRegen() const { return staminaRegen; }
    /// The time units of an action priced at p percent of the maximum.
    int getPercentOfMaxTU(int p) const;
    /// Current HP, EN or MO raised by n, never past the maximum.
    void modHealth(int n);
    void modStamina(int n);
    void modMorale(int n);
    /// Current MO lowered by n, never below 0.
    void reduceMorale(int n);
    bool isDead() const;
    bool isUnconscious() const;
    /// Lying as its bodies: it occupies no cell and acts no more until it rises at the start of
    /// a turn, even once its stun has fallen below its health.
    bool liesDown() const { return !bodyItems.empty(); }
    /// 2 dead, 1 unconscious, 0 conscious.
    int getLifeState() const;
    const Trait* getTrait(int traitId) const;
    int getTraitDegree(int traitId) const;
    int getTraitDegreeByTag(const std::string& tag) const;
    const std::vector<std::unique_ptr<Trait>>& getTraits() const { return traits; }
    void addTrait(std::unique_ptr<Trait> trait);
    /// Deletes that very trait; nothing when it is not held.
    void removeTrait(const Trait* trait);
    void clearTraits();
    SpecialAbilities* getSpecialAbilities() const { return specialAbilities.get(); }
    int countSpecialAbility(int abilityId) const;
    void removeSpecialAbilities(const SpecialAbilityData* ability, bool firstOnly);
    /// The caller owns the list from now on; the unit has none.
    std::unique_ptr<SpecialAbilities> takeSpecialAbilities();
    const std::vector<const InvSlotData*>& getInventory() const { return inventorySlots; }
    const std::vector<Handle<Item>>& getItems() const { return items; }
    const std::vector<Handle<Item>>& getBodyItems() const { return bodyItems; }
    int getReservedTU() const { return reservedTU; }
    /// The reserved attackMode; NA (4) while nothing is reserved.
    int getReservationMode() const { return reservedTU > 0 ? reservationMode : 4; }
    Handle<Item> getReservationWeapon() const { return reservationWeapon; }
    Handle<Item> getLastWeapon() const { return lastWeapon; }
    void setLastWeapon(Handle<Item> h) { lastWeapon = h; }
    /// Gives the unit computer control; a control it had is deleted (take it first to keep it).
    void setAI(std::unique_ptr<EntityAI> newAI);
    void replaceAI(std::unique_ptr<EntityAI> newAI);
    /// The caller owns the AI from now on (a suspended control); the unit has none.
    std::unique_ptr<EntityAI> takeAI();
    bool hasAI() const { return ai != nullptr; }
    EntityAI* getAI() const { return ai.get(); }
    /// Sound by entitySoundType: the definition's entry, else the race's; a female unit tries
    /// the entry after it first.
    SoundData* getVoiceSound(int index) const;

    // ---- Time units and stamina.
    /// Current TU cover the cost and the reserved TU on top of it.
    bool hasEnoughTime(int cost) const;
    /// Spends TU (nothing under the unlimited-TU cheat); more than the current TU is an ERROR
    /// and spends nothing. Falling below the reserved TU drops the reservation.
    void deductTime(int cost);
    /// Spends stamina as deductTime spends TU; there is no reservation of stamina.
    void deductStamina(int cost);
    /// No TU left and no reservation.
    void zeroTime();
    /// False while nothing is reserved.
    bool getTimeReservation(int& tu, int& mode, Handle<Item>& weapon) const;
    void clearTimeReservation() { reservedTU = 0; }
    /// Holds TU back for an attack of the mode with a weapon in a hand (handFilter: 1 primary,
    /// 2 secondary, 0 either). 0 reserved; 1 THROW by a unit that cannot use items; 2 no
    /// suitable weapon; 3 not enough TU. Anything but 0 leaves nothing reserved.
    int updateTimeReservation(int handFilter, int mode);
    /// The start of the unit's turn: fire, bleeding, smoke, stun, unconsciousness, time and
    /// stamina. 0 the unit acts; 1 it is (or stays) unconscious; 2 it died and is gone.
    int newTurn();
    /// The end of its faction's turn: one more turn in the faction, no panic, no reservation.
    void endTurn();
    /// The new turn's TU: the maximum, cut by the carried weight and the wounds, less what an
    /// action in progress takes.
    void restoreTime();
    /// Pays the action in progress from the current TU; completes it when they suffice.
    void continueMultiturnAction();
    /// The new turn's stamina: the regeneration, less the penalties of wounded parts.
    void recoverStamina();
    /// Takes up to n wounds off the first of the unit's body parts that is that record.
    void healCritical(const BodyPartData& part, int n);
    /// Whether the unit panics now (morale below 50, conscious, panic allowed in the battle).
    bool rollPanic();
    /// The TU of a throw: a quarter of the maximum.
    int getThrowCost() const;

    // ---- Combat figures (entity_combat.cpp).
    /// The weapon's accuracy in the mode for this unit, 1.0 meaning sure: skill, health,
    /// kneeling, a two-handed weapon without a free hand and wounds.
    float getBaseAccuracy(Handle<Item> weapon, int attackMode) const;
    /// The same for a throw of the item: throwing skill, health and wounds.
    float getBaseThrowingAccuracy(Handle<Item> item) const;
    /// The TU of priming a grenade: half the maximum.
    int getPrimeCost() const;
    int getQuarterTU() const;
    /// In cells: current ST x 2 / max(3, the item's weight) + 2.
    int getThrowRange(Handle<Item> item) const;
    /// Current RE x current TU / maximum TU; 0 while the maximum is 0. It orders and bounds
    /// reaction fire.
    int getReactionScore() const;
    /// The weapon in hand for a reaction shot at the target and its attackMode; null when none
    /// is in reach and affordable.
    Handle<Item> getReactionWeapon(Handle<Entity> target, int* attackMode) const;
    /// The percent chance of a psionic attack of the kind (0 or 1) on the target.
    int getPsiChance(Handle<Entity> target, int kind) const;
    /// 0 unconscious, 1 badly hurt, 2 hurt, 3 lightly hurt, 4 unhurt.
    int getHealthStatus() const;
    /// The damage percentage for a damageType (AP to SM) of the worn armour's material, else
    /// the race's; 100 for the other types and without either.
    int getDamagePercent(int damageType) const;

    // ---- Death and unconsciousness.
    /// Kills the unit (explosion for a blast, the weapon's triggered abilities for a melee blow
    /// or a projectile); the unit no longer exists afterwards.
    void die(int damageType, Handle<Entity> attacker = Handle<Entity>(), int cause = 0,
             const ExplosionData* explosion = nullptr, TriggeredAbilityList* weaponAbilities = nullptr);
    /// Lays the unit down as body items.
    void fallUnconscious();
    /// Stands the unit up at its body; false when it has no body or no room.
    bool revive();
    /// Removes the unit from the battle at once, with no death (its items, cells and side go
    /// with it); the unit no longer exists afterwards.
    void destroy();
    /// Every carried item to one landing cell, or destroyed where its slot cannot be emptied.
    void dropAllItems();
    /// The items held in the hands to the ground at the origin; announce posts kCombatMsgDrops.
    void dropHeldItems(bool announce);
    /// Its view counts in its faction's sight now (counted by updateFOV, taken off by
    /// uncountView); an unconscious unit's does not.
    bool isViewCounted() const { return viewCounted; }
    /// Takes the view off its faction's counts once; nothing when it is not counted.
    void uncountView();

    // ---- Damage. Each can end in death: the unit may no longer exist when it returns.
    /// Armour, fire, harm, wear, critical wounds, knock-back and morale by entityDamageCauseType;
    /// weapon (causes 2, 3) or explosion (cause 4) is the source. 0 still conscious (or
    /// unharmed), 1 fell unconscious, 2 died. knockbackDir 8 is not set.
    int takeDamage(int cause, const ItemData* weapon, const ExplosionData* explosion, int amount,
                   int damageType, int side, int level, bool ignoreArmor,
                   TriggeredAbilityList* weaponAbilities, Handle<Entity> attacker, bool mayTurn,
                   int knockbackBonus, int knockbackDir);
    /// A melee blow or a projectile (shot: what does the damage) or an explosion (shot null)
    /// coming from the point `from`; meleeItem is the item that struck in melee. attackerSide is
    /// the side the hit is told as coming from (a friend's hit is friendly fire): the attacker's,
    /// kept when the attacker is gone; none: a hit of no one's.
    void takeHit(Handle<Entity> attacker, Handle<Faction> attackerSide, int attackMode,
                 TriggeredAbilityList* weaponAbilities, const ItemData* shot, const Pos3D& from,
                 const ExplosionData* explosion, int explosionDamage, Handle<Item> meleeItem);
    /// An explosion's damage in the unit's cell, from its centre.
    void takeExplosionDamage(Handle<Entity> attacker, Handle<Faction> attackerSide,
                             const ExplosionData* explosion, const Pos3D& centre, int damage);
    /// The damage effect of an ability: the effect's amount, damage type and ignore-armour flag.
    void takeAbilityDamage(int amount, int damageType, bool ignoreArmor);
    /// Struck by a falling unit or prop; true when the unit stops the falling thing (it bears
    /// the load, or the prop was destroyed by its push aside).
    bool takeFallingImpact(int impactPerLevel, int levels, bool mayBePushed, const std::vector<Pos3D>* avoid,
                           Handle<Prop> fallingProp, bool& propDestroyed);
    /// One level of a fall; true when the fall is over. levels may be lowered by a cushion.
    bool fall(int* levels);
    /// Faces the attacker when it may turn, has a TU to spare, is hostile to it outside its own
    /// turn, its race turns when hit and the attacker is within its view range.
    void turnToAttacker(Handle<Entity> attacker, bool mayTurn);

    // ---- Granted abilities.
    /// Adds an instance (a list made when there is none); without force not when one is held.
    void addGrantedAbility(const SpecialAbilityData* ability, bool force);
    /// Erases the instance; the emptied list is deleted.
    void removeSpecialAbility(const SpecialAbility* instance);
    /// Takes ownership of the list: it becomes the unit's, or its instances are appended.
    void mergeSpecialAbilities(std::unique_ptr<SpecialAbilities> list);

    // ---- Place on the map.
    /// Puts the footprint with its origin at the position, cell by cell (the cells open doors,
    /// crush props and break what the unit forced its way into); leaveOld when the unit stands
    /// on the map already. Light, view, falls, sounds and abilities are the caller's.
    void changePos(const Pos3D& origin, bool leaveOld);
    /// Switches the unit's own light by its light type and side; whether it was on before
    /// (false without a light of its own).
    bool updateLightState();

    // ---- Shape and position.
    int getRaceSize() const;
    /// In sub-units (nine per level): kneeling or standing.
    int getHeight() const;
    int getHeightCells() const;
    int getHeightRemainder() const { return getHeight() % 9; }
    /// The remainder on the top level, 9 on the others.
    int getHeightOnLevel(int z) const;
    bool isSingleLevel() const;
    int getTopLevel() const;
    int getProfile() const;
    /// (base or the origin) + ((size - 1) / 2, (size - 1) / 2, (levels - 1) / 2).
    void getCenter(Pos3D& out, const Pos3D* base = nullptr) const;
    Pos3D getBaseCenter() const;
    Pos3D getEyeOffset() const;
    bool occupies(const Pos3D& p) const;
    /// Appends the occupied cells of the lowest level.
    void getOccupiedOnLevel(std::vector<Pos3D>& list) const;
    /// The footprint cell nearest to a point.
    Pos3D getClosestCellTo(const Pos3D& t) const;
    /// Within melee reach: a 26-neighbour of the nearest footprint cell.
    bool isAdjacentToPoint(const Pos3D& p) const;
    /// Within the unit's levels and within one cell of its footprint across.
    bool isAdjacentTo(const Pos3D& p) const;
    /// Appends the cells in front by facing, on every level, leaving out what lies off the map.
    void getCellsInFront(std::vector<Pos3D>& list) const;
    bool sharesLevelWith(Handle<Entity> other) const;
    bool sharesLevelWithProp(Handle<Prop> prop) const;

    // ---- Fit at a position (the origin the unit would have).
    bool fitsInMap(const Pos3D& p) const;
    bool isOccupiedAt(const Pos3D& p) const;
    bool isFootprintEmpty(const Pos3D& p) const;
    bool isBlockedAt(const Pos3D& p) const;
    bool shouldFall(bool ignoreFlying, bool ignoreQueuedFall) const;

    // ---- Actions that cost time units; each reports an actionResultType.
    /// Turns to the facing (0 north, clockwise to 7) one 45-degree step at a time, 1 TU each
    /// unless free; a half turn goes clockwise. quiet keeps kMsgHostileSpotted back;
    /// ignoreSpotting lets a newly spotted hostile not stop the turn.
    actionResultType changeFacing(int facing, bool quiet, bool ignoreSpotting, bool free);
    /// Turns towards a map column; nothing when the column is one of the unit's own.
    actionResultType faceTowards(const Pos2D& point, bool quiet, bool ignoreSpotting, bool free);
    /// Stands a kneeling unit up (8 TU) or kneels a standing one (4 TU); the footprint follows
    /// the height. A unit without room above it to stand, or that cannot kneel, is refused.
    actionResultType toggleKneelState(bool free);
    /// One step of the origin to the adjacent point: cost -1 has the movement rules price and
    /// test it. The view, light, sight, the abilities of the unit and of what stands around it,
    /// a fall, proximity fuses and reaction fire follow, in that order. noReaction keeps the
    /// step from drawing reaction fire; ignoreSpotting lets a newly spotted enemy not stop it.
    actionResultType move(const Pos3D& to, int cost, bool noReaction, bool ignoreSpotting);
    /// What a unit's new place changes beyond its cells, as after a step: the light it carries,
    /// its view, every side's spotted lists and (for the player's unit) the path preview. True
    /// when a side spotted a unit it did not see.
    bool seeFromNewPlace();
    /// Wears the armour held in a hand, at once or over turns (the caller has tested the action).
    void putOnArmor();
    /// Takes the worn armour off into the primary hand, at once or over turns.
    void takeOffArmor();

    // ---- View and side.
    /// One step of the computer's play of the unit; true when its turn is over.
    bool runAI();
    /// Recomputes what the unit sees and counts it in its faction's sight once: a view counted
    /// before is taken off first, whatever clearOld says (the callers' guess of it). A unit lying
    /// down sees nothing. With updateSpotted, the faction's spotted lists follow and their
    /// result is returned.
    bool updateFOV(bool clearOld, bool updateSpotted);
    /// Takes one off every cell of the grid (a faction's view counts) that the unit sees now.
    void clearVision(Matrix3D<int32_t>& counts) const;
    /// Casts the lights the unit carries (worn armour's, its own unless the armour covers it, the
    /// primary hand's) into a layer of the light map, at its centre.
    void castLight(Matrix3D<int32_t>& layer) const;
    /// Moves the unit to the faction; aiType starts a new AI for a computer faction (6 keeps one
    /// it has).
    void changeFaction(Handle<Faction> faction, int aiType);
    /// Switching on is refused (false) while the battle forbids smashing; returns the new value.
    bool setSmashing(bool on);

    // ---- Look, sight and relations.
    int getGlyphAt(const Pos2D& p) const;
    /// The data colour, tinted towards fire red while the unit burns.
    XColor getColor() const;
    int getViewRange() const;
    int getFOVShape() const;
    bool canSeeInLight(int light) const;
    bool canSee(Handle<Entity> other) const;
    bool factionCanSeeAt(int x, int y, int z) const;
    bool factionCanSee(const Pos3D& p) const { return factionCanSeeAt(p.x, p.y, p.z); }
    bool factionSpotted(Handle<Entity> other) const;
    bool isHostileTo(Handle<Faction> other) const;
    /// Its own light, the worn armour's or the primary-hand item's, when on.
    bool hasLight() const;
    /// Current armour as a percentage of the base armour; 0 when the base is 0 all round.
    int getArmorPercent() const;
    const SoundData* getStepSound() const;

    // ---- Costs and percentages.
    /// TU, EN and HP only (other attributes are FATAL); 0 when the maximum is 0.
    int getAttribPercent(int a) const;
    int getStaminaCost(int tuCost) const;
    /// The time units of opening the door from a neighbouring cell (three times the door's
    /// cost diagonally); 0 with an ERROR when there is no door or `from` is not next to it.
    int getOpenDoorCost(const Pos3D& from, const Pos3D& door) const;
    int getCarriedWeight() const { return getCarriedWeightAfterMove(nullptr, nullptr); }
    /// What the unit would carry once `item` (carried or not) went to `target`: an item on the
    /// ground is not carried, one in a slot weighs what it weighs there.
    int getCarriedWeightAfterMove(const Item* item, const InvSlotData* target) const;

    // ---- Inventory lookups: the first match in slot or item order.
    const InvSlotData* findSlotByName(const std::string& tag) const;
    /// 1 primary hand, 2 secondary hand.
    const InvSlotData* getManipulableSlot(int type) const;
    const InvSlotData* getFreeSlotOfType(int useType) const;
    int countFreeSlotsOfType(int useType) const;
    Handle<Item> getItemInSlot(const InvSlotData* slot) const;
    Handle<Item> getHeldItem(int manipulableType) const;
    int countItemsInSlot(const InvSlotData* slot) const;
    int getSlotLoad(const InvSlotData* slot) const;

    // ---- Inventory and armour. Each validity check answers a code (0 allowed) and changes
    // nothing; its show operation turns a code into the interface message that explains it.
    /// 0 to 8: same slot, not removable (2 "No", 3 "Integ"/"Assist"), not from the ground,
    /// too large, over capacity, full, not enough time.
    int getMoveItemValidity(Handle<Item> item, const InvSlotData* target, bool ignoreTime) const;
    void showMoveItemValidityMsg(int code, Handle<Item> item, const InvSlotData* target);
    /// 0 to 3: loaded already, not compatible, not enough time.
    int getLoadAmmoValidity(Handle<Item> ammo, Handle<Item> weapon) const;
    void showLoadAmmoValidityMsg(int code, Handle<Item> ammo, Handle<Item> weapon);
    /// The armour item held in a hand, the primary hand's first; null without both hands.
    Handle<Item> getImpliedArmor() const;
    /// 0 to 6: action in progress, no armour in hand, no free hand, wrong anatomy, cannot be
    /// put on by hand, not enough time for one-turn armour.
    int getEquipArmorValidity() const;
    void showEquipArmorValidityMsg(int code);
    /// 0 to 4: action in progress, none worn or not removable, fewer than two free hands, not
    /// enough time for a one-turn removal.
    int getRemoveArmorValidity() const;
    void showRemoveArmorValidityMsg(int code);
    /// Records a carried item whose slot is set already (Item::moveToSlot).
    void addItem(Handle<Item> item);
    /// Forgets a carried item (Item::removeFromSlot); a reservation on it goes with it.
    void removeItem(Handle<Item> item);
    /// Makes the item the worn armour (its slots, traits, abilities, light, flight and view);
    /// false, logged, when the unit cannot wear it (armour worn already, not armour, another
    /// anatomy).
    bool equipArmor(Handle<Item> item);
    /// Replaces the worn armour by a new item of that tag.
    void equipArmor(const std::string& armorTag);
    /// Undoes equipArmor; the items in the armour's slots are destroyed or dropped
    /// (armorRemoveType). The armour item itself stays for Item::removeFromSlot's caller.
    void removeArmor(int armorRemoveType);

private:
    friend struct WorldTestAccess;
    /// The field of view as first written, kept outside the game to check it against.
    friend struct LiteralSight;

    bool unserialize(std::istream& in);
    /// The numbers of a read form lie where play can bring them (its attributes by its data and
    /// the abilities' caps, its wounds, stun, fire, view and the rest); false (the record
    /// refused, the field named) otherwise.
    bool savedNumbersFit(std::istream& in) const;
    /// The definition's gender, drawing Male or Female at even odds for 3.
    int drawDefinitionGender() const;
    const Item* wornArmor() const;
    /// The step sound where the unit stands when neither its armour nor its race names one.
    const SoundData* getGroundStepSound() const;
    /// Appends the footprint the unit would have with its origin at the position.
    void footprintAt(const Pos3D& origin, std::vector<Pos3D>& cells) const;
    /// The levels a standing unit adds above a kneeling one are in the map, free of other
    /// units, passable for it and no obstacle to it.
    bool hasRoomToStand() const;
    /// The abilities a step sets off (the unit's, its neighbours', the props around it); false
    /// when the unit ceased to exist on the way. Counts the runs with a significant effect.
    bool triggerStepAbilities(int& significantRuns);
    /// The last steps of death and removal: the side change dropped, the view uncounted, the
    /// side left, the battle's lists forgotten; with refreshView, light and vision made anew.
    void leaveBattle(bool refreshView = true);
    /// The whole footprint at the position lies in the map and is free for the unit.
    bool hasRoomAt(const Pos3D& origin) const;
    /// The centre of the unit's body where it lies (its first body item), else of the unit.
    Pos3D bodyCentre() const;

    // The steps of die, in its order. Those returning bool give false when the unit ceased to
    // exist on the way (the caller stops touching it then).
    /// Its own side's morale loss, and the killer's and its side's answer to the kill.
    void applyDeathMorale(Handle<Entity> attacker);
    /// The worn armour destroyed where it cannot come off, else dropped where the body lies.
    void shedArmor();
    /// A standing unit's death: its cry, blood and cells, its death and killing-blow abilities,
    /// its corpse unless it was blown apart.
    bool dieStanding(Handle<Entity> attacker, int cause, const ExplosionData* explosion,
                     TriggeredAbilityList* weaponAbilities, bool& blownApart,
                     std::vector<Handle<Item>>& remains);
    /// An unconscious unit's death: its death abilities, then its body items kept as remains or
    /// destroyed when it was blown apart.
    bool dieLying(bool& blownApart, std::vector<Handle<Item>>& remains);
    /// The death cry of a blow or a shot, blood on some of its cells, then its cells left.
    void bleedAndLeaveCells(int cause);
    /// Its death abilities ran and one exploded it.
    bool deathAbilitiesExplode();
    /// The abilities of the weapon or explosion that killed it ran and one exploded it.
    bool killingBlowExplodes(Handle<Entity> attacker, int cause, const ExplosionData* explosion,
                             TriggeredAbilityList* weaponAbilities);
    /// The race's corpse item on each cell of its lowest level, the first counted.
    bool spawnCorpses(std::vector<Handle<Item>>& remains);
    /// The delayed mutations waiting for this death raise their new units from the remains.
    void raiseDelayedMutations(bool blownApart, std::vector<Handle<Item>>& remains, const Pos3D& diedAt);
    /// Where a mutation rises: the unit's origin, else the first free cell beside it.
    std::optional<Pos3D> mutationPlace(const Pos3D& diedAt) const;

    // The steps of takeDamage, in its order.
    /// An incendiary hit may set the unit alight, or burn it more.
    void catchFire(bool ignoreArmor);
    /// The critical wound a hit that got through may deal (a body part, a score, blood); its
    /// severity, 0 for none.
    int criticalWound(int amount, int damageType, int side, int level, bool ignoreArmor);
    /// Blood around the unit's cells for a wound, more for a worse one and a larger unit.
    void spillWoundBlood(int severity);
    /// A blunt blow may knock the unit one cell away; takeDamage's result when that ended it
    /// (2: the unit ceased to exist), nothing when the hit goes on.
    std::optional<int> knockBack(Handle<Entity> attacker, int damageType, int knockbackBonus,
                                 int knockbackDir);
    /// A wounded unit's answer when it stays standing: morale, a turn to the attacker, a cry.
    void feelWound(Handle<Entity> attacker, bool mayTurn, int severity);

    // The steps of updateFOV, in its order.
    /// A fresh view begins: the old one off the counts, the grid sized to the map and a new
    /// stamp; the rays already cast are kept only for a turn on the spot.
    void startFreshView(bool clearOld, Matrix3D<int32_t>* counts, const Pos3D& mapSize, bool sameEye);
    /// Stamps the cells in view and lists those in the box: the unit's own cells, the rays' and
    /// the cells in front of it.
    void stampView(const ViewEye& view);
    /// The memo records what the view was cast from; it is counted into no faction yet.
    void rememberView(const ViewEye& view);
    /// Adds the view's cells to its faction's counts (with addCounts) and explored cells, the
    /// latter once per faction and explored map.
    void countView(Matrix3D<int32_t>* counts, Matrix3D<uint8_t>* explored, bool addCounts);

    Handle<Entity> handle;
    const EntityData* data = nullptr;
    std::string name;
    int32_t gender = 0;
    std::vector<Handle<Item>> bodyItems;
    int32_t rank = 0;
    Handle<Faction> faction;
    int32_t turnsInFaction = 0;
    Matrix3D<int32_t> fovGrid;
    int32_t fovStamp = 1;
    Pos3D eyeCell;
    int32_t viewRange = 0;
    std::vector<Pos3D> occupied;
    int32_t facing = 0;
    bool kneeling = false;
    bool flying = false;
    int32_t stun = 0;
    std::vector<const BodyPartData*> bodyParts;
    std::vector<int32_t> wounds;
    Handle<Item> armor;
    std::array<int32_t, 5> naturalArmor{};
    int32_t painkillers = 0;
    int32_t panicType = 0;
    bool losesNextTurn = false;
    int32_t motion = 0;
    int32_t fireLevel = 0;
    std::array<Attribute, 12> attributes{};
    int32_t staminaRegen = 0;
    std::vector<std::unique_ptr<Trait>> traits;
    std::unique_ptr<SpecialAbilities> specialAbilities;
    std::vector<const InvSlotData*> inventorySlots;
    std::vector<Handle<Item>> items;
    int32_t reservedTU = 0;
    int32_t reservationMode = 4;  // NA until a reservation is made
    Handle<Item> reservationWeapon;
    std::unique_ptr<MultiturnAction> multiturnAction;
    Handle<Item> lastWeapon;
    std::unique_ptr<LightSource> light;
    bool smashing = false;
    std::unique_ptr<EntityAI> ai;
    /// Not saved: a loaded unit's view is counted afresh.
    bool viewCounted = false;
    /// Set while the unit dies or is destroyed: nested deaths and removals do nothing.
    bool leaving = false;
    /// Not saved: a loaded unit computes its first view afresh.
    ViewMemo viewMemo;
};
