// The 3-D particle dataset: the fixture file read field by field, the lookups the lower layers'
// datasets use, and a table of refused lines with their exact messages.
#include "data/dataset.h"
#include "test_particle_fixture.h"

namespace {

using namespace Particle3D;

// Adds a lookup by tag to the shared particle fixture, so that the tests can name a record without
// relying on its place in the file.
class Particle3DData : public ParticleTest {
protected:
    const ParticleData& byTag(const std::string& tag) const {
        const int i = particle3DIndexByTag(tag);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a reference. The tag is printed to show which lookup failed.
        EXPECT_GE(i, 0) << tag;
        return record3D(static_cast<size_t>(i));
    }
};

TEST_F(Particle3DData, FixtureLoadsEveryKindOfLine) {
    ASSERT_TRUE(loadParticles(particleFixture("particles3D.xt")));
    // Loading only fills the compendium. This second pass finds the required record and sets
    // meleeMissParticle, so it has to come before the pointer is checked.
    processParticles();
    ASSERT_EQ(particle3DCompendium.size(), 7u);  // five ordinary records and two templated ones
    EXPECT_EQ(meleeMissParticle, &byTag("MELEE_MISS"));
    // A record's id is its index in the compendium, and records made from a template must keep to
    // that as well as ordinary ones.
    for (size_t i = 0; i < particle3DCompendium.size(); ++i) EXPECT_EQ(record3D(i).id, static_cast<int>(i));

    const ParticleData& miss = byTag("MELEE_MISS");
    EXPECT_EQ(miss.lifeType, LIFE_CONST);
    EXPECT_EQ(miss.lifeBase, 300);
    EXPECT_EQ(miss.lifeRandom, 50);
    EXPECT_EQ(miss.glyphs, (std::vector<int>{'*', '+'}));
    EXPECT_EQ(miss.foreBlend.type, COLOR_SET);
    EXPECT_EQ(miss.foreBlend.color, XColor("white"));

    const ParticleData& bullet = byTag("BULLET");
    EXPECT_EQ(bullet.particleType, PARTICLE_PROJECTILE);
    EXPECT_TRUE(bullet.detectCollisions);
    EXPECT_TRUE(bullet.fullFore);
    EXPECT_EQ(bullet.moveRate, MOVE_CONST);
    EXPECT_EQ(bullet.moveBase, 20);  // an endless projectile may move faster than the update step
    // Directional glyphs come in eights, and the second four repeat the first because a line looks
    // the same from either end.
    EXPECT_EQ(bullet.glyphs, (std::vector<int>{'|', '/', '-', '\\', '|', '/', '-', '\\'}));
    // Children in file order, the record's own columns first; its child comes later in the file.
    ASSERT_EQ(bullet.children.size(), 2u);
    // The link is compared by address: the child must be the very record in the compendium, not a
    // copy of it. This one is also made by a template, so the link can only be found once the
    // template has been expanded.
    EXPECT_EQ(bullet.children[0].child, &byTag("SPARK_Red"));
    EXPECT_EQ(bullet.children[0].event, SPAWN_HIT);
    EXPECT_EQ(bullet.children[0].count, 3);
    EXPECT_EQ(bullet.children[0].direction, DIR_R_XY);
    const ChildSpawn& smoke = bullet.children[1];
    EXPECT_EQ(smoke.child, &byTag("SMOKE"));
    EXPECT_EQ(smoke.event, SPAWN_DEATH);
    EXPECT_EQ(smoke.chance, 50);
    EXPECT_EQ(smoke.count, -2);
    EXPECT_EQ(smoke.maximum, 4);
    EXPECT_EQ(smoke.start, SPAWN_POS_OFF_R);
    EXPECT_EQ(smoke.direction, DIR_R_XYZ);
    ASSERT_EQ(bullet.sounds.size(), 1u);
    EXPECT_EQ(bullet.sounds[0].command, SOUND_PLAY);
    // Sounds and groups are resolved while loading to pointers into their own compendiums, so the
    // name from the file is not looked up again here.
    EXPECT_EQ(bullet.sounds[0].sound, soundCompendium[0].get());

    const ParticleData& blast = byTag("BLAST");
    EXPECT_EQ(blast.backBlend.type, COLOR_ADD_ALPHA);
    EXPECT_EQ(blast.backBlend.rate, RATE_DAMAGE);
    EXPECT_FLOAT_EQ(blast.backBlend.base, 1.0f);
    ASSERT_EQ(blast.sounds.size(), 1u);
    EXPECT_EQ(blast.sounds[0].group, soundGroupCompendium[0].get());

    // The template: one record per row, the variable inside a templated line replaced too.
    const ParticleData& red = byTag("SPARK_Red");
    // Two rows give two records whose tags and colours differ by the row's value. The checks on
    // the red one that follow cover the columns that do not depend on the variable.
    const ParticleData& blue = byTag("SPARK_Blue");
    EXPECT_EQ(red.foreBlend.color, XColor("red5"));
    EXPECT_EQ(blue.foreBlend.color, XColor("blue5"));
    EXPECT_EQ(red.foreShift.type, COLOR_LERP);
    EXPECT_EQ(red.foreShift.color, XColor("yellow5"));
    EXPECT_EQ(red.foreShift.rate, RATE_AGE_UP);
    EXPECT_TRUE(red.glyphs.empty());  // A_ASCII draws its own glyphs
    EXPECT_EQ(red.animInterval, 50);

    const ParticleData& smokeRecord = byTag("SMOKE");
    // Glyphs are kept as ints because codes such as 128 do not fit a signed char. The list keeps
    // the order of the file, with characters and codes side by side.
    EXPECT_EQ(smokeRecord.glyphs, (std::vector<int>{'a', 'b', 65, 128, 'x'}));
    // The sign has to survive loading: a negative delay is a legal value and is not clamped to 0.
    EXPECT_EQ(smokeRecord.moveDelay, -30);
    EXPECT_FLOAT_EQ(smokeRecord.moveFactor, 0.5f);
    EXPECT_FLOAT_EQ(smokeRecord.foreBlend.value, 400.0f);
}

TEST_F(Particle3DData, LinksGiveIndexTypeAndItemGlyph) {
    // In line3D the map replaces single columns of a default record, counted from 1: here 2 is the
    // type, 6 and 7 the move rate and its base, 10 the collision flag, 11 and 12 the glyph mode
    // and glyphs. The records load in file order, so G is 0, P is 1 and O is 2.
    ASSERT_TRUE(load(
        loadParticles,
        line3D("G") + line3D("P", {{2, "PRO"}, {6, "CONST"}, {7, "30"}, {10, "1"}, {11, "ITEM"}, {12, "x"}}) +
            line3D("O", {{2, "OBJ"}})));
    EXPECT_EQ(particle3DIndexByTag("P"), 1);
    EXPECT_EQ(particle3DIndexByTag("nothing"), -1);
    EXPECT_EQ(particle3DTypeAt(1), PARTICLE_PROJECTILE);
    EXPECT_EQ(particle3DTypeAt(2), PARTICLE_OBJECT);
    EXPECT_TRUE(particle3DItemGlyphAt(1));
    // ITEM takes the glyph from the item, so the "x" given in column 12 is not stored.
    EXPECT_TRUE(record3D(1).glyphs.empty());
    EXPECT_FALSE(particle3DItemGlyphAt(0));
    // Indices from outside are checked, not trusted.
    EXPECT_EQ(particle3DTypeAt(-1), -1);
    // Three records make 0 to 2 the valid indices, so 3 is the first one past the end. A bad index
    // gives -1 for the type and false for the glyph flag.
    EXPECT_EQ(particle3DTypeAt(3), -1);
    EXPECT_FALSE(particle3DItemGlyphAt(99));
}

TEST_F(Particle3DData, MeleeMissIsRequired) {
    // A file without the required record still loads. Its absence is reported only by
    // processParticles, which needs the whole dataset to judge it.
    ASSERT_TRUE(load(loadParticles, line3D("OTHER")));
    // Stays empty if nothing is thrown, so the comparison below also fails when the error does not
    // come at all.
    std::string fatal;
    try {
        processParticles();
    } catch (const FatalLogError& e) {
        fatal = e.what();
    }
    EXPECT_EQ(fatal, "Unable to find required \"MELEE_MISS\" particle | Particle3D::processParticles()");
    EXPECT_EQ(meleeMissParticle, nullptr);
}

TEST_F(Particle3DData, BorderlineValuesPass) {
    // These cases sit just inside the limits whose other side is refused in the next test. A move
    // rate of 40 less a factor of 20 can fall to 20, one above the 19 ms update interval, while 40
    // less 21 is refused. A life of 20 takes a variance of 19 but not 20. An endless projectile is
    // held only to a rate above 0, so 5 ms passes. Birth cycles pass when a chance on one of their
    // links can end them; a chance of 0 in that column means the birth is certain.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"life 20 variance 19", line3D("A", {{3, "CONST"}, {4, "20"}, {5, "19"}})},
        {"move 40 - 20", line3D("A", {{3, "CONST"}, {4, "500"}, {6, "CONST"}, {7, "40"}, {8, "20"}})},
        {"endless projectile of 5 ms", line3D("A", {{2, "PRO"}, {6, "CONST"}, {7, "5"}, {10, "1"}})},
        {"child defined later", line3D("A", {{6, "CONST"}, {7, "30"}}) +
                                    "+ B BIRTH 0 - 0 0 1 1 - 0 0 ORIGIN 0 0 0\n" +
                                    line3D("B", {{6, "CONST"}, {7, "30"}})},
        {"self child with a maximum and a chance", line3D("A") + "+ A BIRTH 0 - 0 50 1 1 - 0 0 IMM 0 0 0\n"},
        // A self child with a chance and no maximum was refused, though its births stop by chance.
        {"self child with a chance and no maximum", line3D("A") + "+ A BIRTH 0 - 0 50 1 0 - 0 0 IMM 0 0 0\n"},
        {"two-way births by chance", line3D("A") + "+ B BIRTH 0 - 0 0 1 1 - 0 0 IMM 0 0 0\n" + line3D("B") +
                                         "+ A BIRTH 0 - 0 10 1 1 - 0 0 IMM 0 0 0\n"},
    };
    for (const Case& c : cases) {
        // The cases reuse tags such as "A", and a record left from the case before would be
        // refused as a duplicate.
        clearParticles();
        // An empty string means that loading raised no fatal error. The case name is printed
        // because the loop shares one line number between all cases.
        EXPECT_EQ(fatalLoading(loadParticles, c.text), "") << c.name;
    }
}

