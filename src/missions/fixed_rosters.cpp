// The rosters of the three fixed modes: ARRP places its squad, supplies and stocks relative to
// the slots of its area types, Area 51 on absolute cells of its base, Exodus in the evacuation
// slot facing into the map. Every cell here is the content's guarantee (the map sweeps check
// that each roster unit stands free and supported); the code places without testing.
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/unit_creation.h"
#include "data/item_data.h"
#include "missions/faction_ids.h"
#include "missions/spawners.h"
#include "missions/starting_forces.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

// An index for getFaction, which placeSquadMember uses for the player's squad. The kinds below go
// through findFaction instead, so a value from one lookup must not be handed to the other.
constexpr int kVanguard = 0;
/// Faction kinds (indices of factionNames): the sides are looked up by kind, since their turn
/// order differs from it.
constexpr int kReinforcementsKind = 3;
constexpr int kArea51Kind = 4;
constexpr int kNationalGuardKind = 6;
// These four and kOwnAI are the values spawnEntity takes as its last argument. Of them, only kNorm
// is also tested in this code: an Area 51 soldier with it is sent to a goal after spawning.
constexpr int kStatic = 0;
constexpr int kNorm = 1;
constexpr int kAggressive = 2;
constexpr int kGuard = 4;
// Facings count eighths of a turn clockwise from north, so the odd numbers in the garrison table
// are diagonals: 5 lies between south and west, 7 between west and north. East is towards higher x
// and south towards higher y.
constexpr int kEast = 2, kSouth = 4, kWest = 6, kNorth = 0;
// The place given with this code's log entries.
const char* const kRostersPlace = "BS::loadFactions()";

// One item with its ammo and the slot it goes to. The three names are passed on as plain pointers,
// here always to string literals, so nothing has to be freed or copied.
struct Carried {
    const char* item;
    const char* ammo;
    const char* slot;
};

/// One soldier of a squad: what is in hand, the second item, the armour put on and the items
/// given after it (the armour rebuilds the slots they go to).
struct SquadMember {
    const char* entity;
    // Counted from the base given to placeSquadMember. Area 51 passes a base of (0, 0, 0), which
    // makes its offsets absolute cells.
    Pos3D offset;
    Carried hand;
    Carried second;
    // Must point to a string, since placeSquadMember reads its first character without a null
    // test; an empty string means that no armour is put on.
    const char* armour;
    std::vector<Carried> further;
};

// An item for the ground, counted from the base given to placeItems in the same way as a squad
// member's offset.
struct LooseItem {
    Pos3D offset;
    const char* item;
    const char* ammo;
};

// Stands for a second item that a member does not have. spawnEntity still gets three strings for
// it, never null pointers.
const Carried kNone{"", "", "L.Hand"};

// Spawns the unit with its first two items, then puts on the armour, then hands out the further
// items. That order must stay: items given before the armour would sit in slots that the armour
// rebuilds. The handle comes back even when no unit was spawned, so a caller that uses it has to
// test it.
Handle<Entity> placeSquadMember(const SquadMember& m, const Pos3D& base, int facing) {
    const Pos3D at = base + m.offset;
    Handle<Entity> unit = battleScape->spawnEntity(battleScape->getFaction(kVanguard), true, m.entity, &at,
                                                   facing, m.hand.item, m.hand.ammo, m.hand.slot,
                                                   m.second.item, m.second.ammo, m.second.slot, kOwnAI);
    Entity* soldier = unit.get();
    // Without a unit there is nobody to dress or arm, so the rest is skipped. The callers ignore
    // the result, and a failed spawn costs that one member while the others are still placed.
    if (!soldier) return unit;
    if (*m.armour) soldier->equipArmor(m.armour);
    for (const Carried& c : m.further) ARM_ENTITY(unit, c.item, c.ammo, c.slot);
    return unit;
}

