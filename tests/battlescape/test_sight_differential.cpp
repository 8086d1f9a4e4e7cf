// The game's sight and light against their literal versions (bench/literal_sight.h): the same
// random battle is played twice, once through each, and after every event the light layers, the
// units' views, the factions' view counts, explored cells and spotted lists, the combat
// messages, the marks of an area and every answer must agree. The game's world is also held to
// the rule that a faction's view counts are the sum of its members' views.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../bench/literal_sight.h"
#include "battle_fixture.h"
#include "data/light_source.h"
#include "data/race_data.h"
#include "support/battle_map.h"
#include "world/items/item.h"
#include "world/sight/light_cast.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

// Plays seeded random battles and compares the state left after every event. play() resets the
// world, lets build() draw the map, sides and units, then alternates event() and snapshot(); the
// SightOps passed in decides whose sight code runs. The fixture holds one world and one random
// engine, so a play must finish, leaving plain values in its Snapshots, before the next one
// starts. Both plays must make the same draws in the same order, so an added or moved draw changes
// the battles the seeds stand for. A second test leaves the events out and compares single light
// casts within one world.
constexpr int kSequencesPerShard = 100;
constexpr int kShards = 5;
// A play gives one snapshot more than this, 31 in all, because the set-up is recorded before the
// first event.
constexpr int kEventsPerSequence = 30;

/// The calls that differ between the two plays.
struct SightOps {
    virtual ~SightOps() = default;
    virtual bool updateFOV(Entity& unit, bool clearOld, bool spotted) = 0;
    virtual void calculateLightMap(Battle& b, bool s, bool e, bool f) = 0;
    virtual void refreshLightAndVision(Battle& b, bool force) = 0;
    virtual void recomputeVision(Battle& b) = 0;
    virtual void changeFaction(Entity& unit, Handle<Faction> to, int aiType) = 0;
    virtual void addMemberAloud(Faction& side, Handle<Entity> unit) = 0;
    virtual void markArea(Battle& b, int x, int y, int z, int r, int v, int type) = 0;
};

// Forwards to the game's own members. Calls that event() makes directly, such as updateVision() or
// setFacing(), bypass the ops and run the same game code in both plays.
struct GameOps : SightOps {
    bool updateFOV(Entity& unit, bool clearOld, bool spotted) override {
        return unit.updateFOV(clearOld, spotted);
    }
    void calculateLightMap(Battle& b, bool s, bool e, bool f) override { b.calculateLightMap(s, e, f); }
    void refreshLightAndVision(Battle& b, bool force) override { b.refreshLightAndVision(force); }
    void recomputeVision(Battle& b) override { b.recomputeVision(); }
    void changeFaction(Entity& unit, Handle<Faction> to, int aiType) override {
        unit.changeFaction(to, aiType);
    }
    // The flag is the opposite of the true that spawn() passes for units joining during the
    // set-up.
    void addMemberAloud(Faction& side, Handle<Entity> unit) override { side.addMember(unit, false); }
    void markArea(Battle& b, int x, int y, int z, int r, int v, int type) override {
        b.markArea(x, y, z, r, v, type);
    }
};

// Works on the same Battle, Entity and Faction objects as GameOps, so both leave their results in
// the same fields and snapshot() needs no second way to read them.
struct LiteralOps : SightOps {
    bool updateFOV(Entity& unit, bool clearOld, bool spotted) override {
        return LiteralSight::updateFOV(unit, clearOld, spotted);
    }
    void calculateLightMap(Battle& b, bool s, bool e, bool f) override {
        LiteralSight::calculateLightMap(b, s, e, f);
    }
    void refreshLightAndVision(Battle& b, bool force) override {
        LiteralSight::refreshLightAndVision(b, force);
    }
    void recomputeVision(Battle& b) override { LiteralSight::recomputeVision(b); }
    void changeFaction(Entity& unit, Handle<Faction> to, int aiType) override {
        LiteralSight::changeFaction(unit, to, aiType);
    }
    void addMemberAloud(Faction& side, Handle<Entity> unit) override {
        LiteralSight::addMemberAloud(side, unit);
    }
    void markArea(Battle& b, int x, int y, int z, int r, int v, int type) override {
        LiteralSight::markArea(b, x, y, z, r, v, type);
    }
};

