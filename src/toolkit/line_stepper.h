#pragma once
// Integer line walkers (Bresenham) that move a point one step at a time from a start towards an
// end: the driving axis (the longest; ties to x, then y, then z) moves on every step, the others
// at most once. A step never looks at the end point: stepping past it continues the same line.
// The sub-cell walkers run on a finer lattice of n sub-cells per cell (lines of fire, particles)
// and report each step as a cell and a sub-cell.

#include "toolkit/points.h"

class Bresenham2DStepper {
public:
    virtual ~Bresenham2DStepper() = default;

    void init(int x1, int y1, int x2, int y2);
    void step();
    /// (dx, dy) from start to end.
    Pos2D getDelta() const { return Pos2D(dx_, dy_); }
    Pos2D getPos() const { return Pos2D(x_, y_); }

private:
    int errorY_ = 0;  ///< used while x drives
    int errorX_ = 0;  ///< used while y drives
    int ax_ = 0, ay_ = 0;
    int stepX_ = 0, stepY_ = 0;
    int dx_ = 0, dy_ = 0;
    int x_ = 0, y_ = 0;
};

class Bresenham2DStepperSubcell : public Bresenham2DStepper {
public:
    /// n sub-cells per cell; an n below 1 is an error and walks whole cells (n = 1).
    void init(int cellX1, int cellY1, int subX1, int subY1, int cellX2, int cellY2, int subX2, int subY2,
              int n);
    void init(const Pos2D& startCell, const Pos2D& startSub, const Pos2D& endCell, const Pos2D& endSub,
              int n);
    /// One step; true when the point has gone below 0 on an axis (its sub-cell is negative there).
    bool step(Pos2D& cell, Pos2D& sub);

private:
    int n_ = 1;
};

class Bresenham3DStepper {
public:
    virtual ~Bresenham3DStepper() = default;

    void init(int x1, int y1, int z1, int x2, int y2, int z2);
    void init(const Pos3D& from, const Pos3D& to) { init(from.x, from.y, from.z, to.x, to.y, to.z); }
    /// Advances and returns the new current point.
    Pos3D step();
    Pos3D getDelta() const { return Pos3D(dx_, dy_, dz_); }
    Pos3D getPos() const { return Pos3D(x_, y_, z_); }

private:
    int errorX_ = 0, errorY_ = 0, errorZ_ = 0;  ///< each used while another axis drives
    int ax_ = 0, ay_ = 0, az_ = 0;
    int stepX_ = 0, stepY_ = 0, stepZ_ = 0;
    int dx_ = 0, dy_ = 0, dz_ = 0;
    int x_ = 0, y_ = 0, z_ = 0;
};

class Bresenham3DStepperSubcell : public Bresenham3DStepper {
public:
    Bresenham3DStepperSubcell() = default;
    Bresenham3DStepperSubcell(const Pos3D& startCell, const Pos3D& startSub, const Pos3D& endCell,
                              const Pos3D& endSub, int n) {
        init(startCell, startSub, endCell, endSub, n);
    }

    /// n sub-cells per cell; an n below 1 is an error and walks whole cells (n = 1).
    void init(int cellX1, int cellY1, int cellZ1, int subX1, int subY1, int subZ1, int cellX2, int cellY2,
              int cellZ2, int subX2, int subY2, int subZ2, int n);
    void init(const Pos3D& startCell, const Pos3D& startSub, const Pos3D& endCell, const Pos3D& endSub,
              int n);
    /// One step; true when the point has gone below 0 on an axis (its sub-cell is negative there).
    bool step(Pos3D& cell, Pos3D& sub);

private:
    int n_ = 1;
};