// Adds the items in list order and does not look at what a cell already holds, so a list may name
// the same cell several times to pile things up there.
void placeItems(const std::vector<LooseItem>& items, const Pos3D& base) {
    for (const LooseItem& i : items) ADD_ITEM(base + i.offset, i.item, i.ammo);
}

/// The corner of the last column's first slot of the type; the start value when none holds it.
Pos3D arrpCorner(int type, Pos3D corner) {
    const Matrix2D<int32_t>& types = battleScape->spawnTerrain;
    // The break leaves only the inner loop, so each later column that holds the type replaces the
    // corner found before. With the type in slots (0, 2), (2, 1) and (2, 3), the result comes from
    // (2, 1).
    for (int ax = 0; ax < types.getSizeX(); ++ax)
        for (int ay = 0; ay < types.getSizeY(); ++ay)
            if (types.at(ax, ay) == type) {
                // An ARRP slot is 15 cells wide, the same number as kArrpAreaSize in
                // area_maps.cpp; the two must change together. Slot (2, 1) gives the corner (30,
                // 15, 0).
                corner = Pos3D(15 * ax, 15 * ay, 0);
                break;
            }
    return corner;
}

}  // namespace

// Needs the map loaded first, because arrpCorner finds the places in spawnTerrain, which
// loadMapCharsArrp fills. The squad, the supplies and the tank go to fixed cells before the aliens
// are spawned, so no alien can already be standing on a cell that is used here untested.
void loadArrpForces() {
    if (!battleScape) return;
    // The area table gives types 9, 10 and 11 exactly one slot each, so the three corner searches
    // of this function normally have a single candidate. For type 9 in slot (2, 1) the corner is
    // (30, 15, 0) and the tank below stands on (39, 25, 1).
    const Pos3D landing = arrpCorner(9, Pos3D(-1, -1, -1));
    // The squad stands on level 1 in two lines, y 10 and y 11, with the tank in front at x 9 and
    // the last pair at x 5. Since everyone faces east, a higher x is further forward.
    const std::vector<SquadMember> squad = {
        {"Tank, Tracked", {9, 10, 1}, {"HWP Cannon", "HWP Cann Shells", "Wpn Module 1"}, kNone, "", {}},
        {"Rookie",
         {8, 10, 1},
         {"Stun Rod", "", "R.Hand"},
         {"Electro-flare", "", "Belt"},
         "",
         {{"Pistol", "Pistol Clip", "R.Leg"}}},
        {"Rookie",
         {8, 11, 1},
         {"Rifle", "Rifle Clip", "R.Hand"},
         {"Smoke Grenade", "", "Belt"},
         "",
         {{"Rifle Clip", "", "Backpack"}, {"Motion Scanner", "", "Backpack"}}},
        {"Rookie",
         {7, 10, 1},
         {"Rifle", "Rifle Clip", "R.Hand"},
         {"Grenade", "", "Belt"},
         "",
         {{"Rifle Clip", "", "Backpack"}}},
        {"Rookie",
         {7, 11, 1},
         {"Rifle", "Rifle Clip", "R.Hand"},
         {"Grenade", "", "Belt"},
         "",
         {{"Rifle Clip", "", "Backpack"}, {"Medi-Kit", "", "Backpack"}}},
        {"Sergeant",
         {6, 10, 1},
         {"Heavy Cannon", "HC-AP Clip", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"High Explosive", "", "Backpack"}, {"HC-HE Clip", "", "Belt"}, {"HC-IN Clip", "", "Belt"}}},
        {"Sergeant",
         {6, 11, 1},
         {"Rocket Launcher", "Large Rocket", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"Proximity Grenade", "", "R.Shoulder"},
          {"Large Rocket", "", "Backpack"},
          {"Incendiary Rocket", "", "Backpack"},
          {"Small Rocket", "", "Backpack"}}},
        {"Captain",
         {5, 10, 1},
         {"Auto-Cannon", "AC-AP Clip", "R.Hand"},
         kNone,
         "Power Suit",
         {{"Smoke Grenade", "", "R.Shoulder"}, {"AC-IN Clip", "", "Belt"}, {"Medi-Kit", "", "Backpack"}}},
        {"Commander",
         {5, 11, 1},
         {"Auto-Cannon", "AC-HE Clip", "R.Hand"},
         kNone,
         "Flying Suit",
         {{"Proximity Grenade", "", "R.Shoulder"},
          {"AC-AP Clip", "", "Belt"},
          {"Smoke Grenade", "", "Belt"}}},
    };
    for (const SquadMember& m : squad) placeSquadMember(m, landing, kEast);
    // The first four items lie on cells where the two Sergeants, the Captain and the Commander
    // stand, within their reach at the start. The two charges lie one cell behind the last pair,
    // at x 4.
    placeItems({{{6, 10, 1}, "Pistol", "Pistol Clip"},
                {{6, 11, 1}, "Smoke Grenade", ""},
                {{5, 10, 1}, "Smoke Grenade", ""},
                {{5, 11, 1}, "Electro-flare", ""},
                {{4, 10, 1}, "C4", ""},
                {{4, 11, 1}, "Remote Charge", ""}},
               landing);

    // Only x matters as the mark for "not found". A real corner has x 0, 15, 30 or 45, so -1
    // cannot be mistaken for one, and if no slot holds type 11 the whole supply block, tank
    // included, is left out.
    Pos3D supply = landing;
    supply.x = -1;
    supply = arrpCorner(11, supply);
    if (supply.x != -1) {
        placeItems({{{5, 5, 0}, "Proximity Grenade", ""},
                    {{6, 5, 0}, "Proximity Grenade", ""},
                    {{5, 6, 0}, "Remote Charge", ""},
                    {{6, 6, 0}, "Remote Charge", ""},
                    {{7, 5, 0}, "Gauss Rifle", "Gauss Clip"},
                    {{8, 5, 0}, "Minigun", "MG Magazine"},
                    {{9, 5, 0}, "Light Sabre", ""},
                    {{9, 6, 0}, "Unstable Compound", ""},
                    {{5, 7, 0}, "Heavy Laser", ""},
                    {{5, 8, 0}, "Heavy Laser", ""},
                    {{6, 7, 0}, "Laser Pistol", ""},
                    {{6, 8, 0}, "Laser Pistol", ""}},
                   supply);
        const Pos3D tankAt = supply + Pos3D(5, 9, 0);
        // The handle is kept in the battle so that other code can find this very tank again. It
        // belongs to the reinforcements rather than the squad and gets kStatic.
        battleScape->arrpTank = battleScape->spawnEntity(
            battleScape->findFaction(kReinforcementsKind), true, "Heavy Tank, Tracked", &tankAt, kEast,
            "HWP Fusion", "HWP Fusion Bomb", "Wpn Module 1", "", "", "", kStatic);
        placeItems({{{8, 9, 0}, "Laser Rifle", ""},
                    {{8, 10, 0}, "Laser Rifle", ""},
                    {{9, 9, 0}, "Laser Rifle", ""},
                    {{9, 10, 0}, "Laser Rifle", ""},
                    {{8, 7, 0}, "Gatling Laser", ""},
                    {{8, 8, 0}, "Gatling Laser", ""},
                    {{9, 7, 0}, "Gatling Laser", ""},
                    {{9, 8, 0}, "Gatling Laser", ""}},
                   supply);
    }

    // Both flags are lowered before the four spawns that follow, so these start from the same
    // state whatever an earlier battle left behind. Lowering them after the loop would wipe out
    // anything the spawns had set.
    arrpFirstUniqueSpawned = false;
    arrpSecondUniqueSpawned = false;
    for (int i = 0; i < 4; ++i) spawnAlienARRP(true);
    // The first alien turn rolls for a teleport wave.
    static_cast<Battle*>(battleScape)->arrpTeleportLatch = false;

    // The supply corner is the start value here, so it is also where these items go if no slot
    // holds type 10.
    const Pos3D stock = arrpCorner(10, supply);
    placeItems({{{3, 3, 0}, "Antimatter Grenade", ""},
                {{3, 5, 0}, "Plasma Grenade", ""},
                {{3, 7, 0}, "Plasma Grenade", ""},
                {{5, 2, 0}, "Antimatter Cannon", "AntiM Cell"},
                {{7, 4, 0}, "Fusion Cannon", "Fusion Cell"},
                {{8, 8, 0}, "Fusion Grenade", ""},
                {{9, 6, 0}, "Blaster Launcher", "Blaster Bomb"}},
               stock);
}

