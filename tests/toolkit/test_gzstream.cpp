#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/gzstream.h"
#include "toolkit/savestream.h"

namespace fs = std::filesystem;

namespace {

class GzStreams : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs of several checkouts at once apart.
        dir = fs::temp_directory_path() /
              (std::string("vanguard_gz_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "savegame").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string fileBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void putFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    /// Writes payload through a gz stream, as the game writes its save.
    void writeSave(const std::string& payload) {
        gzofstream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out.is_open());
        out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        out.close();
        ASSERT_TRUE(out.good());
    }
    /// Everything a gz input stream yields, with the stream's final state.
    static std::string readAll(const std::string& name, std::ios::iostate& state) {
        gzifstream in(name, std::ios::binary);
        std::string got;
        char buf[300];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) got.append(buf, static_cast<size_t>(in.gcount()));
        state = in.rdstate();
        in.close();
        if (in.fail()) state |= std::ios::failbit;
        return got;
    }

    static std::string payload(size_t n) {
        std::string s;
        uint32_t x = 12345;
        for (size_t i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            s += static_cast<char>(x >> 24);
        }
        return s;
    }

    fs::path dir;
    std::string path;
};

}  // namespace

TEST_F(GzStreams, RoundTripAcrossBufferRefills) {
    std::string data = payload(5000);
    {
        gzofstream out(path, std::ios::binary | std::ios::trunc);
        writeString(out, "header");
        writeVector(out, std::vector<int>{1, -2});
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        EXPECT_TRUE(out.good());
    }
    std::string raw = fileBytes(path);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8B);
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    gzifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::string header;
    std::vector<int> ints;
    ASSERT_TRUE(readString(in, header));
    ASSERT_TRUE(readVector(in, ints));
    EXPECT_EQ(header, "header");
    EXPECT_EQ(ints, (std::vector<int>{1, -2}));
    std::string back(data.size(), '\0');
    ASSERT_TRUE(in.read(back.data(), static_cast<std::streamsize>(back.size())));
    EXPECT_EQ(back, data);
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_FALSE(in.bad());
}

TEST_F(GzStreams, OpeningAndClosingRules) {
    gzifstream missing((dir / "nothing").string(), std::ios::binary);
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());

    gzfilebuf buf;
    EXPECT_EQ(buf.open(path, std::ios::in | std::ios::out), nullptr);
    EXPECT_EQ(buf.open(path, std::ios::out | std::ios::trunc | std::ios::app), nullptr);
    EXPECT_EQ(buf.open(path, std::ios::in | std::ios::trunc), nullptr);
    EXPECT_EQ(buf.open(path, std::ios::binary), nullptr);
    EXPECT_EQ(buf.close(), nullptr);

    gzofstream notOpen;
    notOpen.close();
    EXPECT_TRUE(notOpen.fail());
    EXPECT_FALSE(notOpen.is_open());

    // A second open while one is open fails and leaves the first alone.
    gzofstream out(path, std::ios::binary);
    ASSERT_TRUE(out.is_open());
    EXPECT_EQ(out.rdbuf()->open(path, std::ios::out), nullptr);
    out << "abc";
    out.close();
    std::ios::iostate state;
    EXPECT_EQ(readAll(path, state), "abc");

    {
        gzofstream append(path, std::ios::binary | std::ios::app);
        append << "de";
    }
    EXPECT_EQ(readAll(path, state), "abcde");
}

TEST_F(GzStreams, DestroyingWithoutCloseWritesPendingBytes) {
    {
        gzofstream out(path, std::ios::binary | std::ios::trunc);
        out << "pending";
    }
    std::ios::iostate state;
    EXPECT_EQ(readAll(path, state), "pending");
    EXPECT_FALSE(state & std::ios::badbit);
}

TEST_F(GzStreams, SeekingIsNotSupported) {
    writeSave("0123456789");
    gzifstream in(path, std::ios::binary);
    EXPECT_EQ(in.tellg(), std::streampos(-1));
    in.clear();
    in.seekg(4);
    EXPECT_TRUE(in.fail());
}

