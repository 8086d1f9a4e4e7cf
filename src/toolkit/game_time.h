#pragma once
// The game's clock readings, shared by everything that paces itself on game time. They live
// here, below the engine, so toolkit pieces such as the animated noise can read them; the
// engine's clock (XClock) is their only writer in the running game.

#include <cstdint>

/// Game time of the update step in progress, in ms; 1 before the first step.
extern int32_t gameTime;
/// Length of an update step in ms; 0 before the first step, then 14.
extern int32_t frameStep;