namespace {

/// The player's squad at the base's edge, with the probe and the scanner beside it.
void placeArea51Squad() {
    // The same formation as in ARRP, but on absolute cells of level 2: lines at y 37 and y 38, the
    // tank in front at x 30 and the last pair at x 26. The equipment differs in places, so a
    // change to one squad does not carry over to the other.
    const std::vector<SquadMember> squad = {
        {"Tank, Tracked", {30, 37, 2}, {"HWP Cannon", "HWP Cann Shells", "Wpn Module 1"}, kNone, "", {}},
        {"Rookie",
         {29, 37, 2},
         {"Stun Rod", "", "R.Hand"},
         {"Electro-flare", "", "Belt"},
         "",
         {{"Pistol", "Pistol Clip", "R.Leg"}}},
        {"Rookie",
         {29, 38, 2},
         {"Rifle", "Rifle Clip", "R.Hand"},
         {"Smoke Grenade", "", "Belt"},
         "",
         {{"Rifle Clip", "", "Backpack"}, {"Motion Scanner", "", "Backpack"}}},
        {"Rookie",
         {28, 37, 2},
         {"Rifle", "Rifle Clip", "R.Hand"},
         {"Grenade", "", "Belt"},
         "",
         {{"Rifle Clip", "", "Backpack"}}},
        {"Rookie",
         {28, 38, 2},
         {"Rifle", "Rifle Clip", "R.Hand"},
         {"Grenade", "", "Belt"},
         "",
         {{"Rifle Clip", "", "Backpack"}, {"Medi-Kit", "", "Backpack"}}},
        {"Sergeant",
         {27, 37, 2},
         {"Heavy Cannon", "HC-AP Clip", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"HC-HE Clip", "", "Belt"}, {"HC-IN Clip", "", "Belt"}}},
        {"Sergeant",
         {27, 38, 2},
         {"Rocket Launcher", "Small Rocket", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"Laser Pistol", "", "Belt"}, {"Large Rocket", "", "Backpack"}, {"Small Rocket", "", "Backpack"}}},
        {"Captain",
         {26, 37, 2},
         {"Auto-Cannon", "AC-AP Clip", "R.Hand"},
         kNone,
         "Power Suit",
         {{"Smoke Grenade", "", "R.Shoulder"}, {"AC-IN Clip", "", "Belt"}, {"Medi-Kit", "", "Backpack"}}},
        {"Commander",
         {26, 38, 2},
         {"Gatling Laser", "", "R.Hand"},
         kNone,
         "Power Suit",
         {{"Proximity Grenade", "", "R.Shoulder"}}},
    };
    // The base is zero because the offsets are already map cells.
    for (const SquadMember& m : squad) placeSquadMember(m, Pos3D(0, 0, 0), kEast);
    // Both devices lie at x 25, directly behind the last pair of the squad.
    placeItems({{{25, 37, 2}, "Mind Probe", ""}, {{25, 38, 2}, "LR Motion Scanner", ""}}, Pos3D(0, 0, 0));
}

