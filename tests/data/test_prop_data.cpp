/*
 * Feeds small prop files to loadProps and compares the records, log entries and fatal messages
 * with expected ones. A test builds its text with prop(), which starts from a valid default line
 * and replaces chosen columns, and passes it to load or fatalLoading of the base fixture. Loaded
 * records land in the global propCompendium, where named() finds them by tag. SetUp puts traits,
 * materials and particles in place first, because prop columns refer to them by name. Checks that
 * span several props, such as clashing map keys, belong to processProps, so those tests load first
 * and process after.
 */
#include <gtest/gtest.h>

#include <map>

#include "data/dataset.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "data_fixture.h"

namespace {

/// A prop line: a passable, see-through default with the given columns replaced.
std::string prop(const std::string& tag, const std::map<int, std::string>& columns = {}) {
    // The 47 entries stand in file order, so an index here is the column number that tests use as
    // a key: 0 is the tag, 12 the material, 23 the rubble, 32 passable, 34 the door open cost. If
    // the loader's column count changes, this list has to change with it, or loading stops with
    // the data count error.
    std::vector<std::string> c = {
        tag, "-",    "NONE", "NONE", ";", ";",  ";",  ";", "gray5", "-", "-", "0", "STONE", "0", "10", "0",
        "4", "NONE", "0",    "0",    "0", "-1", "-1", "-", "0",     "0", "0", "0", "1",     "0", "0",  "0",
        "1", "4",    "0",    "0",    "0", "0",  "-",  "-", "0",     "-", "-", "-", "-",     "-", "-"};
    // Keys count from 0 and have to lie between 0 and 46, the bounds of c.
    for (const auto& [col, text] : columns) c[col] = text;
    std::string line;
    // Fields are joined by single blanks and not quoted, so a value that holds a blank has to
    // bring its own quotes, as the name of the door in LoadsEveryColumn does.
    for (const auto& f : c) line += (line.empty() ? "" : " ") + f;
    return line + "\n";
}

}  // namespace

class PropsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_TRUE(load(DataLoaders::loadTraits, "FLAMMABLE\nMETALLIC\n", "traits.xt"));
        std::string materials;
        // STONE has to exist because the default prop line names it in column 12. The order counts
        // too: WOOD comes second and so gets index 1, which LoadsEveryColumn relies on.
        for (const char* tag : {"STONE", "WOOD"})
            materials +=
                std::string(tag) + " 0 0 0 100 100 100 100 100 100 100 100 100 100 100 100 - - - - - - -\n";
        ASSERT_TRUE(load(DataLoaders::loadMaterials, materials, "materials.xt"));
        // Both particles exist, but of different kinds: "glow" is accepted as a prop animation and
        // has index 0, while "bullet" lets BadLines reach the error for a particle that is known
        // but not an object particle.
        world.particles = {{"glow", PARTICLE_OBJ}, {"bullet", PARTICLE_PRO}};
    }

    // A tag that is not found gives a negative index, which is reported as a failure with the tag
    // in the message. Derived rubble can be looked up in the same way, by its full tag such as
    // "Broken WALL".
    const PropData& named(const std::string& tag) const {
        int i = getCompendiumIndex(propCompendium, tag);
        EXPECT_GE(i, 0) << tag;
        return *propCompendium[i];
    }
};

