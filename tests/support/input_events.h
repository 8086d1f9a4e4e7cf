#pragma once
// Test support: SDL's key and mouse-button events as the window delivers them to the command
// manager. A key event carries the modifiers held in SDL's key table (which the tests set by hand
// as the keyboard would) unless given others; a button event carries the pointer's pixel.

#include <SDL/SDL.h>

/// The modifiers held in SDL's key table, as SDL puts them into a key event.
inline int heldModifiers() {
    const Uint8* keys = SDL_GetKeyState(nullptr);
    int mod = 0;
    if (keys[SDLK_LSHIFT]) mod |= KMOD_LSHIFT;
    if (keys[SDLK_RSHIFT]) mod |= KMOD_RSHIFT;
    if (keys[SDLK_LCTRL]) mod |= KMOD_LCTRL;
    if (keys[SDLK_RCTRL]) mod |= KMOD_RCTRL;
    if (keys[SDLK_LALT]) mod |= KMOD_LALT;
    if (keys[SDLK_RALT]) mod |= KMOD_RALT;
    return mod;
}

/// SDL_KEYDOWN or SDL_KEYUP of a key symbol.
inline SDL_Event keyEvent(int type, int sym, int mod = heldModifiers()) {
    SDL_Event e{};
    e.type = static_cast<Uint8>(type);
    e.key.type = static_cast<Uint8>(type);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    e.key.keysym.mod = static_cast<SDLMod>(mod);
    return e;
}

/// SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP of a button (SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, and
/// the wheel's SDL_BUTTON_WHEELUP and SDL_BUTTON_WHEELDOWN) at a pixel of the window.
inline SDL_Event mouseButtonEvent(int type, int button, int x, int y) {
    SDL_Event e{};
    e.type = static_cast<Uint8>(type);
    e.button.type = static_cast<Uint8>(type);
    e.button.button = static_cast<Uint8>(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    return e;
}
