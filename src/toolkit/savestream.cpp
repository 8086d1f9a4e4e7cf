#include "toolkit/savestream.h"

#include "toolkit/log.h"

std::vector<std::string> missingDataObjects;
std::string savedRecordFault;

bool refuseSavedRecord(std::istream& in, const std::string& what) {
    if (savedRecordFault.empty()) savedRecordFault = what;
    return failRead(in);
}

std::string savedRangeText(int64_t lo, int64_t hi) {
    return std::to_string(lo) + (lo < 0 ? " to " : "-") + std::to_string(hi);
}

bool savedNumberWithin(std::istream& in, const std::string& field, int64_t value, int64_t lo, int64_t hi) {
    if (value >= lo && value <= hi) return true;
    return refuseSavedRecord(in, field + " " + std::to_string(value) + " not in " + savedRangeText(lo, hi));
}

bool reportMissingDataObjects() {
    for (const std::string& tag : missingDataObjects) logNotice("Data missing for object \"" + tag + "\"");
    return missingDataObjects.empty();
}
