/*
 * Builds an object's own trait list from its material and its type, and looks traits up by kind.
 * Lookups scan from the front, so where a kind appears twice the earlier entry answers.
 */
#include "world/traits/traits.h"

#include <algorithm>

#include "data/material_data.h"

void buildTraits(TraitList& list, const MaterialData* material, const std::vector<Trait>& typeTraits) {
    list.clear();
    if (material)
        for (const Trait& t : material->traits) list.push_back(std::make_unique<Trait>(t));
    // The search covers type traits appended earlier too: a kind the type names twice, with
    // degrees 1 and 2, ends as one entry of degree 3. Duplicates within the material stay
    // separate.
    for (const Trait& t : typeTraits) {
        auto held = std::find_if(list.begin(), list.end(), [&](const auto& h) { return h->data == t.data; });
        if (held != list.end())
            (*held)->degree += t.degree;
        else
            list.push_back(std::make_unique<Trait>(t));
    }
}

Trait* findTrait(const TraitList& list, int traitId) {
    for (const auto& t : list)
        if (t->data && t->data->id == traitId) return t.get();
    return nullptr;
}

int traitDegree(const TraitList& list, int traitId) {
    const Trait* t = findTrait(list, traitId);
    return t ? t->degree : 0;
}

int traitDegreeByTag(const TraitList& list, const std::string& tag) {
    for (const auto& t : list)
        if (t->data && t->data->tag == tag) return t->degree;
    return 0;
}

void removeTraitObject(TraitList& list, const Trait* trait) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.get() == trait; });
    if (it != list.end()) list.erase(it);
}
