#pragma once
// What the particles and sounds install below them: the battle's sound entries of battleHooks
// (positional sounds, the ambient sound system, sounds named by id in saved cells) and the
// listener of positional sounds, the player's nearest soldier. The game, the tools and the
// test mains of the layers above call this once at start-up.

void installEffectsHooks();

/// Stands in for the battlefield's particle engines until they exist: a projectile strikes
/// what stands at its end at once (the headless battle installs it).
void installBattleParticlesPending();
