// The 2-D particle dataset: the fixture file, the sorted name index and group names, the glyph
// syntax, and a table of refused lines with their exact messages.
#include "test_particle_fixture.h"

namespace {

using namespace Particle2D;

class Particle2DData : public ParticleTest {
protected:
    // The pointer starts out null, so a lookup that writes nothing into it reads as a miss.
    const ParticleData* find(const std::string& name) {
        const ParticleData* p = nullptr;
        getParticle2D(name, p);
        return p;
    }
};

TEST_F(Particle2DData, FixtureLoadsAndEveryTagIsFound) {
    // The searches by tag in these tests come after processParticles(); loading alone is enough
    // only for the tests that look at a record by its position.
    ASSERT_TRUE(loadParticles(particleFixture("particles2D.xt")));
    processParticles();
    // The four are CTest_Border, Glint, Sweep_Left and Sweep_Right, which are looked up by name
    // further down.
    ASSERT_EQ(particle2DCompendium.size(), 4u);
    for (const auto& p : particle2DCompendium) {
        // Addresses are compared, not contents: the index has to hand out the very object that the
        // compendium owns, because children are linked by pointer.
        EXPECT_EQ(find(p->tag), p.get()) << p->tag;
        EXPECT_EQ(p->particleType, PARTICLE_GENERIC);
    }
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());

    // Groups first seen as "fadein", then "border", are numbered in sorted order.
    EXPECT_EQ(particleGroupNames, (std::vector<std::string>{"border", "fadein"}));
    const ParticleData& border = *find("CTest_Border");
    // A group is stored as a position in the sorted particleGroupNames. Here 1 means "fadein", so
    // CTest_Border belongs to that group in spite of its tag, and the 0 of Glint means "border".
    EXPECT_EQ(border.group, 1);
    EXPECT_EQ(find("Glint")->group, 0);
    EXPECT_EQ(border.glyphs, std::vector<int>{128});
    EXPECT_EQ(border.foreBlend.color, XColor("green5"));
    ASSERT_EQ(border.children.size(), 1u);
    // The child's tag has been resolved to a pointer to the shared template.
    EXPECT_EQ(border.children[0].child, find("Glint"));
    EXPECT_EQ(border.children[0].location, 7);  // EDGE_T
    ASSERT_EQ(border.triggers.size(), 2u);
    EXPECT_EQ(border.triggers[0].event, TRIGGER_TIME);
    EXPECT_EQ(border.triggers[0].time, 500);
    EXPECT_EQ(border.triggers[0].name, "ShowTitle");
    EXPECT_EQ(border.triggers[1].name, "Closed");
    ASSERT_EQ(border.sounds.size(), 1u);
    // The group name has become a pointer as well. The index 2 ties this check to the order of the
    // sound groups in the fixture, so a group inserted before the third one breaks it.
    EXPECT_EQ(border.sounds[0].group, soundGroupCompendium[2].get());
    EXPECT_TRUE(border.hasStoppingDeathSound);

    const ParticleData& left = *find("Sweep_Left");
    EXPECT_EQ(left.glyphs, (std::vector<int>{176, 177, 178}));
    EXPECT_EQ(left.foreBlend.rate, RATE_SINE_LT);
    ASSERT_EQ(left.children.size(), 1u);
    // Locations are kept as plain numbers, and the two sweeps differ in theirs: 30 for the left
    // one, 31 for the right one.
    EXPECT_EQ(left.children[0].location, 30);  // COR_TL
    EXPECT_EQ(find("Sweep_Right")->children.at(0).location, 31);
    const ParticleData& glint = *find("Glint");
    EXPECT_TRUE(glint.glyphs.empty());
    EXPECT_EQ(glint.animInterval, 40);
    EXPECT_EQ(glint.foreBlend.color, XColor(200, 200, 255));
    EXPECT_FALSE(glint.hasStoppingDeathSound);
}

