#include "world/world_objects.h"

#include <cstdlib>

#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/sight/sight_map.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

ObjectManager<Entity> entityManager;
ObjectManager<Item> itemManager;
ObjectManager<Prop> propManager;
ObjectManager<Faction> factionManager;

void clearWorldObjects() {
    entityManager.clear(true);
    itemManager.clear(true);
    propManager.clear(true);
    // Cells may still name the props that went.
    sightMap.markAll();
    factionManager.clear(true);
}

void releaseWorldObjectsAtExit() {
    // Handlers given to atexit run before the destructors of the statics built before them, so
    // registering at the first object (the records exist by then) puts the world's end first.
    static const bool registered = std::atexit(clearWorldObjects) == 0;
    (void)registered;
}
