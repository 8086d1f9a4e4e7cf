#pragma once
// One terrain cell of the battle map: open air, ground, floor, wall, slope. Its kind is a
// CellData record, which the cell may exchange for another in play (a wall shot to rubble).
// Besides its type it holds what changes: the prop standing in it, the unit occupying it, the
// items on its ground, its fire and smoke, blood, support links, traits and the ambient sounds
// heard in it. It owns its traits and ambient entries; prop, unit and items are named by handle
// and live in their managers.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/color.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/terrain/prop.h"
#include "world/traits/traits.h"

struct CellData;
struct ExplosionData;
struct ItemData;
struct MaterialData;
struct PropData;
struct RaceData;
class Entity;
class Faction;
class Item;
class SoundData;

/// The densest smoke a cell holds.
inline constexpr int32_t kMaxSmokeLevel = 15;

/// An ambient sound heard in a cell: its source prop, the sound, its volume here. Made and
/// removed by the ambient sound system.
struct AmbientSoundEntry {
    Handle<Prop> source;
    const SoundData* sound = nullptr;
    int32_t volume = 0;
};

class Cell {
public:
    /// A cell of the type, off the map until setPos: the type's glyphs, flags and traits.
    explicit Cell(const CellData* data);
    /// The saved form. A damaged one fails the stream and leaves a cell without a type, which
    /// the loading battle discards.
    explicit Cell(std::istream& in);
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    void serialize(std::ostream& out) const;

    // ---- Type.
    /// Turns the cell into the type with that index of the cell compendium.
    void changeType(int typeId);
    /// Open air.
    bool isEmpty() const;
    bool isEarth() const;
    const CellData* getData() const { return data; }
    int getDataId() const;
    std::string getTag() const;
    std::string getDataName() const;
    /// The cell's own name, or the type's when it has none.
    std::string getName() const;
    /// The type's map key.
    int getDataValue() const;
    XColor getDataColors() const;
    const MaterialData* getMaterial() const;
    /// The type's obstacle flag.
    bool isDataFlagA() const;
    bool isFloorTransparent() const;
    int getZMoveType() const;
    bool isVertType() const;
    bool isDataLightFlag() const;
    /// The type's integrity.
    int getDataValueB() const;

    // ---- Plain state.
    const Pos3D& getPos() const { return pos; }
    void setPos(int x, int y, int z) { pos.set(x, y, z); }
    bool isPassable() const { return passable; }
    bool isTransparent() const { return transparent; }
    /// Temporary opacity outside a view cone while a field of view is computed.
    void setTransparent(bool value) { transparent = value; }
    int getAscii() const { return ascii; }
    void setAscii(int glyph) { ascii = glyph; }
    void setName(const std::string& text) { name = text; }
    const RaceData* getBlood() const { return blood; }
    void setBlood(const RaceData* race) { blood = race; }
    /// Marks of the walking state: another unit stands here during a path search.
    void setPathBlocked() { pathBlocked = true; }
    void clearPathBlocked() { pathBlocked = false; }
    bool isPathBlocked() const { return pathBlocked; }
    Handle<Prop> getProp() const { return prop; }
    Handle<Entity> getEntity() const { return entity; }
    /// Index 0 is the top item.
    const std::vector<Handle<Item>>& getItems() const { return items; }

    const TraitList& getTraits() const { return traits; }
    Trait* getTrait(int traitId) const { return findTrait(traits, traitId); }
    int getTraitDegree(int traitId) const { return traitDegree(traits, traitId); }
    void addTrait(std::unique_ptr<Trait> trait) { traits.push_back(std::move(trait)); }
    void removeTrait(const Trait* trait) { removeTraitObject(traits, trait); }

    // ---- The prop slot.
    /// FATAL when the cell already holds a prop.
    void setProp(Handle<Prop> p);
    /// Lets go of the prop (which lives on) as it moves or is destroyed.
    void clearProp();
    /// Removes and deletes the prop without any destruction effect.
    void removeProp();
    /// Opaque while a prop that is not see-through stands here, else as the type says; a change
    /// marks the static and carried light layers.
    void refreshLightBlocking();
    bool hasVisibleProp() const;
    /// A prop that counts as present and is not hidden in view.
    bool hasProp() const;
    bool hasDoor() const;
    bool hasOpenDoor() const;
    bool hasClosedDoor() const;
    bool hasDoorFlag2Prop() const;
    /// The door value of the prop type, 0 without a prop.
    int getDoorOpenCost() const;

