#include "toolkit/gzstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

constexpr unsigned kInputSize = 1u << 15;
constexpr std::streamsize kMostOutput = 1 << 30;  ///< a zlib count holds it

/// The gzopen mode text of an open mode, or "" when it has none.
std::string modeText(std::ios_base::openmode mode) {
    using std::ios_base;
    const bool in = mode & ios_base::in, out = mode & ios_base::out, trunc = mode & ios_base::trunc,
               app = mode & ios_base::app;
    std::string text;
    if (out && !in && !app)
        text = "w";
    else if (out && app && !in && !trunc)
        text = "a";
    else if (in && !out && !trunc && !app)
        text = "r";
    if (!text.empty() && (mode & ios_base::binary)) text += 'b';
    return text;
}

namespace fs = std::filesystem;

/// What a name that is no regular file is, for a refusal; null for a kind without a name.
const char* kindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::symlink:
            return "a symbolic link";
        default:
            return nullptr;
    }
}

/// Why the name may not be written as a file: "" when it names a regular file or nothing.
std::string notAFile(const std::string& name) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(name, ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::regular) return "";
    if (type == fs::file_type::none) return "it cannot be looked at: " + ec.message();
    const char* kind = kindOf(type);
    return kind ? "it is " + std::string(kind) + ", not a regular file" : "it is not a regular file";
}

/// Why the writer refuses to write the file: it writes only a regular file (or makes one), in a
/// folder that exists, and the temporary file beside it (if any) must be one as well. "" when it
/// may write.
std::string writeRefusal(const std::string& name, const std::string& tempName) {
    if (std::string why = notAFile(name); !why.empty()) return why;
    fs::path folder = fs::path(name).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const fs::file_type type = fs::status(folder, ec).type();
    if (type == fs::file_type::not_found) return "the folder \"" + folder.string() + "\" does not exist";
    if (type == fs::file_type::none)
        return "the folder \"" + folder.string() + "\" cannot be looked at: " + ec.message();
    if (type != fs::file_type::directory) return "\"" + folder.string() + "\" is not a folder";
    if (tempName.empty()) return "";
    if (std::string why = notAFile(tempName); !why.empty())
        return "\"" + tempName + "\", where the file is written first: " + why;
    return "";
}

}  // namespace

gzfilebuf::~gzfilebuf() {
    sync();
    if (ownsFile) close();
    releaseArray();
}

gzfilebuf* gzfilebuf::open(const std::string& name, std::ios_base::openmode mode) {
    if (is_open()) return nullptr;
    std::string text = modeText(mode);
    if (text.empty()) return nullptr;
    std::string path = name;
    // A new file is written beside the old one and renamed over it once it is complete.
    const bool replace = text[0] == 'w';
    if (replace) path = name + ".tmp";
    refusalText.clear();
    if (text[0] != 'r') {
        // Only a regular file is written or replaced, in a folder that exists: the rename would
        // put a file in the place of a device, a FIFO or a link, and no folder is made.
        refusalText = writeRefusal(name, replace ? path : std::string());
        if (!refusalText.empty()) {
            errorNumber = 0;
            return nullptr;
        }
    }
    errno = 0;
    if (text[0] == 'r') {
        source = std::fopen(path.c_str(), "rb");
        errorNumber = source ? 0 : errno;
        if (!source) return nullptr;
        inflater = z_stream{};
        // 16 + the largest window: gzip members only, their header and trailer checked.
        if (inflateInit2(&inflater, 16 + MAX_WBITS) != Z_OK) {
            std::fclose(source);
            source = nullptr;
            return nullptr;
        }
        input = std::make_unique<unsigned char[]>(kInputSize);
        member = Member::First;
        readError.clear();
        readFailed = false;
    } else {
        // Opened without following a link and without waiting for a reader: a name that turned
        // into something else since the look above is refused all the same.
        const int flags =
            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (replace ? O_TRUNC : O_APPEND);
        const int fd = ::open(path.c_str(), flags, 0666);
        errorNumber = fd >= 0 ? 0 : errno;
        if (fd < 0) return nullptr;
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            const std::string why = notAFile(path);
            refusalText = (replace ? "\"" + path + "\", where the file is written first: " : std::string()) +
                          (why.empty() ? "it is not a regular file" : why);
            return nullptr;
        }
        file = gzdopen(fd, text.c_str());
        errorNumber = file ? 0 : errno;
        if (!file) {
            ::close(fd);
            if (replace) std::remove(path.c_str());
            return nullptr;
        }
    }
    if (replace) finalName = name, tempName = path;
    ioMode = mode;
    ownsFile = true;
    ioFailed = false;
    allocateArray();
    return this;
}

