// fuzz-links: engine
// Arbitrary bytes as the font-set list "_config.xt": its line reader and tokenizer must never
// crash, and every set they return has the number of sheets asked for.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/font.h"
#include "toolkit/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A line with the wrong count is FATAL; here it is only skipped, and nothing is written.
    JLog::setMinLevel(LOG_FATAL + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first byte picks the sets' size, as another engine set-up might.
    const int fontsPerSet = size ? data[0] % 5 : 3;
    std::istringstream in(text);
    for (const FontConfigLine& line : readFontConfig(in, fontsPerSet))
        if (line.sheets.size() != static_cast<size_t>(fontsPerSet)) std::abort();
    std::vector<std::string> values;
    splitConfigValues(text, values);
    return 0;
}
