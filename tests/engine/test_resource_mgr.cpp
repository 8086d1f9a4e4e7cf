/*
 * Checks the PhysicsFS wrapper, the SDL stream adapter and the resource manager against real
 * files. The fixture builds a small folder tree for each test, and the tests pass its path in as a
 * command line, which init() turns into the base folder that names are then looked up in.
 * PhysicsFS keeps one search path for the whole process, so the fixture shuts the library down
 * after each test to keep mounts from reaching the next.
 */
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/physfs_rwops.h"
#include "engine/resource_mgr.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

namespace {

// Copies PhysicsFS's null-terminated list into strings, so the list can be freed at once and two
// snapshots compared by value; a null list gives an empty result.
std::vector<std::string> searchPath() {
    std::vector<std::string> out;
    char** list = PHYSFS_getSearchPath();
    for (char** p = list; p && *p; ++p) out.push_back(*p);
    PHYSFS_freeList(list);
    return out;
}

class VfsTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A "-" inside the folder name on purpose: the base folder must survive it.
        dir_ = fs::temp_directory_path() /
               (std::string("vanguard-vfs-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "fonts" / "sub");
        // A plain folder named like an archive: PhysicsFS mounts folders as well as archive files,
        // so "pack" with the default extension ".x" works without a real archive.
        fs::create_directories(dir_ / "pack.x");
        write("fonts/a.png", "A");
        write("fonts/a.png.bak", "B");
        write("fonts/b.txt", "C");
        write("pack.x/inside.txt", "I");
        write("data.bin", "0123456789");
    }
    void TearDown() override {
        PHYSFS_deinit();
        fs::remove_all(dir_);
        LogCapture::TearDown();
    }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }
    std::string base() const { return dir_.string(); }

    fs::path dir_;
};

}  // namespace

TEST_F(VfsTest, CommandLineGivesBaseFolderAndArchiveExtension) {
    // A dot is put in front of whatever follows "-ext:", so "zip" gives ".zip" but ".zip" gives
    // "..zip"; without the switch the extension is ".x". The switches may come in either order,
    // and the base folder gains a closing slash.
    struct {
        std::string line;
        std::string baseDir;
        std::string extension;
    } table[] = {
        {"prog -basedir:" + base() + " -ext:zip", base() + "/", ".zip"},
        {"prog -ext:.zip -basedir:" + base(), base() + "/", "..zip"},
        {"prog -debug -basedir:" + base() + " -noAudio", base() + "/", ".x"},
    };
    for (const auto& row : table) {
        PhysFS vfs;
        EXPECT_EQ(vfs.init(row.line), "") << row.line;
        EXPECT_EQ(vfs.getBaseDir(), row.baseDir) << row.line;
        EXPECT_EQ(vfs.getExtension(), row.extension) << row.line;
    }
    PhysFS plain;
    plain.init("prog");
    EXPECT_EQ(plain.getExtension(), ".x");
    ASSERT_FALSE(plain.getBaseDir().empty());
    EXPECT_EQ(plain.getBaseDir().back(), '/');
    PhysFS emptyValue;
    emptyValue.init("prog -basedir:-ext:zip");
    EXPECT_NE(emptyValue.getBaseDir(), "-ext:zip/") << "an empty value falls back to the program's folder";
}

// Used to go wrong: the base folder was cut at the first "-" after "-basedir:", so a folder
// such as "/tmp/vanguard-vfs-x" became "/tmp/vanguard" and nothing could be found.
TEST_F(VfsTest, BaseFolderMayContainADash) {
    PhysFS vfs;
    EXPECT_EQ(vfs.init("prog -basedir:" + base() + " -ext:x"), "");
    EXPECT_EQ(vfs.getBaseDir(), base() + "/");
    EXPECT_TRUE(vfs.exists("fonts/a.png"));
}

// "png" may stand anywhere in the name, so "a.png.bak" counts and "b.txt" does not. With the last
// argument true, "sub" is listed though it lacks "png". Results are added to the vector, so "kept"
// survives; sorting removes any dependence on the order of enumeration.
TEST_F(VfsTest, EnumerationIsASubstringTest) {
    PhysFS vfs;
    vfs.init("prog -basedir:" + base());
    std::vector<std::string> files;
    vfs.enumerateFiles("fonts", files, "png", false);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.png", "a.png.bak"}));
    std::vector<std::string> withFolders = {"kept"};
    vfs.enumerateFiles("fonts", withFolders, "png", true);
    std::sort(withFolders.begin(), withFolders.end());
    EXPECT_EQ(withFolders, (std::vector<std::string>{"a.png", "a.png.bak", "kept", "sub"}));
}

