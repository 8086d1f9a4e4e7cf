#pragma once
// The save game's building blocks: little-endian value images, counted lists, optional owned
// objects, fixed arrays and references to dataset records. Every writer has a reader that
// consumes exactly its bytes.
//
// Saves come from disk and may be damaged, so every reader checks the stream after each read
// and bounds every stored count before it allocates: on any failure it returns false, sets
// the stream's fail state (so the rest of the load fails too) and leaves its destination as
// it was, never holding a partial object.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "toolkit/bytes.h"
#include "toolkit/points.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"

/// Most items a saved counted list may hold; more is a damaged save.
constexpr uint32_t kMaxSavedCount = 1u << 20;

/// Tags that a loaded save names and the datasets lack; the game's load empties it before
/// reading and fails when it is not empty at the end of the whole load.
extern std::vector<std::string> missingDataObjects;

/// Notes a tag the datasets lack for the load's report, once however often the save names it:
/// the report names what the data lacks, one notice a record, not one a reference (a save names
/// a unit kind, an ability or a message once for every unit, item or line that has it).
void noteMissingDataObject(const std::string& tag);

/// Logs each tag of missingDataObjects as the NOTICE "Data missing for object "TAG"" (the tag
/// as printableText writes it: a save's bytes put no control byte into the log); true
/// when there was none. The game's load calls it once after the last section of the save, so
/// a tag missing anywhere in the save fails the load.
bool reportMissingDataObjects();

/// Marks a load as failed: the stream's fail state, and false for the caller to return.
inline bool failRead(std::istream& in) {
    in.setstate(std::ios::failbit);
    return false;
}

/// Refuses a record that arrived whole but holds what play cannot take: `what` names the field,
/// its value and what it must be ("facing 8, must be 0 to 7"). Fails the stream like failRead
/// and notes the reason for whoever reports the refusal; the first reason noted stands, since
/// the innermost reader is the one that knows the field. A read whose bytes merely ran out
/// fails through failRead and notes nothing, so that its reporter can say it ends early. A
/// reporter that takes the reason into a line of its own notes that line for the one above.
bool refuseSaved(std::istream& in, const std::string& what);
/// The reason noted since it was last taken, cleared; empty when the bytes only ran out. A
/// reader that reports a refusal takes it to name it, and one that starts a save takes it first
/// so that nothing of an earlier read is named.
std::string takeSavedFault();

/// A saved number within lo..hi passes; one outside is refused through refuseSaved, naming the
/// field, the value and the range ("smoke 2147483647, must be 0 to 15"). While a
/// TrustedSavedGame lives every number passes.
bool savedNumberWithin(std::istream& in, const std::string& field, int64_t value, int64_t lo, int64_t hi);

/// While one lives, the game reads back a game it kept itself: the bounds drawn around what play
/// makes, and the checks that the parts of a save belong together, do not apply (a state play
/// made must never cost the player the game). What could not be read at all still fails.
class TrustedSavedGame {
public:
    TrustedSavedGame();
    ~TrustedSavedGame();
    TrustedSavedGame(const TrustedSavedGame&) = delete;
    TrustedSavedGame& operator=(const TrustedSavedGame&) = delete;
    /// Whether one lives now.
    static bool active();
};

// Plain values. A reader leaves the value unchanged when the stream ends early.
inline void writeBinary(std::ostream& out, int32_t v) {
    writeLE32(out, v);
}
inline void writeBinary(std::ostream& out, uint32_t v) {
    writeLE32(out, v);
}
inline void writeBinary(std::ostream& out, float v) {
    writeLE32(out, std::bit_cast<uint32_t>(v));
}
inline void writeBinary(std::ostream& out, bool v) {
    out.put(v ? 1 : 0);
}
inline void writeBinary(std::ostream& out, char v) {
    out.put(v);
}
inline void writeBinary(std::ostream& out, unsigned char v) {
    out.put(static_cast<char>(v));
}
inline void writeBinary(std::ostream& out, const Pos2D& v) {
    v.write(out);
}
inline void writeBinary(std::ostream& out, const Pos3D& v) {
    v.write(out);
}
template <typename E>
requires std::is_enum_v<E> &&(sizeof(E) == 4) void writeBinary(std::ostream& out, E v) {
    writeLE32(out, static_cast<uint32_t>(v));
}
/// A pointer has no saved image (it would otherwise pass as a bool): owned objects go through
/// writeOptional, dataset records through writeCompendiumRef.
template <typename T>
void writeBinary(std::ostream& out, T* v) = delete;

