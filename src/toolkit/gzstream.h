#pragma once
// Standard streams whose bytes pass through zlib's gzip file calls: the save game and the
// help history are written and read through them.
//
// A file opened for writing from scratch is written under a temporary name and takes the
// real name only when every write and the close succeeded, so a failed save never destroys
// the previous one. Only a regular file is written, replaced or added to, in a folder that
// exists: a device, a FIFO, a folder or a link by that name is refused, and no folder is made.
//
// Corrupt compressed data, data cut off before the gzip trailer and a file that is no gzip
// file are errors at the read (the stream's bad state), never a quiet end of file or raw
// bytes. Every byte inflated before such an error is delivered first, whatever the size of
// the reads or of the stream's buffer. A reader that calls the buffer itself catches the
// error as a GzipDamage, which says what was wrong.

#include <zlib.h>

#include <cstdio>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

/// What a read of damaged compressed data throws from the buffer (a stream catches it and takes
/// its bad state): `reason` says what was wrong ("gzip data cut short", "not a gzip file",
/// "corrupt gzip data (incorrect data check)", ...). A file the system failed to read is no
/// damage of its data: `unreadable` tells it, and `reason` gives the system's words.
class GzipDamage : public std::ios_base::failure {
public:
    explicit GzipDamage(const std::string& why, bool unreadable = false)
        : std::ios_base::failure(why), reason_(why), unreadable_(unreadable) {}
    const std::string& reason() const { return reason_; }
    bool unreadable() const { return unreadable_; }

private:
    std::string reason_;
    bool unreadable_;
};

class gzfilebuf : public std::streambuf {
public:
    gzfilebuf() = default;
    gzfilebuf(const gzfilebuf&) = delete;
    gzfilebuf& operator=(const gzfilebuf&) = delete;
    ~gzfilebuf() override;

    bool is_open() const { return file != nullptr || source != nullptr; }
    /// Null when a file is already open, the mode has no gzip form (reading with writing,
    /// truncating with appending, ...), the writer refuses the name (see `failure`) or the file
    /// cannot be opened.
    gzfilebuf* open(const std::string& name, std::ios_base::openmode mode);
    /// Null when nothing was open, or when flushing, writing or closing failed (a new file
    /// then leaves any earlier file of that name as it was).
    gzfilebuf* close();
    /// Closes a file being written without giving it its real name; the earlier file stays.
    void discard();
    /// True once the compressed data turned out corrupt or could not be written.
    bool failed() const { return ioFailed; }
    /// The system's error number (errno) of the first open, read, write, close or rename that
    /// failed in the system since the last open; 0 when none did.
    int systemError() const { return errorNumber; }
    /// Why the last open or close failed, for a message: the writer's refusal of the name (it is
    /// no regular file, its folder does not exist, ...) or the system's error text; "" when
    /// neither says.
    std::string failure() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize showmanyc() override;
    int_type underflow() override;
    std::streambuf* setbuf(char_type* array, std::streamsize size) override;
    int sync() override;

private:
    void allocateArray();
    void releaseArray();
    /// Closes the handle; true when zlib reported no error.
    bool closeHandle();
    /// Keeps errno when zlib says the failure was the system's.
    void noteSystemError();
    /// Moves the unread input to the front and reads more of the file behind it; false when
    /// the file could not be read (the end of the file is no failure).
    bool fillInput();
    /// Inflates up to `size` bytes into `out` and gives their number. Damage met on the way
    /// ends the call with the bytes before it and is kept in `readError` for the next call.
    std::streamsize inflateInto(char* out, std::streamsize size);
    /// Keeps the system's failure to read the file as the error of every read after it.
    void failRead();

    gzFile file = nullptr;  ///< the file being written
    // Reading inflates here, not through gzread: gzread drops what it inflated in a call that
    // meets damage, so a damaged file read differently by the size of the reads.
    enum class Member { First, Inside, Between, End };
    std::FILE* source = nullptr;  ///< the file being read
    z_stream inflater{};
    std::unique_ptr<unsigned char[]> input;
    Member member = Member::First;
    std::string readError;    ///< the damage met, reported at every read after it
    bool readFailed = false;  ///< readError is the system's failure to read the file
    std::ios_base::openmode ioMode{};
    bool ownsFile = false;
    char* buffer = nullptr;
    int64_t bufferSize = int64_t{1} << 16;  // a save is megabytes: few zlib calls
    bool ownsBuffer = true;
    std::unique_ptr<char[]> ownedArray;
    bool ioFailed = false;
    int errorNumber = 0;
    std::string finalName;  ///< set while a new file is written under a temporary name
    std::string tempName;
    std::string refusalText;  ///< why the writer refused the name at the last open or close
};

class gzifstream : public std::istream {
public:
    gzifstream();
    explicit gzifstream(const std::string& name, std::ios_base::openmode mode = std::ios_base::in);
    void open(const std::string& name, std::ios_base::openmode mode = std::ios_base::in);
    void close();
    bool is_open() const { return buf.is_open(); }
    gzfilebuf* rdbuf() { return &buf; }

private:
    gzfilebuf buf;
};

class gzofstream : public std::ostream {
public:
    gzofstream();
    explicit gzofstream(const std::string& name, std::ios_base::openmode mode = std::ios_base::out);
    /// Finishes the file as close does, unless an exception is unwinding past the stream:
    /// then the partial file is discarded.
    ~gzofstream() override;
    void open(const std::string& name, std::ios_base::openmode mode = std::ios_base::out);
    void close();
    bool is_open() const { return buf.is_open(); }
    gzfilebuf* rdbuf() { return &buf; }

private:
    gzfilebuf buf;
    int uncaught = 0;
};