TEST_F(PropsTest, LoadsEveryColumn) {
    SoundData* step = world.addSound("step");
    SoundData* hum = world.addSound("hum");
    SoundData* crash = world.addSound("crash");
    SoundData* thump = world.addSound("thump");
    SoundData* creak = world.addSound("creak");
    SoundData* slam = world.addSound("slam");
    SpecialAbilityData* spark = world.addAbility("SPARK", SA_HOLDER_PROP);
    SpecialAbilityData* glow = world.addAbility("GLOW", SA_HOLDER_PROP);
    // Apart from column 40, the columns set here differ from the default line, so a value read
    // from the wrong column or not read shows up. Column 23 is left out and keeps "-", which is
    // why rubble is expected to be -1.
    std::map<int, std::string> c = {{1, "\"Iron door\""},
                                    {2, "D"},
                                    {3, "d"},
                                    {4, "WALL1"},
                                    {5, "LSNS"},
                                    {6, "'"},
                                    {7, "NONE"},
                                    {8, "red5"},
                                    {9, "GROUND"},
                                    {10, "glow"},
                                    {11, "1"},
                                    {12, "WOOD"},
                                    {13, "12"},
                                    {14, "30"},
                                    {15, "7"},
                                    {16, "9"},
                                    {17, "RD5X5"},
                                    {18, "2"},
                                    {19, "1"},
                                    {20, "6"},
                                    {21, "80"},
                                    {22, "25"},
                                    {24, "1"},
                                    {25, "1"},
                                    {26, "15"},
                                    {27, "3"},
                                    {28, "0"},
                                    {29, "1"},
                                    {30, "1"},
                                    {31, "1"},
                                    {32, "0"},
                                    {33, "2"},
                                    {34, "8"},
                                    {35, "1"},
                                    {36, "5"},
                                    {37, "3"},
                                    {38, "FLAMMABLE|METALLIC(4)"},
                                    {39, "SPARK|GLOW"},
                                    {40, "0"},
                                    {41, "step"},
                                    {42, "hum"},
                                    {43, "crash"},
                                    {44, "thump"},
                                    {45, "creak"},
                                    {46, "slam"}};
    // RUBBLE goes first so that DOOR gets id 1 and an id left at 0 would be noticed. The empty
    // error log depends on two columns: 34 is 8, which makes the prop a door and so allows door
    // sounds, and 40 is 0, which allows a footstep.
    ASSERT_TRUE(load(DataLoaders::loadProps, prop("RUBBLE") + prop("DOOR", c)));
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    const PropData& p = named("DOOR");
    EXPECT_EQ(p.id, 1);
    EXPECT_EQ(p.name, "Iron door");
    EXPECT_EQ(p.mapKey, 'D');
    EXPECT_EQ(p.openMapKey, 'd');
    // The glyph columns take symbolic names as well as plain characters: WALL1 is stored as -20,
    // LSNS as 128, the apostrophe as itself and NONE as 0.
    EXPECT_EQ(p.ascii, -20);
    EXPECT_EQ(p.sideAscii, 128);
    EXPECT_EQ(p.openAscii, '\'');
    EXPECT_EQ(p.openSideAscii, 0);
    EXPECT_EQ(p.color, red5);
    EXPECT_EQ(p.animationType, OBJECT_ANIMATION_GROUND);
    // This is an index into world.particles, so 0 means "glow"; a prop without an animation
    // particle holds -1.
    EXPECT_EQ(p.animationParticle, 0);
    EXPECT_TRUE(p.invisible);
    // Pointers are compared: the record has to refer to the compendium's own WOOD entry, not to an
    // equal copy.
    EXPECT_EQ(p.material, materialCompendium[1].get());
    EXPECT_EQ(p.viewAttenuation, 12);
    EXPECT_EQ(p.weight, 30);
    EXPECT_EQ(p.spareValue, 7);
    EXPECT_EQ(p.height, 9);
    EXPECT_EQ(p.profile, PROFILE_RD5X5);
    EXPECT_EQ(p.verticalSupport, 2);
    EXPECT_EQ(p.sideSupport, 1);
    EXPECT_EQ(p.stability, 6);
    EXPECT_EQ(p.integrity, 80);
    EXPECT_EQ(p.smashThreshold, 25);
    EXPECT_EQ(p.rubble, -1);
    EXPECT_TRUE(p.noFallDamage);
    EXPECT_TRUE(p.announceDestruction);
    EXPECT_EQ(p.blastAttenuation, 15);
    EXPECT_EQ(p.fallCushion, 3);
    EXPECT_FALSE(p.transparent);
    EXPECT_TRUE(p.blocksProjectiles && p.blocksExplosions && p.blocksSmoke);
    EXPECT_FALSE(p.passable);
    EXPECT_EQ(p.moveCost, 2);
    EXPECT_EQ(p.doorOpenCost, 8);
    EXPECT_TRUE(p.autoClose);
    ASSERT_TRUE(p.light);
    EXPECT_EQ(p.light->intensity, 5);
    EXPECT_EQ(p.light->radius, 3);
    EXPECT_TRUE(p.light->on);
    ASSERT_EQ(p.traits.size(), 2u);
    // The number in brackets in METALLIC(4) becomes the degree of the trait.
    EXPECT_EQ(p.traits[1].degree, 4);
    EXPECT_EQ(p.specialAbilities, (std::vector<SpecialAbilityData*>{spark, glow}));
    EXPECT_FALSE(p.silent);
    EXPECT_EQ(p.footstep, step);
    EXPECT_EQ(p.ambientSound, hum);
    EXPECT_EQ(p.destructionSound, crash);
    EXPECT_EQ(p.landSound, thump);
    EXPECT_EQ(p.doorOpenSound, creak);
    EXPECT_EQ(p.doorCloseSound, slam);
}