/// What the two plays must agree on after an event.
struct Snapshot {
    // Compared before the other fields: if the texts differ, the plays no longer ran the same
    // event and the remaining values have no common ground.
    std::string event;
    // A copy of the whole log since the start of the play, not just the last event's part, because
    // the fixture's list is emptied only before a new build.
    std::vector<int64_t> answers;
    // Four grids end to end: static, entity and fire light, then the combined map. On a map of 6
    // by 6 by 1 that is 4 times 36, or 144 values.
    std::vector<int32_t> light;
    // One list for each unit in the order of spawning: the packed positions of the cells in view,
    // then the raw handle of the unit's side.
    std::vector<std::vector<int32_t>> views;
    // One list for each side, its parts joined without separators: view counts, the explored map
    // where the side has one, the spotted units with their two counter lists, and the members.
    std::vector<std::vector<int32_t>> factions;
    std::vector<int64_t> messages;
    std::vector<uint32_t> lightItems;
    // Work still pending counts as a result too: a layer left dirty in one play and clean in the
    // other would be recomputed at different times later on.
    std::vector<int32_t> flags;
};

template <typename T>
void append(std::vector<int32_t>& out, const Matrix3D<T>& grid) {
    // The x, y, z nesting fixes the order of the values. Two grids compare cell by cell only
    // because both pass through this same walk.
    for (int x = 0; x < grid.getSizeX(); ++x)
        for (int y = 0; y < grid.getSizeY(); ++y)
            for (int z = 0; z < grid.getSizeZ(); ++z) out.push_back(static_cast<int32_t>(grid.at(x, y, z)));
}

}  // namespace

// The parameter is the shard number, from which the tests derive their seeds. Everything below
// serves one play at a time; the lists and pointers belong to the world that build() made last.
class SightDifferentialTest : public BattleLayerTest, public ::testing::WithParamInterface<int> {
protected:
    /// Every global back to its start, as between two tests.
    void freshWorld() {
        // Called by hand in the middle of a test, so the calls must stay paired: the framework's
        // own SetUp() came before this, and its own TearDown() follows the last world.
        TearDown();
        // snapshot() reads the recorded combat messages from here, so a new object keeps those of
        // the first play out of the second.
        hooks = FakeHooks();
        SetUp();
        newBattle();
    }

