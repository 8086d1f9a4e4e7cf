#pragma once
// How units and loose items enter the battle: a unit from its definition's tag, enrolled in a
// side with its computer control, armed item by item; an item laid on a cell. The rosters, the
// spawning scripts, the spawners, mutations and spawn effects all make units this way.

#include <string>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class Faction;
struct ItemData;

/// A unit of the first definition with the tag, on no cell, in no side, without AI. An unknown
/// tag is FATAL.
Handle<Entity> CREATE_ENTITY(const std::string& entityTag);
/// Enrols the unit; a side other than the player's organisation gives it an AI of the type (6
/// the definition's), unless computer units get none.
Handle<Entity> addToFaction(Handle<Entity> unit, Handle<Faction> faction, bool deferVision, int aiType);
/// One item into the unit's slot, loaded with the ammunition ("AUTO" the first compatible, empty
/// none). A failed check logs and gives nothing.
void ARM_ENTITY(Handle<Entity> unit, const std::string& weapon, const std::string& ammo,
                const std::string& slot);
/// An item (with ammunition) placed on the cell, whatever the cell holds; false when the cell
/// is off the map or a tag names nothing.
bool ADD_ITEM(int x, int y, int z, const ItemData* item, const ItemData* ammo);
bool ADD_ITEM(const Pos3D& position, const ItemData* item, const ItemData* ammo);
bool ADD_ITEM(int x, int y, int z, const std::string& itemTag, const std::string& ammoTag);
bool ADD_ITEM(const Pos3D& position, const std::string& itemTag, const std::string& ammoTag);