/// The reinforcements' machine and the two captured robots that turn at the breach.
void spawnArea51Machines() {
    const Handle<Faction> reinforcements = battleScape->findFaction(kReinforcementsKind);
    // The two captured robots share the column x 52, at y 43 and y 47. The first faces south (4)
    // and the second north (0), so they look at each other across the three cells between them.
    const Pos3D strider(46, 54, 0), capturedA(52, 43, 1), capturedB(52, 47, 1);
    // The handles of all three machines are stored in the battle, since later events have to find
    // these exact units. The MkII carries a weapon in both modules, the captured robots only in
    // the first.
    battleScape->area51Machine = battleScape->spawnEntity(reinforcements, true, "Striderbot MkII", &strider,
                                                          4, "MkII Cannon", "MkII Cn Shells", "Wpn Module 1",
                                                          "MkII Laser", "MkII Cell", "Wpn Module 2", kStatic);
    battleScape->breachTurncoatA =
        battleScape->spawnEntity(reinforcements, true, "Captured Striderbot", &capturedA, 4,
                                 "Striderbot Laser", "", "Wpn Module 1", "", "", "", kStatic);
    battleScape->breachTurncoatB =
        battleScape->spawnEntity(reinforcements, true, "Captured Striderbot", &capturedB, 0,
                                 "Striderbot Laser", "", "Wpn Module 1", "", "", "", kStatic);
}

