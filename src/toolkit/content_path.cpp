/*
 * Prefixes relative content paths with a stored folder: "data" is kept as "data/", so "maps/a"
 * becomes "data/maps/a".
 */
#include "toolkit/content_path.h"

namespace {

std::string& baseFolder() {
    // Built on first use, so calls during static initialisation also work.
    static std::string folder;
    return folder;
}

}  // namespace

void setContentBase(const std::string& folder) {
    baseFolder() = folder;
    if (!folder.empty() && folder.back() != '/') baseFolder() += '/';
}

std::string contentPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || baseFolder().empty()) return path;
    return baseFolder() + path;
}