// A file that is no gzip file used to be read as raw bytes; the save and the help history are
// always written compressed, so it is refused at the first read, as is an empty file.
TEST_F(GzStreams, FilesThatAreNoGzipAreRefusedAtTheRead) {
    for (const std::string& bytes : {std::string("not compressed"), std::string(), std::string("\x1F")}) {
        putFile(path, bytes);
        std::ios::iostate state;
        EXPECT_EQ(readAll(path, state), "") << "\"" << bytes << "\"";
        EXPECT_TRUE(state & std::ios::badbit) << "\"" << bytes << "\"";
    }
    // An empty payload written by the game is a gzip file and reads as empty.
    writeSave("");
    std::ios::iostate state;
    EXPECT_EQ(readAll(path, state), "");
    EXPECT_FALSE(state & std::ios::badbit);
}

// A file the system fails to read (here a folder opened by its name) used to be told as damaged
// compressed data, "the file cannot be read" among the damages: it is told apart, in the
// system's words.
TEST_F(GzStreams, AFileTheSystemCannotReadIsToldApartFromDamage) {
    gzifstream in(dir.string(), std::ios::binary);
    ASSERT_TRUE(in.is_open());
    try {
        in.rdbuf()->sgetc();
        ADD_FAILURE() << "a folder read without an error";
    } catch (const GzipDamage& failure) {
        EXPECT_TRUE(failure.unreadable());
        EXPECT_EQ(failure.reason(), std::strerror(EISDIR));
    }
    putFile(path, "not compressed");
    gzifstream damaged(path, std::ios::binary);
    try {
        damaged.rdbuf()->sgetc();
        ADD_FAILURE() << "no gzip file read without an error";
    } catch (const GzipDamage& damage) {
        EXPECT_FALSE(damage.unreadable());
        EXPECT_EQ(damage.reason(), "not a gzip file");
    }
}

TEST_F(GzStreams, UnbufferedAfterSetbuf) {
    gzofstream out;
    out.rdbuf()->pubsetbuf(nullptr, 0);
    out.open(path, std::ios::binary);
    out << "one by one";
    out.close();
    std::ios::iostate state;
    EXPECT_EQ(readAll(path, state), "one by one");
}

// A corrupt compressed stream used to read as an early end of file, indistinguishable from a
// short save; it now puts the stream in its bad state and closing it reports the failure.
TEST_F(GzStreams, CorruptGzipIsAnErrorNotEndOfFile) {
    writeSave(payload(3000));
    std::string good = fileBytes(path);

    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"damaged body", good.substr(0, 30) + std::string(20, '\xFF') + good.substr(50)},
        {"wrong checksum",
         good.substr(0, good.size() - 8) + "\x01\x02\x03\x04" + good.substr(good.size() - 4)},
        {"cut before the trailer", good.substr(0, good.size() - 6)},
        {"cut in the body", good.substr(0, good.size() / 2)},
    };
    for (const auto& row : rows) {
        putFile(path, row.bytes);
        std::ios::iostate state;
        readAll(path, state);
        EXPECT_TRUE(state & (std::ios::badbit | std::ios::failbit)) << row.name;

        gzifstream in(path, std::ios::binary);
        std::string all(3000, '\0');
        in.read(all.data(), 3000);
        in.peek();
        // The read itself fails: a file cut before its trailer used to read as whole until close.
        EXPECT_TRUE(in.bad()) << row.name << " read without an error";
        in.close();
        EXPECT_TRUE(in.fail()) << row.name << " closed without an error";
    }
}

