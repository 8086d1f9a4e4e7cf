// fuzz-links: data
// Arbitrary bytes as the props dataset: loads, or stops at one FATAL entry.
#include "data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    datafuzz::run(data, size, DataLoaders::loadProps, datafuzz::Context::Materials,
                  DataLoaders::processProps);
    return 0;
}