TEST_F(Particle3DData, RefusedLinesNameTheirLine) {
    // Shared first line for the child cases: M moves at a constant rate, lives without end and
    // detects no collisions. A "+" line belongs to the record above it, so directly after this one
    // M is the parent.
    const std::string moving = line3D("M", {{6, "CONST"}, {7, "30"}});
    const std::string obj = line3D("O", {{2, "OBJ"}});
    // M is named as its own child, which is allowed for this event. The only thing wrong with the
    // line is that its parent cannot hit anything.
    const std::string hitless = "+ M HIT 0 - 0 0 1 0 - 0 0 R_XY 0 0 0\n";
    struct Case {
        const char* name;
        std::string text;
        std::string fatal;
    } cases[] = {
        {"54 columns", line3D("A").substr(0, line3D("A").size() - 3) + "\n",
         "Error in line 1: Incorrect data count, expected 55 particle data elements | @"},
        {"56 columns", line3D("A").substr(0, line3D("A").size() - 1) + " -\n",
         "Error in line 1: Incorrect data count, expected 55 particle data elements | @"},
        {"child line of 14", line3D("A") + "+ A BIRTH 0 - 0 0 1 1 - 0 0 IMM 0 0\n",
         "Error in line 2: Incorrect data count, expected 15 child data elements | @"},
        {"sound line of 5", line3D("A") + "+S BIRTH 0 PLAY boom -\n",
         "Error in line 2: Incorrect data count, expected 6 sound data elements | @"},
        {"unknown type", line3D("A", {{2, "BIG"}}),
         "Error in line 1: A specifies unknown particleType: BIG | @"},
        {"finite projectile", line3D("A", {{2, "PRO"}, {3, "CONST"}, {4, "100"}}),
         "Error in line 1: A must use INF life type (projectile/explosion) | @"},
        {"life 20 variance 20", line3D("A", {{3, "CONST"}, {4, "20"}, {5, "20"}}),
         "Error in line 1: A life is/could be <= update interval (19) | @"},
        {"static explosion", line3D("A", {{2, "BLA"}}),
         "Error in line 1: A is not PARTICLE_GENERIC or PARTICLE_OBJECT, cannot be STATIC | @"},
        {"distance life, linear move", line3D("A", {{3, "F_ORIG"}, {4, "5"}, {6, "LINEAR"}, {7, "30"}}),
         "Error in line 1: A non-constant move rate incompatible with life type: F_ORIG | @"},
        {"endless sine", line3D("A", {{6, "SINE"}, {7, "30"}, {8, "40"}}),
         "Error in line 1: A SINE move rate incompatible with life type: INF | @"},
        {"move base 19", line3D("A", {{3, "CONST"}, {4, "500"}, {6, "LINEAR"}, {7, "19"}}),
         "Error in line 1: A move rate base <= update interval (19) | @"},
        {"move 40 - 21", line3D("A", {{3, "CONST"}, {4, "500"}, {6, "CONST"}, {7, "40"}, {8, "21"}}),
         "Error in line 1: A move rate base can be <= update interval (19) | @"},
        {"sine end 19", line3D("A", {{3, "CONST"}, {4, "500"}, {6, "SINE"}, {7, "40"}, {8, "19"}}),
         "Error in line 1: A move rate factor <= update interval (19) | @"},
        // An endless "CONST" projectile whose factor reached its base drew a step interval of 0 or
        // less: it hung until its time-out and vanished without a hit.
        {"endless projectile, factor equal to base",
         line3D("A", {{2, "PRO"}, {6, "CONST"}, {7, "30"}, {8, "30"}, {10, "1"}}),
         "Error in line 1: A move rate base can be <= 0 | @"},
        {"endless generic, factor above base", line3D("A", {{6, "CONST"}, {7, "30"}, {8, "31"}}),
         "Error in line 1: A move rate base can be <= 0 | @"},
        {"blind projectile", line3D("A", {{2, "PRO"}, {6, "CONST"}, {7, "30"}}),
         "Error in line 1: A is a projectile--must detect collisions | @"},
        {"colliding explosion", line3D("A", {{2, "BLA"}, {6, "CONST"}, {7, "30"}, {10, "1"}}),
         "Error in line 1: A is an explosion--cannot detect collisions | @"},
        {"direct with 7", line3D("A", {{11, "DIRECT"}, {12, "abcdefg"}}),
         "Error in line 1: A provides incorrect number of directional ASCII vals (7), should be 8 | @"},
        {"item glyph on generic", line3D("A", {{11, "ITEM"}}),
         "Error in line 1: A uses ITEM ASCII for non-projectile particle | @"},
        {"random without glyphs", line3D("A", {{11, "RANDOM"}, {12, "__"}}),
         "Error in line 1: A does not provide any ASCII vals for RANDOM | @"},
        // A clock of 0 never moves on to the next glyph; an empty list has nothing to draw from.
        {"animation without a clock", line3D("A", {{11, "A_SYM"}}),
         "Error in line 1: A animation interval must be above 0 for A_SYM | @"},
        {"animation without glyphs", line3D("A", {{11, "ANIM"}, {12, "__"}, {13, "100"}}),
         "Error in line 1: A does not provide any ASCII vals for ANIM | @"},
        {"unknown colour effect", line3D("A", {{15, "GLOW"}}),
         "Error in line 1: A specifies unknown color effect: GLOW | @"},
        {"item colour on generic", line3D("A", {{15, "ITEM"}}),
         "Error in line 1: A specifies color effect compatible only with projectile particles: ITEM | @"},
        {"inherited back colour", line3D("A", {{25, "INHERIT"}}),
         "Error in line 1: A uses INHERIT for bkg/color mods (not implemented) | @"},
        {"unknown rate", line3D("A", {{15, "SCALE"}, {18, "FAST"}}),
         "Error in line 1: A specifies unknown color effect rate: FAST | @"},
        {"damage rate on generic", line3D("A", {{15, "SCALE"}, {18, "DAMAGE"}}),
         "Error in line 1: A is not an explosion, cannot use color effect rate: DAMAGE | @"},
        {"age rate on endless life", line3D("A", {{30, "LERP"}, {31, "red5"}, {33, "AGE-"}}),
         "Error in line 1: A has INF life and is not compatible with color effect rate: AGE- | @"},
        {"unknown child", moving + "+ NOPE BIRTH 0 - 0 0 1 1 - 0 0 IMM 0 0 0\n",
         "Error in line 2: M specifies unknown child (NOPE) | @"},
        {"object with children", moving + obj + "+ O BIRTH 0 - 0 0 1 1 - 0 0 IMM 0 0 0\n",
         "Error in line 3: O is an OBJ particle, not allowed to spawn children | @"},
        {"projectile child",
         moving + line3D("P", {{2, "PRO"}, {6, "CONST"}, {7, "30"}, {10, "1"}}) +
             "+ P BIRTH 0 - 0 0 1 1 - 0 0 ORIGIN 0 0 0\n",
         "Error in line 3: P specifies non-generic child (P) | @"},
        {"hit without collisions", moving + hitless,
         "Error in line 2: M specifies COLLISION spawn event, but not set to detect collisions | @"},
        {"unknown spawn rate", moving + "+ M TIME 0 FAST 0 0 1 1 - 0 0 R_XY 0 0 0\n",
         "Error in line 2: M specifies unknown spawn rate: FAST | @"},
        {"offset of nothing", moving + "+ M DEATH 0 - 0 0 1 1 OFFSET 0 0 R_XY 0 0 0\n",
         "Error in line 2: M child spawn pos type OFFSET cannot have +0,+0 offset | @"},
        {"moving child in place", moving + "+ M DEATH 0 - 0 0 1 1 - 0 0 IMM 0 0 0\n",
         "Error in line 2: M specifies STATIC child spawn dir type, but child particle is not static | @"},
        {"static child sent away", moving + line3D("S") + "+ S DEATH 0 - 0 0 1 1 - 0 0 REL 0 0 0\n",
         "Error in line 3: S specifies child spawn dir type that requires movement, but child particle is "
         "static | @"},
        {"static parent sends", moving + line3D("S") + "+ M DEATH 0 - 0 0 1 1 - 0 0 TARGET 0 0 0\n",
         "Error in line 3: S specifies child spawn dir type that requires movement, but has no move speed of "
         "its own "
         "| @"},
        // Each birth would start the next before it returns, until the stack runs out.
        {"self child on birth", line3D("A") + "+ A BIRTH 0 - 0 0 1 0 - 0 0 IMM 0 0 0\n",
         "Error in line 2: A will overload stack by endlessly spawning itself on birth | @"},
        {"births round a cycle",
         line3D("A") + "+ B BIRTH 0 - 0 0 1 1 - 0 0 IMM 0 0 0\n" + line3D("B") +
             "+ A BIRTH 0 - 0 0 3 9 - 0 0 IMM 0 0 0\n",
         "Error in line 4: B will overload stack by endlessly spawning itself on birth through A | @"},
        {"unknown sound event", line3D("A") + "+S LOUD 0 PLAY boom - 0\n",
         "Error in line 2: A specifies unknown soundEventType: LOUD | @"},
        {"delay without time", line3D("A") + "+S DELAY - PLAY boom - 0\n",
         "Error in line 2: A specifies event that requires factor: DELAY | @"},
        {"duplicate tag", line3D("A") + line3D("B") + "\n" + line3D("A"),
         "[File: @] Error in line 4: Duplicate tag found: \"A\" | @"},
        {"duplicate from template", line3D("A1") + "{ ?N }\n{ 1 }\n" + line3D("A?N") + "{/TEMPLATE}\n",
         "Error in line 4: Duplicate tag found: \"A1\" | @"},
    };
    for (const Case& c : cases) {
        clearParticles();
        // The whole message is compared, line number included, so a change of wording or a check
        // that fires earlier than expected shows up here.
        EXPECT_EQ(fatalLoading(loadParticles, c.text), c.fatal) << c.name;
    }
}

