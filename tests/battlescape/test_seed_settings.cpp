// The seed file: the map seed it gives, the log line, its errors, and one seed building one map.

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "battlescape/script_var.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using SeedTest = BattleLayerTest;

TEST_F(SeedTest, LinesGiveTheSeedAndItsLogLineOrTheFatalEntry) {
    const std::string path = dataFolder + "/maps/_seed.xt";
    const struct {
        const char* name;
        std::string text;
        int32_t seed;
        bool manual;
        std::string fatal;  // empty when the file is accepted
    } cases[] = {
        {"a seed", "[MAP_SEED]12345\n", 12345, true, ""},
        {"zero draws from the clock", "[MAP_SEED]0\n", 4711, false, ""},
        {"comments and blank lines are skipped", "// the seed\n\n  [MAP_SEED]7 // seven\n", 7, true, ""},
        {"an unsigned seed is logged signed", "[MAP_SEED]4294967295\n", -1, true, ""},
        {"the last line counts", "[MAP_SEED]5\r\n[MAP_SEED]9\r\n", 9, true, ""},
        // These used to name the spawning script.
        {"nothing after the key", "[MAP_SEED]\n", 0, false,
         path +
             " contains undecipherable script command in line 1: \"[MAP_SEED]\" | cataclysmBreakScriptVar()"},
        {"no brackets", "MAP_SEED 5\n", 0, false,
         path +
             " contains undecipherable script command in line 1: \"MAP_SEED\" | cataclysmBreakScriptVar()"},
        // These used to fall back to a seed from the clock without a word.
        {"a seed beyond 32 bits", "// big\n[MAP_SEED]99999999999999999999\n", 0, false,
         path + " line 2: [MAP_SEED] needs a number from 0 to 4294967295, not \"99999999999999999999\" | "
                "BS::initialize()"},
        {"one past 32 bits", "[MAP_SEED]4294967296\n", 0, false,
         path + " line 1: [MAP_SEED] needs a number from 0 to 4294967295, not \"4294967296\" | "
                "BS::initialize()"},
        {"not a number, binary bytes shown escaped", "[MAP_SEED]ab\x01\xfe\n", 0, false,
         path + " line 1: [MAP_SEED] needs a number from 0 to 4294967295, not \"ab\\x01\\xFE\" | "
                "BS::initialize()"},
        {"another key, counted after blank lines", "\n// old\n[SEED]5 x\n", 0, false,
         path + " contains unrecognized script command beginning line 3: \"[SEED]5\" | BS::initialize()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSeedFile(c.text);
        if (!c.fatal.empty()) {
            newBattle();
            EXPECT_EQ(fatalOf([&] { game().initialize(4, 4, 1); }), c.fatal);
            continue;
        }
        ASSERT_TRUE(setUpBattle(Pos3D(4, 4, 1)));
        EXPECT_EQ(battle().getMapSeed(), c.seed);
        EXPECT_EQ(battle().isSeedManual(), c.manual);
        EXPECT_THAT(
            entriesAt(LOG_INFO),
            Contains("...seeding map generation with value: " + std::to_string(c.seed) +
                     (c.manual ? " (from " + path + ")" : std::string(" (random)")) + " | BS::initialize()"));
    }
}

// A seed file without "[MAP_SEED]" used to leave the map seed unset while the log and the
// mission record printed it; an empty one then passed with a mere notice.
TEST_F(SeedTest, AFileWithoutASeedRecordsZeroWithAWarning) {
    const std::string warning =
        dataFolder + "/maps/_seed.xt gives no [MAP_SEED]; the map seed is recorded as 0 | BS::initialize()";
    const char* const texts[] = {"// nothing\n", ""};
    for (size_t k = 0; k < std::size(texts); ++k) {
        SCOPED_TRACE(texts[k]);
        writeSeedFile(texts[k]);
        newBattle();
        battle().mapSeed = 999;
        ASSERT_TRUE(game().initialize(4, 4, 1));
        EXPECT_EQ(battle().getMapSeed(), 0);
        EXPECT_FALSE(battle().isSeedManual());
        // One warning for each set-up so far.
        EXPECT_EQ(entriesAt(LOG_WARNING), std::vector<std::string>(k + 1, warning));
        EXPECT_THAT(entriesAt(LOG_INFO),
                    Contains("...seeding map generation with value: 0 (random) | BS::initialize()"));
    }
}

TEST_F(SeedTest, AnUnreadableSeedFileFailsTheSetUp) {
    std::filesystem::remove(dataFolder + "/maps/_seed.xt");
    // The game's fatal screen ends the program; here the set-up's own answer is seen.
    JLog::setCallback(nullptr);
    newBattle();
    EXPECT_FALSE(game().initialize(4, 4, 1));
    EXPECT_THAT(entriesAt(LOG_FATAL),
                ElementsAre("Unable to open " + dataFolder + "/maps/_seed.xt | BS::initialize()"));
    EXPECT_EQ(JLog::entry(-1).closeKind, 2) << "the block is closed";
    EXPECT_THAT(hooks.calls, IsEmpty()) << "nothing after the seed runs";
}

TEST_F(SeedTest, ScriptVarsSplitAtTheFirstBrackets) {
    std::string key = "k", value = "v";
    ASSERT_TRUE(cataclysmBreakScriptVar("x[TEXT]a]b", key, value, 4));
    EXPECT_EQ(key, "[TEXT]");
    EXPECT_EQ(value, "a]b");
    EXPECT_THAT(fatalOf([&] { cataclysmBreakScriptVar("]x[", key, value, 2); }),
                ::testing::HasSubstr("undecipherable script command in line 2: \"]x[\""));
}

/// FNV-1a over the map's cells and props and the units' places: equal maps give equal values.
uint64_t worldHash() {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                const Cell& cell = *cellMap.at(x, y, z);
                mix(cell.getDataId());
                mix(cell.getAscii());
                const Prop* prop = cell.getProp().get();
                mix(prop ? prop->getData()->id : -1);
                const Entity* unit = cell.getEntity().get();
                mix(unit ? unit->getOrigin().x * 100 + unit->getOrigin().y : -1);
            }
    for (Handle<Faction> side : battleScape->getFactions())
        for (Handle<Entity> member : side->getMembers()) {
            mix(member->getOrigin().x);
            mix(member->getOrigin().y);
        }
    return h;
}

