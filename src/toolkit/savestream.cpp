#include "toolkit/savestream.h"

std::vector<std::string> missingDataObjects;
