#pragma once
// Resources through the virtual file system: the PhysicsFS set-up (base folder, archive
// extension, mounts) and the resource manager that hands out streams, surfaces and sounds.

#include <memory>
#include <string>
#include <vector>

struct SDL_RWops;
struct SDL_Surface;
struct Mix_Chunk;

class PhysFS {
public:
    /// Starts PhysicsFS with the program's arguments (its own path first); "" on success.
    std::string init(int argc, char** argv);
    /// The same from the joined command line: reads "-basedir:" and "-ext:", mounts the base folder.
    std::string init(const std::string& commandLine);
    bool addSearchPath(const std::string& path, bool prependBase);
    /// Mounts path + the archive extension.
    bool addResourcePath(const std::string& path, bool prependBase);
    /// Whether the archive could be mounted; the search path is the same afterwards.
    bool isValidPath(const std::string& path, bool prependBase);
    bool exists(const std::string& path) const;
    /// Appends the folder's entries whose name contains "." + extension (all when it is
    /// empty), and its sub-folders when includeFolders is set.
    void enumerateFiles(const std::string& folder, std::vector<std::string>& out, std::string extension,
                        bool includeFolders) const;
    std::string getExtension() const { return extension_; }
    const std::string& getBaseDir() const { return baseDir_; }

private:
    std::string archivePath(const std::string& path, bool prependBase) const;

    std::string extension_ = ".x";
    std::string baseDir_;
};

/// PhysicsFS's text for its last error ("" when there is none).
std::string physfsLastError();

class XResourceMgr {
public:
    /// Starts the virtual file system; a failure is FATAL.
    XResourceMgr(int argc, char** argv);
    ~XResourceMgr();

    bool addSearchPath(const std::string& path, bool prependBase);
    bool addResourcePath(const std::string& path, bool prependBase);
    bool isValidPath(const std::string& path, bool prependBase);
    bool exists(const std::string& path) const;
    void enumerateFiles(const std::string& folder, std::vector<std::string>& out,
                        const std::string& extension) const;
    /// A read stream over a file of the virtual file system; null (after a FATAL entry) on failure.
    SDL_RWops* getRWopsFromFile(const std::string& path);
    SDL_Surface* getSurfaceFromFile(const std::string& path);
    Mix_Chunk* getSoundFromFile(const std::string& path);

private:
    std::unique_ptr<PhysFS> physfs_;
};
