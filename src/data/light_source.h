#pragma once
// A light carried by props, items, armours and units.

struct LightSource {
    int intensity = 0;
    int radius = 0;
    bool on = false;
};
