#pragma once
// Where a spawned or teleported object goes when the wanted cell cannot take it: a flood from
// the wanted cell, cheapest first up to a cost of 10, collecting every cell the object may take,
// and a pick among the cheapest. Also the destination tests of the teleport effects.

#include <vector>

#include "toolkit/handles.h"
#include "toolkit/path_cost.h"
#include "toolkit/points.h"

class Entity;
class Prop;
class SpecialAbilityEffect;
struct EntityData;
struct ItemData;
struct PropData;

/// The cost limit every effect searches with.
inline constexpr int kPlacementSearchLimit = 10;

/// The accepted cells of the last search in the order the flood reached them, and the cost of
/// each (non-decreasing).
extern std::vector<Pos3D> saCandidatePositions;
extern std::vector<int> saCandidateDistances;

/// The subject of a teleport search; both candidate lists are emptied.
void saSearchSetSubject(const SpecialAbilityEffect& effect, Handle<Entity> entity, const Pos3D& origin);
void saSearchSetSubject(const SpecialAbilityEffect& effect, Handle<Prop> prop, const Pos3D& origin);
/// The subject of a spawn search; both candidate lists are emptied.
void saSearchSetSpawn(const SpecialAbilityEffect& effect, const EntityData* entity);
void saSearchSetSpawn(const SpecialAbilityEffect& effect, const PropData* prop);
void saSearchSetSpawn(const SpecialAbilityEffect& effect, const ItemData* item);
/// The flood from the wanted cell with one of the five cost objects below.
void saSearchRun(const Pos3D& wanted, Cartographer3DDijkstraCost& cost);
/// The cheapest candidates become the range to pick from; nothing without candidates.
void saSearchCountNearest();
/// The first index and the last (inclusive) of the cheapest candidates.
int saSearchFirst();
int saSearchLast();
/// One of the cheapest candidates: the first in the viewer's view after a shuffle (with the
/// runtime generator), else one drawn at random. Only after saSearchCountNearest found some.
void saSearchPickNearest(Handle<Entity> viewer, Pos3D& out);

/// The five searches: teleporting a unit or a prop (honouring NO_VERTICAL), spawning a unit, a
/// prop or an item.
extern Cartographer3DDijkstraCost& saTeleportEntityCost;
extern Cartographer3DDijkstraCost& saTeleportPropCost;
extern Cartographer3DDijkstraCost& saSpawnEntityCost;
extern Cartographer3DDijkstraCost& saSpawnPropCost;
extern Cartographer3DDijkstraCost& saSpawnItemCost;

/// -1 when the destination takes the teleported object, else the interface message that says
/// why not: 119 the place it is, 120 blocked or occupied, 121 a level change it may not make,
/// 122 nothing to stand on, 123 out of sight.
int isValidTeleportEntityPos(const SpecialAbilityEffect& effect, const Entity& entity, const Pos3D& from,
                             const Pos3D& to);
int isValidTeleportPropPos(const SpecialAbilityEffect& effect, const Prop& prop, const Pos3D& from,
                           const Pos3D& to);
int isValidTeleportItemPos(const SpecialAbilityEffect& effect, const Pos3D& from, const Pos3D& to);
