#pragma once
// The 3-D line of cells that the head-up display draws and that light rays and area marks walk:
// a Bresenham line whose driving axis is x when its doubled delta is at least both others',
// otherwise z when y's is below the larger of x's and z's, otherwise y. Each other axis keeps
// an error that starts at its doubled delta less half the driving one's. The walker keeps its
// state in itself, so any number of lines may be walked at once.

#include <cstdlib>

#include "toolkit/points.h"

class DisplayLine {
public:
    DisplayLine(const Pos3D& from, const Pos3D& to) {
        const int d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
        for (int i = 0; i < 3; ++i) {
            a[i] = 2 * std::abs(d[i]);
            s[i] = d[i] > 0 ? 1 : d[i] < 0 ? -1 : 0;
        }
        c[0] = from.x, c[1] = from.y, c[2] = from.z;
        end[0] = to.x, end[1] = to.y, end[2] = to.z;
        if (a[0] >= a[1] && a[0] >= a[2]) {
            major = 0, minorA = 1, minorB = 2;
        } else if (a[1] < (a[0] > a[2] ? a[0] : a[2])) {
            major = 2, minorA = 0, minorB = 1;
        } else {
            major = 1, minorA = 0, minorB = 2;
        }
        errA = a[minorA] - a[major] / 2;
        errB = a[minorB] - a[major] / 2;
    }

    Pos3D pos() const { return Pos3D(c[0], c[1], c[2]); }
    int x() const { return c[0]; }
    int y() const { return c[1]; }
    int z() const { return c[2]; }
    /// The driving coordinate has reached the end's: the walk is over after this cell.
    bool atEnd() const { return c[major] == end[major]; }

    /// One step; returns the change of a grid index whose steps along x, y and z are the strides.
    int step(int strideX, int strideY, int strideZ) {
        const int stride[3] = {strideX, strideY, strideZ};
        int delta = 0;
        if (errA >= 0) {
            c[minorA] += s[minorA];
            delta += s[minorA] * stride[minorA];
            errA -= a[major];
        }
        if (errB >= 0) {
            c[minorB] += s[minorB];
            delta += s[minorB] * stride[minorB];
            errB -= a[major];
        }
        c[major] += s[major];
        delta += s[major] * stride[major];
        errA += a[minorA];
        errB += a[minorB];
        return delta;
    }
    void step() { step(0, 0, 0); }

private:
    int a[3], s[3], c[3], end[3];
    int major, minorA, minorB;
    int errA, errB;
};
