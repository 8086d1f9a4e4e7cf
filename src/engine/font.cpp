/*
 * Turns font sheets into surfaces whose glyphs can be repainted in any colour, and maps character
 * codes to tiles on them. readFontConfig() yields one entry for each usable config line,
 * XFontSet::init() loads its sheets, and XFont::init() prepares each so that its shapes are
 * carried by alpha or set off by a key colour. recolor() later changes colours in place and keeps
 * those shapes. An XFontType holds the layout, code map and colour caches of one font position and
 * is shared by the sets, so it must outlive their fonts.
 */
#include "engine/font.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/resource_mgr.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"

// Indexed by font number. The pointers are borrowed from the engine's font types, so they hold
// only while those stay where they are in memory.
std::vector<const std::vector<int>*> glyphMaps;

namespace {

const char Q = '"';

/// Byte-order-independent access to one pixel of a locked surface.
uint32_t readPixel(const uint8_t* p, int bytes) {
    if (bytes == 4) {
        // memcpy reads the value without requiring the address to be aligned.
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    if (bytes == 3) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        // Puts the first byte where SDL's masks expect it: bytes 11 22 33 (hex) read as 0x332211
        // here and as 0x112233 on a big-endian machine.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
#else
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
#endif
    }
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return *p;
}

/// Three-byte pixels are written byte by byte: a 32-bit store would spill into the next pixel.
void writePixel(uint8_t* p, int bytes, uint32_t v) {
    if (bytes == 4) {
        std::memcpy(p, &v, 4);
    } else if (bytes == 3) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        // Mirrors the byte order of readPixel(); the top eight bits of v are dropped.
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
#else
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
#endif
    } else if (bytes == 2) {
        const uint16_t v16 = static_cast<uint16_t>(v);
        std::memcpy(p, &v16, 2);
    } else {
        *p = static_cast<uint8_t>(v);
    }
}

/// Locks a surface for direct pixel access when SDL requires it.
class SurfaceLock {
public:
    // locked_ is set only when a lock was needed and obtained, so the destructor never undoes a
    // lock it does not hold. The surface must not be freed while this object lives.
    explicit SurfaceLock(SDL_Surface* s) : s_(s), locked_(SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0) {}
    ~SurfaceLock() {
        if (locked_) SDL_UnlockSurface(s_);
    }
    // A copy would unlock the same surface a second time.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    SDL_Surface* s_;
    bool locked_;
};

/// A copy of the surface in a fresh software surface; the source is freed.
SDL_Surface* convertInto(SDL_Surface* source, bool withAlpha) {
    SDL_Surface* target = createSurface(source->w, source->h, withAlpha);
    // On failure the source comes back unfreed and in its old format, so the caller owns one
    // surface either way.
    if (!target) return source;
    // With blending off, the blit copies alpha values as they are; otherwise it would mix the
    // source into the empty target and lose them.
    SDL_SetAlpha(source, 0, 255);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    return target;
}

}  // namespace

// The masks differ by byte order so that red comes first in memory on both kinds of machine. The
// caller owns the result, which is null when SDL cannot create it.
SDL_Surface* createSurface(int width, int height, bool withAlpha) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const uint32_t rm = 0x000000FF, gm = 0x0000FF00, bm = 0x00FF0000, am = 0xFF000000;
#else
    const uint32_t rm = withAlpha ? 0xFF000000 : 0xFF0000, gm = withAlpha ? 0x00FF0000 : 0x00FF00,
                   bm = withAlpha ? 0x0000FF00 : 0x0000FF, am = 0x000000FF;
#endif
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, withAlpha ? 32 : 24, rm, gm, bm,
                                          withAlpha ? am : 0);
    if (s && withAlpha) SDL_SetAlpha(s, SDL_SRCALPHA, 255);
    return s;
}

// Unknown fonts and codes give tile 0, the place where loadFonts() maps code 32, the space.
int glyphTile(int font, int code) {
    if (font < 0 || font >= static_cast<int>(glyphMaps.size())) return 0;
    const std::vector<int>& map = *glyphMaps[font];
    return code >= 0 && code < static_cast<int>(map.size()) ? map[code] : 0;
}