TEST_F(Particle3DData, WarningsAndNoticesKeepTheRecord) {
    // The lines are R, O and M, then a child line that belongs to M. Its last column is the
    // passSubcell flag, and R can be sent with IMM because it does not move.
    ASSERT_TRUE(load(loadParticles, line3D("R", {{11, "RANDOM"}, {12, "x"}}) +
                                        line3D("O", {{2, "OBJ"}, {3, "CONST"}, {4, "100"}}) +
                                        line3D("M", {{6, "CONST"}, {7, "30"}}) +
                                        "+ R TIME 100 - 0 0 1 1 - 0 0 IMM 0 0 1\n"));
    // A single glyph is enough for RANDOM to work, so it earns a warning. An empty list is refused
    // outright, since there is nothing to draw.
    EXPECT_EQ(record3D(0).glyphs, std::vector<int>{'x'});
    ASSERT_EQ(record3D(2).children.size(), 1u);
    // The notice is advice only: the flag stays set although a TIME event suits it badly.
    EXPECT_TRUE(record3D(2).children[0].passSubcell);
    EXPECT_EQ(
        entriesAt(LOG_WARNING),
        (std::vector<std::string>{
            "Warning in line 1: R provides only one possible ASCII val to choose for RANDOM, will not appear "
            "random | @",
            "Warning in line 2: O should generally use INF life type to last as long as its object does (not "
            "required, however) | @"}));
    // Notices are logged at their own level, so this line must not turn up among the two warnings
    // above.
    EXPECT_EQ(
        entriesAt(LOG_NOTICE),
        std::vector<std::string>{
            "Notice in line 4: M enables passSubcell for a spawn event that is not very compatible | @"});
}

