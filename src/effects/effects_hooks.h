#pragma once
// What the particles and sounds install below them: the battle's sound entries of battleHooks
// (positional sounds, sounds without a position, the ambient sound system, sounds named by id in
// saved cells) and the listener of positional sounds, the player's nearest soldier. The game,
// the tools and the test mains of the layers above call this once at start-up.

void installEffectsHooks();
