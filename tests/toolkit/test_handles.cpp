#include <gtest/gtest.h>

#include <sstream>

#include "save_test_support.h"
#include "support/log_capture.h"
#include "toolkit/handles.h"
#include "toolkit/random.h"

namespace {

/// A world object that keeps its own handle in its saved form, as the game's objects do.
struct Unit {
    Handle<Unit> self;
    int value = 0;
    static inline int destroyed = 0;

    explicit Unit(int v) : value(v) {}
    explicit Unit(std::istream& in) {
        self.unserialize(in);
        readBinary(in, value);
    }
    ~Unit() { ++destroyed; }
    void serialize(std::ostream& out) const {
        self.serialize(out);
        writeBinary(out, value);
    }
};

struct Crate {
    explicit Crate(std::istream&) {}
    Crate() = default;
    void serialize(std::ostream&) const {}
};

/// A saved object whose reader refuses a whole record for its value: a level above 9.
struct Gauge {
    int32_t level = 0;
    explicit Gauge(int32_t l) : level(l) {}
    explicit Gauge(std::istream& in) {
        int32_t read = 0;
        if (!readBinary(in, read))
            failRead(in);
        else if (read > 9)
            refuseSaved(in, "level " + std::to_string(read) + ", must be 0 to 9");
        else
            level = read;
    }
    void serialize(std::ostream& out) const { writeBinary(out, level); }
};

class Handles : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        handleGenerationCounter = 0;
        Unit::destroyed = 0;
    }

    Handle<Unit> addUnit(int v) {
        auto unit = std::make_unique<Unit>(v);
        Unit* raw = unit.get();
        Handle<Unit> h = units.add(std::move(unit));
        raw->self = h;
        return h;
    }

    std::string saved() const {
        return bytesOf([&](auto& o) { units.serialize(o); });
    }

    ObjectManager<Unit> units;
};

}  // namespace

TEST_F(Handles, ResolveOnlyWhileTheirObjectLives) {
    Handle<Unit> none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.get(), nullptr);

    Handle<Unit> a = addUnit(1), b = addUnit(2);
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b.getSlot(), 1u);
    EXPECT_EQ(b.getGeneration(), 2u);
    Handle<Unit> beyond;
    beyond.assign(7);
    EXPECT_EQ(beyond.get(), nullptr);

    units.remove(a, true);
    EXPECT_EQ(Unit::destroyed, 1);
    EXPECT_TRUE(a.notNull());  // stale, yet set: only dereference tells
    EXPECT_EQ(a.get(), nullptr);
    Handle<Unit> c = addUnit(3);  // takes the freed slot
    EXPECT_EQ(c.getSlot(), a.getSlot());
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(c->value, 3);
}

TEST_F(Handles, SlotsAreReusedLastFreedFirst) {
    std::vector<Handle<Unit>> h;
    for (int i = 0; i < 5; ++i) h.push_back(addUnit(i));
    units.remove(h[1], true);
    units.remove(h[3], true);
    units.remove(h[0], true);
    EXPECT_EQ(addUnit(10).getSlot(), 0u);
    EXPECT_EQ(addUnit(11).getSlot(), 3u);
    EXPECT_EQ(addUnit(12).getSlot(), 1u);
    EXPECT_EQ(addUnit(13).getSlot(), 5u);
}

TEST_F(Handles, OneCounterForEveryKindAndItWrapsToOne) {
    ObjectManager<Crate> crates;
    Handle<Unit> u = addUnit(1);
    Handle<Crate> c = crates.add(std::make_unique<Crate>());
    EXPECT_EQ(c.getGeneration(), u.getGeneration() + 1);
    EXPECT_NE(c.get(), nullptr);

    handleGenerationCounter = 0xFFFF;
    Handle<Unit> wrapped = addUnit(2);
    EXPECT_EQ(wrapped.getGeneration(), 1u);
    EXPECT_TRUE(wrapped.notNull());

    units.clear(true);
    EXPECT_EQ(handleGenerationCounter, 1u);  // clearing keeps the counter
    EXPECT_EQ(units.getSlotCount(), 0u);
}

TEST_F(Handles, RemoveWithoutDeleteHandsTheObjectBack) {
    Handle<Unit> a = addUnit(4);
    std::unique_ptr<Unit> kept(units.remove(a, false));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value, 4);
    EXPECT_EQ(Unit::destroyed, 0);
    EXPECT_EQ(a.get(), nullptr);
}

