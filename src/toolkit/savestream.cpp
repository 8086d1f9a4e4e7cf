#include "toolkit/savestream.h"

#include "toolkit/log.h"

std::vector<std::string> missingDataObjects;

bool reportMissingDataObjects() {
    for (const std::string& tag : missingDataObjects) logNotice("Data missing for object \"" + tag + "\"");
    return missingDataObjects.empty();
}
