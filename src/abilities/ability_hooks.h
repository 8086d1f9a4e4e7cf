#pragma once
// The one start-up call of the abilities layer: it installs the layer's entries of the battle's
// hook table (battleHooks), through which the world and the battle reach the abilities they
// hold by pointer. The game, the tools and the test mains of the layers above call it once;
// the world's and the battle's own tests run without it, on their recording fakes.

/// Installs the facts the world reads of a definition: id, tag, trigger type, the two use
/// limits, the saved reference and the held items a use consumes; the stat modifier (an
/// armour's view range); the area, trigger and delayed-mutation entries.
void installAbilityHooks();
