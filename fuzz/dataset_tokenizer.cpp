// fuzz-links: data
// Arbitrary bytes through the dataset line reader, the tokenizer and the field readers.
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    datafuzz::freshLog();
    std::string path = datafuzz::writeScratch("tokens", data, size);
    DatasetFile file(path, "Fuzz");
    while (file.nextRecord()) {
        for (const std::string& f : file.fields()) {
            parseIntOrNone(f);
            parseFloatOrNone(f);
            decodeMapKey(f);
            decodeAsciiType(f);
            std::string name = f, degree;
            splitNameAndDegree(name, degree);
            IntRange range;
            parseSAValue(f, range);
            parseSAExactValue(f, range);
        }
    }
    // The tokenizer on the raw bytes as one line, line feeds and all.
    std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    splitDataValues(line, fields);
    return 0;
}