/// The base's soldiers at their posts (the roaming ones sent to the clan's goal) and its tank.
void spawnArea51Garrison() {
    // A soldier's cell, facing and AI type. The AI type does two things below: it goes to
    // spawnEntity, and kNorm also marks the soldiers who get a goal.
    struct Post {
        Pos3D at;
        int facing;
        int ai;
    };
    // Seventeen posts: seven with kGuard, which keep no goal from here, and ten with kNorm, which
    // are sent to clanGoalBox.
    static const Post garrison[] = {
        {{36, 15, 1}, 4, kGuard}, {{33, 16, 1}, 7, kGuard}, {{35, 31, 2}, 0, kGuard},
        {{44, 31, 2}, 0, kGuard}, {{45, 36, 1}, 7, kGuard}, {{33, 42, 1}, 1, kGuard},
        {{56, 54, 0}, 5, kNorm},  {{57, 54, 0}, 5, kNorm},  {{57, 55, 0}, 5, kNorm},
        {{32, 50, 1}, 2, kNorm},  {{33, 54, 1}, 2, kNorm},  {{34, 57, 1}, 1, kNorm},
        {{34, 55, 2}, 2, kNorm},  {{37, 55, 2}, 0, kNorm},  {{42, 51, 2}, 7, kNorm},
        {{42, 56, 2}, 4, kNorm},  {{36, 51, 2}, 0, kGuard},
    };
    const Handle<Faction> base = battleScape->findFaction(kArea51Kind);
    for (const Post& p : garrison) {
        Handle<Entity> unit = battleScape->spawnEntity(base, true, "Area 51 Soldier", &p.at, p.facing, "M16",
                                                       "M16 Clip", "R.Hand", "", "", "", p.ai);
        Entity* soldier = unit.get();
        // A post whose soldier could not be spawned stays empty, and the loop goes on with the
        // next one.
        if (!soldier) continue;
        // With noAI set, no goal is given, and a soldier without an AI object is passed over.
        // Either way the soldier still gets the armour below.
        if (p.ai == kNorm && !noAI)
            if (EntityAI* ai = soldier->getAI()) ai->setGoal(clanGoalBox);
        soldier->equipArmor("Fatigues");
    }
    const Pos3D tankAt(55, 36, 1);
    // A kind of its own, in the base's colours: "Tank, Tracked" is the squad's, and a message
    // naming the tank must say whose it is.
    battleScape->spawnEntity(base, true, "Area 51 Tank", &tankAt, kWest, "HWP Cannon", "HWP Cann Shells",
                             "Wpn Module 1", "", "", "", kAggressive);
}