TEST_F(SeedTest, OneSeedBuildsOneMapInEveryGameAndEveryRun) {
    // A mode whose map generator draws from both generators: walls scattered by randomGen, and
    // the order of the rocks by the shuffle's own generator; its roster places units at random.
    map->door->openMapKey = '+';
    addTestCellType("Rock", 'r', false, map->stone);
    battleHooks.loadMapChars = [](Matrix3D<int>& cells, Matrix3D<int>& props) {
        std::vector<int> kinds = {'#', 'r', '.', '.', '.', '.'};
        shuffleVector(kinds);
        for (int x = 0; x < cells.getSizeX(); ++x)
            for (int y = 0; y < cells.getSizeY(); ++y)
                for (int z = 0; z < cells.getSizeZ(); ++z) {
                    cells.at(x, y, z) = z > 0 ? ' ' : kinds[static_cast<size_t>(randomGen.randInt(0, 5))];
                    props.at(x, y, z) = cells.at(x, y, z) == '.' && randomGen.percent(10) ? '+' : '#';
                }
        return true;
    };
    roster = [this] {
        for (int i = 0; i < 6; ++i) {
            // Two draws in one argument list come in an order each compiler picks: sequence them.
            const int y = randomGen.randInt(0, 11);
            const int x = randomGen.randInt(0, 15);
            join(i % 2, Pos3D(x, y, 0));
        }
    };
    writeSeedFile("[MAP_SEED]20260101\n");

    std::vector<uint64_t> hashes;
    for (int game = 0; game < 3; ++game) {
        // Whatever the generators did before, the seed decides.
        randomGen.seed(1000 + game);
        for (int i = 0; i < game * 7; ++i) crtRand();
        ASSERT_TRUE(setUpBattle(Pos3D(16, 12, 2)));
        hashes.push_back(worldHash());
        clearWorldObjects();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
    // The value another run of the program computed for the same seed.
    EXPECT_EQ(hashes[0], 0x9fdf2df79f609c53u) << std::hex << hashes[0];

    writeSeedFile("[MAP_SEED]20260102\n");
    ASSERT_TRUE(setUpBattle(Pos3D(16, 12, 2)));
    EXPECT_NE(worldHash(), hashes[0]) << "another seed, another map";
}

}  // namespace
