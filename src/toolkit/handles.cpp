/*
 * Gives the shared generation counter its one definition.
 */
#include "toolkit/handles.h"

// From 0, the first assign yields generation 1.
uint32_t handleGenerationCounter = 0;