// remove used to skip the generation check: a stale handle removed whatever object had taken
// its slot since, or pushed the slot onto the free list a second time. It is now ignored and
// logged.
TEST_F(Handles, StaleRemoveIsIgnored) {
    Handle<Unit> a = addUnit(1);
    units.remove(a, true);
    Handle<Unit> b = addUnit(2);
    ASSERT_EQ(b.getSlot(), a.getSlot());

    EXPECT_EQ(units.remove(a, true), nullptr);
    EXPECT_EQ(lastEntry().rfind("Ignored removal through a stale handle", 0), 0u) << lastEntry();
    EXPECT_EQ(b->value, 2);
    units.remove(b, true);
    units.remove(b, true);  // twice: the slot is freed once
    EXPECT_EQ(units.getFreeSlots().size(), 1u);
    Handle<Unit> none;
    units.remove(none, true);
    Handle<Unit> beyond;
    beyond.assign(500);
    units.remove(beyond, true);
    EXPECT_EQ(units.getFreeSlots().size(), 1u);
}

// The slot number is 16 bits wide; a 65,537th slot used to alias slot 0.
TEST_F(Handles, ManagerRefusesSlotsBeyond65536) {
    for (uint32_t i = 0; i < kMaxManagerSlots; ++i) units.add(std::make_unique<Unit>(0));
    Handle<Unit> overflow = units.add(std::make_unique<Unit>(1));
    EXPECT_TRUE(overflow.isNull());
    EXPECT_EQ(lastEntry(), "Object manager is full, object dropped | ObjectManager::add()");
    EXPECT_EQ(units.getSlotCount(), kMaxManagerSlots);
}

TEST_F(Handles, SavedFormGolden) {
    Handle<Unit> a = addUnit(5);
    addUnit(6);
    units.remove(a, true);
    EXPECT_EQ(hexOf(saved()), squash("02000000"                    // slots
                                     "00 01 01000200 06000000"     // free, then unit 6 (slot 1, gen 2)
                                     "02000000 00000000 02000000"  // generations
                                     "01000000 00000000"           // free slots
                                     "02000000"));                 // counter
    std::string handleBytes = bytesOf([&](auto& o) {
        writeVector(o, std::vector<Handle<Unit>>{a, Handle<Unit>()});
    });
    EXPECT_EQ(hexOf(handleBytes), squash("02000000 00000100 00000000"));
}

TEST_F(Handles, SaveClearLoadKeepsHandlesSlotsAndOrder) {
    std::vector<Handle<Unit>> handles;
    for (int i = 0; i < 100; ++i) handles.push_back(addUnit(i * 7));
    randomGen.seed(99);
    std::vector<Handle<Unit>> live = handles;
    for (int i = 0; i < 40; ++i) {
        int k = randomGen.randInt(0, static_cast<float>(live.size() - 1));
        units.remove(live[k], true);
        live.erase(live.begin() + k);
    }
    const std::string bytes = saved();
    const uint32_t counter = handleGenerationCounter;
    std::vector<uint32_t> expectedSlots;
    {
        // What the next adds take before saving matters as the reference.
        std::vector<Handle<Unit>> extra;
        for (int i = 0; i < 45; ++i) extra.push_back(addUnit(-1));
        for (auto h : extra) expectedSlots.push_back(h.getSlot());
    }

    units.clear(true);
    handleGenerationCounter = 1234;
    for (auto h : live) EXPECT_EQ(h.get(), nullptr);

    std::istringstream in(bytes);
    ASSERT_TRUE(units.unserialize(in));
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_EQ(handleGenerationCounter, counter);
    for (auto h : handles) {
        bool alive = std::find(live.begin(), live.end(), h) != live.end();
        Unit* u = h.get();
        ASSERT_EQ(u != nullptr, alive);
        if (alive) {
            EXPECT_EQ(u->value,
                      static_cast<int>((std::find(handles.begin(), handles.end(), h) - handles.begin()) * 7));
            EXPECT_EQ(u->self, h);
        }
    }
    EXPECT_EQ(saved(), bytes);
    for (uint32_t slot : expectedSlots) EXPECT_EQ(addUnit(0).getSlot(), slot);
}