TEST_F(Particle3DData, BadSoundLinesAreDroppedAndLoadingGoesOn) {
    // The record carries one good sound in its own columns 50 to 55, and seven more lines follow.
    // The six in the middle are each wrong in a different way, and the good last one proves that
    // reading went on past them.
    const std::string text =
        line3D("A", {{50, "BIRTH"}, {51, "0"}, {52, "PLAY"}, {53, "boom"}, {54, "-"}, {55, "0"}}) +
        "+S DEATH 0 PLAY silence - 0\n"      // no such sound
        "+S DEATH 0 PLAY - - 0\n"            // a play needs a sound
        "+S DEATH 0 G_HALT - - 0\n"          // a group command needs a group
        "+S DEATH 0 G_PLAY hum NOGROUP 0\n"  // no such group
        "+S BIRTH 0 G_NEW hum LOOP 0\n"      // G_NEW needs a NORMAL group
        "+S BIRTH 0 G_NEW hum WIDE 0\n"      // ... of one channel
        "+S DELAY 250 G_FADE - SHOTS 700\n";
    // Unlike a bad child line, a bad sound line is not fatal: the particle works without the
    // sound, so loading still succeeds.
    ASSERT_TRUE(load(loadParticles, text));
    const ParticleData& a = record3D(0);
    // Two of eight commands are left: the one from the record's columns and the G_FADE. Dropped
    // lines leave no gap, so the fade is at index 1.
    ASSERT_EQ(a.sounds.size(), 2u);
    EXPECT_EQ(a.sounds[0].sound, soundCompendium[0].get());
    EXPECT_EQ(a.sounds[1].command, SOUND_G_FADE);
    EXPECT_FLOAT_EQ(a.sounds[1].delay, 250.0f);
    EXPECT_EQ(a.sounds[1].value, 700);
    // Six bad lines give seven entries, because the failed sound lookup logs an error of its own
    // before the loader adds the one with the line number.
    EXPECT_EQ(
        entriesAt(LOG_ERROR),
        (std::vector<std::string>{"Object not found: silence | getCompendiumObject()",
                                  "Error in line 2: A specifies unknown sound: silence | @",
                                  "Error in line 3: A must specify a sound for the command PLAY | @",
                                  "Error in line 4: A must specify a group for the command G_HALT | @",
                                  "Error in line 5: A specifies unknown group: NOGROUP | @",
                                  "Error in line 6: A use of G_NEW is only compatible with NORMAL groups | @",
                                  "Error in line 7: A use of G_NEW is only compatible with NORMAL groups "
                                  "that have 1 channel | @"}));
}

