#pragma once
// Name sets: first names by gender and last names from which human soldiers draw their
// personal names, each set in one style.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/compendium.h"

struct NamesetData {
    std::string tag;
    /// By genderType: None, Male, Female.
    std::array<std::vector<std::string>, 3> firstNames;
    std::vector<std::string> lastNames;
};

extern Compendium<NamesetData> namesetCompendium;