inline bool readBinary(std::istream& in, int32_t& v) {
    return readLE32(in, v);
}
inline bool readBinary(std::istream& in, uint32_t& v) {
    return readLE32(in, v);
}
inline bool readBinary(std::istream& in, float& v) {
    uint32_t u;
    if (!readLE32(in, u)) return false;
    v = std::bit_cast<float>(u);
    return true;
}
inline bool readBinary(std::istream& in, unsigned char& v) {
    char c;
    if (!in.get(c)) return false;
    v = static_cast<unsigned char>(c);
    return true;
}
inline bool readBinary(std::istream& in, char& v) {
    return static_cast<bool>(in.get(v));
}
/// Any non-zero byte is true: a bool is never read as a memory image.
inline bool readBinary(std::istream& in, bool& v) {
    unsigned char c;
    if (!readBinary(in, c)) return false;
    v = c != 0;
    return true;
}
inline bool readBinary(std::istream& in, Pos2D& v) {
    return v.read(in);
}
inline bool readBinary(std::istream& in, Pos3D& v) {
    return v.read(in);
}
/// The raw value, unchecked: the caller tests it against the enumeration's range.
template <typename E>
requires std::is_enum_v<E> &&(sizeof(E) == 4) bool readBinary(std::istream& in, E& v) {
    uint32_t u;
    if (!readLE32(in, u)) return false;
    v = static_cast<E>(u);
    return true;
}

/// How an owned object of the world writes itself and is rebuilt from a stream: by default
/// its `serialize` (output stream) and its constructor from an input stream. A kind whose
/// operations have other names specialises this.
template <typename T>
struct SavedForm {
    static void write(std::ostream& out, const T& object) { object.serialize(out); }
    static std::unique_ptr<T> read(std::istream& in) { return std::make_unique<T>(in); }
};

namespace savestream_detail {

/// An item of a list or array: a plain value, or a record with `write` / `read` (stream).
template <typename T>
void writeItem(std::ostream& out, const T& v) {
    if constexpr (requires { writeBinary(out, v); })
        writeBinary(out, v);
    else
        v.write(out);
}

template <typename T>
bool readItem(std::istream& in, T& v) {
    if constexpr (requires { readBinary(in, v); }) {
        if (!readBinary(in, v)) return failRead(in);
    } else {
        v.read(in);
    }
    return in.good() || failRead(in);
}

/// Reads a stored count and refuses one above limit.
inline bool readCount(std::istream& in, uint32_t& count, uint32_t limit) {
    if (!readLE32(in, count)) return failRead(in);
    return count <= limit || refuseSaved(in, "a list of " + std::to_string(count) + " entries, at most " +
                                                 std::to_string(limit));
}

/// The built object when the stream still holds after its constructor, else null.
template <typename T>
std::unique_ptr<T> readObject(std::istream& in) {
    if (!in.good()) return nullptr;
    std::unique_ptr<T> object = SavedForm<T>::read(in);
    if (!object || !in.good()) {
        failRead(in);
        return nullptr;
    }
    return object;
}

}  // namespace savestream_detail

/// Counted list: count, then each item (32-bit integers, handles, points and the like).
template <typename T>
void writeVector(std::ostream& out, const std::vector<T>& list) {
    writeLE32(out, static_cast<uint32_t>(list.size()));
    for (const T& v : list) savestream_detail::writeItem(out, v);
}