// A stream damaged late used to read differently by the size of the reads: zlib drops what it
// inflated in the call that meets the damage, so the default buffer gave nothing while the
// unbuffered stream gave 16100 bytes. Every reader now gets each byte before the damage.
TEST_F(GzStreams, DamagedDataReadsTheSameWhateverTheBuffer) {
    // A save damaged near its end (found by the fuzz target gzstream_reader): 17432 bytes
    // inflate before an invalid code.
    const std::string found(
        "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\x63\x63\x60\x60\xC8\x48\x4D\x4C\x49\x2D\x62\x02\xB2\x18"
        "\x81\xF8\xDF\xFF\x85\x84\x45\x44\xC5\xC4\x25\x24\xA5\xA4\x65\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
        "\xFF\xFF\xFF\xD3\x39\x38\xB9\xB8\x79\x78\xF9\xF8\x05\x04\x85\x74\x1E\x74\x74\x74\x74\x74\x74\x74"
        "\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\x74\x74\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE9\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74"
        "\x74\x74\x74\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE9\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE9\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"
        "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\x74\x74\x74\x74\x74\x74\x74"
        "\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74"
        "\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x74\x63\x9D\x9C\x5D\x5C\xDD"
        "\xC2\x23\x22\xA3\xA2\x63",
        366);
    // A save cut short inside a long match (found by the same target): 765 bytes in all, the
    // last 115 of them coming out after the last input byte went in.
    const std::string cut(
        "\x1F\x8B\x08\x00\x0D\x00\xFF\xFF\x02\x03\x63\x63\x60\x60\xC8\x48\x4D\x4C\x49\x2D\x6A\x02\xB2\x18"
        "\x81\xF8\xDF\xFF\xFF\x59\xFF\x18\xB8\x19\x4E\xBF\xD9\xD8\x34\x03\x07\x07\x07\x07\x07\x07\x07\x07"
        "\x08\x07\x07\x07\x07\x26\x07\x07\x07\x07\x07\x07\x07\x07\x07\x27\x07\x07\x07\x07\x07\x07\x07\x07"
        "\x1F\x8B\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07"
        "\x07\x07\xD9\xD8\x39\x38\xB9\xB8\x79\x78\xF9\xF8\x05\xFF\x00\x00",
        112);
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "soldier " + std::to_string(i % 97) + " moves;";
    writeSave(text);
    const std::string good = fileBytes(path);

    const struct {
        const char* name;
        std::string bytes;
        size_t delivered;      ///< bytes before the damage
        const char* prefixOf;  ///< what they are the start of, or null
    } rows[] = {
        {"invalid code near the end", found, 17432, nullptr},
        {"cut inside a long match", cut, 765, nullptr},
        {"wrong checksum",
         good.substr(0, good.size() - 8) + "\x01\x02\x03\x04" + good.substr(good.size() - 4), text.size(),
         text.c_str()},
        {"wrong length", good.substr(0, good.size() - 4) + "\x01\x02\x03\x04", text.size(), text.c_str()},
    };
    for (const auto& row : rows) {
        putFile(path, row.bytes);
        for (std::streamsize size : {std::streamsize{-1}, std::streamsize{0}, std::streamsize{7}}) {
            // The read that meets the damage counts nothing (istream::read gives no count when
            // the buffer throws), so reads of 700 get the whole reads before it.
            for (size_t step : {size_t{1}, size_t{700}}) {
                std::vector<char> array(7);
                gzifstream in;
                if (size >= 0) in.rdbuf()->pubsetbuf(size ? array.data() : nullptr, size);
                in.open(path, std::ios::binary);
                std::string got;
                std::vector<char> buf(step);
                while (in.read(buf.data(), static_cast<std::streamsize>(step)) || in.gcount() > 0)
                    got.append(buf.data(), static_cast<size_t>(in.gcount()));
                const std::string where = std::string(row.name) + ", buffer " + std::to_string(size) +
                                          ", reads of " + std::to_string(step);
                EXPECT_TRUE(in.bad()) << where;
                EXPECT_EQ(got.size(), row.delivered / step * step) << where;
                if (row.prefixOf) {
                    EXPECT_EQ(got, std::string(row.prefixOf).substr(0, got.size())) << where;
                }
            }
        }
    }
}

