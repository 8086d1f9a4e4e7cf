/*
 * Checks the loaders for traits, materials and sound classes, which build on each other: materials
 * name traits and sounds, and sound classes name materials and sounds. The fixtures follow that
 * order, each SetUp loading what the next stage needs. Good input is checked through the global
 * compendiums, where links are compared as pointers to the very records that were added. Bad input
 * is checked through the full fatal message, including the line number, so the tables of bad lines
 * also fix how lines are counted.
 */
#include <gtest/gtest.h>

#include "data/material_data.h"
#include "data/trait_data.h"
#include "data_fixture.h"

namespace {

// Ids follow line order from 0, so ORGANIC is 2. The word after METALLIC is an extra field that
// the trait loader ignores.
const char* kTraits = "FLAMMABLE\nMETALLIC note\nORGANIC\n";
// Has the 23 fields a material line needs: the tag, three numbers, twelve damage percentages, one
// trait list and six sounds. A "-" stands for no trait or no sound.
const char* kStone = "STONE -2 0 0 100 100 100 100 100 100 100 100 100 100 100 100 - - - - - - -\n";

/// A material line with its traits and sound columns replaced.
std::string material(const std::string& tag, const std::string& traits,
                     const std::string& sounds = "- - - - - -") {
    // The percentages 150 and 90 sit at indexes 1 and 11 of the damage array, so a shifted column
    // shows up in the test that reads them.
    return tag + " 10 3 2 100 150 120 100 100 100 100 100 100 100 100 90 " + traits + " " + sounds + "\n";
}

}  // namespace

class TraitsTest : public DataTest {};

TEST_F(TraitsTest, OneTraitPerLineFromTheFirstField) {
    ASSERT_TRUE(load(DataLoaders::loadTraits, kTraits));
    ASSERT_EQ(traitCompendium.size(), 3u);
    EXPECT_EQ(traitCompendium[1]->tag, "METALLIC");
    EXPECT_EQ(traitCompendium[2]->id, 2);
    EXPECT_EQ(fatalLoading(DataLoaders::loadTraits, "A\n// c\nA\n"),
              at("Error in line 3: Duplicate tag found: \"A\""));
}

TEST_F(TraitsTest, TraitLists) {
    ASSERT_TRUE(load(DataLoaders::loadTraits, kTraits));
    std::vector<Trait> traits;
    // Traits are separated by "|", and a trait without a number in brackets gets degree 1.
    parseTraitList("p", 7, "FLAMMABLE|ORGANIC(2)", "T", traits);
    ASSERT_EQ(traits.size(), 2u);
    EXPECT_EQ(traits[0].data->tag, "FLAMMABLE");
    EXPECT_EQ(traits[0].degree, 1);
    EXPECT_EQ(traits[1].degree, 2);

    traits.clear();
    // The empty piece between the two bars is skipped. The first METALLIC stays with degree 1 and
    // the repeat with degree 5 is dropped with a warning.
    parseTraitList("p", 7, "METALLIC||METALLIC(5)", "T", traits);
    ASSERT_EQ(traits.size(), 1u);
    EXPECT_EQ(traits[0].degree, 1);
    EXPECT_EQ(lastEntry(), "Warning in line 7: T ignoring duplicate trait (METALLIC) | p");

    // A "-" adds nothing, and the parser does not empty the vector it is given: the METALLIC from
    // the previous call is still there.
    parseTraitList("p", 7, "-", "T", traits);
    EXPECT_EQ(traits.size(), 1u);
    EXPECT_EQ(fatalOf([&] { parseTraitList("p", 8, "FLAMMABLE(2", "T", traits); }),
              "Error in line 8: T uses incorrect trait degree syntax (FLAMMABLE(2) | p");
    EXPECT_EQ(fatalOf([&] { parseTraitList("p", 8, "SHINY(2)", "T", traits); }),
              "Error in line 8: T specifies unknown trait (SHINY) | p");
}

class MaterialsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Traits have to be present before any material line names one, or the material loader
        // stops with an unknown trait.
        ASSERT_TRUE(load(DataLoaders::loadTraits, kTraits, "traits.xt"));
    }
};

