#pragma once
// The datasets in the one order the game loads them. A dataset may look up records of any
// dataset above it and names those below it only through the pending lists. Loaders of the
// layers above data (sounds, particles, help and messages, special abilities) are filled in
// by those layers with registerDatasetLoader before the game loads its data.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// What the count line after a dataset says.
enum class CountLine {
    Records,          ///< "..." + count + " " + display name + " loaded"
    LoadingComplete,  ///< "...Loading complete" (no count)
};

/// A test of whether a loaded record has a text in one field.
using FieldLookup = std::function<bool(const std::string& text)>;
/// Lookups by field name.
using FieldLookups = std::map<std::string, FieldLookup>;

struct DatasetEntry {
    int number = 0;
    const char* displayName = "";
    /// Begins with "core/" (opened as is) or "/" (behind the data folder).
    const char* path = "";
    /// Reads the file into its compendium; empty while the dataset's loader is not built.
    std::function<bool(const std::string& path)> load;
    /// The records loaded, for the count line.
    std::function<size_t()> count;
    /// Runs right after the count line; empty when the dataset has none.
    std::function<void()> process;
    /// Empties the pending lists the dataset's loader fills, once every dataset is loaded.
    std::function<void()> clearPending;
    CountLine countLine = CountLine::Records;
    /// How the data checker finds a loaded record by a field ("tag", "name", ...): whether one
    /// has that text in that field. Empty for datasets that cannot be searched.
    FieldLookups lookups;

    bool built() const { return static_cast<bool>(load); }
    /// The path the loader receives: a "core" path unchanged, else the data folder + path.
    std::string fullPath() const;
};

/// The 26 datasets in loading order (entry k is dataset k + 1).
std::vector<DatasetEntry>& datasetTable();

/// Fills in a dataset's loader, record count, processing step and pending-list clearer (each
/// may be empty but the loader). `number` is the dataset's place in the order, 1 to 26.
void registerDatasetLoader(int number, std::function<bool(const std::string&)> load,
                           std::function<size_t()> count, std::function<void()> process = {},
                           std::function<void()> clearPending = {});

/// Fills in how the data checker finds the records of a dataset, by field.
void registerDatasetLookups(int number, FieldLookups lookups);

/// The lookups of a compendium: "tag", and "name" where records have a display name. Callers
/// that look records up name one of these in required.txt.
template <class C>
FieldLookups fieldLookups(const C& compendium) {
    FieldLookups lookups;
    lookups["tag"] = [&compendium](const std::string& text) {
        for (const auto& r : compendium)
            if (r && r->tag == text) return true;
        return false;
    };
    if constexpr (requires { compendium.front()->name; }) {
        lookups["name"] = [&compendium](const std::string& text) {
            for (const auto& r : compendium)
                if (r && r->name == text) return true;
            return false;
        };
    }
    return lookups;
}