void gzfilebuf::noteSystemError() {
    int error = Z_OK;
    if (file) gzerror(file, &error);
    if (errorNumber == 0 && (!file || error == Z_ERRNO)) errorNumber = errno;
}

bool gzfilebuf::closeHandle() {
    bool ok = true;
    if (file) {
        const int closed = gzclose(file);
        if (closed == Z_ERRNO && errorNumber == 0) errorNumber = errno;
        ok = closed == Z_OK;
        file = nullptr;
    }
    if (source) {
        inflateEnd(&inflater);
        input.reset();
        if (std::fclose(source) != 0) {
            if (errorNumber == 0) errorNumber = errno;
            ok = false;
        }
        source = nullptr;
    }
    ownsFile = false;
    releaseArray();
    return ok;
}

gzfilebuf* gzfilebuf::close() {
    if (!is_open()) return nullptr;
    bool ok = sync() == 0;
    ok = closeHandle() && ok && !ioFailed;
    if (!tempName.empty()) {
        // The name may have become something else while the file was written.
        if (ok && !(refusalText = notAFile(finalName)).empty()) ok = false;
        if (ok) {
            ok = std::rename(tempName.c_str(), finalName.c_str()) == 0;
            if (!ok && errorNumber == 0) errorNumber = errno;
        }
        if (!ok) std::remove(tempName.c_str());
        tempName.clear(), finalName.clear();
    }
    return ok ? this : nullptr;
}

std::string gzfilebuf::failure() const {
    if (!refusalText.empty()) return refusalText;
    return errorNumber ? std::strerror(errorNumber) : "";
}

void gzfilebuf::discard() {
    if (!is_open()) return;
    setp(nullptr, nullptr);  // pending bytes are dropped, not written
    closeHandle();
    if (!tempName.empty()) std::remove(tempName.c_str());
    tempName.clear(), finalName.clear();
}

void gzfilebuf::allocateArray() {
    if (ownsBuffer && !buffer) {
        if (bufferSize > 0) {
            ownedArray = std::make_unique<char[]>(static_cast<size_t>(bufferSize));
            buffer = ownedArray.get();
            setg(buffer, buffer, buffer);
            setp(buffer, buffer + bufferSize - 1);
        } else {
            // Unbuffered: a one-character get array and no put area.
            ownedArray = std::make_unique<char[]>(1);
            buffer = ownedArray.get();
            bufferSize = 1;
            setg(buffer, buffer, buffer);
            setp(nullptr, nullptr);
        }
        return;
    }
    setg(buffer, buffer, buffer);
    if (buffer && bufferSize > 1)
        setp(buffer, buffer + bufferSize - 1);
    else
        setp(nullptr, nullptr);
}

void gzfilebuf::releaseArray() {
    if (ownsBuffer && buffer) {
        // An unbuffered array keeps size 0, so it stays unbuffered at the next open.
        if (!pbase()) bufferSize = 0;
        ownedArray.reset();
        buffer = nullptr;
    }
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
}

gzfilebuf::int_type gzfilebuf::overflow(int_type c) {
    const bool isEof = traits_type::eq_int_type(c, traits_type::eof());
    if (pbase()) {
        if (pptr() > epptr() || pptr() < pbase()) return traits_type::eof();
        if (!isEof) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        int pending = static_cast<int>(pptr() - pbase());
        if (pending > 0) {
            if (!is_open() || !(ioMode & std::ios_base::out) ||
                gzwrite(file, pbase(), static_cast<unsigned>(pending)) != pending) {
                if (is_open()) noteSystemError();
                ioFailed = is_open();
                setp(pbase(), epptr());
                return traits_type::eof();
            }
        }
        setp(pbase(), epptr());
    } else if (!isEof) {
        char ch = traits_type::to_char_type(c);
        if (!is_open() || !(ioMode & std::ios_base::out) || gzwrite(file, &ch, 1) != 1) {
            if (is_open()) noteSystemError();
            ioFailed = is_open();
            return traits_type::eof();
        }
    }
    return isEof ? traits_type::not_eof(c) : c;
}

int gzfilebuf::sync() {
    if (!pbase() && !is_open()) return 0;
    if (pbase() && pptr() == pbase()) return 0;
    return traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()) ? -1 : 0;
}

std::streamsize gzfilebuf::showmanyc() {
    if (!is_open() || !(ioMode & std::ios_base::in)) return -1;
    return egptr() - gptr();
}

