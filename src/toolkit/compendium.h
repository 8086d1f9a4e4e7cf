#pragma once
// Dataset records and enumerations found by name: the compendium lookups by tag, the sorted
// index of the 2-D particle templates and the name tables of the data files' enumerations.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "toolkit/log.h"

/// One dataset's records in file order; the compendium owns them. Most records begin with
/// their id (their index) and their tag, and the lookups below read `tag`.
template <typename T>
using Compendium = std::vector<std::unique_ptr<T>>;

/// The effects layer names its 2-D particle compendium here, so that getCompendiumObject can
/// point callers at the faster getParticle2D. Null (the default) disables the hint.
void setParticle2DCompendium(const void* compendium);
const void* getParticle2DCompendium();

namespace compendium_detail {
template <typename P>
auto* rawPointer(const P& p) {
    if constexpr (requires { p.get(); })
        return p.get();
    else
        return p;
}
template <typename C>
using RecordType = std::remove_pointer_t<decltype(rawPointer(std::declval<typename C::value_type>()))>;
}  // namespace compendium_detail

/// Index of the first record whose tag equals `tag` exactly, or -1. Logs nothing.
template <typename C>
int getCompendiumIndex(const C& compendium, std::string_view tag) {
    for (size_t i = 0; i < compendium.size(); ++i)
        if (compendium[i] && compendium[i]->tag == tag) return static_cast<int>(i);
    return -1;
}

/// getCompendiumIndex for records whose tag does not follow an id; the same search.
template <typename C>
int getNamedIndex(const C& records, std::string_view text) {
    return getCompendiumIndex(records, text);
}

/// The first record with this tag. A miss logs "Object not found: " and gives null.
template <typename C, typename R>
requires std::is_convertible_v < compendium_detail::RecordType<C>
*, R* > bool getCompendiumObject(const C& compendium, std::string_view tag, R*& out) {
    if (static_cast<const void*>(&compendium) == getParticle2DCompendium())
        logError("use getParticle2D() instead for faster seeking in particle2DCompendium",
                 "getCompendiumObject()");
    int index = getCompendiumIndex(compendium, tag);
    if (index < 0) {
        logError("Object not found: " + std::string(tag), "getCompendiumObject()");
        out = nullptr;
        return false;
    }
    out = compendium_detail::rawPointer(compendium[static_cast<size_t>(index)]);
    return true;
}

/// Tags in ascending byte order, with the compendium index of each: built once after the
/// 2-D particle templates are loaded, searched by getParticle2D.
struct SortedTagIndex {
    std::vector<std::string> tags;
    std::vector<int> indices;
};

/// The record with this tag through a sorted index. A miss, or an index entry that names no
/// record, logs "Compendium does not contain particle: " and gives null.
template <typename C, typename R>
requires std::is_convertible_v < compendium_detail::RecordType<C>
*, R* > bool getParticle2D(const C& compendium, const SortedTagIndex& index, std::string_view tag, R*& out) {
    out = nullptr;
    auto it =
        std::lower_bound(index.tags.begin(), index.tags.end(), tag,
                         [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
    size_t k = static_cast<size_t>(it - index.tags.begin());
    if (it != index.tags.end() && *it == tag && k < index.indices.size()) {
        int i = index.indices[k];
        if (i >= 0 && static_cast<size_t>(i) < compendium.size())
            out = compendium_detail::rawPointer(compendium[i]);
    }
    if (!out) {
        logError("Compendium does not contain particle: " + std::string(tag), "getParticle2D()");
        return false;
    }
    return true;
}

/// The names of one enumeration of the data files, indexed by value. A value equal to
/// `count` is the enumeration's "not set".
struct EnumNameTable {
    const char* const* names = nullptr;
    int count = 0;

    constexpr EnumNameTable() = default;
    constexpr EnumNameTable(const char* const* names_, int count_) : names(names_), count(count_) {}
    template <size_t N>
    constexpr EnumNameTable(const char* const (&array)[N]) : names(array), count(static_cast<int>(N)) {}

    /// The name of value v, or "" for a value outside the table.
    const char* nameOf(int v) const { return v >= 0 && v < count ? names[v] : ""; }
};

/// Index of the first name equal to key, or -1.
int lookupEnum(const char* const* names, int count, std::string_view key);
inline int lookupEnum(const EnumNameTable& table, std::string_view key) {
    return lookupEnum(table.names, table.count, key);
}
