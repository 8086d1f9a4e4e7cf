/*
 * Checks the binary save format in both directions. Golden tests compare written bytes with fixed
 * hex, so a change of layout fails even when writer and reader still agree with each other.
 * Reading tests cover appending, replacing and finding records by tag, with unknown tags collected
 * in the global missingDataObjects, which the tests clear around their use. The damage tests wrap
 * each kind of read in one common signature, so a single loop can feed them cut or corrupt bytes
 * and demand a failed stream and an unchanged destination.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "save_test_support.h"
#include "support/log_capture.h"
#include "toolkit/compendium.h"
#include "toolkit/grid.h"
#include "toolkit/savestream.h"

namespace {

Compendium<DataRecord> records(std::initializer_list<const char*> tags) {
    Compendium<DataRecord> c;
    // The size is taken before the record is added, so each record's number equals its position,
    // from 0. The compendium owns the records, and pointers taken with get() last only as long as
    // it does.
    for (const char* t : tags)
        c.push_back(std::make_unique<DataRecord>(DataRecord{static_cast<int>(c.size()), t}));
    return c;
}

// A small type for grid cells held by pointer: it is written through serialize and rebuilt by the
// stream constructor. A constructor returns no result, so a short read shows only in the state of
// the stream.
struct SavedBlock {
    int hp;
    explicit SavedBlock(int h) : hp(h) {}
    explicit SavedBlock(std::istream& in) : hp(0) { readBinary(in, hp); }
    void serialize(std::ostream& out) const { writeBinary(out, hp); }
};

}  // namespace

TEST(SaveStreamGolden, PlainValues) {
    // Integers are stored low byte first in two's complement: -2 is FFFFFFFE and is written FE FF
    // FF FF.
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, int32_t(-2)); })), "FEFFFFFF");
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, uint32_t(0x01020304)); })), "04030201");
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, 1.0f); })), "0000803F");
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, true), writeBinary(o, false); })), "0100");
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, 'A'); })), "41");
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, Pos3D(1, -1, 2)); })),
              squash("01000000 FFFFFFFF 02000000"));
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeBinary(o, Pos2D()); })), squash("FFFFFFFF FFFFFFFF"));
}

TEST(SaveStreamGolden, ListsOptionalsArraysAndReferences) {
    // A list is a 32-bit count followed by its elements, here 2, then 1 and -2. An empty list is
    // the zero count alone.
    EXPECT_EQ(hexOf(bytesOf([](auto& o) {
                  writeVector(o, std::vector<int>{1, -2});
              })),
              squash("02000000 01000000 FEFFFFFF"));
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeVector(o, std::vector<int>{}); })), "00000000");
    // A point in a list has the same 12 bytes as a plain one.
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeVector(o, std::vector<Pos3D>{Pos3D(1, -1, 2)}); })),
              squash("01000000 01000000 FFFFFFFF 02000000"));
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeOptional(o, static_cast<const Thing*>(nullptr)); })), "00");
    Thing thing(5, "ab");
    // A presence byte of 01 comes first, then the object: the value 5, the text length 2 and the
    // letters 61 62. A null pointer is the single byte 00.
    EXPECT_EQ(hexOf(bytesOf([&](auto& o) { writeOptional(o, &thing); })),
              squash("01 05000000 02000000 6162"));
    std::vector<std::unique_ptr<Thing>> things;
    things.push_back(std::make_unique<Thing>(7, ""));
    // Objects in a list carry no presence byte: after the count 1 comes the value 7 at once, then
    // the zero length of the empty text.
    EXPECT_EQ(hexOf(bytesOf([&](auto& o) { writeObjectVector(o, things); })),
              squash("01000000 07000000 00000000"));
    int array[3] = {1, 2, 3};
    // A fixed array stores its length as well, which lets the reader compare it with the array it
    // has to fill.
    EXPECT_EQ(hexOf(bytesOf([&](auto& o) { writeArray(o, array); })),
              squash("03000000 01000000 02000000 03000000"));

    auto c = records({"X", "Y", "AB"});
    EXPECT_EQ(hexOf(bytesOf([](auto& o) { writeCompendiumRef(o, static_cast<const DataRecord*>(nullptr)); })),
              "00");
    // A reference holds a presence byte, the record's position 2, the tag length 2 and the tag
    // itself. The tag is what lets a load find the record after the data has been reordered.
    EXPECT_EQ(hexOf(bytesOf([&](auto& o) { writeCompendiumRef(o, c[2].get()); })),
              squash("01 02000000 02000000 4142"));
    // In a list each reference keeps its own presence byte, so the null entry is the single 00 at
    // the end.
    std::vector<DataRecord*> refs{c[0].get(), nullptr};
    EXPECT_EQ(hexOf(bytesOf([&](auto& o) { writeCompendiumRefVector(o, refs); })),
              squash("02000000 01 00000000 01000000 58 00"));
}

TEST(SaveStreamReading, RoundTripsAppendToWhatIsThere) {
    // Two lists lie back to back, 12 bytes of ints and then 16 bytes with one point. The second
    // read works only if the first stops exactly at its end.
    std::istringstream in(unhex("02000000 01000000 FEFFFFFF  01000000 01000000 FFFFFFFF 02000000"));
    std::vector<int> ints{9};
    ASSERT_TRUE(readVector(in, ints));
    EXPECT_EQ(ints, (std::vector<int>{9, 1, -2}));
    std::vector<Pos3D> points;
    ASSERT_TRUE(readVector(in, points));
    EXPECT_EQ(points, (std::vector<Pos3D>{Pos3D(1, -1, 2)}));

    Thing thing(5, "ab");
    // Starts with an object in place, so the reads show that a stored object replaces it and a
    // stored null clears it.
    std::unique_ptr<Thing> back = std::make_unique<Thing>(0, "old");
    std::istringstream opt(
        bytesOf([&](auto& o) { writeOptional(o, &thing), writeOptional(o, (Thing*)nullptr); }));
    ASSERT_TRUE(readOptional(opt, back));
    EXPECT_EQ(back->name, "ab");
    ASSERT_TRUE(readOptional(opt, back));
    EXPECT_EQ(back, nullptr);

    Trio trios[2] = {{1, 2, 3}, {4, 5, 6}};
    Trio trioBack[2];
    std::istringstream arr(bytesOf([&](auto& o) { writeArray(o, trios); }));
    ASSERT_TRUE(readArray(arr, trioBack));
    EXPECT_EQ(trioBack[1], trios[1]);
    // Nothing may be left over: a reader that takes too few bytes would shift every value saved
    // after the array.
    EXPECT_EQ(arr.peek(), EOF);
}

TEST(SaveStreamReading, ReferencesFollowTheirTag) {
    auto saved = records({"A", "B", "C"});
    // C is saved with position 2 and A with position 0. In the reordered compendium position 2
    // holds B, so getting C back there proves that the tag decides and not the position.
    std::vector<DataRecord*> refs{saved[2].get(), nullptr, saved[0].get()};
    std::string bytes = bytesOf([&](auto& o) { writeCompendiumRefVector(o, refs); });

    auto reordered = records({"C", "A", "B"});
    missingDataObjects.clear();
    std::istringstream in(bytes);
    std::vector<DataRecord*> back;
    ASSERT_TRUE(readCompendiumRefVector(in, back, reordered));
    EXPECT_EQ(back, (std::vector<DataRecord*>{reordered[0].get(), nullptr, reordered[1].get()}));
    EXPECT_TRUE(missingDataObjects.empty());

    auto shrunk = records({"B", "A"});
    std::istringstream in2(bytes);
    back.clear();
    ASSERT_TRUE(readCompendiumRefVector(in2, back, shrunk));
    // C no longer exists, so its reference falls back to record 0, which is B, and the tag is
    // noted. The read still reports success, so a missing record does not stop a load.
    EXPECT_EQ(back, (std::vector<DataRecord*>{shrunk[0].get(), nullptr, shrunk[1].get()}));
    EXPECT_EQ(missingDataObjects, std::vector<std::string>{"C"});
    missingDataObjects.clear();
}

// The readers that look records up through the hooks noted a missing tag once a reference, so
// the load's report repeated it for every unit or line that named it.
TEST(SaveStreamReading, AMissingTagIsNotedOnceInTheOrderFirstNamed) {
    missingDataObjects.clear();
    for (const char* tag : {"B", "A", "B", "B", "A"}) noteMissingDataObject(tag);
    EXPECT_EQ(missingDataObjects, (std::vector<std::string>{"B", "A"}));
    missingDataObjects.clear();
}

// A reference whose tag is missing used to resolve to record 0 even when the compendium was
// empty, reading past its end; now it is null and the tag is still noted as missing.
TEST(SaveStreamReading, ReferenceMissInEmptyCompendiumIsNull) {
    auto saved = records({"A"});
    std::istringstream in(bytesOf([&](auto& o) { writeCompendiumRef(o, saved[0].get()); }));
    Compendium<DataRecord> empty;
    missingDataObjects.clear();
    // Starts at a real record, so the null below can only come from the read.
    DataRecord* r = saved[0].get();
    ASSERT_TRUE(readCompendiumRef(in, r, empty));
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(missingDataObjects, std::vector<std::string>{"A"});
    missingDataObjects.clear();
}

namespace {
// True for a type when writeBinary(out, p) compiles for it. An invalid call inside requires makes
// the concept false instead of stopping the build, so a rejected type can be tested at compile
// time.
template <typename P>
concept HasSavedImage = requires(std::ostream& out, P p) {
    writeBinary(out, p);
};
}  // namespace

// A pointer passed to writeBinary used to convert to bool and save a lone presence byte.
static_assert(!HasSavedImage<Thing*>);
// Without these positive cases the check on pointers would also pass if the concept were false for
// every type.
static_assert(HasSavedImage<bool> && HasSavedImage<Pos3D>);

class MissingData : public LogCapture {};

// Tags found missing after the object managers used to go unchecked; the one report at the end
// of the load covers every tag noted anywhere in the save.
TEST_F(MissingData, EveryMissingTagIsReportedAtTheEnd) {
    missingDataObjects = {"OLD_RIFLE", "GONE"};
    // The result is false as soon as one tag is listed. Each tag gets a log entry of its own, in
    // the order of the list.
    EXPECT_FALSE(reportMissingDataObjects());
    ASSERT_EQ(JLog::entryCount(), 2);
    EXPECT_EQ(JLog::entry(0).text, "Data missing for object \"OLD_RIFLE\"");
    EXPECT_EQ(JLog::entry(1).text, "Data missing for object \"GONE\"");
    EXPECT_EQ(JLog::entry(1).level, LOG_NOTICE);
    missingDataObjects.clear();
    EXPECT_TRUE(reportMissingDataObjects());
    // Still the two entries from before: a report on an empty list logs nothing.
    EXPECT_EQ(JLog::entryCount(), 2);
}

// A bool used to be read as a memory image, so a stored 2 made a bool that was neither true
// nor false; any non-zero byte now reads as true.
TEST(SaveStreamReading, BoolIsReadAsAByteNotAMemoryImage) {
    std::istringstream in(unhex("02 FF 00"));
    // Each variable starts opposite to what its byte should give, so a read that stored nothing
    // would show.
    bool a = false, b = false, c = true;
    ASSERT_TRUE(readBinary(in, a) && readBinary(in, b) && readBinary(in, c));
    EXPECT_TRUE(a == true);
    EXPECT_TRUE(b == true);
    EXPECT_TRUE(c == false);
}

// readArray used to trust the stored count and write past the end of the array; a count that
// differs from the array's length is now a load error and the array stays as it was.
TEST(SaveStreamReading, ArrayCountOtherThanItsLengthIsRefused) {
    // The first two rows carry as many ints as their count claims, so the data does not run short
    // and only the mismatch with the length 3 can make the read fail.
    for (const char* stored : {"02000000 01000000 02000000", "04000000 01000000 02000000 03000000 04000000",
                               "FFFFFFFF", "00000000"}) {
        int array[3] = {7, 7, 7};
        std::istringstream in(unhex(stored));
        EXPECT_FALSE(readArray(in, array)) << stored;
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(array[0], 7);
        EXPECT_EQ(array[2], 7);
    }
}

namespace {

/// Reads one saved form into a fresh destination holding a sentinel; untouched tells
/// whether a failed read left the sentinel alone.
using Reader = std::function<bool(std::istream&, bool& untouched)>;

template <typename T>
Reader vectorReader() {
    return [](std::istream& in, bool& untouched) {
        // One element is there from the start. Since readVector appends, a size other than 1 after
        // a failure would mean that part of the list was kept.
        std::vector<T> v(1);
        bool ok = readVector(in, v);
        untouched = v.size() == 1;
        return ok;
    };
}

Reader thingsReader() {
    return [](std::istream& in, bool& untouched) {
        std::vector<std::unique_ptr<Thing>> v;
        bool ok = readObjectVector(in, v);
        untouched = v.empty();
        return ok;
    };
}

Reader optionalReader() {
    return [](std::istream& in, bool& untouched) {
        auto p = std::make_unique<Thing>(-9, "sentinel");
        bool ok = readOptional(in, p);
        // A pointer that became null counts as touched too, and testing it first keeps the access
        // to value valid.
        untouched = p && p->value == -9;
        return ok;
    };
}

Reader arrayReader() {
    return [](std::istream& in, bool& untouched) {
        Trio a[2];
        // The sentinel is the last field of the last element, so a read that fills the array
        // overwrites it.
        a[1].c = -9;
        bool ok = readArray(in, a);
        untouched = a[1].c == -9;
        return ok;
    };
}

Reader refReader() {
    return [](std::istream& in, bool& untouched) {
        // Built once and kept, since this reader runs again for every cut of its form. Its tags A
        // and B match those saved by validForms.
        static auto c = records({"A", "B"});
        DataRecord sentinel{9, "S"};
        DataRecord* r = &sentinel;
        std::vector<DataRecord*> list;
        bool ok = readCompendiumRef(in, r, c) && readCompendiumRefVector(in, list, c);
        // Two forms are read in a row. When the damage is in the second, r has already been set by
        // a complete reference, so there the empty list is what counts.
        untouched = r == &sentinel || list.empty();
        return ok;
    };
}

// Serves grids of plain bytes and grids of owned objects alike; G needs resize with three sizes,
// unserialize and getSizeX.
template <typename G>
Reader gridReader() {
    return [](std::istream& in, bool& untouched) {
        G grid;
        grid.resize(1, 1, 1);
        bool ok = grid.unserialize(in);
        untouched = grid.getSizeX() == 1;
        return ok;
    };
}

Reader flatGridReader() {
    return [](std::istream& in, bool& untouched) {
        Matrix2D<int> grid(1, 1);
        bool ok = grid.unserialize(in);
        untouched = grid.getSizeX() == 1;
        return ok;
    };
}

Reader valueReader() {
    return [](std::istream& in, bool& untouched) {
        int32_t i = -9;
        float f = 0;
        bool b = false;
        Pos3D p(-9);
        bool ok = readBinary(in, i) && readBinary(in, f) && readBinary(in, b) && readBinary(in, p);
        // Only the point is checked: the int, float and bool before it may already have been read
        // when a cut falls inside the point. Its three coordinates must then all still be -9.
        untouched = p == Pos3D(-9);
        return ok;
    };
}

// One row of the truncation test: the name for failure messages, a reader and bytes which that
// reader must accept as a whole.
struct Valid {
    const char* name;
    Reader read;
    std::string bytes;
};

// Some forms are written out as hex and the others come from the writers. The bytes are produced
// before the return, so the rows hold finished strings and do not depend on the local objects,
// which end with the function.
std::vector<Valid> validForms() {
    Thing thing(5, "ab");
    std::vector<std::unique_ptr<Thing>> things;
    things.push_back(std::make_unique<Thing>(1, "x"));
    things.push_back(std::make_unique<Thing>(2, "yz"));
    Trio trios[2] = {{1, 2, 3}, {4, 5, 6}};
    auto c = records({"A", "B"});
    std::vector<DataRecord*> refs{c[1].get(), nullptr};
    Matrix3D<std::unique_ptr<SavedBlock>> cells(1, 2, 1);
    // Only one of the two cells is filled, so the saved grid contains an empty cell as well as an
    // owned object.
    cells.at(0, 1, 0) = std::make_unique<SavedBlock>(4);
    return {
        {"values", valueReader(), unhex("FEFFFFFF 0000803F 01 01000000 02000000 03000000")},
        {"int list", vectorReader<int>(), unhex("02000000 01000000 FEFFFFFF")},
        {"point list", vectorReader<Pos3D>(), unhex("01000000 01000000 FFFFFFFF 02000000")},
        {"object list", thingsReader(), bytesOf([&](auto& o) { writeObjectVector(o, things); })},
        {"optional", optionalReader(), bytesOf([&](auto& o) { writeOptional(o, &thing); })},
        {"fixed array", arrayReader(), bytesOf([&](auto& o) { writeArray(o, trios); })},
        {"references", refReader(),
         bytesOf([&](auto& o) { writeCompendiumRef(o, c[0].get()), writeCompendiumRefVector(o, refs); })},
        {"int grid", flatGridReader(), bytesOf([](auto& o) { Matrix2D<int>(2, 2, 3).serialize(o); })},
        {"byte grid", gridReader<Matrix3D<uint8_t>>(),
         bytesOf([](auto& o) { Matrix3D<uint8_t>(2, 1, 2, 1).serialize(o); })},
        {"cell grid", gridReader<Matrix3D<std::unique_ptr<SavedBlock>>>(),
         bytesOf([&](auto& o) { cells.serialize(o); })},
    };
}

}  // namespace

// A stream that ended early used to load as zeros and report success; now every reader fails
// on every truncation of a valid saved form and leaves its destination as it was.
TEST(SaveStreamDamage, TruncatedSaveNoLongerLoadsAsZeros) {
    for (const Valid& form : validForms()) {
        bool untouched = false;
        std::istringstream whole(form.bytes);
        // The whole form has to load first; otherwise a reader that rejects everything would pass
        // the cuts below.
        ASSERT_TRUE(form.read(whole, untouched)) << form.name;
        EXPECT_EQ(whole.peek(), EOF) << form.name << " left bytes unread";
        // Cuts run from an empty stream to one byte short, so the 12 bytes of the int list give 12
        // cases. They reach into counts, presence bytes and the middle of numbers.
        for (size_t n = 0; n < form.bytes.size(); ++n) {
            std::istringstream in(form.bytes.substr(0, n));
            EXPECT_FALSE(form.read(in, untouched)) << form.name << " cut to " << n;
            EXPECT_TRUE(in.fail()) << form.name << " cut to " << n;
            EXPECT_TRUE(untouched) << form.name << " cut to " << n;
        }
    }
}

// Stored counts and sizes used to be trusted, so a damaged one allocated or wrote without
// limit; each is now bounded by what the game can have.
TEST(SaveStreamDamage, CorruptCountsAndSizesAreRefused) {
    // Numbers are low byte first: 01001000 is 2^20 + 1 and 00000100 is 65,536, a count with just 4
    // bytes behind it. Some rows carry all the data they claim, so that only the count or size is
    // at fault: the array of 3 has its 36 bytes and the grid of side 1025 its 1025 ints. 1024 x
    // 1024 x 17 cells exceed 2^24, while 1024 x 1024 x 16 reach it exactly and fail for want of
    // data. The last row stops after 2 of the 4 bytes of hp.
    const struct {
        const char* name;
        Reader read;
        std::string bytes;
    } rows[] = {
        {"list count beyond limit", vectorReader<int>(), unhex("01001000")},
        {"list count of 4 billion", vectorReader<int>(), unhex("FFFFFFFF 01000000")},
        {"list count larger than the data", vectorReader<Pos3D>(), unhex("00000100 01000000")},
        {"object list count beyond limit", thingsReader(), unhex("FFFFFFFF")},
        {"object with a damaged text length", thingsReader(), unhex("01000000 05000000 FFFFFFFF 41")},
        {"optional with a damaged object", optionalReader(), unhex("01 05000000 00000080")},
        {"array count smaller", arrayReader(), unhex("01000000 01000000 02000000 03000000")},
        {"array count larger", arrayReader(), unhex("03000000") + std::string(36, '\0')},
        {"array count negative", arrayReader(), unhex("FEFFFFFF")},
        {"reference with a damaged tag length", refReader(), unhex("01 00000000 FFFFFF7F")},
        {"reference list beyond limit", refReader(), unhex("00 FFFFFFFF")},
        {"grid with a negative size", flatGridReader(), unhex("FFFFFFFF 01000000")},
        {"grid side over 1024", flatGridReader(), unhex("01040000 01000000") + std::string(1025 * 4, '\0')},
        {"grid of more than 2^24 cells", gridReader<Matrix3D<uint8_t>>(),
         unhex("00040000 00040000 11000000")},
        {"grid claiming more cells than stored", gridReader<Matrix3D<uint8_t>>(),
         unhex("00040000 00040000 10000000 01")},
        {"owned cell with a short object", gridReader<Matrix3D<std::unique_ptr<SavedBlock>>>(),
         unhex("01000000 01000000 01000000 01 0500")},
    };
    for (const auto& row : rows) {
        bool untouched = false;
        std::istringstream in(row.bytes);
        // Refusal has three parts, checked together: the reader returns false, the stream is left
        // failed so that later reads fail as well, and the destination keeps its sentinel.
        EXPECT_FALSE(row.read(in, untouched)) << row.name;
        EXPECT_TRUE(in.fail()) << row.name;
        EXPECT_TRUE(untouched) << row.name;
    }
}
