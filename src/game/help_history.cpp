#include "game/help_history.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "interface/window_services.h"
#include "toolkit/gzstream.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"

void readHelpHistory(const std::string& path) {
    helpHistory.clear();
    bool damaged = false;
    std::error_code ec;
    // A file that cannot be read is not damaged data: the log says what kept it from being read.
    const auto unreadable = [&](const std::string& why) {
        logError("Cannot read " + path + ": " + why + ", resetting", "GM::initialize()");
        helpHistory.assign(kHelpTopicCount, 0);
    };
    if (std::filesystem::exists(path, ec)) {
        if (!std::filesystem::is_regular_file(path, ec)) return unreadable("it is not a file");
        gzifstream in(path, std::ios::in | std::ios::binary);
        if (!in.is_open()) return unreadable(std::strerror(in.rdbuf()->systemError()));
        int32_t count = 0;
        if (!readBinary(in, count)) {
            damaged = true;
        } else if (count == kHelpTopicCount) {
            // The count decides nothing until it is the one count a whole file holds: a damaged
            // file must not ask for gigabytes, nor leave a partial list.
            for (int32_t i = 0; i < count; ++i) {
                int32_t flag = 0;
                if (!readBinary(in, flag)) {
                    damaged = true;
                    break;
                }
                helpHistory.push_back(flag);
            }
            // The flags are only whole when the compressed data ends cleanly behind them.
            in.peek();
            if (in.bad()) damaged = true;
        } else if (count != 0) {
            damaged = true;
        }
    }
    if (damaged) logError("Found incorrect helpHistory data, resetting", "GM::initialize()");
    if (damaged || helpHistory.size() != kHelpTopicCount) helpHistory.assign(kHelpTopicCount, 0);
}

void writeHelpHistory(const std::string& path) {
    gzofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (out.is_open()) {
        writeBinary(out, static_cast<int32_t>(helpHistory.size()));
        for (int flag : helpHistory) writeBinary(out, static_cast<int32_t>(flag));
        out.close();
    }
    if (out.good()) return;
    // A folder or a FIFO of that name, a folder that cannot be written, a full disk: the file
    // keeps its earlier flags, and the log says why.
    const std::string why = out.rdbuf()->failure();
    logError("Cannot write " + path + ": " + (why.empty() ? "the compressed data failed" : why),
             "writeHelpHistory()");
}