    /// The random battle of the seed: types, map, sides and units; then the set-up's light and
    /// first views through the ops.
    void build(uint32_t seed, SightOps& ops) {
        // pick() and chance() both draw from this engine, so seeding it here makes the set-up and
        // all later events repeatable.
        rng.seed(seed);
        // These lists still name things of the previous world. kinds and answers are not emptied
        // here although build() appends to both: the caller must clear them first, or spawn()
        // would pick kinds from the old world.
        units.clear();
        sides.clear();
        doors.clear();
        torches.clear();
        map = std::make_unique<TestBattleMap>();
        map->empty->floorTransparent = true;
        glass = &addTestCellType("Glass", '=', false, map->stone);
        glass->transparent = true;
        cellar = &addTestCellType("Cellar", 's', true, map->stone);
        cellar->shaded = true;
        grate = &addTestCellType("Grate", 'g', true, map->stone);
        grate->floorTransparent = true;
        PropData& bush = addTestPropType("Bush", 'b', map->stone);
        bush.viewAttenuation = pick(2, 5);
        bush.height = pick(1, 3);
        PropData& shrub = addTestPropType("Shrub", 'h', map->stone);
        // As thick as the bush, taller than kneeling eyes: a change between them changes only the
        // height.
        shrub.viewAttenuation = bush.viewAttenuation;
        shrub.height = pick(5, 7);
        PropData& crate = addTestPropType("Crate", 'c', map->stone);
        crate.transparent = crate.passable = false;
        crate.height = 9;
        PropData& lamp = addTestPropType("Lamp", 'L', map->stone);
        lamp.light = std::make_unique<LightSource>(LightSource{pick(40, 150), pick(1, 5), true});
        map->define('=', glass);
        map->define('s', cellar);
        map->define('g', grate);
        map->define('b', map->floor, &bush);
        map->define('h', map->floor, &shrub);
        // event() draws an index from 0 to 3 into this list, so a change to its length needs a
        // change to that draw.
        propTypes = {bush.id, shrub.id, crate.id, lamp.id};
        map->define('c', map->floor, &crate);
        map->define('L', map->floor, &lamp);
        map->define('l', grate, &lamp);

        // Separate declarators are evaluated from left to right, so the three sizes are drawn in a
        // fixed order. The upper bounds also keep coordinates below 100, which the packed
        // positions rely on.
        const int sx = pick(6, 12), sy = pick(6, 12), sz = pick(1, 5);
        std::vector<std::vector<std::string>> layers(static_cast<size_t>(sz));
        for (int z = 0; z < sz; ++z)
            for (int y = 0; y < sy; ++y) {
                std::string row;
                for (int x = 0; x < sx; ++x) row += cellKey(z);
                // The text is indexed by level, then row, then column, which is why x is the
                // innermost loop here and the outermost one in the grid walks.
                layers[static_cast<size_t>(z)].push_back(row);
            }
        // The keys must all be defined by now, since the rows are turned into cells and props
        // here.
        map->build(layers);
        for (int x = 0; x < sx; ++x)
            for (int y = 0; y < sy; ++y)
                for (int z = 0; z < sz; ++z) {
                    Cell& cell = TestBattleMap::cellAt(x, y, z);
                    if (Prop* prop = cell.getProp().get(); prop && prop->isDoor()) {
                        // Kept as a position, not a pointer, because a later event can remove the
                        // prop; event() looks the door up again each time.
                        doors.push_back(Pos3D(x, y, z));
                        if (chance(40)) prop->setOpenLook();
                    }
                    if (chance(12)) cell.modSmokeLevel(pick(1, 15));
                    // The chance is drawn only for passable cells, so the number of draws depends
                    // on the state of the world. If that state differed between the plays, the
                    // later events would drift apart as well.
                    if (cell.isPassable() && chance(4)) cell.modFireLevel(pick(1, 3));
                }

        // Sides: the player's (explored cells), the aliens (computer), the police (computer,
        // explored cells) and civilians; random hostilities.
        const struct {
            int kind;
            bool ai, explored;
        } setups[] = {{0, false, true}, {1, true, false}, {10, true, true}, {2, false, false}};
        // Takes the first entries of the table, so two sides are always the player's and the
        // aliens, and the civilians appear only with four.
        const int sideCount = pick(2, 4);
        for (int i = 0; i < sideCount; ++i) {
            sides.push_back(WorldFactories::registerFaction(
                std::make_unique<Faction>(i, setups[i].kind, XColor(), false, 0, setups[i].explored)));
            if (setups[i].ai) setAIControlled(sides.back(), true);
        }
        // The sides must be known to the battle, and the table of alliances sized for them, before
        // units join and the first views are taken.
        battle().factions = sides;
        battle().alliances.create(sideCount, sideCount, 2);
        // Each pair is drawn once and written both ways, which keeps the table symmetric. Four
        // sides give six draws.
        for (int a = 0; a < sideCount; ++a)
            for (int b = a + 1; b < sideCount; ++b)
                if (chance(60)) battle().alliances.at(a, b) = battle().alliances.at(b, a) = 0;
        battle().currentFaction = sides[0];
        battle().hourOfDay = pick(0, 23);

        // Kinds: races of one and two levels and one two cells wide; lights of each rule.
        for (int i = 0; i < 4; ++i) {
            const int size = i == 3 ? 2 : 1;
            // Standing and kneeling heights by index: 17 and 12, 8 and 5, then 9 and 0 for the
            // last two. Kneeling events apply only to units whose canKneel() allows it.
            const int standing = i == 0 ? 17 : i == 1 ? 8 : 9;
            const int kneeling = i == 0 ? 12 : i == 1 ? 5 : 0;
            RaceData* r = race("Race" + std::to_string(i), size, standing, kneeling, {});
            r->viewRange = viewRangePick();
            r->fovShape = pick(0, 4);
            // Gives 0, 60 or 120, so some races see in any light while others depend on the light
            // layers being right.
            r->minLightToSee = pick(0, 2) * 60;
            EntityData* kind = entity("Kind" + std::to_string(i), "Kind" + std::to_string(i), r);
            kind->lightType = pick(0, 3);
            if (chance(60))
                kind->light = std::make_unique<LightSource>(LightSource{pick(30, 120), pick(1, 4), false});
            kinds.push_back(kind);
        }
        torchData = item("Torch", ITEM_GE);
        torchData->light = std::make_unique<LightSource>(LightSource{90, pick(1, 4), true});
        pocket = slot("Pocket");
        hand = slot("Hand", SLOT_MANIPULABLE_PRIMARY);

        const int unitCount = pick(3, 7);
        // An attempt can fail on a crowded map, so fewer units may exist than were drawn, possibly
        // none. The events that need a unit therefore test for an empty list.
        for (int i = 0; i < unitCount; ++i) spawn(false, ops);
        // Light comes before the views because a race may need a minimum of light to see. All
        // three layers are computed, as nothing has filled them yet.
        ops.calculateLightMap(battle_(), true, true, true);
        for (Handle<Faction> h : sides)
            for (Handle<Entity> m : h->getMembers()) ops.updateFOV(*m.get(), false, false);
        // The views are taken unit by unit first; this one call then handles them together, and
        // its answer opens the log.
        answers.push_back(battle_().updateVision());
    }

