#pragma once
// The game's clock readings, shared by everything that paces itself on game time. They live
// here, below the engine, so toolkit pieces such as the animated noise can read them; the
// engine's clock is their only writer in the running game.

/// Milliseconds of game time of the update step in progress; 1 before the first step.
extern int gameTime;
/// Length of one update step in milliseconds; 0 before the first step.
extern int frameStep;
