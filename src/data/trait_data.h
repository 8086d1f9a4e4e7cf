#pragma once
// Traits: named properties that items, units, props and cells carry with a degree.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/compendium.h"
#include "toolkit/savestream.h"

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

/// The largest degree, either way, that a saved trait may hold. The abilities change degrees
/// without a limit of their own (ADD, MULT and SET), and the scanner sums the degrees of every
/// object in a column; no battle comes near a million.
inline constexpr int32_t kMaxSavedTraitDegree = 1'000'000;

/// A carried trait's saved form: its TraitData as a compendium reference, then the degree (4
/// bytes). A trait always names its type, so a stored absent reference is a damaged save, and
/// a degree beyond kMaxSavedTraitDegree either way is refused with its trait named.
template <>
struct SavedForm<Trait> {
    static void write(std::ostream& out, const Trait& trait) {
        writeCompendiumRef(out, trait.data);
        writeBinary(out, static_cast<int32_t>(trait.degree));
    }
    static std::unique_ptr<Trait> read(std::istream& in) {
        auto trait = std::make_unique<Trait>();
        int32_t degree;
        if (!readCompendiumRef(in, trait->data, traitCompendium)) return trait;
        if (!trait->data) {
            refuseSaved(in, "a trait that names no trait record");
            return trait;
        }
        if (!readBinary(in, degree)) {
            failRead(in);
            return trait;
        }
        if (!savedNumberWithin(in, "trait " + trait->data->tag + " degree", degree, -kMaxSavedTraitDegree,
                               kMaxSavedTraitDegree))
            return trait;
        trait->degree = degree;
        return trait;
    }
};

/// Reads a trait list field ("-", or tags joined by "|", each with an optional degree in
/// parentheses) into traits. Bad syntax and unknown traits are fatal; a trait already in the
/// list warns and keeps the first degree. `column` names the field in number warnings.
void parseTraitList(const std::string& place, int lineNumber, const std::string& field,
                    const std::string& tag, std::vector<Trait>& traits, int column = -1);