TEST_F(Particle2DData, IndexMissesCleanly) {
    ASSERT_TRUE(load(loadParticles, line2D("b") + line2D("d")));
    processParticles();
    // With only "b" and "d" loaded, the names try each way to miss in a sorted list: "a" sorts
    // before the first tag, "c" between the two, "e" after the last, the empty name before
    // everything, and "bb" shares its beginning with a tag that exists.
    for (const char* name : {"a", "c", "e", "", "bb"}) {
        EXPECT_EQ(find(name), nullptr) << name;
        EXPECT_EQ(lastEntry(),
                  std::string("Compendium does not contain particle: ") + name + " | getParticle2D()");
    }
    // The linear lookup is pointed at the index.
    const ParticleData* p = nullptr;
    // The general lookup still succeeds and fills p; it only adds an error entry that points to
    // the faster function. The pointer it found serves as the expected value further down.
    EXPECT_TRUE(getCompendiumObject(particle2DCompendium, "d", p));
    EXPECT_EQ(
        entriesAt(LOG_ERROR).back(),
        "use getParticle2D() instead for faster seeking in particle2DCompendium | getCompendiumObject()");
    // The abilities' lookup says nothing and names the type.
    std::string type;
    // The same template must come back as from the other lookup, and the type is written out as
    // the short name "GEN".
    EXPECT_EQ(findParticle2DByTag("d", type), p);
    EXPECT_EQ(type, "GEN");
    EXPECT_EQ(findParticle2DByTag("x", type), nullptr);
}

// Two plain lines with the same tag are fatal, as the last row of the refused table shows. Records
// made by a template block are exempt, since each value of the placeholder writes out the whole
// block again.
TEST_F(Particle2DData, TemplatedRecordsMayShareATagAndTheFirstIsFound) {
    // The trigger line after the block continues "First" and must not test the templated tags.
    ASSERT_TRUE(load(loadParticles, line2D("First") + "{ ?N }\n{ 1 }\n{ 1 }\n" + line2D("Z") + line2D("T?N") +
                                        "{/TEMPLATE}\n+T DEATH 0 Done\n"));
    processParticles();
    // The placeholder has two values, both 1, and the block holds two lines, so the order is
    // First, Z, T1, Z, T1.
    ASSERT_EQ(particle2DCompendium.size(), 5u);
    // Positions 2 and 4 both carry "T1". The index has to keep the loading order among equal tags,
    // or the lookup could return the later one.
    EXPECT_EQ(find("T1"), particle2DCompendium[2].get());
    EXPECT_EQ(find("Z"), particle2DCompendium[1].get());
    EXPECT_EQ(record2D(0).triggers.size(), 1u);
}

TEST_F(Particle2DData, GlyphFields) {
    // An underscore separates the parts of a field. A part is a known name (LSNS gives 128), a
    // number after "#", or plain text that is split into its characters. So "ab_#65_LSNS_x"
    // becomes 97 and 98, then 65, 128 and 120. Empty parts vanish, as in "x__y", but a field that
    // is just "_" stands for the underscore itself.
    struct Case {
        const char* field;
        std::vector<int> glyphs;
    } cases[] = {
        {"A", {65}},
        {"ABC", {65, 66, 67}},
        {"SPACE", {32}},
        {"LSNS", {128}},
        {"A_#196_RADIOF", {65, 196, 157}},
        {"ab_#65_LSNS_x", {97, 98, 65, 128, 120}},
        {"_", {'_'}},
        {"x__y", {'x', 'y'}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseGlyphList(c.field), c.glyphs) << c.field;

    // The numbers in braces count the fields of a particle line from 1: 11 is the way the glyph is
    // chosen, 12 the glyph list.
    ASSERT_TRUE(load(loadParticles, line2D("C", {{11, "CONST"}, {12, "XYZ"}}) +
                                        line2D("L", {{11, "LAYER_2"}, {12, "XYZ"}})));
    // A constant glyph needs one code, so of "XYZ" only the X, 88, is kept. The layer type below
    // takes nothing from the list and leaves it empty.
    EXPECT_EQ(record2D(0).glyphs, std::vector<int>{88});
    EXPECT_TRUE(record2D(1).glyphs.empty());
}

TEST_F(Particle2DData, BorderlineValuesPass) {
    // Fields 4 to 6 are the life's type, base and variance; 59 to 61 are the trigger's event, time
    // and name. A life of 520 is the shortest that passes for a trigger at 500, as 519 is refused
    // in the next table.
    const std::string timed =
        line2D("A", {{4, "CONST"}, {5, "520"}, {6, "0"}, {59, "TIME"}, {60, "500"}, {61, "Go"}});
    // What counts is the shortest life that can be drawn: 540 with a variance of 20 gives 520 and
    // just passes. In a child line the sixth value after the plus sign is the chance and the ninth
    // the maximum, where 0 means none. A cycle of births is accepted as soon as one link depends
    // on chance: A bears B without one, but B bears A with a chance of 10, so the chain can end.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"life 520 for a trigger at 500", timed},
        {"repeating trigger", line2D("A", {{4, "CONST"}, {5, "520"}, {6, "0"}}) + "+T TIME -500 Tick\n"},
        {"self child with a maximum and a chance",
         line2D("A") + "+ A BIRTH 0 - 0 50 0 1 1 - - 0 0 - IMM 0 0 0\n"},
        // A self child with a chance and no maximum was refused, though its births stop by chance.
        {"self child with a chance and no maximum",
         line2D("A") + "+ A BIRTH 0 - 0 50 0 1 0 - - 0 0 - IMM 0 0 0\n"},
        {"two-way births by chance", line2D("A") + "+ B BIRTH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n" +
                                         line2D("B") + "+ A BIRTH 0 - 0 10 0 1 1 - - 0 0 - IMM 0 0 0\n"},
        {"trigger 500 on life 540 +- 20",
         line2D("A", {{4, "CONST"}, {5, "540"}, {6, "20"}, {59, "TIME"}, {60, "-500"}, {61, "Go"}})},
        {"child defined later", line2D("A") + "+ B BIRTH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n" + line2D("B")},
    };
    for (const Case& c : cases) {
        // The cases all define a particle "A", so without clearing the second one would fail as a
        // duplicate tag.
        clearParticles();
        // An empty string means that loading ended without a fatal error.
        EXPECT_EQ(fatalLoading(loadParticles, c.text), "") << c.name;
    }
}