TEST_F(PropsTest, NamesLightsAndUnreadColumns) {
    // Covers the fallbacks between tag and name: a "-" name takes the tag, a "-" tag takes the
    // name "Crate", and with "-" in both columns both stay "-". The B, C and D lines test columns
    // whose meaning depends on another column.
    ASSERT_TRUE(load(DataLoaders::loadProps,
                     prop("A") + prop("-", {{1, "-"}}) + prop("-", {{1, "Crate"}, {2, "C"}}) +
                         prop("B", {{10, "no-such-particle"}, {36, "0"}, {37, "9"}}) +
                         prop("C", {{36, "-"}, {37, "9"}}) + prop("D", {{36, "4"}, {37, "-"}})));
    EXPECT_EQ(named("A").name, "A");
    EXPECT_EQ(propCompendium[1]->tag, "-");
    EXPECT_EQ(propCompendium[1]->name, "-");
    EXPECT_EQ(named("Crate").name, "Crate");
    // B has "-" as its animation type, so its particle column is not looked up and the unknown
    // name causes no error.
    EXPECT_EQ(named("B").animationParticle, -1);
    // Intensity decides whether there is a light: "0" and "-" give none, even with a radius of 9
    // beside them. D shows the reverse, where intensity 4 with radius "-" makes a light of radius
    // 0.
    EXPECT_FALSE(named("B").light);
    EXPECT_FALSE(named("C").light);
    ASSERT_TRUE(named("D").light);
    EXPECT_EQ(named("D").light->radius, 0);
}

// The light intensity was read twice (once to see whether there is a light, once to store it),
// so a bad value gave the strict number warning twice.
TEST_F(PropsTest, BadLightValueWarnsOnce) {
    // The strict check is a global switch, so the destructor turns it off again on each way out of
    // the test, including the early return of a failed ASSERT. Otherwise later tests would run
    // with it on.
    struct StrictNumbers {
        StrictNumbers() { setStrictNumberCheck(true); }
        ~StrictNumbers() { setStrictNumberCheck(false); }
    } strict;
    ASSERT_TRUE(load(DataLoaders::loadProps, prop("LAMP", {{36, "5x"}, {37, "2"}})));
    EXPECT_EQ(entriesAtFile(LOG_WARNING),
              std::vector<std::string>{at("Warning in line 1: not a number in column 36 (5x)")});
    ASSERT_TRUE(named("LAMP").light);
    // The warning does not discard the value: "5x" is still read as its leading number 5, so the
    // lamp keeps its light.
    EXPECT_EQ(named("LAMP").light->intensity, 5);
}

