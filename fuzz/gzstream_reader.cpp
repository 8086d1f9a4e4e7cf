// fuzz-links: toolkit
// Feeds arbitrary file contents to the gzip input stream: compressed, damaged, truncated or
// plain. Reading must never crash, and the buffered and unbuffered readers must agree on the
// bytes and on whether the data was corrupt.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/gzstream.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"

namespace {

constexpr size_t kMaxOutput = 1 << 20;

struct Result {
    std::string bytes;
    bool bad = false;
};

Result readFile(const std::string& name, bool unbuffered) {
    Result r;
    gzifstream in;
    if (unbuffered) in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(name, std::ios::binary);
    if (!in.is_open()) std::abort();
    char buf[700];
    while (r.bytes.size() < kMaxOutput) {
        in.read(buf, sizeof buf);
        if (in.gcount() > 0) r.bytes.append(buf, static_cast<size_t>(in.gcount()));
        if (!in) break;
    }
    r.bad = in.bad();
    in.close();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    JLog::setMinLevel(LOG_FATAL + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("vanguard-gz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string name = "/proc/self/fd/" + std::to_string(fd);

    {
        // The save readers straight on the stream.
        gzifstream in(name, std::ios::binary);
        std::string text;
        std::vector<int> ints;
        std::vector<Pos3D> points;
        if (readString(in, text) && readVector(in, ints)) readVector(in, points);
    }

    Result buffered = readFile(name, false);
    Result unbuffered = readFile(name, true);
    size_t common = std::min(buffered.bytes.size(), unbuffered.bytes.size());
    if (buffered.bytes.compare(0, common, unbuffered.bytes, 0, common) != 0) std::abort();
    if (buffered.bytes.size() < kMaxOutput && unbuffered.bytes.size() < kMaxOutput &&
        (buffered.bytes != unbuffered.bytes || buffered.bad != unbuffered.bad))
        std::abort();
    return 0;
}