bool gzfilebuf::fillInput() {
    if (inflater.avail_in > 0 && inflater.next_in != input.get())
        std::memmove(input.get(), inflater.next_in, inflater.avail_in);
    inflater.next_in = input.get();
    errno = 0;
    const size_t got = std::fread(input.get() + inflater.avail_in, 1, kInputSize - inflater.avail_in, source);
    inflater.avail_in += static_cast<uInt>(got);
    if (got == 0 && std::ferror(source)) {
        if (errorNumber == 0) errorNumber = errno;
        return false;
    }
    return true;
}

void gzfilebuf::failRead() {
    readError = errorNumber != 0 ? std::strerror(errorNumber) : "the file cannot be read";
    readFailed = true;
}

std::streamsize gzfilebuf::inflateInto(char* out, std::streamsize size) {
    inflater.next_out = reinterpret_cast<Bytef*>(out);
    inflater.avail_out = static_cast<uInt>(std::min(size, kMostOutput));
    const uInt wanted = inflater.avail_out;
    while (inflater.avail_out > 0 && readError.empty() && member != Member::End) {
        if (member != Member::Inside) {
            if (inflater.avail_in < 2 && !fillInput()) {
                failRead();
                break;
            }
            // The files read here are always written compressed: a file that is no gzip file
            // is damaged (or not ours). After a whole member (a file written in parts has
            // several), other bytes are trailing garbage and end the data, as zlib has it.
            if (inflater.avail_in < 2 || inflater.next_in[0] != 0x1F || inflater.next_in[1] != 0x8B) {
                if (member == Member::First) readError = "not a gzip file";
                member = Member::End;
                break;
            }
            inflateReset(&inflater);
            member = Member::Inside;
        }
        if (inflater.avail_in == 0 && !fillInput()) {
            failRead();
            break;
        }
        // Without input inflate may still hold output (the rest of a long match): the data
        // is cut short only once nothing more comes out.
        const uInt before = inflater.avail_in + inflater.avail_out;
        const int status = inflate(&inflater, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            member = Member::Between;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            // zlib's own words say how: "incorrect data check", "invalid block type", ...
            readError =
                inflater.msg ? "corrupt gzip data (" + std::string(inflater.msg) + ")" : "corrupt gzip data";
        else if (inflater.avail_in + inflater.avail_out == before)
            readError = inflater.avail_in == 0 ? "gzip data cut short" : "corrupt gzip data";
    }
    return wanted - inflater.avail_out;
}

gzfilebuf::int_type gzfilebuf::underflow() {
    if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!source || !(ioMode & std::ios_base::in) || !buffer) return traits_type::eof();
    const std::streamsize got = inflateInto(buffer, bufferSize);
    setg(buffer, buffer, buffer + got);
    if (got > 0) return traits_type::to_int_type(*gptr());
    // Damaged or cut data is not the end of the file: the stream takes its bad state.
    if (!readError.empty()) {
        ioFailed = true;
        throw GzipDamage(readError, readFailed);
    }
    return traits_type::eof();
}

std::streambuf* gzfilebuf::setbuf(char_type* array, std::streamsize size) {
    if (sync() == -1) return nullptr;
    ownsBuffer = true;
    releaseArray();
    if (!array || size <= 0) {
        bufferSize = 0;
    } else {
        buffer = array;
        bufferSize = size;
        ownsBuffer = false;
    }
    if (is_open()) allocateArray();
    return this;
}

gzifstream::gzifstream() : std::istream(nullptr) {
    init(&buf);
}

gzifstream::gzifstream(const std::string& name, std::ios_base::openmode mode) : gzifstream() {
    open(name, mode);
}

void gzifstream::open(const std::string& name, std::ios_base::openmode mode) {
    if (buf.open(name, mode | std::ios_base::in))
        clear();
    else
        setstate(std::ios_base::failbit);
}

void gzifstream::close() {
    const bool corrupt = buf.failed();
    if (!buf.close() || corrupt) setstate(std::ios_base::failbit);
}

gzofstream::gzofstream() : std::ostream(nullptr), uncaught(std::uncaught_exceptions()) {
    init(&buf);
}

gzofstream::gzofstream(const std::string& name, std::ios_base::openmode mode) : gzofstream() {
    open(name, mode);
}

gzofstream::~gzofstream() {
    if (std::uncaught_exceptions() > uncaught) buf.discard();
}

void gzofstream::open(const std::string& name, std::ios_base::openmode mode) {
    if (buf.open(name, mode | std::ios_base::out))
        clear();
    else
        setstate(std::ios_base::failbit);
}

void gzofstream::close() {
    if (!buf.close()) setstate(std::ios_base::failbit);
}
