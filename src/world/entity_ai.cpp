/*
 * The saved form is empty: nothing is written or read.
 */
#include "world/entity_ai.h"

EntityAI::EntityAI(std::istream&) {}

void EntityAI::serialize(std::ostream&) const {}
