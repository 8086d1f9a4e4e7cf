// The spawning script's numbers against what a map can hold: counts of the spawning blocks,
// coordinates of positions and cubes, read on every line before the script runs.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "script_block_fixture.h"
#include "world/terrain/cell.h"

using ::testing::IsEmpty;

namespace {

size_t looseItemCount() {
    size_t n = 0;
    for (int z = 0; z < cellMap.getSizeZ(); ++z)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                if (const Cell* cell = cellMap.at(x, y, z).get()) n += cell->getItems().size();
    return n;
}

// A count of -2^31 overflowed when it was turned positive for the draw, [SPAWN_ENTITIES] had no
// cap on its attempts (2,000,000,000 ran practically for ever), a coordinate near the 32-bit
// ends overflowed in the cube draw, the turn or a footprint's origin, and a number on a line
// whose area was not placed was never read at all. Every count and coordinate is read before
// the first line runs; one no map can hold ends the script with its line.
TEST_F(ScriptBlockTest, CountsAndCoordinatesNoMapCanHoldAreRefusedBeforeTheScriptRuns) {
    place(yard, 0, 0, 0);
    const std::string counts = "contains a count outside -14400 to 14400 in line ";
    const std::string coordinates = "contains a coordinate outside -1048576 to 1048576 in line ";
    const struct {
        const char* name;
        /// "@" stands for the value.
        std::string script;
        std::vector<const char*> values;
        /// Per value: "" runs (at most `most` units or items: a unit for each cell of the
        /// entities' cube, a hundred items), else the FATAL entry after the path.
        std::vector<std::string> fatal;
        size_t most;
    } rows[] = {
        {"entities",
         "~MAP\n[ENTITY_ADD]Trooper [FACTION]Police [FACING]N [CUBE](0,0,0)-(19,19,0)\n[SPAWN_ENTITIES]@\n",
         {"0", "-1", "14400", "-14401", "2147483647", "-2147483648", "2000000000", "many"},
         {"", "", "", counts + "3: \"[SPAWN_ENTITIES]-14401\" | cataclysmScriptSpawnEntities()",
          counts + "3: \"[SPAWN_ENTITIES]2147483647\" | cataclysmScriptSpawnEntities()",
          counts + "3: \"[SPAWN_ENTITIES]-2147483648\" | cataclysmScriptSpawnEntities()",
          counts + "3: \"[SPAWN_ENTITIES]2000000000\" | cataclysmScriptSpawnEntities()",
          "contains undecipherable script command in line 3: \"[SPAWN_ENTITIES]many\" | "
          "cataclysmScriptSpawnEntities()"},
         400},
        {"items",
         "~MAP\n[CUBE_ADD](0,0,0)-(19,19,0)\n[ITEM_ADD]Knife\n[SPAWN_ITEMS]@\n",
         {"0", "-1", "14400", "2147483647", "-2147483648", "2000000000", "many"},
         {"", "", "", counts + "4: \"[SPAWN_ITEMS]2147483647\" | cataclysmScriptSpawnItems()",
          counts + "4: \"[SPAWN_ITEMS]-2147483648\" | cataclysmScriptSpawnItems()",
          counts + "4: \"[SPAWN_ITEMS]2000000000\" | cataclysmScriptSpawnItems()",
          "contains undecipherable script command in line 4: \"[SPAWN_ITEMS]many\" | "
          "cataclysmScriptSpawnItems()"},
         100},
        {"a map cube",
         "~MAP\n[ITEM]Knife [CUBE](@,0,0)-(@,0,0)\n",
         {"0", "-1", "1048576", "-1048577", "2147483647", "-2147483648", "2000000000", "x"},
         {"", "", "", coordinates + "2: \"(-1048577,0,0)\" | cataclysmReadPosVar()",
          coordinates + "2: \"(2147483647,0,0)\" | cataclysmReadPosVar()",
          coordinates + "2: \"(-2147483648,0,0)\" | cataclysmReadPosVar()",
          coordinates + "2: \"(2000000000,0,0)\" | cataclysmReadPosVar()",
          "contains incorrect pos/cube syntax in line 2: \"(x,0,0)\" | cataclysmReadPosVar()"},
         1},
        // Under ~MAP a two-cell unit's origin is the position as written: the whole map has no turn.
        {"a two-cell unit's map position",
         "~MAP\n[ENTITY]Brute [FACTION]Alien [FACING]N [POS](@,0,0)\n",
         {"0", "-1", "-1048576", "-2147483648", "2000000000"},
         {"", "", "", coordinates + "2: \"(-2147483648,0,0)\" | cataclysmReadPosVar()",
          coordinates + "2: \"(2000000000,0,0)\" | cataclysmReadPosVar()"},
         1},
        {"a map position's level",
         "~MAP\n[ENTITY]Trooper [FACTION]Police [FACING]N [POS](1,1,@) [GOAL](0,0,@)\n",
         {"0", "2147483647", "-2147483648"},
         {"", coordinates + "2: \"(1,1,2147483647)\" | cataclysmReadPosVar()",
          coordinates + "2: \"(1,1,-2147483648)\" | cataclysmReadPosVar()"},
         1},
        {"a line that never runs",
         "?Nowhere\n[SPAWN_ITEMS]@ [CUBE](0,0,0)-(1,1,0)\n<0%>[ENTITY]Trooper [WANDER](0,0,0)-(@,1,0)\n",
         {"3", "-2147483648"},
         {"", counts + "2: \"[SPAWN_ITEMS]-2147483648\" | cataclysmScriptSpawnItems()"},
         0},
    };
    area("Nowhere");
    for (const auto& row : rows)
        for (size_t v = 0; v < row.values.size(); ++v) {
            std::string script = row.script;
            for (size_t at; (at = script.find('@')) != std::string::npos;)
                script.replace(at, 1, row.values[v]);
            const std::string name = std::string(row.name) + " " + row.values[v];
            const size_t unitsBefore = unitList().size(), itemsBefore = looseItemCount();
            const std::string fatal = fatalOfBlocks(script);
            if (row.fatal[v].empty()) {
                EXPECT_EQ(fatal, "") << name;
                EXPECT_LE(unitList().size() - unitsBefore + looseItemCount() - itemsBefore, row.most) << name;
            } else {
                EXPECT_EQ(fatal, kScriptPath + " " + row.fatal[v]) << name;
                // Nothing ran before the refusal.
                EXPECT_EQ(unitList().size(), unitsBefore) << name;
                EXPECT_EQ(looseItemCount(), itemsBefore) << name;
            }
        }
}

}  // namespace
