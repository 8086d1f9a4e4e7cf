#include "toolkit/savestream.h"

#include <algorithm>
#include <utility>

#include "toolkit/log.h"
#include "toolkit/printable.h"

std::vector<std::string> missingDataObjects;

namespace {

std::string savedFault;
int trustedReads = 0;

}  // namespace

TrustedSavedGame::TrustedSavedGame() {
    ++trustedReads;
}

TrustedSavedGame::~TrustedSavedGame() {
    --trustedReads;
}

bool TrustedSavedGame::active() {
    return trustedReads > 0;
}

bool refuseSaved(std::istream& in, const std::string& what) {
    if (savedFault.empty()) savedFault = what;
    return failRead(in);
}

std::string takeSavedFault() {
    return std::exchange(savedFault, std::string());
}

bool savedNumberWithin(std::istream& in, const std::string& field, int64_t value, int64_t lo, int64_t hi) {
    if ((value >= lo && value <= hi) || TrustedSavedGame::active()) return true;
    return refuseSaved(in, field + " " + std::to_string(value) + ", must be " + std::to_string(lo) + " to " +
                               std::to_string(hi));
}

void noteMissingDataObject(const std::string& tag) {
    if (std::find(missingDataObjects.begin(), missingDataObjects.end(), tag) == missingDataObjects.end())
        missingDataObjects.push_back(tag);
}

bool reportMissingDataObjects() {
    // A save's bytes, quoted: no control byte of a damaged save goes into the log.
    for (const std::string& tag : missingDataObjects)
        logNotice("Data missing for object \"" + printableText(tag) + "\"");
    return missingDataObjects.empty();
}
