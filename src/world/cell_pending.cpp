#include <algorithm>

#include "world/cell.h"
#include "world/item.h"

// Door groups and the sorted ground come with doors and items on the ground: until then a door
// opens alone and items lie in the order they were put down. Damage to cells comes with the
// destruction of the battlefield: until then every cell stays whole.

void Cell::openDoor() {
    if (Prop* door = prop.get(); door && door->isClosedDoor()) door->setOpenLook();
}

void Cell::addItem(Handle<Item> item) {
    items.push_back(item);
}

void Cell::removeItem(Handle<Item> item) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it != items.end()) items.erase(it);
}

bool Cell::takeDamage(int, int, bool, bool, int) {
    return false;
}