    /// A random key of a level's cell.
    char cellKey(int z) {
        // A key's chance is its share of the string, so repeating a character makes it likelier.
        // The ground has two 'L' lamps; the upper levels have one 'L' and one 'l', the lamp on a
        // grate.
        const std::string ground = "..........................#########==sssssggg++++bbhhccLL";
        const std::string upper = "                    ..........########gggg+bhL l==ss";
        const std::string& keys = z == 0 ? ground : upper;
        return keys[static_cast<size_t>(pick(0, static_cast<int>(keys.size()) - 1))];
    }

    /// Mostly short ranges; now and then one up to the longest the game keeps ray paths for, or
    /// one longer.
    int viewRangePick() { return chance(10) ? 30 : chance(10) ? pick(8, 24) : pick(0, 7); }
    // Both bounds are included, and lo must not exceed hi. An index drawn from an empty list would
    // ask for 0 to -1, which the distribution does not allow, so callers check for emptiness
    // first. How the engine's output maps to the range is up to the standard library, so a seed
    // may give another battle on another platform.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // chance(40) is true for draws 1 to 40 of 100. It uses one draw whatever the answer.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    Battle& battle_() { return game(); }

    /// A free origin for the unit (its footprint on the map, passable, unoccupied), or none.
    bool freeOrigin(const Entity& unit, Pos3D& out) {
        // Gives up after 40 tries, so false means that none was found, not that none exists; out
        // is then left unchanged.
        for (int tries = 0; tries < 40; ++tries) {
            // The order in which the three arguments draw is unspecified in C++. Both plays run
            // the same compiled code and so agree, but another compiler may turn the same seed
            // into other positions.
            const Pos3D p(pick(0, cellMap.getSizeX() - 1), pick(0, cellMap.getSizeY() - 1),
                          pick(0, cellMap.getSizeZ() - 1));
            // The map test stands first, so the other two are asked only about footprints that lie
            // on the map.
            if (unit.fitsInMap(p) && !unit.isBlockedAt(p) && !unit.isOccupiedAt(p)) {
                out = p;
                return true;
            }
        }
        return false;
    }

    /// A new unit placed freely and joined to a random side (aloud once the battle runs).
    void spawn(bool aloud, SightOps& ops) {
        // Needs the four kinds of build(). The two-cell kind is among them, so one unit in four on
        // average has the larger footprint.
        Entity& unit = newUnit(kinds[static_cast<size_t>(pick(0, 3))]);
        unit.setFacing(pick(0, 7));
        Pos3D at;
        // The unit has been created but has no place or side. It stays out of units, so no event
        // or snapshot touches it.
        if (!freeOrigin(unit, at)) return;
        unit.changePos(at, false);
        Faction& side = *sides[static_cast<size_t>(pick(0, static_cast<int>(sides.size()) - 1))].get();
        if (aloud)
            ops.addMemberAloud(side, unit.getHandle());
        else
            side.addMember(unit.getHandle(), true);
        // Reached only by units that stand on the map and belong to a side; snapshot() reads the
        // side of every unit in this list.
        units.push_back(unit.getHandle());
        if (chance(25)) {
            Item& torch = newItem(torchData);
            WorldTestAccess::carry(unit, torch, chance(50) ? hand : pocket);
            torches.push_back(torch.getHandle());
        }
    }

    // The list must not be empty; the branches of event() that call this check that beforehand.
    Entity& randomUnit() {
        return *units[static_cast<size_t>(pick(0, static_cast<int>(units.size()) - 1))].get();
    }
    Cell& randomCell() {
        return TestBattleMap::cellAt(pick(0, cellMap.getSizeX() - 1), pick(0, cellMap.getSizeY() - 1),
                                     pick(0, cellMap.getSizeZ() - 1));
    }

