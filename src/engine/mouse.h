#pragma once
// The pointer: its pixel and screen cell, and the console it hovers.

#include "toolkit/points.h"

class XConsole;

class XMouse {
public:
    Pos2D getCell() const { return Pos2D(cellX_, cellY_); }
    bool isHovering(const XConsole* console) const { return hover_ == console; }
    XConsole* getHover() const { return hover_; }

    void onMotion(int x, int y);
    /// Reads the pointer from SDL between motion events.
    void poll();
    void updateHover();
    /// A console that is being destroyed stops being the hover console.
    void forgetConsole(const XConsole* console);
    /// Moves the pointer to the bottom-right pixel of a screen cell.
    void warpToCell(const Pos2D& cell) { warpToCellXY(cell.x, cell.y); }
    void warpToCellXY(int x, int y);

private:
    int cellX_ = 0, cellY_ = 0;
    int pixelX_ = 0, pixelY_ = 0;
    XConsole* hover_ = nullptr;
};

extern XMouse* mouse;