namespace {

/// A small valid manager save: slots 0 and 2 free, slot 1 a unit.
std::string smallSave() {
    return unhex(
        "03000000 00 01 01000200 09000000 00"
        "03000000 00000000 02000000 00000000"
        "02000000 02000000 00000000"
        "05000000");
}

}  // namespace

// Loading used to trust every count and index of the saved manager; each that cannot belong
// to a real manager is now refused, leaving the manager empty.
TEST_F(Handles, DamagedManagerSavesAreRefused) {
    {
        std::istringstream in(smallSave());
        ASSERT_TRUE(units.unserialize(in));
        EXPECT_EQ(units.getSlotCount(), 3u);
        units.clear(true);
    }
    const std::string ok = smallSave();
    for (size_t n = 0; n < ok.size(); ++n) {
        std::istringstream in(ok.substr(0, n));
        EXPECT_FALSE(units.unserialize(in)) << "cut to " << n;
        EXPECT_EQ(units.getSlotCount(), 0u);
    }
    const std::string unit = "01 00000200 09000000";
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"negative slot count", unhex("FFFFFFFF")},
        {"slot count over 65536", unhex("01000100")},
        {"generation count differs", unhex("01000000" + unit + "00000000 00000000 05000000")},
        {"free slot out of range", unhex("01000000 00  01000000 00000000  01000000 01000000 05000000")},
        {"free slot listed twice",
         unhex("01000000 00  01000000 00000000  02000000 00000000 00000000 05000000")},
        {"free slot that is taken",
         unhex("01000000" + unit + "01000000 02000000  01000000 00000000 05000000")},
        {"empty slot not listed free", unhex("01000000 00  01000000 00000000  00000000 05000000")},
        {"taken slot with generation 0", unhex("01000000" + unit + "01000000 00000000  00000000 05000000")},
        {"empty slot with a generation", unhex("01000000 00  01000000 03000000  01000000 00000000 05000000")},
        {"generation over 16 bits", unhex("01000000" + unit + "01000000 00000100  00000000 05000000")},
        {"counter over 16 bits", unhex("01000000" + unit + "01000000 02000000  00000000 00000100")},
        {"generation list of 4 billion", unhex("01000000" + unit + "FFFFFFFF")},
    };
    for (const auto& row : rows) {
        std::istringstream in(row.bytes);
        EXPECT_FALSE(units.unserialize(in)) << row.name;
        EXPECT_TRUE(in.fail()) << row.name;
        EXPECT_EQ(units.getSlotCount(), 0u) << row.name;
        EXPECT_EQ(lastEntry().rfind("Damaged saved object manager: ", 0), 0u)
            << row.name << ": " << lastEntry();
    }
    addUnit(1);
    std::istringstream in(ok);
    EXPECT_FALSE(units.unserialize(in));
    EXPECT_EQ(units.getSlotCount(), 1u);
}

// A record that arrived whole but held a value its reader refused was reported as a short one
// ("slot 0 ends early"): the manager names the reader's reason, and keeps "ends early" for a
// record whose bytes ran out; an earlier load's reason is never named by a later one.
TEST_F(Handles, ARecordRefusedForItsValueIsNamedNotTakenForAShortOne) {
    ObjectManager<Gauge> gauges;
    gauges.add(std::make_unique<Gauge>(12));
    const std::string bytes = bytesOf([&](auto& o) { gauges.serialize(o); });
    gauges.clear(true);
    {
        std::istringstream in(bytes);
        EXPECT_FALSE(gauges.unserialize(in));
        EXPECT_EQ(
            lastEntry(),
            "Damaged saved object manager: slot 0: level 12, must be 0 to 9 | ObjectManager::unserialize()");
    }
    // The slot count, the presence byte and two of the level's four bytes.
    std::istringstream cut(bytes.substr(0, 7));
    EXPECT_FALSE(gauges.unserialize(cut));
    EXPECT_EQ(lastEntry(), "Damaged saved object manager: slot 0 ends early | ObjectManager::unserialize()");
    // The manager's line is left for the load that reports it.
    EXPECT_EQ(takeSavedFault(), "slot 0 ends early");
    EXPECT_EQ(takeSavedFault(), "");
    EXPECT_EQ(gauges.getSlotCount(), 0u);
}