    /// One random event through the ops; its description.
    std::string event(SightOps& ops) {
        Battle& b = battle_();
        // The thresholds split 100 numbers: 0 to 19 is a step, 20 to 31 a turn, and so on. A
        // branch whose guard fails passes the number on to the next that accepts it: without units
        // a 5 ends up as smoke, and without doors a 57 changes a prop. An early return still
        // counts as an event and gets its snapshot.
        const int kind = pick(0, 99);
        std::ostringstream d;
        if (kind < 20 && !units.empty()) {
            Entity& unit = randomUnit();
            const Pos3D from = unit.getOrigin();
            const Pos3D to(from, pick(-1, 1), pick(-1, 1), pick(-1, 1));
            // Written before the move is checked, so a blocked step is described as well, and both
            // plays must have drawn the same target.
            d << "step " << unit.getName() << " " << toString(from) << " to " << toString(to);
            if (to == from || !unit.fitsInMap(to) || unit.isBlockedAt(to) || unit.isOccupiedAt(to))
                return d.str();
            unit.changePos(to, true);
            // A carried or own light moves with the unit, so the entity layer is redone before the
            // unit looks from its new cell. The other two layers are not asked for.
            if (unit.hasLight()) ops.calculateLightMap(b, false, true, false);
            answers.push_back(ops.updateFOV(unit, true, false));
            answers.push_back(b.updateVision());
        } else if (kind < 32 && !units.empty()) {
            Entity& unit = randomUnit();
            unit.setFacing(pick(0, 7));
            d << "turn " << unit.getName() << " to " << unit.getFacing();
            answers.push_back(ops.updateFOV(unit, true, true));
        } else if (kind < 35 && !units.empty()) {
            // As armour put on or taken off would: another range or cone for the race's units.
            Entity& unit = randomUnit();
            // The record is shared by all units of the race, but only this one looks again now.
            // The others meet the new values at their next update.
            auto* race = const_cast<RaceData*>(unit.getRace());
            race->viewRange = viewRangePick();
            race->fovShape = pick(0, 4);
            d << "eyes of " << unit.getName() << " " << race->viewRange << " " << race->fovShape;
            answers.push_back(ops.updateFOV(unit, true, true));
        } else if (kind < 37 && !units.empty()) {
            Entity& unit = randomUnit();
            if (!unit.canKneel()) return "no kneeling";
            WorldTestAccess::setKneeling(unit, !unit.isKneeling());
            d << "kneel " << unit.getName() << " " << unit.isKneeling();
            answers.push_back(ops.updateFOV(unit, true, true));
        } else if (kind < 43 && !units.empty() && sides.size() > 1) {
            Entity& unit = randomUnit();
            Handle<Faction> to = sides[static_cast<size_t>(pick(0, static_cast<int>(sides.size()) - 1))];
            if (to == unit.getFaction()) return "no change of side";
            // One of two AI types is passed along; whether the unit has an AI afterwards goes into
            // the answers, so the two versions must also agree on that.
            const int aiType = chance(50) ? 6 : 2;
            d << "side of " << unit.getName() << " to " << to->getId() << " with " << aiType;
            ops.changeFaction(unit, to, aiType);
            answers.push_back(unit.hasAI());
        } else if (kind < 47 && !units.empty()) {
            Entity& unit = randomUnit();
            auto& light = WorldTestAccess::light(unit);
            if (!light) return "no own light";
            // This write goes round the unit's own methods, so the battle has to be told by the
            // flag below. No light is computed here; that is left to a later event.
            light->on = !light->on;
            b.flagEntityLightChanged();
            d << "own light of " << unit.getName() << " " << light->on;
        } else if (kind < 55) {
            // This and the following changes to doors, props, cells, fire and torches call no op
            // themselves. What they leave pending shows in the dirty flags, and a later refresh or
            // recompute meets several changes at once.
            Cell& cell = randomCell();
            const int delta = pick(-6, 9);
            cell.modSmokeLevel(delta);
            d << "smoke " << delta << " at " << toString(cell.getPos());
        } else if (kind < 61 && !doors.empty()) {
            const Pos3D at = doors[static_cast<size_t>(pick(0, static_cast<int>(doors.size()) - 1))];
            Prop* door = TestBattleMap::cellAt(at.x, at.y, at.z).getProp().get();
            // The position outlives its prop: a destroyed door leaves its entry in doors.
            if (!door) return "door gone";
            if (door->isOpen())
                door->setClosedLook();
            else
                door->setOpenLook();
            d << "door at " << toString(at) << " " << door->isOpen();
        } else if (kind < 64) {
            // Gathered anew each time because earlier events may have removed props. The fixed
            // walk order makes the same index name the same prop in both plays.
            std::vector<Prop*> props;
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                for (int y = 0; y < cellMap.getSizeY(); ++y)
                    for (int z = 0; z < cellMap.getSizeZ(); ++z)
                        if (Prop* p = TestBattleMap::propAt(x, y, z)) props.push_back(p);
            if (props.empty()) return "no prop to change";
            Prop* prop = props[static_cast<size_t>(pick(0, static_cast<int>(props.size()) - 1))];
            const int type = propTypes[static_cast<size_t>(pick(0, 3))];
            d << "prop at " << toString(prop->getPos()) << " becomes " << type;
            prop->changeType(type);
        } else if (kind < 66) {
            Cell& cell = randomCell();
            d << "destroy at " << toString(cell.getPos());
            // Without a prop the chance is not drawn and the cell's type changes. With one, half
            // of the draws remove the prop and the other half change the cell beneath it.
            if (cell.getProp().get() && chance(50)) {
                cell.removeProp();
            } else {
                const CellData* types[] = {map->floor, map->empty, map->wall, glass, grate};
                cell.changeType(types[pick(0, 4)]->id);
            }
        } else if (kind < 72) {
            Cell& cell = randomCell();
            const int delta = pick(-3, 3);
            if (Prop* prop = cell.getProp().get(); prop && chance(30))
                prop->modFireLevel(delta);
            else
                cell.modFireLevel(delta);
            d << "fire " << delta << " at " << toString(cell.getPos());
        } else if (kind < 77 && !torches.empty()) {
            Item& torch = *torches[static_cast<size_t>(pick(0, static_cast<int>(torches.size()) - 1))].get();
            // A torch on the ground is picked up if there is a unit to take it. One that is
            // carried, or that nobody can take, goes to a random cell.
            if (torch.getSlot() == groundSlotRecord && !units.empty()) {
                Entity& unit = randomUnit();
                WorldTestAccess::carry(unit, torch, chance(50) ? hand : pocket);
                d << "torch picked up by " << unit.getName();
            } else {
                const Pos3D at = randomCell().getPos();
                torch.moveToCell(at, ITEM_MOVE_PLACED, -1);
                d << "torch laid at " << toString(at);
            }
        } else if (kind < 80) {
            // The remainder keeps the hour within 0 to 23: 22 plus 5 gives 27, stored as 3. Only
            // the static layer is asked for afterwards.
            b.hourOfDay = (b.hourOfDay + pick(1, 5)) % 24;
            d << "hour " << b.hourOfDay;
            ops.calculateLightMap(b, true, false, false);
        } else if (kind < 88) {
            const bool busy = chance(20), force = chance(40);
            // The state exists for this one refresh, to take the path of a battle that is busy.
            // The list is emptied right after, so the next event starts without it.
            if (busy) b.addState(new BattleState);
            d << "refresh busy " << busy << " force " << force;
            ops.refreshLightAndVision(b, force);
            b.states.clear();
        } else if (kind < 91) {
            d << "recompute";
            ops.recomputeVision(b);
        } else if (kind < 96) {
            const Pos3D c = randomCell().getPos();
            const int r = pick(0, 4), v = pick(0, 2), type = pick(0, 2);
            d << "mark " << toString(c) << " r " << r << " v " << v << " type " << type;
            ops.markArea(b, c.x, c.y, c.z, r, v, type);
            // A cell is marked if it holds the current stamp; marks of earlier areas carry other
            // values and are passed over. The position is packed in pairs of decimal digits: cell
            // (3, 11, 2) becomes 31102.
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                for (int y = 0; y < cellMap.getSizeY(); ++y)
                    for (int z = 0; z < cellMap.getSizeZ(); ++z)
                        if (b.areaMarks.at(x, y, z) == b.areaMarkStamp)
                            answers.push_back((x * 100 + y) * 100 + z);
        } else if (kind < 98) {
            Faction& side = *sides[static_cast<size_t>(pick(0, static_cast<int>(sides.size()) - 1))].get();
            d << "new turn of " << side.getId();
            answers.push_back(side.newTurn());
        } else {
            d << "spawn";
            // The limit counts units in the list, not attempts. The text is the same whether a
            // unit was added, none fitted or the limit was reached.
            if (units.size() < 10) spawn(true, ops);
        }
        return d.str();
    }