// Child lines are read after the whole file: the checker's number warning used to name the
// file's last line instead of the child line's own.
TEST_F(Particle3DData, StrictNumberWarningNamesTheDeferredLine) {
    // The check is a global setting. Switching it off in a destructor restores it even when an
    // ASSERT leaves the test early, so later tests do not inherit it.
    struct StrictNumbers {
        StrictNumbers() { setStrictNumberCheck(true); }
        ~StrictNumbers() { setStrictNumberCheck(false); }
    } strict;
    const bool loaded =
        load(loadParticles, line3D("A") + "+ A DEATH 0 - 0 0 many 1 - 0 0 IMM 0 0 0\n" + line3D("B"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(entriesAt(LOG_WARNING),
              std::vector<std::string>{"Warning in line 2: not a number in a numeric column (many) | @"});
    // The word is read as 0 and the child is kept: the strict check adds a warning but does not
    // change what is loaded.
    EXPECT_EQ(record3D(0).children.at(0).count, 0);

    // A whole number past the 32-bit range reads as 0 too, and the check says so.
    ASSERT_TRUE(load(loadParticles, line3D("C") + "+ A DEATH 0 - 0 0 4294967296 1 - 0 0 IMM 0 0 0\n"));
    // The value is 2 to the power of 32, one more than 32 unsigned bits can hold. This load adds
    // to the first without clearing it, which is why C can name A as its child, and back() picks
    // the newest warning.
    EXPECT_EQ(entriesAt(LOG_WARNING).back(),
              "Warning in line 2: number out of range in a numeric column (4294967296) | @");
}

}  // namespace