TEST_F(PropsTest, BadLines) {
    world.addSound("step");
    world.addAbility("SPARK", SA_HOLDER_PROP);
    world.addAbility("FIRED", SA_HOLDER_ITEM);
    std::string base = prop("BASE");
    std::string fortyEight = prop("X");
    // Inserting before the closing newline, at size() - 1, adds a 48th field to the same line.
    fortyEight.insert(fortyEight.size() - 1, " -");
    std::string fortySix = prop("X");
    // The last three characters are a blank, the "-" of column 46 and the newline. Cutting them
    // leaves 46 fields, and the newline is then put back.
    fortySix.erase(fortySix.size() - 3);
    fortySix += "\n";
    const struct {
        const char* name;
        std::string line;
        std::string fatal;
    } rows[] = {
        {"46 fields", fortySix,
         "Incorrect data count, expected 47 elements in line: \"" + fortySix.substr(0, fortySix.size() - 1) +
             "\""},
        {"48 fields", fortyEight,
         "Incorrect data count, expected 47 elements in line: \"" +
             fortyEight.substr(0, fortyEight.size() - 1) + "\""},
        {"animation type", prop("X", {{9, "FLOAT"}}), "X specifies unknown objectAnimationType: FLOAT"},
        {"armed animation", prop("X", {{9, "ARMED"}}), "X specifies inapplicable animation type: ARMED"},
        {"animation particle", prop("X", {{9, "GROUND"}, {10, "smoke"}}),
         "X specifies unknown animation particle (smoke)"},
        {"non-object particle", prop("X", {{9, "GROUND"}, {10, "bullet"}}),
         "X specifies non-object particle (bullet) for animation"},
        {"material before invisible", prop("X", {{11, "1"}, {12, "GLASS"}}),
         "X specifies unknown material type: GLASS"},
        {"profile", prop("X", {{17, "-"}}), "X specifies unknown objectProfileType: -"},
        {"rubble of a later line", prop("X", {{23, "LATER"}}), "X specifies unknown rubble type: LATER"},
        {"rubble that blocks", prop("X", {{23, "WALL"}}),
         "X specifies for its rubble a prop that blocks movement: WALL"},
        {"trait", prop("X", {{38, "SHINY"}}), "X specifies unknown trait (SHINY)"},
        {"ability", prop("X", {{39, "ZAP"}}), "X specifies unknown special ability (ZAP)"},
        {"ability of items", prop("X", {{39, "SPARK|FIRED"}}),
         "X specifies special ability with trigger incompatible with props (FIRED)"},
        {"footstep", prop("X", {{41, "thud"}}), "X specifies unknown footstep: thud"},
        {"ambient", prop("X", {{42, "hum"}}), "X specifies unknown ambient sound: hum"},
        {"destruction", prop("X", {{43, "boom"}}), "X specifies unknown destruction sound: boom"},
        {"land", prop("X", {{44, "thump"}}), "X specifies unknown land sound: thump"},
        {"door open", prop("X", {{45, "creak"}}), "X specifies unknown door open sound: creak"},
        {"door close", prop("X", {{46, "slam"}}), "X specifies unknown door close sound: slam"},
        {"duplicate", prop("BASE"), "Duplicate tag found: \"BASE\""},
    };
    for (const auto& row : rows) {
        propCompendium.clear();
        // Two good lines precede the bad one: WALL has passable 0 and serves the row about rubble
        // that blocks movement, and BASE serves the duplicate row.
        EXPECT_EQ(fatalLoading(DataLoaders::loadProps, prop("WALL", {{32, "0"}}) + base + row.line),
                  at("Error in line 3: " + row.fatal))
            << row.name;
        // A bad column stops the load before its record is added, leaving WALL and BASE. A
        // duplicate is found when its record is already in the compendium, so that row expects 3.
        // The rfind call at position 0 tests whether the message starts with "Duplicate", and the
        // bool adds the 1.
        EXPECT_EQ(propCompendium.size(), 2u + (row.fatal.rfind("Duplicate", 0) == 0)) << row.name;
    }
}

