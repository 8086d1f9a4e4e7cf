// The whole-map reader of the sandbox: both key grids from the rows, the ground and earth tags,
// and the damaged files it refuses: a short row, a file that ends early, an unknown tag; Area 51
// reads its own file with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "missions/maps/map_loading.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"
#include "support/world_fixture.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

class SandboxMapTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        data.open("sandboxmap");
        std::filesystem::create_directories(data.path() / "maps");
        savedDataFolder = dataFolder;
        dataFolder = data.path().string();
        gameMode = GAME_SANDBOX;
        addRecord(cellCompendium, "Dirt");
        addRecord(cellCompendium, "Earth");
        addRecord(cellCompendium, "Dirt");
    }
    void TearDown() override {
        cellCompendium.clear();
        groundCellRecord = earthCellRecord = nullptr;
        dataFolder = savedDataFolder;
        resetSettings();
        data.close();
        LogCapture::TearDown();
    }

    /// A 4 x 3 x 2 map's file: each row "abcd" + "WXYZ" with the level and row in the keys.
    static std::string goodFile() {
        std::string text = "Dirt\nEarth\n";
        for (int z = 0; z < 2; ++z) {
            text += "level " + std::to_string(z) + "\n";
            for (int y = 0; y < 3; ++y) {
                const char c = static_cast<char>('a' + 4 * z + y), p = static_cast<char>('A' + 4 * z + y);
                text += std::string{c, '.', '.', c, p, '#', '#', p} + "\n";
            }
        }
        return text;
    }

    bool load(const std::string& text) {
        data.write("maps/sandbox.xt", text);
        return loadMapChars(cells, props);
    }

    ScratchFolder data;
    std::string savedDataFolder;
    Matrix3D<int> cells{4, 3, 2}, props{4, 3, 2};
};

TEST_F(SandboxMapTest, RowsFillBothGridsAndTheFirstTagsGiveGroundAndEarth) {
    ASSERT_TRUE(load(goodFile()));
    EXPECT_EQ(cells.at(0, 0, 0), 'a');
    EXPECT_EQ(cells.at(3, 2, 1), 'g');
    EXPECT_EQ(cells.at(1, 1, 0), '.');
    // The character at column width is the prop key of x = 0.
    EXPECT_EQ(props.at(0, 0, 0), 'A');
    EXPECT_EQ(props.at(3, 2, 1), 'G');
    EXPECT_EQ(props.at(2, 1, 1), '#');
    ASSERT_NE(groundCellRecord, nullptr);
    EXPECT_EQ(groundCellRecord, cellCompendium[0].get()) << "the first of two types tagged Dirt";
    EXPECT_EQ(earthCellRecord, cellCompendium[1].get());
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(SandboxMapTest, AByteAbove127IsANegativeKey) {
    std::string text = goodFile();
    text[text.find("a..a")] = static_cast<char>(0xB0);
    ASSERT_TRUE(load(text));
    EXPECT_EQ(cells.at(0, 0, 0), -80);
}

// A row shorter than twice the width used to be read past its end, and a file that ended early
// left the rest of the key grids unset: both are now FATAL with the file and line named.
TEST_F(SandboxMapTest, DamagedFilesAreRefusedNamingFileAndLine) {
    const std::string good = goodFile();
    const auto cutRow = [&](int line, size_t length) {
        std::string text;
        size_t at = 0;
        for (int n = 1; at < good.size(); ++n) {
            const size_t end = good.find('\n', at);
            std::string row = good.substr(at, end - at);
            if (n == line) row.resize(length);
            text += row + "\n";
            at = end + 1;
        }
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string fatal;
    };
    const Case cases[] = {
        {"short row", cutRow(5, 7), "line 5: needs 8 characters, has 7"},
        {"empty row", cutRow(10, 0), "line 10: needs 8 characters, has 0"},
        {"ends inside a level", good.substr(0, good.find("f..f")), "ends before line 9"},
        {"ends before a heading", good.substr(0, good.find("level 1")), "ends before line 7"},
        {"only the ground tag", "Dirt\n", "ends before line 2"},
    };
    const std::string file = (data.path() / "maps/sandbox.xt").string();
    for (const Case& c : cases) {
        EXPECT_EQ(fatalOf([&] { load(c.text); }), file + " " + c.fatal + " | BS::loadMapChars_Sandbox()")
            << c.what;
    }
}

// Area 51 reads the same layout from its own file, with the same place in its entries.
TEST_F(SandboxMapTest, Area51ReadsItsOwnFileWithTheSameReader) {
    gameMode = GAME_AREA51;
    data.write("maps/sandbox.xt", "Mud\nClay\n");
    const std::string good = goodFile();
    data.write("maps/area51.xt", good);
    ASSERT_TRUE(loadMapChars(cells, props));
    EXPECT_EQ(cells.at(3, 2, 1), 'g');
    EXPECT_EQ(props.at(0, 1, 0), 'B');
    data.write("maps/area51.xt", good.substr(0, good.find("e..e")));
    EXPECT_EQ(fatalOf([&] { loadMapChars(cells, props); }),
              (data.path() / "maps/area51.xt").string() + " ends before line 8 | BS::loadMapChars_Sandbox()");
}

TEST_F(SandboxMapTest, AMissingFileOrUnknownTagIsFatal) {
    EXPECT_EQ(fatalOf([&] { loadMapChars(cells, props); }).substr(0, 15), "Unable to open ");
    std::string text = goodFile();
    text.replace(0, 4, "Mud");
    EXPECT_EQ(fatalOf([&] { load(text); }),
              "Ground cell record (Mud) not found among objects | BS::loadMapChars_Sandbox()");
    text = goodFile();
    text.replace(text.find("Earth"), 5, "Clay");
    EXPECT_EQ(fatalOf([&] { load(text); }),
              "Earth cell record (Clay) not found among objects | BS::loadMapChars_Sandbox()");
}

}  // namespace