    Snapshot snapshot(const std::string& what) const {
        // The cast is needed because game() is not a const member; the battle is only read here.
        // All of it is copied out as numbers, since the world is gone by the time the plays are
        // compared.
        const Battle& b = const_cast<SightDifferentialTest*>(this)->game();
        Snapshot s;
        s.event = what;
        s.answers = answers;
        for (const Matrix3D<int32_t>* grid : {&b.staticLight, &b.entityLight, &b.fireLight, &b.lightMap})
            append(s.light, *grid);
        for (Handle<Entity> h : units) {
            std::vector<int32_t> view;
            const Entity* unit = h.get();
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                for (int y = 0; y < cellMap.getSizeY(); ++y)
                    for (int z = 0; z < cellMap.getSizeZ(); ++z)
                        if (unit->isInFOV(x, y, z)) view.push_back((x * 100 + y) * 100 + z);
            view.push_back(static_cast<int32_t>(unit->getFaction().getRaw()));
            s.views.push_back(view);
        }
        for (Handle<Faction> h : sides) {
            std::vector<int32_t> data;
            append(data, h->getViewCounts());
            if (h->getExploredMap()) append(data, *h->getExploredMap());
            // Handles are recorded by raw number and in list order, so both plays must create
            // units alike and also spot them in the same sequence.
            for (Handle<Entity> e : h->getSpotted()) data.push_back(static_cast<int32_t>(e.getRaw()));
            for (int32_t v : h->getSpottedCounters()) data.push_back(v);
            for (int32_t v : h->getSpottedInSight()) data.push_back(v);
            for (Handle<Entity> e : h->getMembers()) data.push_back(static_cast<int32_t>(e.getRaw()));
            s.factions.push_back(data);
        }
        // Joins the message number and its first actor in one value: message 12 about the unit
        // with raw handle 7 becomes 1200007. A message without an actor adds 0.
        for (const RecordedMessage& m : hooks.combat)
            s.messages.push_back(m.index * 100000 + (m.actor1 ? m.actor1->getHandle().getRaw() : 0));
        for (Handle<Item> h : b.lightItems) s.lightItems.push_back(h.getRaw());
        s.flags = {b.staticLightDirty, b.entityLightDirty, b.fireLightDirty, b.sightDirty};
        return s;
    }