bool fontIsWide(int font) {
    const auto& types = engine.getFontTypes();
    return font >= 0 && font < static_cast<int>(types.size()) && types[font].wide;
}

// The map has one entry for each tile, which also limits the codes: 32 x 8 tiles accept codes 0 to
// 255. Types must be initialised once each and in order, because the position in glyphMaps is the
// font number.
void XFontType::init(bool isWide, int cols, int rowCount) {
    wide = isWide;
    columns = cols;
    rows = rowCount;
    glyphMap.assign(static_cast<size_t>(std::max(cols * rowCount, 0)), 0);
    resetCaches();
    glyphMaps.push_back(&glyphMap);
}

// Needed whenever another sheet comes into use for this type: the caches describe the sheet
// painted last, and stale entries would leave glyphs in the wrong colour.
void XFontType::resetCaches() {
    const size_t n = static_cast<size_t>(std::max(columns * rows, 0));
    cachedColor.assign(n, black);
    cachedColorRight.assign(n, black);
    repaint.assign(n, true);
    repaintRight.assign(n, true);
}

// Codes outside the map are ignored. On 32 columns, column 1 of row 2 is tile 65. The tile is not
// checked here; drawCells() passes over tiles beyond the sheet.
void XFontType::mapGlyph(int code, int column, int row) {
    if (code < 0 || code >= static_cast<int>(glyphMap.size())) return;
    glyphMap[code] = row * columns + column;
}

// A full row continues at column 0 of the next, not at the starting column: on 32 columns, four
// codes from column 30 of row 1 take columns 30 and 31, then 0 and 1 of row 2.
void XFontType::mapGlyphRange(int firstCode, int lastCode, int column, int row) {
    for (int code = firstCode; code <= lastCode; ++code) {
        mapGlyph(code, column, row);
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }
}

// The font owns its sheet, so a copied XFont would free it twice.
XFont::~XFont() {
    if (sheet) SDL_FreeSurface(sheet);
}

