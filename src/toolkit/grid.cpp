/*
 * Vets grid sizes before cells are allocated: saved sides are checked singly and then by their
 * product, while a caller's negative size is logged and becomes 0.
 */
#include "toolkit/grid.h"

namespace grid_detail {

bool readSizes(std::istream& in, int* sizes, int count, const int* limits) {
    int64_t cells = 1;
    for (int i = 0; i < count; ++i) {
        int32_t v;
        if (!readLE32(in, v)) return failRead(in);
        if (v < 0 || v > kMaxGridSide || v > limits[i])
            return refuseSaved(in, "a grid side of " + intToString(v) + ", must be 0 to " +
                                       intToString(std::min(kMaxGridSide, limits[i])));
        sizes[i] = v;
        cells *= v;
    }
    // Sides within their limits can still multiply too far: 1024 x 1024 x 16 just passes, 1024 x
    // 1024 x 17 is refused.
    return cells <= kMaxGridCells || refuseSaved(in, "a grid of " + std::to_string(cells) +
                                                         " cells, at most " + std::to_string(kMaxGridCells));
}

int checkedSize(int size, const char* place) {
    if (size >= 0) return size;
    logError("Negative grid size " + intToString(size) + " taken as 0", place);
    return 0;
}

}  // namespace grid_detail
