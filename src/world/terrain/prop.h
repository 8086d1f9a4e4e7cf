#pragma once
// A prop: a piece of wall, a door, furniture, a machine or a growth standing in one cell. It is
// made from one PropData record, owned by propManager and named everywhere else by its handle;
// its cell holds that handle. Besides its type it keeps what changes in play: its place, the
// open state and looks of a door, its fire, its traits, abilities and light, and the support
// links recorded when the map was built.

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
#include "world/traits/traits.h"
#include "world/trigger_context.h"

struct PropData;
struct LightSource;
struct ItemData;
struct ExplosionData;
class Cell;
class Entity;
class Item;
class SpecialAbilities;
class SpecialAbility;
class SpecialAbilityData;

/// What a unit brings to a passage test through something it cannot simply walk into.
struct PassingUnit {
    bool smashing = false;  ///< the unit is in smashing mode
    int strength = 0;       ///< its current ST
    bool operator==(const PassingUnit&) const = default;
};
/// The passage figures of a unit; a unit that no longer exists passes as one that does not smash.
PassingUnit passingUnitOf(Handle<Entity> unit);

class Prop {
public:
    /// A new prop of the type, on no cell: the type's open and see-through state and closed
    /// glyphs, its material's and its own traits, a copy of its light. Made only by
    /// WorldFactories::createProp, which registers it.
    explicit Prop(const PropData* data);
    /// The saved form. A damaged one fails the stream and leaves a prop without a type, which
    /// the loading manager discards. Nothing is registered and no sound or particle starts.
    explicit Prop(std::istream& in);
    ~Prop();
    Prop(const Prop&) = delete;
    Prop& operator=(const Prop&) = delete;
    void serialize(std::ostream& out) const;

    Handle<Prop> getHandle() const { return handle; }
    /// Stores the handle given at registration and builds the type's abilities.
    void setHandle(Handle<Prop> h);
    /// Once placed: the ambient sound and the animation.
    void startEffects();
    /// Turns the prop into another type of the props compendium (rubble, growth).
    void changeType(int typeIndex);

    const PropData* getData() const { return data; }
    /// The type's display name.
    std::string getName() const;
    std::string getTag() const;
    std::string getDataName() const { return getName(); }
    int getAscii() const { return ascii; }
    void setAscii(int glyph) { ascii = glyph; }
    /// The side-view glyph of the present open or closed state.
    int getViewAscii() const { return viewAscii; }
    bool isHiddenInView() const;
    bool isTransparent() const { return transparent; }
    bool isPresent() const;
    /// In ninths of a level.
    int getHeight() const;
    /// 0 while the prop is an open door.
    int getProfile() const;
    int getBaseIntegrity() const;
    bool announcesDestruction() const;
    int getFallCushion() const;
    /// The stopping flags count only while the prop is not an open door.
    bool blocksProjectiles() const;
    bool blocksExplosions() const;
    /// Stops smoke.
    bool blocksThird() const;
    bool blocks(bool explosive) const { return explosive ? blocksExplosions() : blocksProjectiles(); }
    bool isDoor() const;
    /// A door that closes by itself once its cell is free at the end of a turn.
    bool hasDoorFlag2() const;
    /// The time units that opening the door costs; not 0 for doors.
    int getDoorValue() const;
    bool isOpen() const { return open; }
    bool isOpenDoor() const { return isDoor() && open; }
    /// Whether the prop can weaken a view ray through its cell: any but an open door.
    bool weakensView() const { return data && !isOpenDoor(); }
    bool isClosedDoor() const { return isDoor() && !open; }
    const Pos3D& getPos() const { return pos; }
    void setPosition(const Pos3D& p) { pos = p; }
    void setPos(int x, int y, int z) { pos.set(x, y, z); }

    const TraitList& getTraits() const { return traits; }
    Trait* getTrait(int traitId) const { return findTrait(traits, traitId); }
    int getTraitDegree(int traitId) const { return traitDegree(traits, traitId); }
    int getTraitDegreeByTag(const std::string& tag) const { return traitDegreeByTag(traits, tag); }
    void addTrait(std::unique_ptr<Trait> trait) { traits.push_back(std::move(trait)); }
    void removeTrait(const Trait* trait) { removeTraitObject(traits, trait); }

    SpecialAbilities* getSpecialAbilities() const { return abilities.get(); }
    void setSpecialAbilities(std::unique_ptr<SpecialAbilities> list);
    /// Held abilities with that id; 0 without abilities.
    int countSpecialAbility(int abilityId) const;
    void removeSpecialAbilities(const SpecialAbilityData* ability, bool firstOnly);
    /// Takes the instance away; the emptied list goes with it.
    void removeSpecialAbility(const SpecialAbility* instance);
    /// Adds an instance (a list made when there is none); without addEvenWhenHeld not when one
    /// is held.
    void addGrantedAbility(const SpecialAbilityData* ability, bool addEvenWhenHeld);
    const LightSource* getLight() const { return light.get(); }

