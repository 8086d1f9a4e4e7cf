#pragma once
// Bitmap glyph sheets: the font positions of a set (font types with their code-to-glyph maps
// and recolour caches), one sheet per position (XFont), and the named sets of "_config.xt".

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"

struct SDL_Surface;

/// One font position of every set: the sheet's glyph grid and the glyph of each code.
struct XFontType {
    bool wide = false;  ///< a glyph covers two screen cells side by side
    int columns = 0, rows = 0;
    std::vector<int> glyphMap;  ///< code -> row * columns + column
    // Recolour caches of the screen drawing: whole or left halves, and right halves.
    std::vector<XColor> cachedColor, cachedColorRight;
    std::vector<bool> repaint, repaintRight;

    /// Sizes the map and caches and registers the map in glyphMaps.
    void init(bool isWide, int cols, int rowCount);
    void resetCaches();
    void mapGlyph(int code, int column, int row);
    /// Consecutive codes to consecutive glyphs, wrapping at the end of a sheet row.
    void mapGlyphRange(int firstCode, int lastCode, int column, int row);
};

/// The glyph maps of the font types, in font-type order.
extern std::vector<const std::vector<int>*> glyphMaps;

/// The glyph position of a code in a font; 0 for a font or code nobody mapped.
int glyphTile(int font, int code);
/// Whether the engine's font type of that index is wide (false for an unknown index).
bool fontIsWide(int font);

/// One glyph sheet of a set.
class XFont {
public:
    XFont() = default;
    ~XFont();
    XFont(const XFont&) = delete;
    XFont& operator=(const XFont&) = delete;

    /// Loads the sheet through the resource manager and prepares it for recolouring.
    bool init(XFontType* fontType, const std::string& file);

    /// Paints the glyph pixels of a sheet rectangle in colour c: with alpha every pixel keeps
    /// its alpha; without, key-coloured pixels stay transparent. Locks the sheet as needed.
    void recolor(int x, int y, int w, int h, const XColor& c);

    XFontType* type = nullptr;
    SDL_Surface* sheet = nullptr;
    int glyphWidth = 0, glyphHeight = 0;
    int bytesPerPixel = 0;
    int rowSkip = 0;
    XColor keyColor;
    uint32_t keyPixel = 0;
    uint32_t colorMask = 0;
    uint32_t alphaMask = 0;
};

/// A named group of sheets sharing one glyph size, one sheet per font position.
class XFontSet {
public:
    /// Loads every sheet; sheetNames get ".png" appended. False (with an ERROR) when a sheet
    /// is missing, unreadable or of the wrong size.
    bool init(const std::string& setName, std::vector<std::string>& sheetNames,
              const std::vector<std::string>& availableFiles);

    std::string name;
    std::vector<std::unique_ptr<XFont>> fonts;
    int glyphWidth = 0, glyphHeight = 0;
};

/// A software surface: with alpha 32-bit bytes r, g, b, a with per-surface alpha on; without,
/// 24-bit bytes r, g, b.
SDL_Surface* createSurface(int width, int height, bool withAlpha);

/// The tokenizer of "_config.xt": comments removed, blanks separate, double quotes group.
void splitConfigValues(const std::string& line, std::vector<std::string>& values);

/// One font set of "_config.xt": its name, its sheets (without ".png") and whether it is offered.
struct FontConfigLine {
    std::string name;
    std::vector<std::string> sheets;
    bool offered;
};

/// The font sets of "_config.xt" in file order. Empty lines and lines starting with "/" are
/// skipped; a line without exactly fontsPerSet + 2 values is FATAL and, when the log's handler
/// returns, skipped.
std::vector<FontConfigLine> readFontConfig(std::istream& in, int fontsPerSet);
