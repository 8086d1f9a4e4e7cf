#include "toolkit/savestream.h"

#include <utility>

#include "toolkit/log.h"

std::vector<std::string> missingDataObjects;

namespace {

std::string savedFault;

}  // namespace

bool refuseSaved(std::istream& in, const std::string& what) {
    if (savedFault.empty()) savedFault = what;
    return failRead(in);
}

std::string takeSavedFault() {
    return std::exchange(savedFault, std::string());
}

bool reportMissingDataObjects() {
    for (const std::string& tag : missingDataObjects) logNotice("Data missing for object \"" + tag + "\"");
    return missingDataObjects.empty();
}