TEST_F(VfsTest, ValidPathTestLeavesTheSearchPathAsItWas) {
    PhysFS vfs;
    vfs.init("prog -basedir:" + base());
    const auto before = searchPath();
    EXPECT_FALSE(vfs.isValidPath("missing", true));
    EXPECT_EQ(searchPath(), before);
    EXPECT_TRUE(vfs.isValidPath("pack", true));
    EXPECT_EQ(searchPath(), before);
    // The trial mount of "pack" must not leave its content visible, and a path that fails the test
    // is an answer, not an error to log.
    EXPECT_FALSE(vfs.exists("inside.txt"));
    EXPECT_EQ(JLog::entryCount(), 0);
}

// Used to go wrong: PhysicsFS accepts a second mount of a mounted archive without adding it,
// so testing an archive already in use unmounted the real mount.
TEST_F(VfsTest, ValidPathTestKeepsAnArchiveAlreadyMounted) {
    PhysFS vfs;
    vfs.init("prog -basedir:" + base());
    ASSERT_TRUE(vfs.addResourcePath("pack", true));
    EXPECT_TRUE(vfs.exists("inside.txt"));
    EXPECT_TRUE(vfs.isValidPath("pack", true));
    EXPECT_TRUE(vfs.exists("inside.txt"));
}

TEST_F(VfsTest, StreamAdapterReadsSeeksAndReportsErrors) {
    PhysFS vfs;
    vfs.init("prog -basedir:" + base());
    // The file holds ten bytes. Two items of two bytes move the position to 4; five back from
    // there would be -1 and is refused; three back from the end is 7, which leaves three bytes for
    // a read that asks for four.
    SDL_RWops* rw = PHYSFSRWOPS_openRead("data.bin");
    ASSERT_NE(rw, nullptr);
    char buf[4] = {};
    EXPECT_EQ(SDL_RWread(rw, buf, 2, 2), 2);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(SDL_RWseek(rw, 0, SEEK_CUR), 4) << "a tell";
    EXPECT_EQ(SDL_RWseek(rw, -5, SEEK_CUR), -1);
    EXPECT_STREQ(SDL_GetError(), "Attempt to seek past start of file.");
    EXPECT_EQ(SDL_RWtell(rw), 4) << "a failed seek does not move";
    EXPECT_EQ(SDL_RWseek(rw, -3, SEEK_END), 7);
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 4), 3) << "short read at the end";
    EXPECT_EQ(SDL_RWseek(rw, 0, 7), -1);
    EXPECT_STREQ(SDL_GetError(), "Invalid 'whence' parameter.");
    EXPECT_EQ(SDL_RWclose(rw), 0);

    EXPECT_EQ(PHYSFSRWOPS_makeRWops(nullptr), nullptr);
    EXPECT_STREQ(SDL_GetError(), "NULL pointer passed to PHYSFSRWOPS_makeRWops().");
    EXPECT_EQ(PHYSFSRWOPS_openRead("nope.bin"), nullptr);
    EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u);
    EXPECT_EQ(PHYSFSRWOPS_openWrite("out.bin"), nullptr) << "no write folder is set";
    EXPECT_EQ(PHYSFSRWOPS_openAppend("out.bin"), nullptr);
}

TEST_F(VfsTest, ResourceManagerFailuresAreFatal) {
    std::string arg0 = "prog", arg1 = "-basedir:" + base();
    char* argv[] = {arg0.data(), arg1.data()};
    XResourceMgr mgr(2, argv);
    EXPECT_TRUE(mgr.exists("data.bin"));
    EXPECT_TRUE(mgr.isValidPath("pack", true));
    // Under this fixture a fatal entry arrives as a FatalLogError, so the test can go on and read
    // the logged text afterwards.
    EXPECT_THROW(mgr.getRWopsFromFile("missing.png"), FatalLogError);
    EXPECT_EQ(lastEntry().rfind("PHYSFS_openRead() failed to open resource file \"missing.png\", ", 0), 0u)
        << lastEntry();
    EXPECT_NE(lastEntry().find(" | XResourceMgr::getRWopsFromFile()"), std::string::npos);
    EXPECT_THROW(mgr.addResourcePath("missing", true), FatalLogError);
    // The name in the text already has the extension added: "missing" is reported as "missing.x".
    EXPECT_EQ(lastEntry().rfind(
                  "PHYSFS_addToSearchPath() failed to add resource search path (archive) \"missing.x\", ", 0),
              0u)
        << lastEntry();
    // data.bin exists, so opening it succeeds and the failure comes from the image decoder
    // instead.
    EXPECT_THROW(mgr.getSurfaceFromFile("data.bin"), FatalLogError);
    EXPECT_EQ(lastEntry().rfind("Failed to load texture \"data.bin\", IMG_Load_RW: ", 0), 0u) << lastEntry();
}