TEST_F(Particle2DData, RefusedLinesNameTheirLine) {
    // A record from line2D() is static unless fields 7 and 8 give it a move rate. The rows about
    // directions and targets need one that moves, because the rules depend on whether parent and
    // child can move.
    const std::string moving = line2D("M", {{7, "CONST"}, {8, "30"}});
    struct Case {
        const char* name;
        std::string text;
        std::string fatal;
    } cases[] = {
        {"60 fields", line2D("A").substr(0, line2D("A").size() - 3) + "\n",
         "Error in line 1: Incorrect data count, expected 61 particle data elements | @"},
        {"62 fields", line2D("A").substr(0, line2D("A").size() - 1) + " -\n",
         "Error in line 1: Incorrect data count, expected 61 particle data elements | @"},
        {"child line of 17", line2D("A") + "+ A BIRTH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0\n",
         "Error in line 2: Incorrect data count, expected 18 child data elements | @"},
        {"sound line of 7", line2D("A") + "+S BIRTH 0 PLAY boom - 0 0\n",
         "Error in line 2: Incorrect data count, expected 6 sound data elements | @"},
        {"trigger line of 2", line2D("A") + "+T BIRTH Go\n",
         "Error in line 2: Incorrect data count, expected 3 trigger data elements | @"},
        {"projectile type", line2D("A", {{2, "PRO"}}),
         "Error in line 1: A specifies unknown particleType: PRO | @"},
        {"parent life", line2D("A", {{4, "PARENT"}}),
         "Error in line 1: A specifies unknown particleLifeType: PARENT | @"},
        {"life 19", line2D("A", {{4, "CONST"}, {5, "19"}}),
         "Error in line 1: A life is/could be <= update interval (19) | @"},
        {"factor above base", line2D("A", {{4, "CONST"}, {5, "900"}, {7, "CONST"}, {8, "60"}, {9, "70"}}),
         "Error in line 1: A move rate base can be <= update interval (19) | @"},
        // An endless "CONST" mover whose factor reached its base drew a step interval of 0 or less:
        // the animation never settled and the window could not close.
        {"endless life, factor equal to base", line2D("A", {{7, "CONST"}, {8, "60"}, {9, "60"}}),
         "Error in line 1: A move rate base can be <= 0 | @"},
        {"endless life, factor above base", line2D("A", {{7, "CONST"}, {8, "30"}, {9, "45.5"}}),
         "Error in line 1: A move rate base can be <= 0 | @"},
        {"endless life, linear base 0", line2D("A", {{7, "LINEAR"}, {8, "0"}}),
         "Error in line 1: A move rate base can be <= 0 | @"},
        {"direct with 7", line2D("A", {{11, "DIRECT"}, {12, "abcdefg"}}),
         "Error in line 1: A provides incorrect number of directional ASCII vals (7), should be 8 | @"},
        // A clock of 0 never moves on to the next glyph; an empty list has nothing to draw from.
        {"layer animation without a clock", line2D("A", {{11, "L_ARAND"}, {13, "0"}}),
         "Error in line 1: A animation interval must be above 0 for L_ARAND | @"},
        {"constant glyph without glyphs", line2D("A", {{11, "CONST"}, {12, "__"}}),
         "Error in line 1: A does not provide any ASCII vals for CONST | @"},
        {"item glyph", line2D("A", {{11, "ITEM"}}),
         "Error in line 1: A specifies unknown particleAsciiType: ITEM | @"},
        {"age curve on endless life", line2D("A", {{20, "+ALPHA"}, {21, "red5"}, {23, "SINE+"}}),
         "Error in line 1: A has INF life and is not compatible with color effect rate: SINE+ | @"},
        {"trigger 500 on life 519",
         line2D("A", {{4, "CONST"}, {5, "519"}, {6, "0"}, {59, "TIME"}, {60, "500"}, {61, "Go"}}),
         "Error in line 1: A life is/could be <= required time (519) for trigger (500) | @"},
        {"unknown trigger event", line2D("A") + "+T SOON 0 Go\n",
         "Error in line 2: A specifies unknown triggerEventType: SOON | @"},
        {"self child on birth", line2D("A") + "+ A BIRTH 0 - 0 0 0 1 0 - - 0 0 - IMM 0 0 0\n",
         "Error in line 2: A will overload stack by endlessly spawning itself on birth | @"},
        // A window waited for ever for a trigger that the shortest drawn life never reached.
        {"trigger 500 on life 540 +- 21",
         line2D("A", {{4, "CONST"}, {5, "540"}, {6, "21"}, {59, "TIME"}, {60, "-500"}, {61, "Go"}}),
         "Error in line 1: A life is/could be <= required time (519) for trigger (500) | @"},
        {"trigger 500 on life 540 with a negative variance of 21",
         line2D("A", {{4, "CONST"}, {5, "540"}, {6, "-21"}, {59, "TIME"}, {60, "500"}, {61, "Go"}}),
         "Error in line 1: A life is/could be <= required time (519) for trigger (500) | @"},
        // Each child had a count of its own: a self child with a maximum still spawned for ever.
        {"self child with a maximum on birth", line2D("A") + "+ A BIRTH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n",
         "Error in line 2: A will overload stack by endlessly spawning itself on birth | @"},
        {"births round a cycle",
         line2D("A") + "+ B BIRTH 0 - 0 0 0 1 1 FILL - 0 0 - - 0 0 0\n" + line2D("B") +
             "+ C DEATH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n" +
             "+ C BIRTH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n" + line2D("C") +
             "+ A BIRTH 0 - 0 0 0 2 5 COR_TL - 0 0 - IMM 0 0 0\n",
         "Error in line 7: C will overload stack by endlessly spawning itself on birth through A > B | @"},
        {"unknown location", line2D("A") + "+ A DEATH 0 - 0 0 0 1 1 MIDDLE - 0 0 - IMM 0 0 0\n",
         "Error in line 2: A specifies unknown consoleLocType: MIDDLE | @"},
        {"fill start below zero", line2D("A") + "+ A DEATH 0 - 0 0 0 1 1 FILL - -1 0 - - 0 0 0\n",
         "Error in line 2: A child spawn pos data1 can only use positive offsets for FILL | @"},
        {"fill extended", line2D("A") + "+ A DEATH 0 - 0 0 0 1 1 EDGE_T - 0 2 - - 0 0 0\n",
         "Error in line 2: A child spawn pos data2 can only use negative offsets for EDGE_T | @"},
        {"static stream", line2D("A") + "+ A DEATH 0 - 0 0 0 1 1 S_DOWN - 0 0 - - 0 0 0\n",
         "Error in line 2: A specifies a console-relative child spawn loc (requires movement), but child "
         "particle is "
         "static | @"},
        {"offset of nothing", moving + "+ M DEATH 0 - 0 0 0 1 1 - OFFSET 0 0 - R_XY 0 0 0\n",
         "Error in line 2: M child spawn pos type OFFSET cannot have +0,+0 offset | @"},
        {"moving child in place", moving + "+ M DEATH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n",
         "Error in line 2: M specifies STATIC child spawn dir type, but child particle is not static | @"},
        {"static parent sends", moving + line2D("S") + "+ M DEATH 0 - 0 0 0 1 1 - - 0 0 - ORIGIN 0 0 0\n",
         "Error in line 3: S specifies child spawn dir type that requires movement, but has no move speed of "
         "its own "
         "| @"},
        {"static child to a target", line2D("A") + "+ A DEATH 0 - 0 0 0 1 1 COR_TL - 0 0 COR_BR - 0 0 0\n",
         "Error in line 2: A specifies child spawn target (requires movement), but child particle is static "
         "| @"},
        {"unknown child", line2D("A") + "+ NOPE DEATH 0 - 0 0 0 1 1 - - 0 0 - IMM 0 0 0\n",
         "Error in line 2: A specifies unknown child (NOPE) | @"},
        {"duplicate tag", line2D("A") + line2D("A"), "Error in line 2: Duplicate tag found: \"A\" | @"},
    };
    for (const Case& c : cases) {
        clearParticles();
        // The whole text is compared, so rewording a message or changing which check runs first
        // shows up here.
        EXPECT_EQ(fatalLoading(loadParticles, c.text), c.fatal) << c.name;
    }
}