bool XFont::init(XFontType* fontType, const std::string& file) {
    type = fontType;
    const std::string& folder = engine.getFontFolder();
    sheet =
        resourceMgr ? resourceMgr->getSurfaceFromFile(folder.empty() ? file : folder + "/" + file) : nullptr;
    if (!sheet) {
        logError("Unable to read font " + std::string(1, Q) + printableText(file) + Q, "XFont::init()");
        return false;
    }
    // Glyph sizes come from dividing the sheet evenly: 512 pixels over 32 columns give 16, while
    // 516 would leave a remainder and shift the glyphs.
    if (sheet->w % type->columns != 0 || sheet->h % type->rows != 0) {
        logError("Font " + std::string(1, Q) + printableText(file) + Q +
                     " image dimensions are not a multiple of the character layout requirements (" +
                     intToString(type->columns) + "x" + intToString(type->rows) + ")",
                 "XFont::init()");
        SDL_FreeSurface(sheet);
        // Cleared so that the destructor does not free the sheet again.
        sheet = nullptr;
        return false;
    }
    // For a wide type this is the width of both halves together, twice the cell width.
    glyphWidth = sheet->w / type->columns;
    glyphHeight = sheet->h / type->rows;

    // An alpha channel counts only if some pixel is not fully opaque. A 32-bit sheet that is
    // opaque throughout carries no shapes in its alpha and is treated by its background colour
    // below.
    bool hasAlpha = false;
    const int bpp = sheet->format->BytesPerPixel;
    if (bpp == 4 && sheet->format->Amask != 0) {
        SurfaceLock lock(sheet);
        const uint32_t amask = sheet->format->Amask;
        for (int y = 0; y < sheet->h && !hasAlpha; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(sheet->pixels) + y * sheet->pitch;
            for (int x = 0; x < sheet->w; ++x) {
                if ((readPixel(row + x * 4, 4) & amask) != amask) {
                    hasAlpha = true;
                    break;
                }
            }
        }
    } else if (bpp != 3 && bpp != 4) {
        // Palette pixels are indexes, not colours, and could not be recoloured one by one.
        sheet = convertInto(sheet, false);
    }

    keyColor = black;
    if (!hasAlpha) {
        {
            // The inner block releases the lock before convertInto() can free this surface. The
            // top left pixel is taken as the background, so no glyph may cover it.
            SurfaceLock lock(sheet);
            const uint32_t topLeft =
                readPixel(static_cast<const uint8_t*>(sheet->pixels), sheet->format->BytesPerPixel);
            SDL_GetRGB(topLeft, sheet->format, &keyColor.r, &keyColor.g, &keyColor.b);
        }
        if (keyColor == black || keyColor == white) {
            // Glyphs drawn white on black (or black on white) become white shapes whose alpha
            // carries the shape; the screen drawing gives them their colour.
            if (sheet->format->BytesPerPixel != 4 || sheet->format->Amask == 0)
                sheet = convertInto(sheet, true);
            // Alpha comes from the red channel alone, which is enough for grey shades and keeps
            // soft edges: 200 on black gives alpha 200, and 55 on white gives 255 - 55 = 200.
            const bool blackKey = keyColor == black;
            SurfaceLock lock(sheet);
            SDL_PixelFormat* f = sheet->format;
            for (int y = 0; y < sheet->h; ++y) {
                uint8_t* row = static_cast<uint8_t*>(sheet->pixels) + y * sheet->pitch;
                for (int x = 0; x < sheet->w; ++x) {
                    uint8_t r, g, b, a;
                    SDL_GetRGBA(readPixel(row + x * 4, 4), f, &r, &g, &b, &a);
                    writePixel(row + x * 4, 4, SDL_MapRGBA(f, 255, 255, 255, blackKey ? r : 255 - r));
                }
            }
        } else {
            // Any other background stays in the picture as a key colour on a 24-bit sheet without
            // alpha.
            sheet = convertInto(sheet, false);
        }
    }

    // Read again because a conversion above may have changed the format since bpp was taken.
    bytesPerPixel = sheet->format->BytesPerPixel;
    const int cellWidth = type->wide ? glyphWidth / 2 : glyphWidth;
    rowSkip =
        bytesPerPixel == 4 ? (sheet->pitch - cellWidth * 4) / 4 : sheet->pitch - cellWidth * bytesPerPixel;
    colorMask = sheet->format->Rmask | sheet->format->Gmask | sheet->format->Bmask;
    alphaMask = ~colorMask;
    // Masked like the pixels recolor() compares it with, so bits outside the colour channels
    // cannot spoil the match.
    keyPixel = SDL_MapRGB(sheet->format, keyColor.r, keyColor.g, keyColor.b) & colorMask;
    // No RLE acceleration: the sheet's pixels are recoloured in place while drawing.
    if (bytesPerPixel == 3) SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, keyPixel);
    return true;
}

void XFont::recolor(int x, int y, int w, int h, const XColor& c) {
    if (!sheet) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    // A start beyond the edge makes the width or height negative, and the loops then do nothing.
    w = std::min(w, sheet->w - x);
    h = std::min(h, sheet->h - y);
    const uint32_t p = SDL_MapRGB(sheet->format, c.r, c.g, c.b) & colorMask;
    SurfaceLock lock(sheet);
    for (int j = 0; j < h; ++j) {
        uint8_t* row = static_cast<uint8_t*>(sheet->pixels) + (y + j) * sheet->pitch + x * bytesPerPixel;
        for (int i = 0; i < w; ++i) {
            uint8_t* px = row + i * bytesPerPixel;
            const uint32_t v = readPixel(px, bytesPerPixel);
            // With four bytes every pixel is painted, since the shape is in the alpha bits that
            // alphaMask keeps: 0x80FFFFFF painted red becomes 0x800000FF when red is the low byte.
            // With fewer bytes, background pixels must keep the key colour or they would stop
            // being transparent.
            if (bytesPerPixel == 4 || (v & colorMask) != keyPixel)
                writePixel(px, bytesPerPixel, (v & alphaMask) | p);
        }
    }
}