    /// A faction's counts are its members' views as the count of a view takes them: the cells
    /// in view inside the box of the eye and the range.
    void expectCountsAreTheMembersViews(const std::string& where) {
        for (Handle<Faction> h : sides) {
            // Starts from zero and is built from the views alone, so a count that the game failed
            // to take back when a unit moved or changed sides shows up as a difference.
            Matrix3D<int32_t> sum(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ(), 0);
            for (Handle<Entity> m : h->getMembers()) {
                const Entity& unit = *m.get();
                Pos3D lo, hi;
                // Sets lo and hi to the corners of the box cut to the map. Both corners belong to
                // it, hence the <= in the loops.
                cellMap.clipBox(WorldTestAccess::eyeCell(unit), WorldTestAccess::viewRange(unit), lo, hi);
                for (int x = lo.x; x <= hi.x; ++x)
                    for (int y = lo.y; y <= hi.y; ++y)
                        for (int z = lo.z; z <= hi.z; ++z)
                            if (unit.isInFOV(x, y, z)) ++sum.at(x, y, z);
            }
            std::vector<int32_t> expected, actual;
            append(expected, sum);
            append(actual, h->getViewCounts());
            // A failed assertion leaves only this function, not play(), which goes on to its end;
            // the test asks for fatal failures afterwards.
            ASSERT_EQ(actual, expected) << "view counts of side " << h->getId() << " after " << where;
        }
    }

    /// Plays the seed's battle through the ops: a snapshot after the set-up and every event.
    std::vector<Snapshot> play(uint32_t seed, SightOps& ops, bool checkCounts) {
        // The old world must go before the lists are cleared and build() fills them again. The
        // same seed then starts from the same state whichever ops are used.
        freshWorld();
        answers.clear();
        kinds.clear();
        build(seed, ops);
        std::vector<Snapshot> out{snapshot("set-up")};
        if (checkCounts) expectCountsAreTheMembersViews("set-up");
        for (int i = 0; i < kEventsPerSequence; ++i) {
            // The text is kept in a variable because both the snapshot and the message of the
            // count check use it.
            const std::string what = event(ops);
            out.push_back(snapshot(what));
            if (checkCounts) expectCountsAreTheMembersViews(what);
        }
        return out;
    }

    std::mt19937 rng;
    std::unique_ptr<TestBattleMap> map;
    CellData *glass = nullptr, *cellar = nullptr, *grate = nullptr;
    std::vector<EntityData*> kinds;
    ItemData* torchData = nullptr;
    InvSlotData* pocket = nullptr;
    InvSlotData* hand = nullptr;
    // The index of a side here equals the id it was created with.
    std::vector<Handle<Faction>> sides;
    std::vector<Handle<Entity>> units;
    std::vector<Handle<Item>> torches;
    std::vector<Pos3D> doors;
    std::vector<int> propTypes;
    std::vector<int64_t> answers;
};

