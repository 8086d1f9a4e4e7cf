/*
 * Sets up the PhysicsFS search path from the command line and loads images and sounds through it.
 * XResourceMgr owns a PhysFS object, which parses the options and does the mounting, while the
 * manager turns failed mounts and loads into fatal log entries. PhysFS::init() has to run first,
 * because later calls build their paths from the base folder and extension it finds. A load opens
 * a PhysicsFS file, wraps it in an SDL stream and gives that to SDL_image or SDL_mixer.
 */
#include "engine/resource_mgr.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_mixer.h>
#include <physfs.h>

#include "engine/physfs_rwops.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"

namespace {
const char kVfsQuote = '"';
std::string quoted(const std::string& s) {
    return std::string(1, kVfsQuote) + s + kVfsQuote;
}
}  // namespace

// Fetching the code also clears it, so this has to be called once, straight after the failing
// call. A null text becomes an empty string, as std::string must not be built from null.
std::string physfsLastError() {
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "";
}

// Joins the arguments with single blanks, so an argument that itself contains blanks is no longer
// marked as one; the option parsing below has to find its end.
std::string PhysFS::init(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        if (argv[i]) line += argv[i];
    }
    return init(line);
}

// Returns an empty string on success, otherwise the text of the failed base mount. The base folder
// and extension are set even then.
std::string PhysFS::init(const std::string& commandLine) {
    std::string error;
    PHYSFS_init(commandLine.c_str());

    // The base folder runs to the blank before the next option, so a folder name may hold "-".
    const size_t base = commandLine.find("-basedir:");
    if (base != std::string::npos) {
        // 9 is the length of "-basedir:". Only a blank followed by "-" ends the value, so
        // "-basedir:/opt/my-game -ext:dat" gives "/opt/my-game".
        const size_t start = base + 9;
        const size_t nextOption = commandLine.find(" -", start);
        baseDir_ = commandLine.substr(
            start, nextOption == std::string::npos ? std::string::npos : nextOption - start);
        if (!baseDir_.empty() && baseDir_[0] == '-')
            baseDir_.clear();  // "-basedir:" straight before an option
        while (!baseDir_.empty() && baseDir_.back() == ' ') baseDir_.pop_back();
    }
    // Covers both a missing option and one without a value: PhysicsFS's own base folder is used
    // instead.
    if (baseDir_.empty()) {
        const char* dir = PHYSFS_getBaseDir();
        baseDir_ = dir ? dir : "";
    }
    // The final 1 appends to the search path, so when two mounts hold the same file name, the
    // earlier one wins.
    if (!PHYSFS_mount(baseDir_.c_str(), nullptr, 1))
        error = "PHYSFS_addToSearchPath() failed to add base directory search path " + quoted(baseDir_) +
                ", " + physfsLastError();
    // Added after the mount, so that paths can later be joined straight onto the base folder.
    baseDir_ += "/";

    const size_t ext = commandLine.find("-ext:");
    if (ext != std::string::npos) {
        // 5 is the length of "-ext:". This value ends at the first blank, so "-ext:dat" gives
        // ".dat".
        const size_t start = ext + 5;
        const size_t blank = commandLine.find(' ', start);
        extension_ =
            "." + commandLine.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    }
    return error;
}

// With base folder "/opt/game/" and extension ".dat", the path "data" becomes
// "/opt/game/data.dat".
std::string PhysFS::archivePath(const std::string& path, bool prependBase) const {
    return (prependBase ? baseDir_ : std::string()) + path + extension_;
}

// The path is mounted as given, without the archive extension that addResourcePath() adds.
bool PhysFS::addSearchPath(const std::string& path, bool prependBase) {
    const std::string full = (prependBase ? baseDir_ : std::string()) + path;
    return PHYSFS_mount(full.c_str(), nullptr, 1) != 0;
}

bool PhysFS::addResourcePath(const std::string& path, bool prependBase) {
    return PHYSFS_mount(archivePath(path, prependBase).c_str(), nullptr, 1) != 0;
}

// Tests by mounting the archive for a moment, so true means PhysicsFS can really open it. The
// search path is the same afterwards.
bool PhysFS::isValidPath(const std::string& path, bool prependBase) {
    const std::string full = archivePath(path, prependBase);
    // PhysicsFS accepts a second mount of the same archive without adding it; unmounting after
    // the test would then take away the real mount.
    if (PHYSFS_getMountPoint(full.c_str())) return true;
    if (!PHYSFS_mount(full.c_str(), nullptr, 1)) return false;
    PHYSFS_unmount(full.c_str());
    return true;
}

bool PhysFS::exists(const std::string& path) const {
    return PHYSFS_exists(path.c_str()) != 0;
}

