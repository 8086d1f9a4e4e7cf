#pragma once
// What the abilities layer installs into the battle's hook table (battleHooks): the facts the
// world reads of a definition it holds by pointer. The game, the tools and the test mains of
// the layers above call this once at start-up.

void installAbilityHooks();
