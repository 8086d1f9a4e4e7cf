#pragma once
// Traits: named properties that items, units, props and cells carry with a degree.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/compendium.h"

struct TraitData {
    int id = 0;
    std::string tag;
};

/// A trait as an object carries it.
struct Trait {
    const TraitData* data = nullptr;
    int degree = 1;
};

extern Compendium<TraitData> traitCompendium;

/// Reads a trait list field ("-", or tags joined by "|", each with an optional degree in
/// parentheses) into traits. Bad syntax and unknown traits are fatal; a trait already in the
/// list warns and keeps the first degree. `column` names the field in number warnings.
void parseTraitList(const std::string& place, int lineNumber, const std::string& field,
                    const std::string& tag, std::vector<Trait>& traits, int column = -1);