/// The loose arms and charges lying about the base.
void placeArea51LooseItems() {
    // Cells named more than once are piles: (25, 49, 1) gets two Smoke Grenades, and (22, 51, 1) a
    // loaded Rocket Launcher, a Large Rocket and a Small Rocket. Removing such a line as a
    // duplicate would change the stock.
    placeItems({{{25, 49, 1}, "Smoke Grenade", ""},
                {{25, 49, 1}, "Smoke Grenade", ""},
                {{27, 49, 1}, "High Explosive", ""},
                {{27, 50, 1}, "High Explosive", ""},
                {{27, 51, 1}, "High Explosive", ""},
                {{23, 49, 1}, "Medi-Kit", ""},
                {{22, 49, 1}, "Grenade", ""},
                {{22, 50, 1}, "Grenade", ""},
                {{22, 51, 1}, "Rocket Launcher", "Small Rocket"},
                {{22, 51, 1}, "Large Rocket", ""},
                {{23, 51, 1}, "Rocket Launcher", "Incendiary Rocket"},
                {{22, 51, 1}, "Small Rocket", ""},
                {{27, 56, 1}, "Heavy Cannon", "HC-HE Clip"},
                {{27, 57, 1}, "Auto-Cannon", "AC-IN Clip"},
                {{42, 50, 1}, "M16", "M16 Clip"},
                {{43, 50, 1}, "M16", "M16 Clip"},
                {{43, 51, 1}, "Remote Charge", ""},
                {{43, 51, 1}, "Remote Charge", ""},
                {{56, 53, 1}, "Stun Rod", ""}},
               Pos3D(0, 0, 0));
}

// Asks for twenty aliens: one of type 2, two of type 3, three of type 1 and fourteen of type 0.
// The type 2 spawn has to come first, because its handle is passed as the leader to the two of
// type 3; the others get an empty handle.
void spawnArea51Aliens() {
    // A Colossus lost to its cap leaves its Handlers without a leader (they take a strip box).
    const Handle<Entity> colossus = spawnAlienArea51(true, 2, Handle<Entity>());
    for (int i = 0; i < 2; ++i) spawnAlienArea51(true, 3, colossus);
    for (int i = 0; i < 3; ++i) spawnAlienArea51(true, 1, Handle<Entity>());
    for (int i = 0; i < 14; ++i) spawnAlienArea51(true, 0, Handle<Entity>());
}

}  // namespace

// The aliens come last because they are given no cell here, while the units before them use their
// cells untested. An alien spawned earlier could already be standing on a post.
void loadArea51Forces() {
    if (!battleScape) return;
    placeArea51Squad();
    spawnArea51Machines();
    spawnArea51Garrison();
    placeArea51LooseItems();
    spawnArea51Aliens();
}

