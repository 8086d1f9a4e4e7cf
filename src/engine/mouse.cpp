#include "engine/mouse.h"

#include <SDL/SDL.h>

#include "engine/console.h"
#include "engine/engine.h"
#include "engine/root.h"

void XMouse::onMotion(int x, int y) {
    pixelX_ = x;
    pixelY_ = y;
    cellX_ = engine.pixelToCellX(x);
    cellY_ = engine.pixelToCellY(y);
    updateHover();
}

void XMouse::poll() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    onMotion(x, y);
}

void XMouse::updateHover() {
    XConsole* root = engine.getRootConsole();
    XConsole* c = root ? root->findConsoleAt(getCell()) : nullptr;
    if (c == hover_) return;
    // A hoverEnd may close other consoles, even the one the pointer has just moved onto (a
    // button closing its own tooltip): held, nothing is deleted before both calls are done,
    // and the console under the pointer is looked for again once the old hover has ended.
    XTreeHold hold;
    if (hover_) {
        XConsole* old = hover_;
        hover_ = nullptr;
        old->hoverEnd();
        c = root ? root->findConsoleAt(getCell()) : nullptr;
    }
    if (!c) return;
    // Set first, so that a console closing itself in hoverBegin is forgotten like any other.
    hover_ = c;
    if (!c->hoverBegin() && hover_ == c) hover_ = nullptr;
}

void XMouse::forgetConsole(const XConsole* console) {
    if (hover_ == console) hover_ = nullptr;
}

void XMouse::warpToCellXY(int x, int y) {
    cellX_ = x;
    cellY_ = y;
    SDL_WarpMouse(static_cast<Uint16>(engine.getOffsetX() + engine.getGlyphWidth() * (x + 1) - 1),
                  static_cast<Uint16>(engine.getOffsetY() + engine.getGlyphHeight() * (y + 1) - 1));
    updateHover();
}
