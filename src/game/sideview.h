#pragma once
// The side view: a vertical slice of the battle map, one row per level, the top level on top,
// shown above or below the drawn map while an explosion spreads (the map row through it) or
// while a fire preview is on (the columns the previewed line crosses).

#include "interface/console.h"

class CMap;

class CSideview : public Console {
public:
    explicit CSideview(CMap* map);
    /// The places directly above and below the drawn map, clipped into the map console.
    void computePositions();
    void render() override;

    Pos2D abovePos{-1, -1};
    Pos2D belowPos{-1, -1};

private:
    void drawCell(const Pos3D& c, int col, int row);
    CMap* map_;
};

extern CSideview* sideviewConsole;