namespace {

/// The fewest and most bodies strewn in a slot of each Exodus area type.
constexpr int kBodies[19][2] = {{2, 8},  {2, 8},  {2, 8},   {2, 4}, {2, 4},  {8, 12}, {8, 16},
                                {4, 8},  {6, 10}, {10, 15}, {2, 2}, {6, 10}, {6, 10}, {6, 10},
                                {6, 10}, {0, 2},  {0, 2},   {0, 2}, {0, 2}};
// The slot side and the number of slots across repeat kExodusAreaSize and kExodusSide of
// area_maps.cpp and must follow them. kBodyTries limits the search for one body, so a slot with
// hardly any fitting cell cannot hold up the loading.
constexpr int kEvacSlotSide = 12, kExodusSlotsAcross = 5, kBodyTries = 100;

// A body needs a cell that exists, has something in it other than earth, can be walked through and
// holds no prop. The null test comes first because the other tests call into the cell.
bool takesBody(const Cell* cell) {
    return cell && !cell->isEmpty() && !cell->isEarth() && cell->isPassable() && !cell->hasProp();
}

// Goes through every slot but the evacuation slot, draws a number of bodies from the row of its
// area type and looks for a random fitting cell for each. Needs exodusAreaTypes and
// exodusEvacArea, which loadMapCharsExodus sets.
void strewBodies() {
    const ItemData* body = nullptr;
    // Without the item the map simply gets no bodies; the caller goes on to place the troops.
    if (!getCompendiumObject(itemCompendium, "Mutilated Body", body) || !body) {
        logError("Mutilated Body item not found", kRostersPlace);
        return;
    }
    const Pos2D evac = battleScape->exodusEvacArea;
    const Matrix2D<int32_t>& types = battleScape->exodusAreaTypes;
    const int depth = cellMap.getSizeZ();
    for (int ax = 0; ax < kExodusSlotsAcross; ++ax)
        for (int ay = 0; ay < kExodusSlotsAcross; ++ay) {
            // The evacuation slot is kept free, as loadExodusForces puts the tank, the guards and
            // the squad there.
            if (ax == evac.x && ay == evac.y) continue;
            const int type = types.inBounds(ax, ay) ? types.at(ax, ay) : -1;
            // A type the table does not know gets no bodies.
            if (type < 0 || type >= 19) continue;
            // Both ends can be drawn: type 9 gets 10 to 15 bodies, type 10 always asks for 2, and
            // the types from 15 on may get none.
            const int n = randomGen.randInt(kBodies[type][0], kBodies[type][1]);
            for (int b = 0; b < n; ++b)
                for (int attempt = 0; attempt < kBodyTries; ++attempt) {
                    // Each try draws a new level, row and column, so bodies may lie on any level.
                    // The break below ends the tries for this body only; after 100 misses the body
                    // is dropped, and the slot ends up with fewer than were drawn.
                    const int z = randomGen.randInt(0, depth - 1);
                    const int y = randomGen.randInt(0, kEvacSlotSide - 1);
                    const int x = randomGen.randInt(0, kEvacSlotSide - 1);
                    // Turns the cell within the slot into a map cell: x 5 in slot column 2 is 12 *
                    // 2 + 5 = 29.
                    const Pos3D at(kEvacSlotSide * ax + x, kEvacSlotSide * ay + y, z);
                    if (!cellMap.inBounds(at) || !takesBody(cellMap.at(at.x, at.y, at.z).get())) continue;
                    ADD_ITEM(at, body, nullptr);
                    break;
                }
        }
}

}  // namespace

