#include "engine/screenshot.h"

#include <SDL/SDL.h>
#include <png.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/font.h"
#include "toolkit/log.h"

namespace {

/// Where libpng's bytes go, and the first write that failed (a full disk).
struct PngSink {
    SDL_RWops* stream;
    int writeError = 0;
};

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (SDL_RWwrite(sink->stream, data, 1, static_cast<int>(length)) != static_cast<int>(length)) {
        sink->writeError = errno ? errno : EIO;
        png_error(png, "write failed");  // does not return: back to writeRows' jump point
    }
}

/// libpng's error function: the reason reaches the caller through SDL's error, not stderr.
[[noreturn]] void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

/// True for 3-byte r, g, b (no alpha) or 4-byte r, g, b, a in memory order, which libpng
/// takes as they are.
bool isPngLayout(const SDL_PixelFormat* f) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const bool rgb = f->Rmask == 0x0000FF && f->Gmask == 0x00FF00 && f->Bmask == 0xFF0000;
    if (f->BytesPerPixel == 3) return rgb && f->Amask == 0;
    if (f->BytesPerPixel == 4) return rgb && f->Amask == 0xFF000000;
#else
    if (f->BytesPerPixel == 3)
        return f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF && f->Amask == 0;
    if (f->BytesPerPixel == 4)
        return f->Rmask == 0xFF000000 && f->Gmask == 0x00FF0000 && f->Bmask == 0x0000FF00 && f->Amask == 0xFF;
#endif
    return false;
}

/// Everything the writer allocates, released on every way out.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    png_colorp palette = nullptr;
    png_bytep transparency = nullptr;
    SDL_Surface* temp = nullptr;
    SDL_Surface* locked = nullptr;

    ~PngJob() {
        if (locked) SDL_UnlockSurface(locked);
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        std::free(rows);
        std::free(palette);
        std::free(transparency);
        if (temp) SDL_FreeSurface(temp);
    }
};

/// The libpng part proper; kept free of objects with destructors because libpng reports its
/// errors by a long jump back into it.
int writeRows(PngJob& job, SDL_Surface* source, PngSink& sink, int compression) {
    if (setjmp(png_jmpbuf(job.png))) {
        if (sink.writeError)
            SDL_SetError("Couldn't write PNG file: %s", std::strerror(sink.writeError));
        else
            SDL_SetError("Unknown error writing PNG");
        return -1;
    }
    png_set_write_fn(job.png, &sink, pngWriteCallback, nullptr);
    const int level = compression > 9 ? 9 : compression;
    if (level == 0) {
        png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(job.png, 0);
    } else if (level < 0) {
        png_set_compression_level(job.png, Z_DEFAULT_COMPRESSION);
    } else {
        png_set_compression_level(job.png, level);
    }
    const SDL_PixelFormat* f = source->format;
    int colorType;
    if (f->BitsPerPixel == 8 && f->palette) {
        colorType = PNG_COLOR_TYPE_PALETTE;
    } else {
        colorType = f->Amask ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    png_set_IHDR(job.png, job.info, source->w, source->h, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        const int n = f->palette->ncolors;
        job.palette = static_cast<png_colorp>(std::malloc(sizeof(png_color) * n));
        if (!job.palette) {
            SDL_SetError("Couldn't create memory for palette");
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            job.palette[i].red = f->palette->colors[i].r;
            job.palette[i].green = f->palette->colors[i].g;
            job.palette[i].blue = f->palette->colors[i].b;
        }
        png_set_PLTE(job.png, job.info, job.palette, n);
        if (source->flags & SDL_SRCCOLORKEY) {
            const int entries = static_cast<int>(source->format->colorkey) + 1;
            job.transparency = static_cast<png_bytep>(std::malloc(entries));
            if (!job.transparency) {
                SDL_SetError("Couldn't create memory for palette transparency");
                return -1;
            }
            for (int i = 0; i < entries; ++i) job.transparency[i] = 255;
            job.transparency[entries - 1] = 0;
            png_set_tRNS(job.png, job.info, job.transparency, entries, nullptr);
        }
    }
    png_write_info(job.png, job.info);
    for (int y = 0; y < source->h; ++y)
        job.rows[y] = static_cast<png_bytep>(source->pixels) + static_cast<size_t>(y) * source->pitch;
    png_write_image(job.png, job.rows);
    png_write_end(job.png, nullptr);
    return 0;
}

}  // namespace

