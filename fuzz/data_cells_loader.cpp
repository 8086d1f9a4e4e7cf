// fuzz-links: data
// Arbitrary bytes as the cells dataset: loads, or stops at one FATAL entry.
#include "data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    datafuzz::run(data, size, DataLoaders::loadCells, datafuzz::Context::Props, DataLoaders::processCells);
    return 0;
}