    /// The type's colour, tinted towards fire red by the map view's flicker while it burns.
    XColor getColor() const;
    /// Open, or a door (walking into a closed door opens it).
    bool isPassable() const;
    /// Passable, or the unit smashes its way through: smashing mode and ST at least the
    /// type's smashing threshold (-1: never).
    bool isPassableFor(const PassingUnit& unit) const;
    bool isPassableFor(Handle<Entity> unit) const;
    /// The type's move cost; a unit smashing through pays up to 15 more, less a tenth of the
    /// strength it has beyond the threshold.
    int getMoveCostFor(const PassingUnit& unit) const;
    int getMoveCostFor(Handle<Entity> unit) const;
    /// Marks the light layers the prop changes (after it is placed, moves, burns or goes).
    void requestViewUpdates() const;
    void startAnimation();
    void stopAnimation();
    /// A door's looks; the cell's light blocking follows.
    void setOpenLook();
    void setClosedLook();

    // ---- Support links (recorded when the map is built).
    /// The directions in which this prop supports a neighbouring prop, from its type.
    void findLinks();
    /// Neighbouring props that link to this one now; fromBelow when one lies above-direction.
    int countLinks(bool& fromBelow) const;
    void updateLinkCount();
    bool hasLinkTo(int direction) const;
    void removeLink(int direction);
    const std::vector<int32_t>& getLinks() const { return links; }
    int getLinkedCount() const { return linkedCount; }
    bool isLinkedFromBelow() const { return linkedFromBelow; }

    // ---- Fire.
    int getFireLevel() const { return fireLevel; }
    /// Adds to the fire, never below 0; starting or stopping to burn changes the fire light.
    void modFireLevel(int delta);
    void extinguish();
    /// A burning prop burns down by one and tries to set the cells and props around it alight.
    void spreadFire(Matrix3D<int32_t>& cellFire, Matrix3D<int32_t>& propFire);
    /// One ignition attempt: only a prop that does not burn, in a cell without smoke, with no
    /// pending change yet.
    void addFireSpread(Matrix3D<int32_t>& propFire, int heat);
    /// Adds the pending change; when this change put the fire out the prop smokes into its cell
    /// (unless that burns) and may burn out, which deletes it.
    void applyFireChange(int delta);
    /// The prop's share of weakening a view ray through its cell.
    void attenuateView(int& budget, float w, int eyeHeight, int eyeLevel, int cellLevel) const;

    // ---- Damage.
    /// True when the prop was destroyed (it is deleted then).
    bool takeDamage(int amount, int damageType, bool destroy, bool noRubble, int cause);
    /// A weapon, a thrown object or an explosion strikes the prop.
    void takeHit(Handle<Entity> attacker, bool ranged, TriggeredAbilityList* attackAbilities,
                 const ItemData* weapon, const ExplosionData* explosion, int& explosionDamage,
                 Handle<Item> thrownItem);
    /// A fire particle reaches the prop.
    bool burn();
    /// Destroyed whatever its integrity (a unit smashing in, a fall, ability effects).
    bool crush(bool noRubble, int cause);
    void takeExplosionHit(Handle<Entity> attacker, const ExplosionData* explosion, int damage);
    void checkSupport() { supportChecks(); }
    /// The prop no longer supports anything: its supporters forget it, what it held is examined.
    void supportChecks();
    /// The prop lost a supporter: it may collapse (and is destroyed then).
    void checkSupportLoss();
    /// What an explosion ray loses in the prop's cell: the type's attenuation times the step.
    void attenuateBlast(int& power, float factor) const;
    /// An ability's damage: the most the amount can roll against the material, then takeDamage.
    bool takeTriggerDamage(int amount, int damageType);
    /// An ability turns the prop into another type; the support checks follow unless told not.
    void triggerChangeType(int typeIndex, bool noSupportCheck);

    // ---- Falling.
    /// One level of a fall, `levels` counting this one; true when the fall is over.
    bool fall(int levels);
    /// Out of its cell into the target cell; the links stay as they are.
    void moveToCell(const Pos3D& target);

private:
    void initSpecialAbilities();
    /// The cell the prop stands in, when it lies in the map.
    Cell* cellHere() const;

    /// The rest of a destruction, once what the prop held has been examined.
    static void finishDestruction(Handle<Prop> self, int amount, int damageType, bool noRubble, int cause);

    Handle<Prop> handle;
    const PropData* data = nullptr;
    /// Set once its destruction has begun: a second destruction (an ability of its own, a
    /// collapse) finds nothing to destroy. Not saved: no save happens in between.
    bool beingDestroyed = false;
    /// Its ground particle runs: stopping it needs no look at the record, which may be freed
    /// already when the prop goes at the program's end.
    bool particleShown = false;
    Pos3D pos;
    bool open = false;
    bool transparent = false;
    int32_t ascii = 0;
    int32_t viewAscii = 0;
    int32_t linkedCount = 0;
    bool linkedFromBelow = false;
    std::vector<int32_t> links;
    int32_t fireLevel = 0;
    TraitList traits;
    std::unique_ptr<SpecialAbilities> abilities;
    std::unique_ptr<LightSource> light;
};

/// Puts the rubble of a destroyed prop or cell (a props compendium index, -1 none) into the cell
/// at the position; HE damage carries the excess down the rubble chain. Rubble over open air
/// falls while gravity is on.
void placeRubble(int rubble, const Pos3D& pos, int excess, int damageType);