int writePNG(SDL_Surface* surface, SDL_RWops* stream, int compression) {
    if (!surface || !stream) return -1;
    PngJob job;
    job.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (surface->h > 0 ? surface->h : 1)));
    if (!job.rows) {
        SDL_SetError("Couldn't allocate memory for rowpointers");
        return -1;
    }
    // The library's own version: a fixed older version text makes libpng refuse to start.
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, nullptr);
    if (!job.png) {
        SDL_SetError("Couldn't allocate memory for PNG file");
        return -1;
    }
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        SDL_SetError("Couldn't allocate image information for PNG file");
        return -1;
    }
    SDL_Surface* source = surface;
    const bool palettized = surface->format->BitsPerPixel == 8 && surface->format->palette;
    if (!palettized && !isPngLayout(surface->format)) {
        // Any other layout is copied into r, g, b bytes (r, g, b, a when it carries alpha).
        const bool withAlpha = surface->format->Amask != 0;
        job.temp = createSurface(surface->w, surface->h, withAlpha);
        if (!job.temp) {
            SDL_SetError("Couldn't allocate temp surface");
            return -1;
        }
        const Uint32 savedFlags = surface->flags & SDL_SRCALPHA;
        const Uint8 savedAlpha = surface->format->alpha;
        if (withAlpha) SDL_SetAlpha(job.temp, 0, 255);  // copy the alpha channel, do not blend with it
        if (savedFlags) SDL_SetAlpha(surface, 0, 255);
        const int blit = SDL_BlitSurface(surface, nullptr, job.temp, nullptr);
        if (savedFlags) SDL_SetAlpha(surface, savedFlags, savedAlpha);
        if (blit != 0) {
            SDL_SetError("Couldn't blit surface to temp surface");
            return -1;
        }
        source = job.temp;
    }
    if (SDL_MUSTLOCK(source)) {
        if (SDL_LockSurface(source) != 0) return -1;
        job.locked = source;
    }
    PngSink sink{stream};
    return writeRows(job, source, sink, compression);
}

int savePNG(SDL_Surface* surface, const std::string& fileName, int compression) {
    // Our own file handle under the stream: on a full disk the last bytes fail only when they
    // are flushed at the close, and SDL's own close does not tell.
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) {
        SDL_SetError("Couldn't open %s", fileName.c_str());
        return -1;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, 0);
    if (!stream) {
        std::fclose(file);
        return -1;
    }
    int result = writePNG(surface, stream, compression);
    SDL_RWclose(stream);
    errno = 0;
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    int error = errno;
    if (std::fclose(file) != 0) {
        written = false;
        if (!error) error = errno;
    }
    if (result == 0 && !written) {
        SDL_SetError("Couldn't write PNG file: %s", std::strerror(error ? error : EIO));
        result = -1;
    }
    // A partial picture must not pass for a screenshot; only a file we wrote is removed (the
    // name may be a device).
    struct stat info {};
    if (result != 0 && ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        std::remove(fileName.c_str());
    return result;
}

std::string nextScreenshotName() {
    for (unsigned i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "./screenshot%03u.png", i);
        std::FILE* f = std::fopen(name, "rb");
        if (!f) return name;
        std::fclose(f);
    }
}

void KILN::screenshot(const std::string& name) {
    const std::string file = name.empty() ? nextScreenshotName() : name;
    if (savePNG(screenSurface, file, -1) != 0)
        logWarning("Unable to save screenshot " + file + ": " + SDL_GetError(), "KILN::screenshot()");
}