    // ---- Blocking (a prop's part counts only while it is not an open door).
    bool blocksProjectiles() const;
    bool floorBlocksProjectiles() const;
    bool blocksExplosions() const;
    bool floorBlocksExplosions() const;
    bool blocks(bool explosive) const { return explosive ? blocksExplosions() : blocksProjectiles(); }
    bool floorBlocks(bool explosive) const {
        return explosive ? floorBlocksExplosions() : floorBlocksProjectiles();
    }
    /// Smoke cannot enter.
    bool blocksGas() const;

    // ---- Movement.
    bool isPassableWithProp() const;
    /// The type is an obstacle the unit cannot smash.
    bool blocksEntity(const PassingUnit& unit) const;
    bool blocksEntity(Handle<Entity> unit) const;
    bool isPassableFor(const PassingUnit& unit) const;
    bool isPassableFor(Handle<Entity> unit) const;
    /// No other unit here, and passable for the unit.
    bool isFreeFor(Handle<Entity> unit) const;
    /// No unit, passable with its prop, and not open air unless allowEmpty.
    bool isFreeSpot(bool allowEmpty) const;
    /// The time units a unit pays to enter: the type's cost, or more for one that smashes its
    /// way in, plus the prop's cost.
    int getMoveCostFor(const PassingUnit& unit) const;
    int getMoveCostFor(Handle<Entity> unit) const;
    /// An unconscious unit may rise here.
    bool canRevive(Handle<Entity> unit) const;
    /// A prop of the type may be put here.
    bool canPlace(const PropData* type) const;
    bool canTakeProp(Handle<Prop> p) const;

    // ---- Display.
    int getViewAscii() const;
    XColor getViewColor() const;
    /// The fire or smoke tint of the map view; black without either.
    XColor getColor() const;
    /// The cell or its prop burns.
    bool isBurning() const;
    /// The map view draws the top item only when no closed, visible prop hides it.
    bool showsItems() const;
    Handle<Item> getTopItem() const;
    /// The first item that is not a body; else the first, unless it is the body of a unit
    /// larger than one cell.
    Handle<Item> getTopNonBodyItem() const;
    /// 0 without items.
    int getLargestItemSize() const;

    // ---- Units and items on the cell.
    /// The unit now occupies the cell: a closed door opens; a prop it forced its way through
    /// is crushed; a cell it smashed into, or an obstacle it came up into, breaks.
    void entityEnters(Handle<Entity> unit, bool enteredFromBelow);
    /// No unit here any more; an auto-closing door is listed to close at the end of the turn.
    void entityLeaves();
    /// Opens the door group this cell belongs to: the cell, the open air above it, and the
    /// straight runs through it on its level, each with the open air above.
    void openDoor();
    /// Closes the door group, unless a unit or a large item stands in one of its runs.
    void closeDoor();
    /// No unit here and no item of size 2 or more.
    bool canCloseDoor() const;
    /// Puts an item on the ground, in the order the items sort in.
    void addItem(Handle<Item> item);
    void removeItem(Handle<Item> item);

    // ---- Damage.
    /// True when the cell was destroyed (it stays, as another type).
    bool takeDamage(int amount, int damageType, bool destroy, bool noRubble, int cause);
    /// Destroyed whatever its integrity (ability effects clearing or destroying the cell).
    bool takeFireDamage(bool noRubble);
    /// A unit moved down out of the cell: an obstacle breaks.
    void smashObstacle();
    /// A weapon or a thrown object strikes the cell.
    void takeHit(Handle<Entity> attacker, bool ranged, TriggeredAbilityList* attackAbilities,
                 const ItemData* weapon, Handle<Item> thrownItem);
    /// An explosion reaches the cell: its items, its unit, its prop, then the cell itself, which
    /// takes damageBelow when it lies above the origin's level. attackerSide is the attacker's
    /// side, kept when the attacker is gone.
    void takeExplosionHit(Handle<Entity> attacker, Handle<Faction> attackerSide,
                          const ExplosionData* explosion, const Pos3D& origin, int damage, int damageBelow);
    /// What an explosion ray loses here: the type's resistance, then the prop's attenuation,
    /// each times the step's length.
    void attenuateBlast(int& power, float factor) const;
    /// An ability's damage: the most the amount can roll against the material, then takeDamage.
    bool takeTriggerDamage(int amount, int damageType);
    /// An ability turns the cell into another type; the support checks follow unless told not.
    void triggerChangeType(int typeId, bool noSupportCheck);

