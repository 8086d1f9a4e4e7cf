#include "game/gm.h"

#include "toolkit/log.h"

// The save game comes with the battle's saved form: until then nothing is written, and a load
// finds no game.
void GM::serialize() {}

bool GM::unserialize() {
    logError("Load failed, no saved game can be read yet", "GM::unserialize()");
    return false;
}