TEST_F(PropsTest, SoundChecksLogAndKeepTheSound) {
    world.addSound("step");
    world.addSound("creak");
    // Two declared files make the sound a random one, which an ambient sound may not be.
    world.addSound("hum", 2);
    ASSERT_TRUE(
        load(DataLoaders::loadProps, "\n" + prop("A", {{40, "1"}, {41, "step"}}) +
                                         prop("B", {{42, "hum"}, {45, "creak"}, {46, "creak"}}) +
                                         prop("C", {{34, "5"}, {45, "creak"}, {46, "creak"}, {40, "1"}})));
    EXPECT_EQ(entriesAtFile(LOG_ERROR),
              (std::vector<std::string>{
                  at("Error in line 2: A specifies footstep but is also silent (sound will never be played)"),
                  at("Error in line 3: B specifies ambient sound that may be random (not allowed)"),
                  at("Error in line 3: B specifies door open sound for a non-door prop"),
                  at("Error in line 3: B specifies door close sound for a non-door prop"),
              }));
    EXPECT_NE(named("A").footstep, nullptr);
    EXPECT_NE(named("B").ambientSound, nullptr);
    EXPECT_NE(named("B").doorCloseSound, nullptr);
}

// The random-ambient check used to read how many samples were loaded, which is none with
// "-noAudio", so the same data passed or failed by a command-line flag.
TEST_F(PropsTest, AmbientRandomCheckCountsDeclaredFiles) {
    world.addSound("one", 1);
    world.addSound("two", 2);
    ASSERT_TRUE(load(DataLoaders::loadProps, prop("A", {{42, "one"}}) + prop("B", {{42, "two"}})));
    // Exactly one entry shows that "one", with a single declared file, passed. The ASSERT also
    // guards the access to entry 0 that follows.
    ASSERT_EQ(entriesAt(LOG_ERROR).size(), 1u);
    EXPECT_NE(entriesAt(LOG_ERROR)[0].find("B specifies ambient sound that may be random"),
              std::string::npos);
}

