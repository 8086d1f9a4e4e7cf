// Every faction's sight: the full recompute after light or sight changed, and the refresh of the
// spotted lists after a unit moved, fell, was hurt or changed side.

#include "battlescape/battle.h"
#include "world/factions/faction.h"
#include "world/sight/sight_map.h"

void Battle::recomputeVision() {
    // The views read the map's copy once; a unit whose view nothing changed keeps it.
    SightMap::Batch batch;
    for (Handle<Faction> h : factions)
        if (Faction* side = h.get()) side->refreshVision();
    sightDirty = false;
}

bool Battle::updateVision() {
    Faction* current = currentFaction.get();
    bool spotted = false;
    // The side whose turn it is comes last, so that its messages and labels follow the others'.
    for (Handle<Faction> h : factions) {
        Faction* side = h.get();
        if (side && side != current) spotted = side->updateSpotted(true) || spotted;
    }
    if (current) spotted = current->updateSpotted(true) || spotted;
    return spotted;
}
