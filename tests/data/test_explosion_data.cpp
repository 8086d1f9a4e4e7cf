/*
 * Checks the loading of explosion lines: 14 columns each, with particles stored as indexes, sounds
 * as pointers and abilities left as text on a pending list. Tests build their text with line() and
 * hand it to the loader, expecting either records in the compendium or one exact fatal message.
 * Particles and sounds have to be in the test world before the load, because the loader looks them
 * up as it reads.
 */
#include <gtest/gtest.h>

#include "data/explosion_data.h"
#include "data/name_tables.h"
#include "data_fixture.h"

namespace {

/// An explosion line: tag, then columns 1 to 13 given as one text.
std::string line(const std::string& tag, const std::string& rest) {
    // Nothing is padded or quoted here: rest must bring all 13 columns, and a text with spaces
    // needs its own quotes. The newline lets calls be joined into a file of several lines.
    return tag + " " + rest + "\n";
}
// A line that loads with nothing else prepared: no particle, fluff particle, sound, ability or
// text is named, so no lookup can fail.
const char* kPlain = "HE 60 10 4 0 - - - 0 - - - -";

}  // namespace

class ExplosionsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // The order matters, as records hold a particle's position in this list: spark is 0, blast
        // 1 and bullet 2. The explosion column accepts blast and the fluff column spark; swapped,
        // each is refused for its type.
        world.particles = {{"spark", PARTICLE_GEN}, {"blast", PARTICLE_BLA}, {"bullet", PARTICLE_PRO}};
    }
};

TEST_F(ExplosionsTest, LoadsEveryColumn) {
    SoundData* boom = world.addSound("boom");
    ASSERT_TRUE(load(DataLoaders::loadExplosions,
                     "// explosions\n" +
                         line("FRAG", "HE 60 10 4 2 blast spark boom 0 SA1|SA2 \"caught in it\" - shrapnel") +
                         line("FLASH", "NA - - - - - - - 1 - - - -")));
    ASSERT_EQ(explosionCompendium.size(), 2u);
    const ExplosionData& e = *explosionCompendium[0];
    EXPECT_EQ(e.tag, "FRAG");
    EXPECT_EQ(e.damageType, DAMAGE_HE);
    EXPECT_EQ(e.power, 60);
    EXPECT_EQ(e.powerSpread, 10);
    EXPECT_EQ(e.radius, 4);
    // The single 2 in column 5 sets both this flag and noFusedItem.
    EXPECT_TRUE(e.ignoresTerrain);
    EXPECT_TRUE(e.noFusedItem);
    EXPECT_EQ(e.particle, 1);
    EXPECT_EQ(e.fluffParticle, 0);
    EXPECT_EQ(e.sound, boom);
    EXPECT_FALSE(e.noViewFocus);
    EXPECT_EQ(e.combatText1, "caught in it");
    EXPECT_EQ(e.combatText2, "");
    EXPECT_EQ(e.combatText3, "shrapnel");
    const ExplosionData& f = *explosionCompendium[1];
    EXPECT_EQ(f.damageType, DAMAGE_NA);
    // No particle is -1 and not 0, because 0 is a real index (spark in the first record).
    EXPECT_EQ(f.particle, -1);
    EXPECT_EQ(f.fluffParticle, -1);
    EXPECT_EQ(f.sound, nullptr);
    EXPECT_FALSE(f.ignoresTerrain);
    EXPECT_TRUE(f.noViewFocus);
    // SA1 and SA2 exist nowhere in this test, yet the load succeeds: the column is stored whole,
    // without splitting or lookup. An explosion without abilities still adds its "-", which keeps
    // the list in step with the compendium.
    EXPECT_EQ(pendingExplosionAbilityNames, (std::vector<std::string>{"SA1|SA2", "-"}));
}

TEST_F(ExplosionsTest, RadiusFromTheOriginOnlyToTheLargestMapSide) {
    // Both ends of the range are accepted, 0 and 60; the values one step outside, -1 and 61, are
    // refused in BadLines.
    ASSERT_TRUE(load(DataLoaders::loadExplosions, line("POINT", "HE 1 1 0 0 - - - 0 - - - -") +
                                                      line("WIDE", "HE 1 1 60 0 - - - 0 - - - -")));
    ASSERT_EQ(explosionCompendium.size(), 2u);
    EXPECT_EQ(explosionCompendium[0]->radius, 0);
    EXPECT_EQ(explosionCompendium[1]->radius, kMaxExplosionRadius);
}

