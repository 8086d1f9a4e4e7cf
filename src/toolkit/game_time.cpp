/*
 * Defines the shared clock values with constant initial readings, available before any step runs.
 */
#include "toolkit/game_time.h"

int32_t gameTime = 1;
int32_t frameStep = 0;
