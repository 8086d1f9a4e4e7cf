#pragma once
// The four object managers of the battle: every unit, item, prop and faction is owned by its
// manager from creation until it is destroyed, and named everywhere else by a handle.

#include "toolkit/handles.h"

class Entity;
class Item;
class Prop;
class Faction;

extern ObjectManager<Entity> entityManager;
extern ObjectManager<Item> itemManager;
extern ObjectManager<Prop> propManager;
extern ObjectManager<Faction> factionManager;

/// Destroys every object of the four managers.
void clearWorldObjects();
/// Called by every object that points into the dataset records: the first call arranges for the
/// four managers to be emptied when the program ends (whatever way it ends, a FATAL entry
/// included), before the records made earlier are freed.
void releaseWorldObjectsAtExit();
