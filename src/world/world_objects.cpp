#include "world/world_objects.h"

#include "world/entity.h"
#include "world/faction.h"
#include "world/item.h"
#include "world/prop.h"

ObjectManager<Entity> entityManager;
ObjectManager<Item> itemManager;
ObjectManager<Prop> propManager;
ObjectManager<Faction> factionManager;

void clearWorldObjects() {
    entityManager.clear(true);
    itemManager.clear(true);
    propManager.clear(true);
    factionManager.clear(true);
}