    // ---- Ambient sounds.
    void addAmbientSound(std::unique_ptr<AmbientSoundEntry> entry) {
        ambientSounds.push_back(std::move(entry));
    }
    /// Deletes the first entry from that prop.
    void removeAmbientSound(Handle<Prop> source);
    const std::vector<std::unique_ptr<AmbientSoundEntry>>& getAmbientSounds() const { return ambientSounds; }

    // ---- Fire and smoke.
    int getFireLevel() const { return fireLevel; }
    int getSmokeLevel() const { return smokeLevel; }
    /// Adds to the fire, never below 0; a fire that starts clears the smoke; starting or
    /// stopping changes the fire light.
    void modFireLevel(int delta);
    void extinguish();
    /// Adds to the smoke, kept within 0 to kMaxSmokeLevel; smoke turning dense (3) or thin changes sight.
    void modSmokeLevel(int delta);
    void clearSmoke();
    /// The weight times the fire of the cell and its prop, for the fire loop's volume.
    int getFireSoundWeight(int weight) const;
    /// Weakens a view ray of step length w through the cell: dense smoke, then the prop.
    void attenuateView(int& budget, float w, int eyeHeight, int eyeLevel, int cellLevel) const;

    // ---- The round's fire and smoke: each step only writes pending changes into the grids
    // (cells' fire, props' fire, smoke), which the environment pass applies afterwards.
    /// A burning cell burns down by one and tries to set the cells and props around it alight.
    void spreadFire(Matrix3D<int32_t>& cellFire, Matrix3D<int32_t>& propFire);
    /// One ignition attempt: only a cell that does not burn, holds no smoke and has no pending
    /// change yet; when its material ignites it gets its fuel.
    void addFireSpread(Matrix3D<int32_t>& cellFire, int heat);
    /// Adds the pending change; when this change put the fire out the cell smokes and may burn
    /// out.
    void applyFireChange(int delta);
    /// Smoke thins by one and drifts, on its level and upwards, towards cells with less.
    void spreadSmoke(Matrix3D<int32_t>& smoke);
    void applySmokeChange(int delta) { modSmokeLevel(delta); }

    // ---- Support links (recorded when the map is built).
    /// The directions in which this cell supports a neighbour that is not open air.
    void findLinks();
    int countLinks(bool& fromBelow) const;
    void updateLinkCount();
    bool hasLinkTo(int direction) const;
    void removeLink(int direction);
    const std::vector<int32_t>& getLinks() const { return links; }
    int getLinkedCount() const { return linkedCount; }
    bool isLinkedFromBelow() const { return linkedFromBelow; }
    /// The cell no longer supports anything: its supporters forget it, what it held is examined.
    void supportChecks();
    /// The cell lost a supporter: it may collapse (and is destroyed then).
    void checkSupportLoss();

private:
    void initTraits();
    /// What follows a cell's fall into open air, once what it held has been examined: first
    /// the prop standing in it loses its support, then (finishOpenAir) the falls, bodies,
    /// items, rubble and the earth below.
    static void checkPropInOpenAir(const Pos3D& p, const CellData* oldType, int amount, int damageType,
                                   bool noRubble);
    static void finishOpenAir(const Pos3D& p, const CellData* oldType, int amount, int damageType,
                              bool noRubble, Handle<Prop> fallingProp);
    /// A unit that smashes may enter the type.
    bool canSmash(const PassingUnit& unit) const;

    const CellData* data = nullptr;
    int32_t ascii = 0;
    int32_t sideAscii = 0;
    std::string name;
    Pos3D pos;
    bool passable = false;
    bool pathBlocked = false;
    bool transparent = false;
    int32_t linkedCount = 0;
    bool linkedFromBelow = false;
    std::vector<int32_t> links;
    Handle<Prop> prop;
    const RaceData* blood = nullptr;
    int32_t fireLevel = 0;
    int32_t smokeLevel = 0;
    Handle<Entity> entity;
    std::vector<Handle<Item>> items;
    TraitList traits;
    std::vector<std::unique_ptr<AmbientSoundEntry>> ambientSounds;
};

/// The map's ground and earth types, as their indices in the cell compendium (-1 for none).
void writeTerrainCellRecords(std::ostream& out);