// Stops at the first bad sheet and may leave the set half filled; loadFonts() then removes it. The
// caller's sheet names are changed as well, each getting its file extension.
bool XFontSet::init(const std::string& setName, std::vector<std::string>& sheetNames,
                    const std::vector<std::string>& availableFiles) {
    name = setName;
    logInfo("[font set: " + name + "]");
    auto& types = engine.getFontTypes();
    for (size_t i = 0; i < sheetNames.size(); ++i) {
        sheetNames[i] += ".png";
        const std::string& file = sheetNames[i];
        if (std::find(availableFiles.begin(), availableFiles.end(), file) == availableFiles.end()) {
            logError("Could not find font " + std::string(1, Q) + printableText(file) + Q,
                     "XFontSet::init()");
            return false;
        }
        if (i >= types.size()) {
            logError("Could not load font " + std::string(1, Q) + printableText(file) + Q,
                     "XFontSet::init()");
            return false;
        }
        // Stored before loading, so a font that fails is freed along with its set.
        fonts.push_back(std::make_unique<XFont>());
        XFont& font = *fonts.back();
        if (!font.init(&types[i], file)) {
            logError("Could not load font " + std::string(1, Q) + printableText(file) + Q,
                     "XFontSet::init()");
            return false;
        }
        logInfo("..." + file);
        // The first sheet fixes the cell size for the set: after 8 x 16, a narrow sheet must match
        // it and a wide one must be 16 x 16.
        if (i == 0) {
            glyphWidth = font.glyphWidth;
            glyphHeight = font.glyphHeight;
        } else if (types[i].wide) {
            if (font.glyphWidth != 2 * glyphWidth || font.glyphHeight != glyphHeight) {
                logError("Font " + std::string(1, Q) + printableText(file) + Q +
                             " does not have required wide dimensions: " + intToString(2 * glyphWidth) + "x" +
                             intToString(glyphHeight),
                         "XFontSet::init()");
                return false;
            }
        } else if (font.glyphWidth != glyphWidth || font.glyphHeight != glyphHeight) {
            logError("Font " + std::string(1, Q) + printableText(file) + Q +
                         " does not have required dimensions: " + intToString(glyphWidth) + "x" +
                         intToString(glyphHeight),
                     "XFontSet::init()");
            return false;
        }
    }
    return true;
}

std::vector<FontConfigLine> readFontConfig(std::istream& in, int fontsPerSet) {
    std::vector<FontConfigLine> out;
    std::string line;
    while (in && std::getline(in, line)) {
        // Lets files with Windows line ends read the same: getline() removes only the newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '/') continue;
        std::vector<std::string> values;
        splitConfigValues(line, values);
        // A name, one sheet for each font and the offered flag: with two fonts, "small a b 1" has
        // the required four values. The 64-bit sum cannot overflow for a large fontsPerSet.
        if (static_cast<int64_t>(values.size()) != int64_t{fontsPerSet} + 2) {
            logFatal("Incorrect font config data count in line: \"" + printableText(line) + "\"",
                     "KILN::loadFonts()");
            continue;
        }
        out.push_back({values.front(), std::vector<std::string>(values.begin() + 1, values.end() - 1),
                       stringToInt(values.back()) != 0});
    }
    return out;
}

void splitConfigValues(const std::string& line, std::vector<std::string>& values) {
    if (line.empty()) return;
    // The helpers edit their argument in place, so they work on a copy of the line.
    std::string text = line;
    stripComments(text);
    replaceChar(text, '\t', ' ');
    removeCharRuns(text, '\n');
    // A blank line leaves values as they were; readFontConfig() passes a fresh vector for each
    // line, so nothing carries over.
    if (text.find_first_not_of(' ') == std::string::npos) return;
    splitQuoted(text, ' ', '"', values, false);
}
