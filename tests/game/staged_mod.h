#pragma once
// Test support: a mod's data folder in the working folder as the stage makes it, so that a test
// may start a game in the mod without the staged tree.

#include <filesystem>
#include <string>
#include <vector>

/// A mod folder as the stage makes it: the shipped data, then each of the layers' files over it
/// (a layer is a folder holding what it changes, as a mod below content/ does).
inline std::filesystem::path stageModFolder(const std::string& name,
                                            const std::vector<std::filesystem::path>& layers) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(VANGUARD_SOURCE_DIR) / "content" / "data";
    const fs::path mod = fs::absolute("data-" + name);
    fs::remove_all(mod);
    fs::create_directories(mod);
    for (const auto& entry : fs::directory_iterator(data)) {
        if (!entry.is_directory()) {
            fs::create_symlink(entry.path(), mod / entry.path().filename());
            continue;
        }
        fs::create_directory(mod / entry.path().filename());
        for (const auto& file : fs::directory_iterator(entry.path()))
            fs::create_symlink(file.path(), mod / entry.path().filename() / file.path().filename());
    }
    for (const fs::path& layer : layers)
        for (const auto& file : fs::recursive_directory_iterator(layer)) {
            if (file.is_directory()) continue;
            const fs::path target = mod / fs::relative(file.path(), layer);
            fs::remove(target);
            fs::create_symlink(file.path(), target);
        }
    return mod;
}
