#pragma once
// PNG writing of SDL surfaces over SDL read/write streams (the screenshot's writer).

#include <string>

struct SDL_Surface;
struct SDL_RWops;

/// 0 on success, -1 when the file cannot be opened or written (reason in SDL_GetError); a
/// file that could not be written whole is removed.
int savePNG(SDL_Surface* surface, const std::string& fileName, int compression);
/// Compression above 9 is 9; 0 stores; negative takes zlib's default. 0 or -1 as savePNG.
int writePNG(SDL_Surface* surface, SDL_RWops* stream, int compression);
/// The first "./screenshot%03d.png" that does not exist yet (no upper limit).
std::string nextScreenshotName();