TEST_F(MaterialsTest, LoadsEveryColumn) {
    // Sounds are looked up by tag during the load, so they must be registered first.
    SoundData* step = world.addSound("step");
    SoundData* ping = world.addSound("ping");
    SoundData* clink = world.addSound("clink");
    // The six sound columns are one footstep, two projectile impacts and three shell impacts. Here
    // "step - ping - - clink" puts ping at projectile index 1 and clink at shell index 2.
    ASSERT_TRUE(
        load(DataLoaders::loadMaterials,
             std::string(kStone) + material("WOOD", "FLAMMABLE|ORGANIC(2)", "step - ping - - clink")));
    ASSERT_EQ(materialCompendium.size(), 2u);
    const MaterialData& m = *materialCompendium[1];
    EXPECT_EQ(m.id, 1);
    EXPECT_EQ(m.tag, "WOOD");
    EXPECT_EQ(m.ignitionThreshold, 10);
    EXPECT_EQ(m.burnFuel, 3);
    EXPECT_EQ(m.destructionSmoke, 2);
    EXPECT_EQ(m.damageTypePercent[1], 150);
    EXPECT_EQ(m.damageTypePercent[11], 90);
    ASSERT_EQ(m.traits.size(), 2u);
    EXPECT_EQ(m.traits[1].degree, 2);
    EXPECT_EQ(m.footstepSound, step);
    EXPECT_EQ(m.projectileImpactSounds[0], nullptr);
    EXPECT_EQ(m.projectileImpactSounds[1], ping);
    EXPECT_EQ(m.shellImpactSounds[2], clink);
    EXPECT_EQ(materialCompendium[0]->ignitionThreshold, -2);
    EXPECT_EQ(materialCompendium[0]->footstepSound, nullptr);
}

TEST_F(MaterialsTest, BadLines) {
    const struct {
        const char* name;
        std::string line;
        std::string fatal;
    } rows[] = {
        {"22 fields", "WOOD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 - - - - - -",
         "Incorrect data count, expected 23 elements in line: \"WOOD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 - - "
         "- - - -\""},
        {"unknown trait", material("WOOD", "SHINY"), "WOOD specifies unknown trait (SHINY)"},
        {"trait degree", material("WOOD", "ORGANIC(2"),
         "WOOD uses incorrect trait degree syntax (ORGANIC(2)"},
        {"footstep", material("WOOD", "-", "thud - - - - -"), "WOOD specifies unknown footstep: thud"},
        {"projectile", material("WOOD", "-", "- - zip - - -"),
         "WOOD specifies unknown projectile impact sound: zip"},
        {"shell", material("WOOD", "-", "- - - - - tink"), "WOOD specifies unknown shell impact sound: tink"},
        {"duplicate", material("STONE", "-"), "Duplicate tag found: \"STONE\""},
    };
    for (const auto& row : rows) {
        // Clearing drops the traits too, so they are loaded again for each row. Without the clear,
        // materials from the previous row would turn STONE into a duplicate.
        DataLoaders::clearDatasets();
        ASSERT_TRUE(load(DataLoaders::loadTraits, kTraits, "traits.xt"));
        std::string text = std::string("// materials\n") + kStone + row.line;
        EXPECT_EQ(fatalLoading(DataLoaders::loadMaterials, text), at("Error in line 3: " + row.fatal))
            << row.name;
    }
    // A missing sound is first reported by the lookup itself.
    EXPECT_EQ(entriesAt(LOG_ERROR).back(), "Object not found: tink | getCompendiumObject()");
}

class SoundClassesTest : public MaterialsTest {
protected:
    void SetUp() override {
        MaterialsTest::SetUp();
        // Gives STONE index 0, WOOD 1 and METAL 2, which the tests below use directly.
        ASSERT_TRUE(load(DataLoaders::loadMaterials,
                         std::string(kStone) + material("WOOD", "-") + material("METAL", "-"),
                         "materials.xt"));
    }
};