TEST_F(PropsTest, RubbleDerivation) {
    // WALL gets values unlike those expected of its rubble wherever a field is reset or computed,
    // so a plain copy would be noticed. The other lines cover the forms of column 23: "+Broken"
    // derives a prop with that word put before the parent's tag, "=Splinters" gives the whole tag,
    // and a plain name refers to a prop that exists.
    ASSERT_TRUE(load(
        DataLoaders::loadProps,
        prop("ASH") + prop("WALL", {{8, "sepia4"}, {12, "WOOD"},  {13, "10"},        {14, "50"}, {15, "3"},
                                    {16, "9"},     {17, "SQ9X9"}, {18, "1"},         {19, "1"},  {20, "6"},
                                    {21, "80"},    {22, "20"},    {23, "+Broken"},   {24, "0"},  {25, "1"},
                                    {26, "40"},    {27, "2"},     {28, "0"},         {29, "1"},  {30, "1"},
                                    {31, "1"},     {32, "0"},     {33, "9"},         {34, "6"},  {35, "1"},
                                    {36, "4"},     {37, "2"},     {38, "FLAMMABLE"}, {40, "1"},  {2, "#"},
                                    {3, "/"},      {9, "GROUND"}, {10, "glow"},      {11, "1"}}) +
            prop("POST", {{13, "-7"}, {16, "3"}, {23, "=Splinters"}}) +
            prop("FENCE", {{23, "=Splinters"}, {32, "0"}}) + prop("GATE", {{23, "Splinters"}}) +
            prop("PLANK", {{23, "=FENCE"}}) + prop("N1", {{23, "--"}}) + prop("N2", {{23, "-x"}})));
    std::vector<std::string> tags;
    for (const auto& p : propCompendium) tags.push_back(p->tag);
    // A derived prop is placed right after the prop that first asks for it, which moves later
    // props up: WALL is 1, "Broken WALL" 2, POST 3 and "Splinters" 4. FENCE and GATE use
    // "Splinters" again and add nothing.
    EXPECT_EQ(tags, (std::vector<std::string>{"ASH", "WALL", "Broken WALL", "POST", "Splinters", "FENCE",
                                              "GATE", "PLANK", "N1", "N2"}));
    // Ids have to equal positions even with derived props in between, because rubble is stored as
    // such an index.
    for (size_t i = 0; i < propCompendium.size(); ++i) EXPECT_EQ(propCompendium[i]->id, static_cast<int>(i));

    const PropData& d = named("Broken WALL");
    const PropData& wall = named("WALL");
    EXPECT_EQ(wall.rubble, 2);
    // Bool, char and pointer results are turned into int so that one loop can compare them.
    // Material, color, profile, weight, integrity and smash threshold come from the parent. View
    // attenuation 10 becomes 10 / 4 = 2 and height 9 becomes 9 / 4 + 1 = 3. noFallDamage is set
    // although the wall has 0, and the rubble has no rubble of its own.
    const struct {
        const char* field;
        int value, expected;
    } rows[] = {
        {"mapKey", d.mapKey, 0},
        {"openMapKey", d.openMapKey, 0},
        {"ascii", d.ascii, ';'},
        {"sideAscii", d.sideAscii, ';'},
        {"openAscii", d.openAscii, ';'},
        {"openSideAscii", d.openSideAscii, ';'},
        {"animationType", d.animationType, 0},
        {"animationParticle", d.animationParticle, -1},
        {"invisible", d.invisible, 0},
        {"viewAttenuation", d.viewAttenuation, 10 / 4},
        {"weight", d.weight, 50},
        {"spareValue", d.spareValue, 0},
        {"height", d.height, 9 / 4 + 1},
        {"profile", d.profile, PROFILE_SQ9X9},
        {"verticalSupport", d.verticalSupport, 0},
        {"sideSupport", d.sideSupport, 0},
        {"stability", d.stability, 0},
        {"integrity", d.integrity, 80},
        {"smashThreshold", d.smashThreshold, 20},
        {"rubble", d.rubble, -1},
        {"noFallDamage", d.noFallDamage, 1},
        {"announceDestruction", d.announceDestruction, 0},
        {"silent", d.silent, 0},
        {"transparent", d.transparent, 1},
        {"blocksProjectiles", d.blocksProjectiles, 0},
        {"blocksExplosions", d.blocksExplosions, 0},
        {"blocksSmoke", d.blocksSmoke, 0},
        {"blastAttenuation", d.blastAttenuation, 0},
        {"fallCushion", d.fallCushion, 0},
        {"passable", d.passable, 1},
        {"moveCost", d.moveCost, 4},
        {"doorOpenCost", d.doorOpenCost, 0},
        {"autoClose", d.autoClose, 0},
        {"traits", static_cast<int>(d.traits.size()), 0},
        {"specialAbilities", static_cast<int>(d.specialAbilities.size()), 0},
        {"sounds",
         d.footstep || d.ambientSound || d.destructionSound || d.landSound || d.doorOpenSound ||
             d.doorCloseSound,
         0},
        {"light", d.light != nullptr, 0},
    };
    for (const auto& row : rows) EXPECT_EQ(row.value, row.expected) << row.field;
    EXPECT_EQ(d.name, "Broken WALL");
    EXPECT_EQ(d.color, sepia4);
    EXPECT_EQ(d.material, wall.material);

    // "-7 / 4" rounds toward zero; "=" names derive once and are reused, without a passable test.
    EXPECT_EQ(named("Splinters").viewAttenuation, -1);
    // The added 1 keeps low props from leaving rubble of height 0: 3 / 4 + 1 = 1. The value also
    // shows that POST shaped the shared record, since FENCE with height 4 would have given 2.
    EXPECT_EQ(named("Splinters").height, 3 / 4 + 1);
    EXPECT_EQ(named("POST").rubble, 4);
    EXPECT_EQ(named("FENCE").rubble, 4);
    EXPECT_EQ(named("GATE").rubble, 4);
    // PLANK may use FENCE although FENCE blocks movement, because the "=" form skips the passable
    // test. The plain form is refused in that case, as the WALL row of BadLines shows.
    EXPECT_EQ(named("PLANK").rubble, 5);
    EXPECT_FALSE(named("FENCE").passable);
    // The values "--" and "-x" count as no rubble, just like a single "-", and are not looked up
    // as tags.
    EXPECT_EQ(named("N1").rubble, -1);
    EXPECT_EQ(named("N2").rubble, -1);
}

