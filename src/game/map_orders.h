#pragma once
// The orders given to the acting unit on the map and the debug commands: each works on the
// battle directly and shows its refusal as an interface message; CMap::input only picks them.

#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class Item;
class Prop;
class SpecialAbilityData;

/// The step of a move order: turns first, stands up first, then queues a walk of one cell (or
/// one level up or down where the ground asks for it); direction indexes facingVectors.
void stepOrder(Entity& actor, int direction);
/// Kneels down or stands up, telling which (or why not).
void kneelOrder(Entity& actor);
/// Holds time units back for an attack of the mode with the hand's weapon; the same mode again
/// clears the reservation.
void toggleReservation(Entity& actor, int hand, int mode);
/// The checks before a shot (modes 1 to 3), a blow (0) or a throw (5) with the hand's item, in
/// their order; the item when every one passes, else null with the refusal shown.
Handle<Item> attackOrder(Entity& actor, int hand, int mode);
/// Moves the unit at once to the cell when its footprint fits in the map and is free.
bool teleportOrder(Entity& actor, const Pos3D& to);
/// The battle's relations between factions as lines of text: a header and one row a faction.
std::vector<std::string> relationLines();
/// A raw On/Off message on the message strip: the label, then "On" or "Off".
void showToggleMessage(const std::string& label, bool on);
/// The interface message of an ability the actor may not use now, by its use validity (1 to 6):
/// the refusal names the prop or unit worked on, the item in use or the ability.
void showSaValidityMsg(int validity, Entity& actor, const Item* item, const SpecialAbilityData* ability,
                       const Prop* prop, const Entity* entity);
