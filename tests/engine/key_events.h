#pragma once
// Test support: SDL key events as the window delivers them, each carrying the modifiers held
// in SDL's key table (which the tests set by hand as the keyboard would).

#include <SDL/SDL.h>

inline SDL_Event keyEvent(int type, int sym) {
    const Uint8* keys = SDL_GetKeyState(nullptr);
    int mod = 0;
    if (keys[SDLK_LSHIFT]) mod |= KMOD_LSHIFT;
    if (keys[SDLK_RSHIFT]) mod |= KMOD_RSHIFT;
    if (keys[SDLK_LCTRL]) mod |= KMOD_LCTRL;
    if (keys[SDLK_RCTRL]) mod |= KMOD_RCTRL;
    if (keys[SDLK_LALT]) mod |= KMOD_LALT;
    if (keys[SDLK_RALT]) mod |= KMOD_RALT;
    SDL_Event e{};
    e.type = static_cast<Uint8>(type);
    e.key.type = static_cast<Uint8>(type);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    e.key.keysym.mod = static_cast<SDLMod>(mod);
    return e;
}