TEST_F(SoundClassesTest, ClassRowsAndContinuations) {
    world.addSound("thud");
    SoundData* tap = world.addSound("tap");
    SoundData* clang = world.addSound("clang");
    // The header fixes which material each sound column belongs to, here METAL then WOOD, whatever
    // their order in the compendium. A class row is a tag, a sound type and one sound per header
    // material; a "+" row adds another type to the class above it.
    ASSERT_TRUE(load(DataLoaders::loadSoundClasses,
                     "METAL WOOD\n"
                     "SMALL FALL clang thud\n"
                     "+     DROP -     tap\n"
                     "+     MELEE_HIT clang -\n"
                     "+     FALL -     tap\n"
                     "LARGE PICK_UP tap -\n"));
    ASSERT_EQ(soundClassCompendium.size(), 2u);
    EXPECT_EQ(soundClassCompendium[1]->id, 1);
    const MaterialData& metal = *materialCompendium[2];
    const MaterialData& wood = *materialCompendium[1];
    const MaterialData& stone = *materialCompendium[0];
    // The first index is the sound type and the second the class id, SMALL being 0 and LARGE 1.
    // The later FALL row has "-" for METAL, which leaves clang in place.
    EXPECT_EQ(metal.classSounds[SOUND_CLASS_FALL][0], clang);
    EXPECT_EQ(wood.classSounds[SOUND_CLASS_FALL][0], tap);  // a later row overwrites what it names
    EXPECT_EQ(wood.classSounds[SOUND_CLASS_DROP][0], tap);
    EXPECT_EQ(metal.classSounds[SOUND_CLASS_DROP][0], nullptr);
    EXPECT_EQ(metal.classSounds[SOUND_CLASS_MELEE_HIT][0], clang);
    EXPECT_EQ(metal.classSounds[SOUND_CLASS_PICK_UP][1], tap);
    // A material outside the header still has an entry for every class and type.
    ASSERT_EQ(stone.classSounds.size(), 4u);
    for (const auto& list : stone.classSounds) EXPECT_EQ(list, (std::vector<SoundData*>{nullptr, nullptr}));
}

TEST_F(SoundClassesTest, BadLines) {
    world.addSound("thud");
    const struct {
        const char* name;
        std::string text;
        std::string fatal;
    } rows[] = {
        {"unknown header material", "STONE GLASS\n",
         "Error in line 1: Unknown material provided as header in data/objects/sound_classes.xt: GLASS"},
        {"four fields", "STONE WOOD METAL\nSMALL FALL - -\n",
         "Error in line 2: Incorrect data count, expected 5 elements in line: \"SMALL FALL - -\""},
        {"six fields", "STONE WOOD METAL\n\nSMALL FALL - - - -\n",
         "Error in line 3: Incorrect data count, expected 5 elements in line: \"SMALL FALL - - - -\""},
        {"unknown type", "STONE WOOD\nSMALL FALL - -\n+ SPLASH - -\n",
         "Error in line 3: SMALL specifies unknown soundClassSoundType: SPLASH"},
        {"unknown sound", "STONE WOOD\nSMALL FALL thud crack\n",
         "Error in line 2: WOOD specifies unknown sound (crack) for type: FALL"},
        {"duplicate", "STONE\nA FALL -\nB FALL -\nA DROP -\n", "Error in line 4: Duplicate tag found: \"A\""},
    };
    for (const auto& row : rows) {
        // Just what this loader writes is reset between rows. The materials stay loaded, because
        // the headers still have to find them.
        soundClassCompendium.clear();
        for (auto& m : materialCompendium) m->classSounds.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadSoundClasses, row.text), at(row.fatal)) << row.name;
    }
}

// A "+" row before any class row used to write through a class that did not exist.
TEST_F(SoundClassesTest, ContinuationWithoutSoundClassIsRefused) {
    EXPECT_EQ(fatalLoading(DataLoaders::loadSoundClasses, "STONE WOOD\n+ FALL - -\n"),
              at("Error in line 2: continuation line without a sound class"));
}