// Strews the bodies, then places the guards and the squad in the evacuation slot, and last spawns
// civilians and aliens. Those are given no cell here, so they must come after the units that use
// theirs untested.
void loadExodusForces() {
    if (!battleScape) return;
    strewBodies();
    const Pos2D evac = battleScape->exodusEvacArea;
    // The evacuation slot's corner on the ground level: slot (4, 2) gives (48, 24, 0).
    const Pos3D base(kEvacSlotSide * evac.x, kEvacSlotSide * evac.y, 0);
    const int slotType = battleScape->exodusAreaTypes.inBounds(evac.x, evac.y)
                             ? battleScape->exodusAreaTypes.at(evac.x, evac.y)
                             : -1;
    int facing;
    // Type 3 is a road along a row, so its evacuation slot lies at the west or east end: x 0 looks
    // east, x 4 looks west. Any other type is taken as a road along a column, where y 0 looks
    // south and y 4 looks north.
    if (slotType == 3)
        facing = evac.x != 0 ? kWest : kEast;
    else
        facing = evac.y != 0 ? kNorth : kSouth;

    const Handle<Faction> guard = battleScape->findFaction(kNationalGuardKind);
    const Pos3D tankAt = base + Pos3D(6, 6, 0);
    battleScape->spawnEntity(guard, true, "Nat.Guard M1A1", &tankAt, facing, "120mm Cannon", "120mm Shells",
                             "Wpn Module 1", "50cal Heavy MG", "50cal Rounds", "Wpn Module 2", kGuard);
    // Two soldiers with kGuard near the tank, four with kNorm further out. The offsets are not
    // turned with the facing, so they must stay clear of the tank and the squad for every
    // direction of the road.
    static const std::pair<Pos3D, int> soldiers[] = {{{4, 4, 0}, kGuard}, {{9, 9, 0}, kGuard},
                                                     {{2, 9, 0}, kNorm},  {{1, 2, 0}, kNorm},
                                                     {{10, 3, 0}, kNorm}, {{8, 11, 0}, kNorm}};
    for (const auto& s : soldiers) {
        const Pos3D at = base + s.first;
        Handle<Entity> unit = battleScape->spawnEntity(guard, true, "Nat.Guard Soldier", &at, facing, "M16",
                                                       "M16 Clip", "R.Hand", "", "", "", s.second);
        if (Entity* soldier = unit.get()) soldier->equipArmor("Fatigues");
    }

    // The offsets run from 0 to 11 in both axes, which keeps the squad inside the 12 by 12 slot.
    // None of them repeats a cell of the tank or of the guards above.
    const std::vector<SquadMember> squad = {
        {"Rookie",
         {5, 5, 0},
         {"Laser Pistol", "", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"Grenade", "", "Belt"},
          {"Smoke Grenade", "", "Belt"},
          {"Electro-flare", "", "R.Shoulder"},
          {"High Explosive", "", "Backpack"},
          {"Motion Scanner", "", "Backpack"}}},
        {"Rookie",
         {8, 8, 0},
         {"Laser Pistol", "", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"Grenade", "", "Belt"},
          {"Smoke Grenade", "", "Belt"},
          {"Electro-flare", "", "R.Shoulder"},
          {"Remote Charge", "", "Backpack"}}},
        {"Sergeant",
         {5, 8, 0},
         {"Heavy Cannon", "HC-AP Clip", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"HC-HE Clip", "", "Belt"},
          {"HC-IN Clip", "", "Backpack"},
          {"Electro-flare", "", "Backpack"},
          {"Motion Scanner", "", "Backpack"}}},
        {"Sergeant",
         {8, 5, 0},
         {"Rocket Launcher", "Large Rocket", "R.Hand"},
         kNone,
         "Personal Armor",
         {{"Proximity Grenade", "", "R.Shoulder"},
          {"Large Rocket", "", "Backpack"},
          {"Small Rocket", "", "Backpack"},
          {"Incendiary Rocket", "", "Backpack"}}},
        {"Captain",
         {0, 6, 0},
         {"Auto-Cannon", "AC-AP Clip", "R.Hand"},
         kNone,
         "Power Suit",
         {{"Smoke Grenade", "", "R.Shoulder"},
          {"AC-HE Clip", "", "Belt"},
          {"AC-IN Clip", "", "Backpack"},
          {"Medi-Kit", "", "Backpack"}}},
        {"Captain",
         {11, 8, 0},
         {"Gatling Laser", "", "R.Hand"},
         kNone,
         "Flying Suit",
         {{"Proximity Grenade", "", "R.Shoulder"},
          {"Proximity Grenade", "", "L.Shoulder"},
          {"Smoke Grenade", "", "Belt"},
          {"Remote Charge", "", "Backpack"},
          {"Electro-flare", "", "Backpack"}}},
    };
    for (const SquadMember& m : squad) placeSquadMember(m, base, facing);

    // Fourteen civilians come before the twenty aliens. The two civilian loops differ only in
    // their count and in the position they pass.
    for (int i = 0; i < 10; ++i) spawnCivilianExodus(true, Pos2D(-1, 0));
    for (int i = 0; i < 4; ++i) spawnCivilianExodus(true, Pos2D(-2, 0));
    for (int i = 0; i < 6; ++i) spawnAlienExodus(true, 0);
    for (int i = 0; i < 4; ++i) spawnAlienExodus(true, 1);
    for (int i = 0; i < 10; ++i) spawnAlienExodus(true, 2);
}