TEST_F(ExplosionsTest, PowerAndSpreadFromNoneToTheirBound) {
    // Power and spread have the same inclusive range, 0 to 10000, but each is checked by itself:
    // HUGE may have both at the limit although their sum is 20000.
    ASSERT_TRUE(load(DataLoaders::loadExplosions, line("DUD", "HE 0 0 1 0 - - - 0 - - - -") +
                                                      line("HUGE", "HE 10000 10000 1 0 - - - 0 - - - -")));
    ASSERT_EQ(explosionCompendium.size(), 2u);
    EXPECT_EQ(explosionCompendium[0]->power, 0);
    EXPECT_EQ(explosionCompendium[1]->power, kMaxExplosionPower);
    EXPECT_EQ(explosionCompendium[1]->powerSpread, kMaxExplosionPower);
}

TEST_F(ExplosionsTest, BadLines) {
    // The two field-count rows are written out in full because line() always ends with a newline
    // and the message has to repeat the line exactly. Type names are case-sensitive ("he" fails),
    // and "-" is no damage type; NA is the way to give none. A particle can fail in two ways,
    // unknown name or wrong type, each with its own message.
    const struct {
        const char* name;
        std::string line;
        std::string fatal;
    } rows[] = {
        {"13 fields", "X HE 1 1 1 0 - - - 0 - - -",
         "Incorrect data count, expected 14 elements in line: \"X HE 1 1 1 0 - - - 0 - - -\""},
        {"15 fields", "X HE 1 1 1 0 - - - 0 - - - - -",
         "Incorrect data count, expected 14 elements in line: \"X HE 1 1 1 0 - - - 0 - - - - -\""},
        {"damage type", line("X", "he 1 1 1 0 - - - 0 - - - -"), "X specifies unknown damageType: he"},
        {"damage type none", line("X", "- 1 1 1 0 - - - 0 - - - -"), "X specifies unknown damageType: -"},
        {"particle", line("X", "HE 1 1 1 0 smoke - - 0 - - - -"), "X specifies unknown particle (smoke)"},
        {"generic blast particle", line("X", "HE 1 1 1 0 spark - - 0 - - - -"),
         "X specifies non-explosion particle (spark)"},
        {"fluff particle", line("X", "HE 1 1 1 0 - smoke - 0 - - - -"),
         "X specifies unknown fluff particle (smoke)"},
        {"blast as fluff", line("X", "HE 1 1 1 0 - blast - 0 - - - -"),
         "X specifies non-generic fluff particle (blast)"},
        {"sound", line("X", "HE 1 1 1 0 - - bang 0 - - - -"), "X specifies unknown sound: bang"},
        {"duplicate", line("FRAG", kPlain), "Duplicate tag found: \"FRAG\""},
        // Radii past the map used to load: 2147483647 overflowed the ray length in play and the
        // blast reached only its origin, and a negative radius gave no blast at all.
        {"radius 2147483647", line("X", "HE 1 1 2147483647 0 - - - 0 - - - -"),
         "X specifies a radius of 2147483647 (expected 0 to 60, the largest map side)"},
        {"radius 61", line("X", "HE 1 1 61 0 - - - 0 - - - -"),
         "X specifies a radius of 61 (expected 0 to 60, the largest map side)"},
        {"radius -1", line("X", "HE 1 1 -1 0 - - - 0 - - - -"),
         "X specifies a radius of -1 (expected 0 to 60, the largest map side)"},
        // A power near the top of int overflowed as each ray added its spread.
        {"power 2147483647", line("X", "HE 2147483647 10 1 0 - - - 0 - - - -"),
         "X specifies a power of 2147483647 (expected 0 to 10000)"},
        {"power 10001", line("X", "HE 10001 0 1 0 - - - 0 - - - -"),
         "X specifies a power of 10001 (expected 0 to 10000)"},
        {"power -1", line("X", "HE -1 0 1 0 - - - 0 - - - -"),
         "X specifies a power of -1 (expected 0 to 10000)"},
        {"power spread 10001", line("X", "HE 1 10001 1 0 - - - 0 - - - -"),
         "X specifies a power spread of 10001 (expected 0 to 10000)"},
        {"power spread -1", line("X", "HE 1 -1 1 0 - - - 0 - - - -"),
         "X specifies a power spread of -1 (expected 0 to 10000)"},
    };
    for (const auto& row : rows) {
        DataLoaders::clearDatasets();
        EXPECT_EQ(fatalLoading(DataLoaders::loadExplosions, "// x\n" + line("FRAG", kPlain) + row.line),
                  at("Error in line 3: " + row.fatal))
            << row.name;
    }
}
