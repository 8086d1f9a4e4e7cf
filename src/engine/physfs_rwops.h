#pragma once
// SDL read/write streams over files of the virtual file system, so that SDL_image and
// SDL_mixer load from it. Exported from the program with C linkage.

struct SDL_RWops;
struct PHYSFS_File;

#define VANGUARD_EXPORT __attribute__((visibility("default")))

extern "C" {
/// Wraps an open PhysicsFS file; null (with SDL's error set) for a null handle.
VANGUARD_EXPORT SDL_RWops* PHYSFSRWOPS_makeRWops(PHYSFS_File* handle);
VANGUARD_EXPORT SDL_RWops* PHYSFSRWOPS_openRead(const char* fname);
VANGUARD_EXPORT SDL_RWops* PHYSFSRWOPS_openWrite(const char* fname);
VANGUARD_EXPORT SDL_RWops* PHYSFSRWOPS_openAppend(const char* fname);
}