TEST_F(Particle2DData, SetLocationsWarnAboutIgnoredTargets) {
    // FILL covers an area instead of naming one cell, so the target and the direction have no use
    // and cause only warnings. With the point location COR_TL, a target for a static child is
    // fatal, as the table above shows.
    ASSERT_TRUE(load(loadParticles, line2D("A") + "+ A DEATH 0 - 0 0 0 1 1 FILL - 0 0 COR_TL R_XY 0 0 1\n"));
    EXPECT_EQ(
        entriesAt(LOG_WARNING),
        (std::vector<std::string>{
            "Warning in line 2: A specifies a console-relative target (COR_TL) which will be ignored due to "
            "spawn loc type | @",
            "Warning in line 2: A specifies a child spawn dir (R_XY) which will be ignored due to spawn loc "
            "type | @"}));
    // The warnings do not cost the child line its place in the record.
    ASSERT_EQ(record2D(0).children.size(), 1u);
    EXPECT_EQ(record2D(0).children[0].location, 1);
}

TEST_F(Particle2DData, BadSoundLineIsDroppedAndEarlierCommandsStay) {
    // The particle line brings its own sound in fields 53 to 58. Of the three lines after it, the
    // first names an unknown sound and the second stops a group without naming one; both are
    // dropped, yet load() still reports success.
    ASSERT_TRUE(
        load(loadParticles, line2D("A", {{53, "BIRTH"}, {54, "0"}, {55, "PLAY"}, {56, "hum"}, {58, "0"}}) +
                                "+S DEATH 0 PLAY silence - 0\n"
                                "+S DEATH 0 G_STOP - - 0\n"
                                "+S DEATH 0 G_STOP - LOOP 0\n"));
    processParticles();
    const ParticleData& a = record2D(0);
    ASSERT_EQ(a.sounds.size(), 2u);
    EXPECT_EQ(a.sounds[0].sound, soundCompendium[1].get());
    EXPECT_EQ(a.sounds[1].command, SOUND_G_STOP);
    // The flag must come from the G_STOP line, the one sound left that plays on death.
    EXPECT_TRUE(a.hasStoppingDeathSound);
    // Two bad lines give three entries, because the failed search for "silence" logs its own error
    // before the loader adds the line number.
    EXPECT_EQ(
        entriesAt(LOG_ERROR),
        (std::vector<std::string>{"Object not found: silence | getCompendiumObject()",
                                  "Error in line 2: A specifies unknown sound: silence | @",
                                  "Error in line 3: A must specify a group for the command G_STOP | @"}));
}

}  // namespace
