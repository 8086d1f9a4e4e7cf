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
    if (hover_) {
        XConsole* old = hover_;
        hover_ = nullptr;
        old->hoverEnd();
    }
    if (c && c->hoverBegin()) hover_ = c;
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
