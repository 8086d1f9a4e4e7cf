#pragma once
// The traits a prop, cell, unit or item holds: owned copies of dataset traits, found by their
// kind. A trait's kind may appear more than once (abilities add traits); lookups give the
// first.

#include <memory>
#include <string>
#include <vector>

#include "data/trait_data.h"

struct MaterialData;

using TraitList = std::vector<std::unique_ptr<Trait>>;

/// Most traits one saved list may hold; far more than any object gathers in play.
inline constexpr uint32_t kMaxSavedTraits = 4096;

/// Copies of the material's traits in order (none without a material), then the type's: a
/// type trait whose kind is already held raises that trait's degree, else it is appended.
void buildTraits(TraitList& list, const MaterialData* material, const std::vector<Trait>& typeTraits);
/// The first trait of that kind id, or null.
Trait* findTrait(const TraitList& list, int traitId);
/// That trait's degree, or 0.
int traitDegree(const TraitList& list, int traitId);
/// The degree of the first trait whose kind has this tag, or 0.
int traitDegreeByTag(const TraitList& list, const std::string& tag);
/// Deletes the first entry that is this very trait; nothing when it is not held.
void removeTraitObject(TraitList& list, const Trait* trait);