/// Appends the stored items to list. Refuses a count above limit.
template <typename T>
bool readVector(std::istream& in, std::vector<T>& list, uint32_t limit = kMaxSavedCount) {
    uint32_t count;
    if (!savestream_detail::readCount(in, count, limit)) return false;
    // Grows as items arrive, so a damaged count costs nothing before the short read shows.
    std::vector<T> read;
    for (uint32_t i = 0; i < count; ++i) {
        T v{};
        if (!savestream_detail::readItem(in, v)) return false;
        read.push_back(std::move(v));
    }
    list.insert(list.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return true;
}

/// Counted list of owned objects, each in its SavedForm; every entry must be set.
template <typename T>
void writeObjectVector(std::ostream& out, const std::vector<std::unique_ptr<T>>& list) {
    writeLE32(out, static_cast<uint32_t>(list.size()));
    for (const auto& p : list) SavedForm<T>::write(out, *p);
}

template <typename T>
bool readObjectVector(std::istream& in, std::vector<std::unique_ptr<T>>& list,
                      uint32_t limit = kMaxSavedCount) {
    uint32_t count;
    if (!savestream_detail::readCount(in, count, limit)) return false;
    std::vector<std::unique_ptr<T>> read;
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<T> object = savestream_detail::readObject<T>(in);
        if (!object) return false;
        read.push_back(std::move(object));
    }
    list.insert(list.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return true;
}

/// Presence byte, then the object's SavedForm when present.
template <typename T>
void writeOptional(std::ostream& out, const T* object) {
    writeBinary(out, object != nullptr);
    if (object) SavedForm<T>::write(out, *object);
}

template <typename T>
void writeOptional(std::ostream& out, const std::unique_ptr<T>& object) {
    writeOptional(out, object.get());
}

/// On success object holds the read object, or null when none was stored.
template <typename T>
bool readOptional(std::istream& in, std::unique_ptr<T>& object) {
    bool present;
    if (!readBinary(in, present)) return failRead(in);
    if (!present) {
        object.reset();
        return true;
    }
    std::unique_ptr<T> read = savestream_detail::readObject<T>(in);
    if (!read) return false;
    object = std::move(read);
    return true;
}

/// Fixed array: its length, then each item.
template <typename T>
void writeArray(std::ostream& out, const T* array, int count) {
    writeLE32(out, static_cast<int32_t>(count));
    for (int i = 0; i < count; ++i) savestream_detail::writeItem(out, array[i]);
}

template <typename T, size_t N>
void writeArray(std::ostream& out, const T (&array)[N]) {
    writeArray(out, array, static_cast<int>(N));
}

/// A stored length other than the array's is a damaged save; the array is only changed when
/// every item arrived.
template <typename T>
bool readArray(std::istream& in, T* array, int count) {
    int32_t stored;
    if (!readLE32(in, stored)) return failRead(in);
    if (stored != count)
        return refuseSaved(
            in, "an array of " + std::to_string(stored) + " values, must be " + std::to_string(count));
    std::vector<T> read(static_cast<size_t>(count));
    for (T& v : read)
        if (!savestream_detail::readItem(in, v)) return false;
    for (int i = 0; i < count; ++i) array[i] = std::move(read[static_cast<size_t>(i)]);
    return true;
}

template <typename T, size_t N>
bool readArray(std::istream& in, T (&array)[N]) {
    return readArray(in, array, static_cast<int>(N));
}

template <typename T, size_t N>
void writeArray(std::ostream& out, const std::array<T, N>& array) {
    writeArray(out, array.data(), static_cast<int>(N));
}

template <typename T, size_t N>
bool readArray(std::istream& in, std::array<T, N>& array) {
    return readArray(in, array.data(), static_cast<int>(N));
}

/// A dataset record: presence byte, then its id and its tag.
template <typename T>
void writeCompendiumRef(std::ostream& out, const T* record) {
    writeBinary(out, record != nullptr);
    if (!record) return;
    writeLE32(out, static_cast<int32_t>(record->id));
    writeString(out, record->tag);
}

/// How much of a saved tag a refusal quotes.
constexpr size_t kQuotedSavedTag = 24;

/// A saved reference to a dataset record as the save holds it.
struct SavedRecordRef {
    uint32_t id = 0;
    std::string tag;
};

/// Reads a reference's presence byte and, when it is set, its id and tag (`ref` empty when none
/// was stored). False (the stream failed) on a short read or a tag past the text bound.
bool readSavedRecordRef(std::istream& in, std::optional<SavedRecordRef>& ref);

/// A saved tag that no record of its compendium bears. One holding a control byte, where no
/// record of its kind holds one (`kindHoldsControlBytes`), is damage refused here: read on as a
/// missing record, a tag whose length was raised swallowed the bytes after it and the load named
/// the wrong cause. Any other tag is noted in missingDataObjects and passes; the load fails on
/// that list once it has read the whole save.
bool refuseDamagedTagOrNoteMissing(std::istream& in, const std::string& tag, bool kindHoldsControlBytes);

/// A reference read where no record of its kind is loaded (a reader below the layer that keeps
/// those records, run without that layer): whatever it names is missing, or damage as above.
bool readRefToNoRecord(std::istream& in);

/// Finds the record by id and tag, else by tag alone, so that a save outlives reordered
/// datasets. A tag the compendium lacks goes to missingDataObjects and gives record 0 (null
/// when the compendium is empty); the load fails later on that list, not here. A damaged tag
/// is refused here (refuseDamagedTagOrNoteMissing). Every saved reference to a record is read
/// through it, also those of the world's objects to records of the layers above, through their
/// hooks.
template <typename C, typename T>
bool readCompendiumRef(std::istream& in, T*& record, const C& compendium) {
    std::optional<SavedRecordRef> ref;
    if (!readSavedRecordRef(in, ref)) return false;
    if (!ref) {
        record = nullptr;
        return true;
    }
    const auto& [id, tag] = *ref;
    if (id < compendium.size() && compendium[id] && compendium[id]->tag == tag) {
        record = &*compendium[id];
        return true;
    }
    for (const auto& r : compendium) {
        if (r && r->tag == tag) {
            record = &*r;
            return true;
        }
    }
    const bool kindHoldsControlBytes = std::any_of(compendium.begin(), compendium.end(), [](const auto& r) {
        return r && firstControlByte(r->tag) != std::string::npos;
    });
    if (!refuseDamagedTagOrNoteMissing(in, tag, kindHoldsControlBytes)) return false;
    record = compendium.empty() || !compendium[0] ? nullptr : &*compendium[0];
    return true;
}

template <typename T>
void writeCompendiumRefVector(std::ostream& out, const std::vector<T*>& list) {
    writeLE32(out, static_cast<uint32_t>(list.size()));
    for (const T* r : list) writeCompendiumRef(out, r);
}

/// Appends every read reference, null ones in place.
template <typename C, typename T>
bool readCompendiumRefVector(std::istream& in, std::vector<T*>& list, const C& compendium,
                             uint32_t limit = kMaxSavedCount) {
    uint32_t count;
    if (!savestream_detail::readCount(in, count, limit)) return false;
    std::vector<T*> read;
    for (uint32_t i = 0; i < count; ++i) {
        T* r = nullptr;
        if (!readCompendiumRef(in, r, compendium)) return false;
        read.push_back(r);
    }
    list.insert(list.end(), read.begin(), read.end());
    return true;
}
