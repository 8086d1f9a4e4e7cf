#pragma once
// Stand-in for the head-up display until it exists: a plain console of its size and font.

#include "interface/console.h"

class PendingHud : public Console {
public:
    explicit PendingHud(XConsole* parent) : Console(parent, 20, 60, 120, 0, 1, true, -1) {}
    void show() override { setHidden(false); }
    void close() override { setHidden(true); }
};
