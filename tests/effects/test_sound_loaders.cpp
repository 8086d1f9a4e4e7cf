/*
 * Checks how the text tables of sound groups and sounds become records in soundGroupCompendium and
 * soundCompendium, with audio off. A test loads the fixture pair or a short table written to a
 * scratch file, then reads the global records and the log. Loading parses the lines;
 * processSoundGroups() and processSounds() then resolve the names fixed in the code into
 * internalSoundGroups and internalSounds, so each must run after its loader. A malformed line ends
 * loading with a fatal message, while a fixed name that is not found is only logged and leaves a
 * null entry.
 */
#include <string>
#include <utility>
#include <vector>

#include "sound_fixture.h"

namespace {

using SoundLoaderTest = SoundTest;

TEST_F(SoundLoaderTest, FixturePairLoadsWithoutAudio) {
    loadFixturePair();
    // Stops the test on a wrong count, since the lines below index records up to 17.
    ASSERT_EQ(soundGroupCompendium.size(), 18u);
    // An id is the record's position in load order, so the order of lines in the groups file
    // decides it.
    for (size_t i = 0; i < soundGroupCompendium.size(); ++i)
        EXPECT_EQ(soundGroupCompendium[i]->id, static_cast<int>(i));
    const SoundGroupData& impact = *soundGroupCompendium[16];
    EXPECT_EQ(impact.tag, "IMPACT");
    EXPECT_EQ(impact.channelCount, 0) << "\"-\" is no channel";
    EXPECT_EQ(soundGroupCompendium[17]->groupType, SOUND_GROUP_CONTINU);
    EXPECT_EQ(soundGroupCompendium[13]->channelCount, 2);
    EXPECT_EQ(soundGroupCompendium[13]->users, 0);

    ASSERT_EQ(soundCompendium.size(), 8u);
    const SoundData& fire = sound("FIRE");
    EXPECT_EQ(fire.id, 5);
    EXPECT_EQ(fire.soundType, SOUND_PROP);
    EXPECT_EQ(fire.minRange, 1);
    // The stored value is an exclusive end: a file range of 6 becomes 7, so distance 6 is heard
    // and 7 is not. That leaves 0 free to mean no range.
    EXPECT_EQ(fire.maxRange, 7) << "the file's range is stored plus one";
    EXPECT_EQ(fire.falloff, FALLOFF_LOG_REV);
    EXPECT_EQ(fire.levelRange, 1);
    EXPECT_FALSE(fire.oneAtATime);
    EXPECT_EQ(sound("CLICK").maxRange, 0) << "no range stays 0";

    const SoundData& step = sound("STEP_DIRT");
    EXPECT_TRUE(step.oneAtATime);
    EXPECT_EQ(step.levelRange, 2);
    // A file named twice is kept twice, and the name of the missing file stays too: without audio
    // the files are not looked up, which is also why no error is logged below.
    EXPECT_EQ(step.fileNames, (std::vector<std::string>{"ui/tick", "ui/tick", "ui/no_such_step"}));
    EXPECT_EQ(declaredSampleCount(step), 3);
    EXPECT_TRUE(step.samples.empty());
    EXPECT_EQ(sound("DOOR OPEN").falloff, FALLOFF_INVERSE) << "a quoted tag is one field";

    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    std::vector<std::string> info = entriesAt(LOG_INFO);
    EXPECT_NE(std::find(info.begin(), info.end(), "Skipping sound channel creation (-noAudio)"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "Skipping sound file loading (-noAudio)"), info.end());
}

// The ambient system halts groups by number and the game's code plays in groups by name: the
// tables must give each fixed name its record, and the ambient and fire groups ids 0 to 12.
TEST_F(SoundLoaderTest, InternalGroupsAndSoundsFoundById) {
    loadFixturePair();
    ASSERT_EQ(internalSoundGroups.size(), static_cast<size_t>(INTERNAL_SOUND_GROUP_COUNT));
    for (int i = 0; i < INTERNAL_SOUND_GROUP_COUNT; ++i) {
        ASSERT_NE(internalSoundGroups[static_cast<size_t>(i)], nullptr) << internalSoundGroupNames[i];
        EXPECT_EQ(internalSoundGroups[static_cast<size_t>(i)]->tag, internalSoundGroupNames[i]);
    }
    // The index comes from the enum and the id from the file's line order; only the fixture's
    // order makes them agree here.
    for (int k = 0; k <= ISG_FIRE; ++k) EXPECT_EQ(internalSoundGroups[static_cast<size_t>(k)]->id, k);
    EXPECT_EQ(internalSoundGroups[ISG_DOORS]->id, 17);
    // The world plays into the groups by the names of world/sound_groups.h: each names its own tag.
    const std::pair<int, const char*> worldGroups[] = {{ISG_FIRE, "FIRE"},     {ISG_STEP, "STEP"},
                                                       {ISG_INJURY, "INJURY"}, {ISG_DEST, "DEST"},
                                                       {ISG_IMPACT, "IMPACT"}, {ISG_DOORS, "DOORS"}};
    for (const auto& [group, tag] : worldGroups) EXPECT_STREQ(internalSoundGroupNames[group], tag) << tag;

    ASSERT_EQ(internalSounds.size(), static_cast<size_t>(INTERNAL_SOUND_COUNT));
    // Written in the order of the IS_ constants, because the loop uses one index for both tables.
    const char* expected[] = {"CLICK", "CLICK_X", "MEDKIT", "UNSEL", "EXIT", "FIRE"};
    for (int i = 0; i < INTERNAL_SOUND_COUNT; ++i) {
        ASSERT_NE(internalSounds[static_cast<size_t>(i)], nullptr) << expected[i];
        EXPECT_EQ(internalSounds[static_cast<size_t>(i)]->tag, expected[i]);
        EXPECT_EQ(internalSounds[static_cast<size_t>(i)]->id, i) << "the fixture lists them in table order";
    }
}

// With "-noAudio" nothing is loaded, but the tables are still resolved, so missing names are
// still reported; their callers then stay silent.
TEST_F(SoundLoaderTest, MissingInternalNamesAreErrorsAlsoWithoutAudio) {
    // Only 2 of the 18 fixed groups and, below, 1 of the 6 fixed sounds are defined, so 16 and 5
    // lookups fail.
    ASSERT_TRUE(loadSoundGroups(writeFile("groups.xt", "AMB00 NORMAL 1\nFIRE NORMAL 1\n")));
    processSoundGroups();
    ASSERT_TRUE(loadSounds(writeFile("sounds.xt", "CLICK UI 0 - - LINEAR - a\n")));
    processSounds();
    std::vector<std::string> errors = entriesAt(LOG_ERROR);
    // Each failed lookup logs two entries, one from getCompendiumObject() and one from the process
    // function that called it: 2 * (16 + 5) = 42.
    ASSERT_EQ(errors.size(), 2u * (16 + 5));
    EXPECT_EQ(errors[0], "Object not found: AMB01 | getCompendiumObject()");
    EXPECT_EQ(errors[1],
              "Internal sound group AMB01 not found among loaded sound groups, skipping | "
              "GM::processSoundGroups()");
    EXPECT_EQ(errors.back(),
              "Internal sound FIRE not found among loaded sounds, skipping | GM::processSounds()");
    EXPECT_EQ(internalSoundGroups[ISG_AMB00 + 1], nullptr);
    // FIRE is the second line loaded, so its id is 1 although it sits at index ISG_FIRE in the
    // table.
    EXPECT_EQ(internalSoundGroups[ISG_FIRE]->id, 1);
    EXPECT_NE(internalSounds[IS_CLICK], nullptr);
    EXPECT_EQ(internalSounds[IS_EXIT], nullptr);

    // Counted after loading, so that a null entry, an index of -1 and an index one past the end
    // can be shown to add nothing to the log.
    int before = JLog::entryCount();
    playInternalSound(IS_EXIT);
    playInternalSound(-1);
    playInternalSound(INTERNAL_SOUND_COUNT);
    // CLICK itself is loaded, so the refusal comes from the group: STEP was not in the file, and
    // the next call's index is past the table.
    EXPECT_FALSE(playPositionalSound(Pos3D(1, 1, 0), internalSounds[IS_CLICK], ISG_STEP));
    EXPECT_FALSE(playPositionalSound(Pos3D(1, 1, 0), internalSounds[IS_CLICK], INTERNAL_SOUND_GROUP_COUNT));
    EXPECT_EQ(JLog::entryCount(), before);
}

// One malformed table and the complete message it must produce; the name only labels a failure.
struct BadLine {
    const char* name;
    bool groups;  ///< groups file, else sounds file
    const char* text;
    const char* fatal;
};

const BadLine kBadLines[] = {
    {"group short", true, "AMB00 NORMAL 1\n\nAMB01 NORMAL\n",
     "Error in line 3: Incorrect data count, expected 3 elements in line: \"AMB01 NORMAL\" | @"},
    {"group long", true, "// comment\nA NORMAL 1 2\n",
     "Error in line 2: Incorrect data count, expected 3 elements in line: \"A NORMAL 1 2\" | @"},
    {"group type", true, "A LOUD 1\n", "Error in line 1: A specifies unknown soundGroupType: LOUD | @"},
    {"group type case", true, "A normal 1\n",
     "Error in line 1: A specifies unknown soundGroupType: normal | @"},
    {"negative channels", true, "A NORMAL 1\nB NORMAL -2\n",
     "Error in line 2: B specifies channel count outside 0 to 256: -2 | @"},
    {"huge channels", true, "A NORMAL 100000\n",
     "Error in line 1: A specifies channel count outside 0 to 256: 100000 | @"},
    {"sound short", false, "A UI 0 - - LINEAR -\n",
     "Error in line 1: Incorrect data count, expected 8 elements in line: \"A UI 0 - - LINEAR -\" | @"},
    {"sound long", false, "A UI 0 - - LINEAR - a b\n",
     "Error in line 1: Incorrect data count, expected 8 elements in line: \"A UI 0 - - LINEAR - a b\" | @"},
    {"plus three fields", false, "A UI 0 - - LINEAR - a\n+ b c\n",
     "Error in line 2: Incorrect data count, expected 2 elements in line: \"+ b c\" | @"},
    {"plus alone", false, "A UI 0 - - LINEAR - a\n+\n",
     "Error in line 2: Incorrect data count, expected 2 elements in line: \"+\" | @"},
    {"plus first", false, "// no sound yet\n+ b\n",
     "Error in line 2: \"+\" line without a sound above it to add a file to | @"},
    {"sound type", false, "A NOISE 0 - - LINEAR - a\n",
     "Error in line 1: A specifies unknown soundType: NOISE | @"},
    {"falloff", false, "A UI 0 - - CUBIC - a\n",
     "Error in line 1: A specifies unknown soundFalloffType: CUBIC | @"},
    {"duplicate", false, "A UI 0 - - LINEAR - a\nB UI 0 - - LINEAR - b\n+ c\nA GAME 0 - - LOG - d\n",
     "Error in line 4: Duplicate tag found: \"A\" | @"},
    {"negative min range", false, "A UI 0 -1 5 LINEAR - a\n",
     "Error in line 1: A specifies minimum range outside 0 to 9998: -1 | @"},
    {"max range overflow", false, "A UI 0 1 2147483647 LINEAR - a\n",
     "Error in line 1: A specifies maximum range outside 0 to 9998: 2147483647 | @"},
    // Used to read as 0, a sound heard everywhere at full volume.
    {"max range past the 32-bit range", false, "A UI 0 1 99999999999 LINEAR - a\n",
     "Error in line 1: A specifies maximum range outside 0 to 9998: 99999999999 | @"},
    {"max range meets no-listener distance", false, "A UI 0 1 9999 LINEAR - a\n",
     "Error in line 1: A specifies maximum range outside 0 to 9998: 9999 | @"},
    {"negative max range", false, "A UI 0 1 -1 LINEAR - a\n",
     "Error in line 1: A specifies maximum range outside 0 to 9998: -1 | @"},
    {"negative level range", false, "A UI 0 1 5 LINEAR -3 a\n",
     "Error in line 1: A specifies level range outside 0 to 9998: -3 | @"},
};

// Every bad line ends loading with one FATAL entry naming its line, as the other datasets do;
// the out-of-range numbers used to overflow the stored range or reach the mixer unchecked.
TEST_F(SoundLoaderTest, BadLinesAreFatalWithTheirLine) {
    for (const BadLine& c : kBadLines) {
        SCOPED_TRACE(c.name);
        // Records read before a fatal line stay loaded, so an "A" left by one row could turn the
        // next row's error into a duplicate tag, or give a leading "+" line a sound to join.
        clearSoundData();
        EXPECT_EQ(fatalLoading(c.groups ? loadSoundGroups : loadSounds, c.text), c.fatal);
    }
}

// A record joins its compendium only after its whole line is accepted: A stays, while B, with a
// known type but an unknown falloff, leaves nothing behind. The messages are ignored here, as the
// table above covers them.
TEST_F(SoundLoaderTest, RecordWithBadNameIsNotKept) {
    fatalLoading(loadSounds, "A UI 0 - - LINEAR - a\nB UI 0 - - BAD - b\n");
    ASSERT_EQ(soundCompendium.size(), 1u);
    EXPECT_EQ(soundCompendium[0]->tag, "A");
    fatalLoading(loadSoundGroups, "G NORMAL 1\nH ODD 1\n");
    EXPECT_EQ(soundGroupCompendium.size(), 1u);
}

TEST_F(SoundLoaderTest, UnopenableFileIsFatal) {
    const std::string path = (scratch_.path() / "missing.xt").string();
    // Stays empty if nothing is thrown, so a load that wrongly succeeds fails the comparison
    // below.
    std::string fatal;
    try {
        loadSounds(path);
    } catch (const FatalLogError& e) {
        fatal = e.what();
    }
    EXPECT_EQ(fatal, "Unable to open " + path + " | GM::loadDataset()");
}

TEST_F(SoundLoaderTest, TagLookupForTheDatasets) {
    // The "+" lines add files to A without making records, so A declares 3 files and B still gets
    // id 1.
    ASSERT_TRUE(loadSounds(writeFile("s.xt", "A UI 0 - - LINEAR - a\n+ a2\n+ a3\nB GAME 0 1 4 LOG 0 b\n")));
    // Taken after loading, so that only entries made by the lookups would change the count.
    int before = JLog::entryCount();
    ASSERT_NE(soundByTag("B"), nullptr);
    EXPECT_EQ(soundByTag("B")->id, 1);
    EXPECT_EQ(soundByTag("b"), nullptr) << "tags are case-sensitive";
    EXPECT_EQ(soundByTag("C"), nullptr);
    EXPECT_EQ(JLog::entryCount(), before) << "a miss is reported by the dataset that asked";
    EXPECT_EQ(declaredSampleCount(*soundByTag("A")), 3);
    EXPECT_EQ(declaredSampleCount(*soundByTag("B")), 1);
}

}  // namespace