TEST_P(SightDifferentialTest, GameAndLiteralAgreeOnRandomBattles) {
    for (int i = 0; i < kSequencesPerShard; ++i) {
        // Shard 0 plays seeds 1 to 100 and shard 4 seeds 401 to 500, without overlap. A failure
        // message names the seed, which is enough to repeat that battle.
        const uint32_t seed = static_cast<uint32_t>(GetParam() * kSequencesPerShard + i + 1);
        GameOps game;
        LiteralOps literal;
        const std::vector<Snapshot> fast = play(seed, game, true);
        // Stops here if the count check failed inside play(), before time is spent on the literal
        // play.
        if (HasFatalFailure()) return;
        const std::vector<Snapshot> slow = play(seed, literal, false);
        ASSERT_EQ(fast.size(), slow.size());
        // Index 0 is the set-up, so "event 7" in a message is the seventh call of event().
        for (size_t k = 0; k < fast.size(); ++k) {
            const Snapshot &a = fast[k], &b = slow[k];
            const std::string where =
                "seed " + std::to_string(seed) + ", event " + std::to_string(k) + ": " + b.event;
            ASSERT_EQ(a.event, b.event) << where;
            // Light is compared before views, and views before the sides' counts, because each
            // builds on the one before. The first mismatch ends the test, so the message names the
            // earliest event and the lowest layer at which the plays part.
            ASSERT_EQ(a.light, b.light) << "light, " << where;
            ASSERT_EQ(a.views, b.views) << "views, " << where;
            ASSERT_EQ(a.factions, b.factions) << "sides, " << where;
            ASSERT_EQ(a.messages, b.messages) << "messages, " << where;
            ASSERT_EQ(a.answers, b.answers) << "answers, " << where;
            ASSERT_EQ(a.lightItems, b.lightItems) << "lit items, " << where;
            ASSERT_EQ(a.flags, b.flags) << "flags, " << where;
        }
    }
}

// Every light from every cell of the random maps, each radius up to one past those whose rays
// are walked merged (the maps are smaller than a radius of 9: each ball is cut by the map's
// sides and levels), and again after fires started beside the sources.
TEST_P(SightDifferentialTest, EachCastLightsWhatItsRaysOneByOneLight) {
    for (int i = 0; i < 4; ++i) {
        // Four maps for each shard, seeds 1 to 20 over the five shards. They are the same set-ups
        // that the battles of these seeds begin with.
        const uint32_t seed = static_cast<uint32_t>(GetParam() * 4 + i + 1);
        GameOps game;
        freshWorld();
        answers.clear();
        kinds.clear();
        build(seed, game);
        const Pos3D size(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        // Both versions cast in the same world and differ only in the grid they write to, so no
        // second build is needed.
        Matrix3D<int32_t> ours(size.x, size.y, size.z, 0), literal(size.x, size.y, size.z, 0);
        for (int round = 0; round < 2; ++round) {
            for (int x = 0; x < size.x; ++x)
                for (int y = 0; y < size.y; ++y)
                    for (int z = 0; z < size.z; ++z) {
                        const Pos3D at(x, y, z);
                        for (int radius : {0, 1, 3, 6, 9, 12, 13}) {
                            // The grids are reused for all casts, so light from the previous
                            // radius would otherwise stay in them.
                            ours.clear();
                            literal.clear();
                            const LightSource light{100, radius, true};
                            castLightAt(light, ours, at);
                            LiteralSight::castLight(light, literal, at);
                            std::vector<int32_t> a, b;
                            append(a, ours);
                            append(b, literal);
                            ASSERT_EQ(a, b) << "seed " << seed << ", round " << round << ", light of radius "
                                            << radius << " at " << toString(at);
                        }
                        ours.clear();
                        literal.clear();
                        castFireLightAt(ours, at);
                        // The literal fire cast writes into the battle's own layer. The emptied
                        // grid is swapped in for the call and the result swapped out, which also
                        // gives the battle its former layer back.
                        std::swap(literal, battle().fireLight);
                        LiteralSight::castFireLight(battle(), at);
                        std::swap(literal, battle().fireLight);
                        std::vector<int32_t> a, b;
                        append(a, ours);
                        append(b, literal);
                        ASSERT_EQ(a, b)
                            << "seed " << seed << ", round " << round << ", fire at " << toString(at);
                    }
            // The kept casts must see the new fires.
            for (int n = 0; n < 6; ++n) {
                // Up to six fires, as a draw that hits an impassable cell is dropped. They come
                // from the same engine as the map, so they repeat with the seed.
                Cell& cell =
                    TestBattleMap::cellAt(pick(0, size.x - 1), pick(0, size.y - 1), pick(0, size.z - 1));
                if (cell.isPassable()) cell.modFireLevel(pick(1, 3));
            }
        }
    }
}

// The end of the range is excluded, giving shards 0 to 4. Both tests run once for each, as
// separate cases that a runner can spread over processes.
INSTANTIATE_TEST_SUITE_P(FiveHundredSequences, SightDifferentialTest, ::testing::Range(0, kShards));