// A prop that named itself as its rubble turned into itself each time it was destroyed.
TEST_F(PropsTest, RubbleThatTurnsBackIntoItselfIsRefused) {
    // The "=" form has no passable test that could stop this line, so the refusal needs a check of
    // its own. It is fatal during loading, before processProps runs.
    EXPECT_EQ(fatalLoading(DataLoaders::loadProps, prop("A") + prop("LOOP", {{23, "=LOOP"}})),
              at("Error in line 2: LOOP specifies a rubble that turns back into itself: =LOOP"));
}

TEST_F(PropsTest, ProcessChecksMapKeysAndResolvesEffects) {
    // A and B share the open map key "o", and C and D both have NONE as map key. Neither pair may
    // count as a clash, so processProps has to get through these four props.
    ASSERT_TRUE(load(DataLoaders::loadProps, prop("A", {{2, "a"}, {3, "o"}}) +
                                                 prop("B", {{2, "b"}, {3, "o"}}) + prop("C") + prop("D")));
    SpecialAbilityData* ability = world.addAbility("BUILD", SA_HOLDER_ENTITY);
    SpecialAbilityEffect effect;
    // The three lists run in parallel: entry i of each gives the wanted prop tag, the ability to
    // name in an error and the effect whose prop pointer is filled in. They have to be of equal
    // length.
    pendingEffectPropNames = {"B"};
    pendingEffectPropAbilities = {ability};
    pendingEffectPropEffects = {&effect};
    DataLoaders::processProps();
    EXPECT_EQ(effect.prop, propCompendium[1].get());
    EXPECT_EQ(lastEntry(), "Finding special ability effect props...");

    // Just the name is replaced. The ability list still holds its entry from above, which is where
    // BUILD in the message comes from.
    pendingEffectPropNames = {"Z"};
    EXPECT_EQ(fatalOf([] { DataLoaders::processProps(); }),
              "BUILD specifies unknown effect prop (Z) | GM::processProps()");

    // Clearing also drops what SetUp loaded, so STONE has to be loaded again before a default prop
    // line can be read.
    DataLoaders::clearDatasets();
    ASSERT_TRUE(load(DataLoaders::loadTraits, "T\n", "traits.xt"));
    ASSERT_TRUE(
        load(DataLoaders::loadMaterials, "STONE 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 - - - - - - -\n", "m.xt"));
    // B stands between the two props with key "k", so comparing neighbours alone would miss the
    // clash. The message names the later prop first.
    ASSERT_TRUE(load(DataLoaders::loadProps, prop("A", {{2, "k"}}) + prop("B") + prop("C", {{2, "k"}})));
    EXPECT_EQ(fatalOf([] { DataLoaders::processProps(); }),
              "Mapkey for \"C\" same as \"A\" (no duplicates allowed) | GM::processProps()");
}

// Kept on purpose: "-" in a map-key column is the hyphen character, not "none", so two props
// with "-" there clash; the data files' header comments say to write NONE instead.
TEST_F(PropsTest, HyphenMapKeyIsAKeyLikeAnyOther) {
    ASSERT_TRUE(load(DataLoaders::loadProps, prop("A", {{2, "-"}}) + prop("B", {{2, "-"}})));
    EXPECT_EQ(propCompendium[0]->mapKey, '-');
    // Loading accepts both lines; the clash comes up in processProps, which compares the keys of
    // different props.
    EXPECT_EQ(fatalOf([] { DataLoaders::processProps(); }),
              "Mapkey for \"B\" same as \"A\" (no duplicates allowed) | GM::processProps()");
}