// Writing a save used to truncate the previous one first, so a save that failed half-way
// destroyed it; now the previous file stays until the new one is complete.
TEST_F(GzStreams, FailedSaveKeepsThePreviousFile) {
    writeSave("previous save");
    const std::string previous = fileBytes(path);

    // A write that fails: the file system refuses to grow the new file beyond a few bytes.
    {
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        gzofstream out(path, std::ios::binary | std::ios::trunc);
        std::string big = payload(200000);
        out.write(big.data(), static_cast<std::streamsize>(big.size()));
        out.close();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_TRUE(out.fail());
    }
    EXPECT_EQ(fileBytes(path), previous);
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // An exception that unwinds past a half-written save discards it.
    try {
        gzofstream out(path, std::ios::binary | std::ios::trunc);
        out << "half";
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fileBytes(path), previous);
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    writeSave("next save");
    std::ios::iostate state;
    EXPECT_EQ(readAll(path, state), "next save");
}

// The writer used to rename its temporary file over whatever bore the name: a FIFO or a device
// became a regular file and the write counted as done. Now it writes only a regular file, in a
// folder that exists, and leaves everything else as it found it.
TEST_F(GzStreams, WritesOnlyRegularFilesInFoldersThatExist) {
    const fs::path fifo = dir / "fifo", folder = dir / "folder", link = dir / "link", plain = dir / "plain";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "tmpfifo.tmp").c_str(), 0600), 0);
    fs::create_directory(folder);
    putFile(plain.string(), "plain");
    fs::create_symlink(plain, link);
    // Readers on the FIFOs: a writer that opened one would write into it rather than wait.
    const int readers[] = {::open(fifo.c_str(), O_RDONLY | O_NONBLOCK),
                           ::open((dir / "tmpfifo.tmp").c_str(), O_RDONLY | O_NONBLOCK)};
    const struct {
        const char* name;
        fs::path target;
        std::string refusal;
    } rows[] = {
        {"a FIFO", fifo, "it is a FIFO, not a regular file"},
        {"a folder", folder, "it is a folder, not a regular file"},
        {"a link to a file", link, "it is a symbolic link, not a regular file"},
        {"a missing folder", dir / "no" / "such" / "save",
         "the folder \"" + (dir / "no" / "such").string() + "\" does not exist"},
        {"a file as its folder", plain / "save", "\"" + plain.string() + "\" is not a folder"},
        {"a FIFO where it is written first", dir / "tmpfifo",
         "\"" + (dir / "tmpfifo.tmp").string() +
             "\", where the file is written first: it is a FIFO, not a "
             "regular file"},
    };
    for (const auto& row : rows) {
        for (const auto mode : {std::ios::binary | std::ios::trunc, std::ios::binary | std::ios::app}) {
            const bool append = mode & std::ios::app;
            // Appending writes in place: no temporary file is in its way.
            if (append && row.target == dir / "tmpfifo") continue;
            const std::string where = std::string(row.name) + (append ? ", appending" : "");
            gzofstream out(row.target.string(), mode);
            EXPECT_FALSE(out.is_open()) << where;
            EXPECT_TRUE(out.fail()) << where;
            EXPECT_EQ(out.rdbuf()->failure(), row.refusal) << where;
            out << "save";
            out.close();
        }
    }
    for (const int reader : readers) close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_fifo(dir / "tmpfifo.tmp"));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileBytes(plain.string()), "plain");
    EXPECT_FALSE(fs::exists(dir / "no"));
    // Nothing else was made: no temporary file, no folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fifo", "folder", "link", "plain", "tmpfifo.tmp"}));

    // A regular file is replaced, a new one made, and nothing is refused.
    gzofstream out(plain.string(), std::ios::binary | std::ios::trunc);
    out << "new";
    out.close();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.rdbuf()->failure(), "");
    std::ios::iostate state;
    EXPECT_EQ(readAll(plain.string(), state), "new");
}
