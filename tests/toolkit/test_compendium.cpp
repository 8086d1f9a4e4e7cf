/*
 * Checks tag and name lookups by their results and by the log entries they leave. Small
 * compendiums are built from lists of tags, so a record's place in the list is its expected index.
 * The fixture inherits the log capture and clears the registered particle compendium after each
 * test, because that registration outlives the test that made it. The enum test needs neither and
 * stands outside the fixture.
 */
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "toolkit/compendium.h"

namespace {

struct Record {
    int id;
    std::string tag;
};

// Ids follow position, because the size is read before the record is appended: the tags "A", "B"
// get the ids 0 and 1.
Compendium<Record> makeCompendium(std::initializer_list<const char*> tags) {
    Compendium<Record> c;
    for (const char* t : tags) c.push_back(std::make_unique<Record>(Record{static_cast<int>(c.size()), t}));
    return c;
}

class CompendiumLookup : public LogCapture {
protected:
    // The registered address belongs to a local of the test body, which is already destroyed here.
    // Left in place, it could match a later compendium that happens to lie at the same address.
    void TearDown() override {
        setParticle2DCompendium(nullptr);
        LogCapture::TearDown();
    }
};

}  // namespace

TEST_F(CompendiumLookup, FirstExactTagWinsAndMissesLog) {
    auto c = makeCompendium({"PISTOL", "RIFLE", "PISTOL"});
    Record* r = nullptr;
    ASSERT_TRUE(getCompendiumObject(c, "PISTOL", r));
    EXPECT_EQ(r, c[0].get());
    EXPECT_EQ(getCompendiumIndex(c, "RIFLE"), 1);
    EXPECT_EQ(getNamedIndex(c, "PISTOL"), 0);
    EXPECT_EQ(JLog::entryCount(), 0);

    for (const char* miss : {"pistol", "RIFLE ", ""}) {
        // Starts from a valid pointer, so the null checked below proves that a miss resets the
        // result.
        r = c[1].get();
        EXPECT_FALSE(getCompendiumObject(c, miss, r)) << miss;
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(lastEntry(), std::string("Object not found: ") + miss + " | getCompendiumObject()");
        EXPECT_EQ(JLog::entry(-1).level, LOG_ERROR);
        EXPECT_EQ(getCompendiumIndex(c, miss), -1);
    }
    Compendium<Record> empty;
    EXPECT_FALSE(getCompendiumObject(empty, "PISTOL", r));
}

TEST_F(CompendiumLookup, WorksOnVectorsOfPlainPointers) {
    auto owned = makeCompendium({"A", "B"});
    std::vector<Record*> view{owned[0].get(), owned[1].get()};
    const Record* r = nullptr;
    EXPECT_TRUE(getCompendiumObject(view, "B", r));
    EXPECT_EQ(r, owned[1].get());
}

// The 2-D particle hint used to fire for any compendium that merely had the same size and
// first tag as the particle compendium; now only the particle compendium itself gets it.
TEST_F(CompendiumLookup, Particle2DHintGoesByAddressNotByLookalikes) {
    auto particles = makeCompendium({"SPARK", "SMOKE"});
    auto lookalike = makeCompendium({"SPARK", "SMOKE"});
    setParticle2DCompendium(&particles);

    Record* r = nullptr;
    EXPECT_TRUE(getCompendiumObject(lookalike, "SMOKE", r));
    EXPECT_EQ(JLog::entryCount(), 0);

    EXPECT_TRUE(getCompendiumObject(particles, "SMOKE", r));
    EXPECT_EQ(r, particles[1].get());
    ASSERT_EQ(JLog::entryCount(), 1);
    EXPECT_EQ(
        lastEntry(),
        "use getParticle2D() instead for faster seeking in particle2DCompendium | getCompendiumObject()");
}

TEST_F(CompendiumLookup, Particle2DThroughSortedIndex) {
    auto particles = makeCompendium({"SPARK", "BLOOD", "SMOKE"});
    // The second list gives, for each sorted tag, its position in the compendium: "SPARK" is last
    // in the sorted list and maps to record 0.
    SortedTagIndex index{{"BLOOD", "SMOKE", "SPARK"}, {1, 2, 0}};
    Record* r = nullptr;
    EXPECT_TRUE(getParticle2D(particles, index, "SPARK", r));
    EXPECT_EQ(r, particles[0].get());
    EXPECT_TRUE(getParticle2D(particles, index, "BLOOD", r));
    EXPECT_EQ(r, particles[1].get());
    EXPECT_EQ(JLog::entryCount(), 0);

    // The misses fall after the last tag, between two tags, before the first, and just behind a
    // tag they extend.
    for (const char* miss : {"ZAP", "CLOUD", "AAA", "SMOKE2"}) {
        r = particles[0].get();
        EXPECT_FALSE(getParticle2D(particles, index, miss, r)) << miss;
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(lastEntry(),
                  std::string("Compendium does not contain particle: ") + miss + " | getParticle2D()");
    }
    // An index entry naming no record is a miss, not a read past the compendium.
    SortedTagIndex broken{{"BLOOD"}, {7}};
    EXPECT_FALSE(getParticle2D(particles, broken, "BLOOD", r));
}

TEST(EnumLookup, FirstEqualNameOrMinusOne) {
    static const char* const names[] = {"NONE", "FIRE", "SMOKE", "FIRE"};
    EnumNameTable table(names);
    EXPECT_EQ(table.count, 4);
    EXPECT_EQ(lookupEnum(table, "FIRE"), 1);
    EXPECT_EQ(lookupEnum(table, "NONE"), 0);
    // The count bounds the search: "SMOKE" at index 2 is found among three names but not among
    // two.
    EXPECT_EQ(lookupEnum(names, 3, "SMOKE"), 2);
    EXPECT_EQ(lookupEnum(names, 2, "SMOKE"), -1);
    EXPECT_EQ(lookupEnum(table, ""), -1);
    EXPECT_EQ(lookupEnum(table, "fire"), -1);
    EXPECT_STREQ(table.nameOf(2), "SMOKE");
    EXPECT_STREQ(table.nameOf(4), "");
}
