#pragma once
// The base folder the program reads its content from: the binary's folder or "-basedir:", set by
// the engine's virtual file system when it starts. Content opened by a path of its own (the font
// list, the icon, the datasets, maps and scripts) is read through it, whatever the working folder.

#include <string>

/// Sets the base folder (with or without a trailing "/"); "" reads relative to the working folder.
void setContentBase(const std::string& folder);
/// The path a content file is opened by: an absolute path as it is, else the base folder + path.
std::string contentPath(const std::string& path);
