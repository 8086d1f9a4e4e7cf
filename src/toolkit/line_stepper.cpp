/*
 * Walks straight lines in whole numbers: init() fixes the slope and each step() moves the stored
 * point. init() keeps doubled deltas, step signs and starting error terms, and step() picks its
 * driving axis from those same deltas, so it touches just the error terms that init() seeded. The
 * sub-cell variants fold cell and sub-cell into one lattice number, hand the line to the base
 * walker, and split each new position again by the same n_.
 */
#include "toolkit/line_stepper.h"

#include <cstdlib>
#include <string>

#include "toolkit/log.h"

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

// A sub-cell count below 1 would divide by zero on every step.
int checkedSubcells(int n, const char* place) {
    if (n >= 1) return n;
    logError("Invalid sub-cell count " + std::to_string(n) + ", using 1", place);
    return 1;
}

}  // namespace

// Doubled deltas keep the starting bias, ax_ >> 1, a whole number, so a delta must fit in half the
// int range. A line from (0,0) to (4,2) gets ax_ 8, ay_ 4 and errorY_ 0.
void Bresenham2DStepper::init(int x1, int y1, int x2, int y2) {
    dx_ = x2 - x1;
    dy_ = y2 - y1;
    ax_ = 2 * std::abs(dx_);
    ay_ = 2 * std::abs(dy_);
    stepX_ = sign(dx_);
    stepY_ = sign(dy_);
    x_ = x1;
    y_ = y1;
    if (ax_ >= ay_)
        errorY_ = ay_ - (ax_ >> 1);
    else
        errorX_ = ax_ - (ay_ >> 1);
}

void Bresenham2DStepper::step() {
    if (ax_ >= ay_) {
        // The error is tested before this step's share is added. For (0,0) to (4,2) it reads 0,
        // -4, 0, -4, so y moves on steps 1 and 3: (1,1), (2,1), (3,2), (4,2). In a zero-length
        // line it stays 0 and the step signs are 0, so the point rests.
        if (errorY_ >= 0) {
            y_ += stepY_;
            errorY_ -= ax_;
        }
        x_ += stepX_;
        errorY_ += ay_;
    } else {
        if (errorX_ >= 0) {
            x_ += stepX_;
            errorX_ -= ay_;
        }
        y_ += stepY_;
        errorX_ += ax_;
    }
}

void Bresenham2DStepperSubcell::init(int cellX1, int cellY1, int subX1, int subY1, int cellX2, int cellY2,
                                     int subX2, int subY2, int n) {
    // Set before the scaling below, which uses it: cell 2, sub-cell 3 with n 4 becomes 11.
    n_ = checkedSubcells(n, "Bresenham2DStepperSubcell::init()");
    Bresenham2DStepper::init(cellX1 * n_ + subX1, cellY1 * n_ + subY1, cellX2 * n_ + subX2,
                             cellY2 * n_ + subY2);
}

void Bresenham2DStepperSubcell::init(const Pos2D& startCell, const Pos2D& startSub, const Pos2D& endCell,
                                     const Pos2D& endSub, int n) {
    init(startCell.x, startCell.y, startSub.x, startSub.y, endCell.x, endCell.y, endSub.x, endSub.y, n);
}

bool Bresenham2DStepperSubcell::step(Pos2D& cell, Pos2D& sub) {
    Bresenham2DStepper::step();
    const Pos2D p = getPos();
    // Division truncates toward zero: 11 with n_ 4 gives cell 2, sub-cell 3, while -1 gives cell
    // 0, sub-cell -1. Cell 0 alone can't tell 3 from -1, but the sub-cell's sign can.
    cell.set(p.x / n_, p.y / n_);
    sub.set(p.x % n_, p.y % n_);
    return sub.x < 0 || sub.y < 0;
}

void Bresenham3DStepper::init(int x1, int y1, int z1, int x2, int y2, int z2) {
    dx_ = x2 - x1;
    dy_ = y2 - y1;
    dz_ = z2 - z1;
    ax_ = 2 * std::abs(dx_);
    ay_ = 2 * std::abs(dy_);
    az_ = 2 * std::abs(dz_);
    stepX_ = sign(dx_);
    stepY_ = sign(dy_);
    stepZ_ = sign(dz_);
    x_ = x1;
    y_ = y1;
    z_ = z1;
    // These conditions must match those in step(), or it would read error terms left over from an
    // earlier line.
    if (ax_ >= ay_ && ax_ >= az_) {
        errorY_ = ay_ - (ax_ >> 1);
        errorZ_ = az_ - (ax_ >> 1);
    } else if (ay_ >= ax_ && ay_ >= az_) {
        errorX_ = ax_ - (ay_ >> 1);
        errorZ_ = az_ - (ay_ >> 1);
    } else {
        errorX_ = ax_ - (az_ >> 1);
        errorY_ = ay_ - (az_ >> 1);
    }
}

Pos3D Bresenham3DStepper::step() {
    if (ax_ >= ay_ && ax_ >= az_) {
        if (errorY_ >= 0) y_ += stepY_, errorY_ -= ax_;
        if (errorZ_ >= 0) z_ += stepZ_, errorZ_ -= ax_;
        x_ += stepX_;
        errorY_ += ay_;
        errorZ_ += az_;
    } else if (ay_ >= ax_ && ay_ >= az_) {
        // With y driving from (0,0,0) to (2,4,1), errorX_ starts at 0 and errorZ_ at -2, giving
        // (1,1,0), (1,2,1), (2,3,1), (2,4,1).
        if (errorX_ >= 0) x_ += stepX_, errorX_ -= ay_;
        if (errorZ_ >= 0) z_ += stepZ_, errorZ_ -= ay_;
        y_ += stepY_;
        errorX_ += ax_;
        errorZ_ += az_;
    } else {
        if (errorX_ >= 0) x_ += stepX_, errorX_ -= az_;
        if (errorY_ >= 0) y_ += stepY_, errorY_ -= az_;
        z_ += stepZ_;
        errorX_ += ax_;
        errorY_ += ay_;
    }
    return Pos3D(x_, y_, z_);
}

void Bresenham3DStepperSubcell::init(int cellX1, int cellY1, int cellZ1, int subX1, int subY1, int subZ1,
                                     int cellX2, int cellY2, int cellZ2, int subX2, int subY2, int subZ2,
                                     int n) {
    n_ = checkedSubcells(n, "Bresenham3DStepperSubcell::init()");
    Bresenham3DStepper::init(cellX1 * n_ + subX1, cellY1 * n_ + subY1, cellZ1 * n_ + subZ1,
                             cellX2 * n_ + subX2, cellY2 * n_ + subY2, cellZ2 * n_ + subZ2);
}

void Bresenham3DStepperSubcell::init(const Pos3D& startCell, const Pos3D& startSub, const Pos3D& endCell,
                                     const Pos3D& endSub, int n) {
    init(startCell.x, startCell.y, startCell.z, startSub.x, startSub.y, startSub.z, endCell.x, endCell.y,
         endCell.z, endSub.x, endSub.y, endSub.z, n);
}

bool Bresenham3DStepperSubcell::step(Pos3D& cell, Pos3D& sub) {
    const Pos3D p = Bresenham3DStepper::step();
    cell.set(p.x / n_, p.y / n_, p.z / n_);
    sub.set(p.x % n_, p.y % n_, p.z % n_);
    return sub.x < 0 || sub.y < 0 || sub.z < 0;
}
