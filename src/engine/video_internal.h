#pragma once
// Engine-internal: the SDL call that changes the video mode, replaceable so that a failing
// mode change can be exercised without a display.

#include <SDL/SDL.h>

using SetVideoModeCall = SDL_Surface* (*)(int width, int height, int bpp, Uint32 flags);
extern SetVideoModeCall sdlSetVideoMode;

// Counts every key and modifier as released, in SDL's tables and in ours; called once the
// events queued across a video-mode change have been dropped.
void forgetHeldKeys();