// Adds to out without clearing it. The extension is given without its dot and may stand anywhere
// in the name; an empty one takes every entry.
void PhysFS::enumerateFiles(const std::string& folder, std::vector<std::string>& out, std::string extension,
                            bool includeFolders) const {
    if (!extension.empty()) extension = "." + extension;
    char** list = PHYSFS_enumerateFiles(folder.c_str());
    if (!list) return;
    for (char** entry = list; *entry; ++entry) {
        const std::string name = *entry;
        bool take = extension.empty() || name.find(extension) != std::string::npos;
        if (!take && includeFolders) {
            PHYSFS_Stat st;
            // The list holds bare names, so the folder has to be put in front again before
            // PhysicsFS can look the entry up.
            take =
                PHYSFS_stat((folder + "/" + name).c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
        }
        if (take) out.push_back(name);
    }
    PHYSFS_freeList(list);
}

// The content base can be set only after init(), which determines the base folder. If the log's
// handler returns from the fatal entry, construction goes on with that folder.
XResourceMgr::XResourceMgr(int argc, char** argv) : physfs_(std::make_unique<PhysFS>()) {
    const std::string error = physfs_->init(argc, argv);
    if (!error.empty()) logFatal("PhysFS::init() returned error: " + error, "XResourceMgr()");
    setContentBase(physfs_->getBaseDir());
}

XResourceMgr::~XResourceMgr() {
    setContentBase("");
}

bool XResourceMgr::addSearchPath(const std::string& path, bool prependBase) {
    if (physfs_->addSearchPath(path, prependBase)) return true;
    logFatal("PHYSFS_addToSearchPath() failed to add search path " + quoted(path) + ", " + physfsLastError(),
             "XResourceMgr::addSearchPath()");
    return false;
}

bool XResourceMgr::addResourcePath(const std::string& path, bool prependBase) {
    if (physfs_->addResourcePath(path, prependBase)) return true;
    // The message names the path with its extension but without the base folder, even when
    // prependBase put one in front.
    logFatal("PHYSFS_addToSearchPath() failed to add resource search path (archive) " +
                 quoted(path + physfs_->getExtension()) + ", " + physfsLastError(),
             "XResourceMgr::addResourcePath()");
    return false;
}

bool XResourceMgr::isValidPath(const std::string& path, bool prependBase) {
    return physfs_->isValidPath(path, prependBase);
}

bool XResourceMgr::exists(const std::string& path) const {
    return physfs_->exists(path);
}

void XResourceMgr::enumerateFiles(const std::string& folder, std::vector<std::string>& out,
                                  const std::string& extension) const {
    physfs_->enumerateFiles(folder, out, extension, false);
}

// The handle belongs to this method until the wrapping succeeds; from then on the stream owns it,
// and the caller must close the stream.
SDL_RWops* XResourceMgr::getRWopsFromFile(const std::string& path) {
    PHYSFS_File* handle = PHYSFS_openRead(path.c_str());
    if (!handle) {
        logFatal("PHYSFS_openRead() failed to open resource file " + quoted(path) + ", " + physfsLastError(),
                 "XResourceMgr::getRWopsFromFile()");
        return nullptr;
    }
    SDL_RWops* rw = PHYSFSRWOPS_makeRWops(handle);
    if (!rw) {
        // A failed wrap leaves the file open, so it is closed here.
        PHYSFS_close(handle);
        logFatal("PHYSFSRWOPS_makeRWops() failed to create RWops struct " + quoted(path),
                 "XResourceMgr::getRWopsFromFile()");
        return nullptr;
    }
    return rw;
}

SDL_Surface* XResourceMgr::getSurfaceFromFile(const std::string& path) {
    SDL_RWops* rw = getRWopsFromFile(path);
    if (!rw) return nullptr;
    // The 1 makes SDL_image close the stream, and with it the file, even when loading fails. Only
    // the surface is left for the caller to free.
    SDL_Surface* surface = IMG_Load_RW(rw, 1);
    if (!surface)
        logFatal("Failed to load texture " + quoted(path) + ", IMG_Load_RW: " + SDL_GetError(),
                 "XResourceMgr::getSurfaceFromFile()");
    return surface;
}

Mix_Chunk* XResourceMgr::getSoundFromFile(const std::string& path) {
    SDL_RWops* rw = getRWopsFromFile(path);
    if (!rw) return nullptr;
    // As with images, the 1 hands the stream over to SDL_mixer for closing, so neither outcome
    // needs a cleanup here.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk)
        logFatal("Failed to load sound " + quoted(path) + ", Mix_LoadWAV_RW: " + SDL_GetError(),
                 "XResourceMgr::getSoundFromFile()");
    return chunk;
}
