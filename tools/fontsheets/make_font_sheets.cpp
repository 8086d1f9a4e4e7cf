// Renders the game's glyph sheets from the public-domain "misc-fixed" bitmap fonts of
// Debian's xfonts-base (PCF files), draws the line, block and unit glyphs of its own, and writes
// them, with the font-set list "_config.xt", into a font folder. The sheets follow the engine's
// layout: font 0 narrow 32 x 8 glyphs, font 1 wide (glyphs twice as wide) 32 x 8, font 2 wide
// 16 x 16. Glyphs are white on black; the black top-left pixel makes the engine turn them into
// white shapes with alpha.
//
//   make_font_sheets <font folder to write> [folder of the PCF fonts]
//   make_font_sheets --check <font folder> [folder of the PCF fonts]
//
// --check renders in memory and compares the pixels with the sheets in the folder (exit 1
// when a sheet is missing or differs).

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// PCF bitmap fonts

struct Glyph {
    int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
    std::vector<uint8_t> bits;  ///< (right - left) x (ascent + descent), one byte per pixel
};

struct BitmapFont {
    int ascent = 0, descent = 0;
    std::map<int, Glyph> glyphs;  ///< by Unicode code point

    const Glyph* find(int cp) const {
        auto it = glyphs.find(cp);
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

class Reader {
public:
    Reader(const std::vector<uint8_t>& data, size_t pos, bool msb) : d_(data), pos_(pos), msb_(msb) {}
    uint32_t u32() {
        need(4);
        const uint8_t* p = &d_[pos_];
        pos_ += 4;
        return msb_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int16_t i16() {
        need(2);
        const uint8_t* p = &d_[pos_];
        pos_ += 2;
        return static_cast<int16_t>(msb_ ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
    }
    uint8_t u8() {
        need(1);
        return d_[pos_++];
    }
    size_t pos() const { return pos_; }
    void skip(size_t n) {
        need(n);
        pos_ += n;
    }

private:
    void need(size_t n) const {
        if (pos_ + n > d_.size()) throw std::runtime_error("truncated font file");
    }
    const std::vector<uint8_t>& d_;
    size_t pos_;
    bool msb_;
};

std::vector<uint8_t> readGz(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

BitmapFont loadPcf(const std::string& path) {
    enum {
        ACCELERATORS = 1 << 1,
        METRICS = 1 << 2,
        BITMAPS = 1 << 3,
        ENCODINGS = 1 << 5,
        BDF_ACCEL = 1 << 8
    };
    const std::vector<uint8_t> d = readGz(path);
    if (d.size() < 8 || std::memcmp(d.data(), "\1fcp", 4) != 0)
        throw std::runtime_error(path + " is not a PCF font");
    Reader head(d, 4, false);
    const int tables = head.i32();
    struct Toc {
        uint32_t format, size, offset;
    };
    std::map<uint32_t, Toc> toc;
    for (int i = 0; i < tables; ++i) {
        const uint32_t type = head.u32();
        Toc t{head.u32(), head.u32(), head.u32()};
        toc[type] = t;
    }
    auto open = [&](uint32_t type, uint32_t& format) {
        auto it = toc.find(type);
        if (it == toc.end()) throw std::runtime_error(path + ": table missing");
        Reader first(d, it->second.offset, false);
        format = first.u32();
        return Reader(d, first.pos(), (format & 4) != 0);
    };

    BitmapFont font;
    uint32_t format;
    {
        Reader r = open(toc.count(BDF_ACCEL) ? BDF_ACCEL : ACCELERATORS, format);
        r.skip(8);  // flags and padding
        font.ascent = r.i32();
        font.descent = r.i32();
    }
    std::vector<Glyph> glyphs;
    {
        Reader r = open(METRICS, format);
        const bool compressed = (format & 0x100) != 0;
        const int count = compressed ? r.i16() : r.i32();
        glyphs.resize(static_cast<size_t>(count));
        for (auto& g : glyphs) {
            if (compressed) {
                g.left = r.u8() - 0x80;
                g.right = r.u8() - 0x80;
                g.width = r.u8() - 0x80;
                g.ascent = r.u8() - 0x80;
                g.descent = r.u8() - 0x80;
            } else {
                g.left = r.i16();
                g.right = r.i16();
                g.width = r.i16();
                g.ascent = r.i16();
                g.descent = r.i16();
                r.i16();
            }
        }
    }
    {
        Reader r = open(BITMAPS, format);
        const int count = r.i32();
        if (count != static_cast<int>(glyphs.size())) throw std::runtime_error(path + ": bitmap count");
        std::vector<uint32_t> offsets(static_cast<size_t>(count));
        for (auto& o : offsets) o = r.u32();
        uint32_t sizes[4];
        for (auto& s : sizes) s = r.u32();
        const size_t dataStart = r.pos();
        const int pad = 1 << (format & 3);
        const bool msbBits = (format & 8) != 0;
        const int unit = 1 << ((format >> 4) & 3);
        const bool msbBytes = (format & 4) != 0;
        for (int i = 0; i < count; ++i) {
            Glyph& g = glyphs[static_cast<size_t>(i)];
            const int w = g.right - g.left, h = g.ascent + g.descent;
            if (w <= 0 || h <= 0) continue;
            const int rowBytes = (w + pad * 8 - 1) / (pad * 8) * pad;
            g.bits.assign(static_cast<size_t>(w) * h, 0);
            for (int y = 0; y < h; ++y) {
                const size_t row =
                    dataStart + offsets[static_cast<size_t>(i)] + static_cast<size_t>(y) * rowBytes;
                for (int x = 0; x < w; ++x) {
                    int byte = x / 8;
                    if (unit > 1 && msbBytes != msbBits) byte = byte / unit * unit + (unit - 1 - byte % unit);
                    if (row + byte >= d.size()) throw std::runtime_error(path + ": bitmap out of range");
                    const uint8_t b = d[row + byte];
                    const int bit = msbBits ? 7 - x % 8 : x % 8;
                    g.bits[static_cast<size_t>(y) * w + x] = (b >> bit) & 1;
                }
            }
        }
    }
    {
        Reader r = open(ENCODINGS, format);
        const int minByte2 = r.i16(), maxByte2 = r.i16(), minByte1 = r.i16(), maxByte1 = r.i16();
        r.i16();  // default char
        for (int b1 = minByte1; b1 <= maxByte1; ++b1)
            for (int b2 = minByte2; b2 <= maxByte2; ++b2) {
                const uint16_t index = static_cast<uint16_t>(r.i16());
                if (index != 0xFFFF && index < glyphs.size()) font.glyphs[b1 << 8 | b2] = glyphs[index];
            }
    }
    return font;
}

// ---------------------------------------------------------------------------------------------
// Sheets

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  ///< 0 or 255 per pixel
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 0) {}
    void set(int x, int y, bool on = true) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = on ? 255 : 0;
    }
    bool get(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && px[static_cast<size_t>(y) * w + x];
    }
};

/// The glyph map of a font type, built as the engine and the game's start-up build it.
std::vector<int> glyphMap(int columns, int font) {
    std::vector<int> map(256, 0);
    auto range = [&](int first, int last, int column, int row) {
        for (int code = first; code <= last; ++code) {
            map[static_cast<size_t>(code)] = row * columns + column;
            if (++column >= columns) column = 0, ++row;
        }
    };
    range(32, 64, 0, 0);
    range(91, 96, 1, 1);
    range(123, 126, 7, 1);
    range(65, 90, 0, 2);
    range(97, 122, 0, 3);
    if (font == 0 || font == 1) {
        range(128, 140, 8, 4);
        range(141, 152, 8, 5);
        range(153, 155, 11, 1);
        range(156, 157, 30, 2);
    }
    if (font == 1) {
        range(158, 165, 0, 4);
        range(166, 173, 0, 5);
        range(174, 181, 0, 6);
        range(182, 189, 0, 7);
        for (int j = 0; j < 8; ++j) {
            range(190 + j, 190 + j, 8 + 2 * j, 6);
            range(198 + j, 198 + j, 9 + 2 * j, 6);
            range(206 + j, 206 + j, 8 + 2 * j, 7);
            range(214 + j, 214 + j, 9 + 2 * j, 7);
        }
        range(222, 229, 21, 5);
        range(230, 232, 29, 5);
        range(233, 235, 29, 6);
        range(236, 238, 29, 7);
    }
    return map;
}

/// Draws a font glyph into a cell of the image, scaled by sx horizontally.
void drawFontGlyph(Image& img, int ox, int oy, const BitmapFont& font, const Glyph& g, int sx) {
    const int w = g.right - g.left;
    for (int y = 0; y < g.ascent + g.descent; ++y)
        for (int x = 0; x < w; ++x)
            if (g.bits[static_cast<size_t>(y) * w + x])
                for (int k = 0; k < sx; ++k)
                    img.set(ox + (g.left + x) * sx + k, oy + font.ascent - g.ascent + y);
}

/// The line-drawing and block glyphs 128-157, drawn to the cell's edges so that they join.
void drawNamed(Image& img, int ox, int oy, int w, int h, int index) {
    const int cx = (w - 1) / 2, cy = (h - 1) / 2;
    auto fill = [&](int x0, int x1, int y0, int y1, bool on) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) img.set(ox + x, oy + y, on);
    };
    auto hline = [&](int x0, int x1, int y) { fill(x0, x1, y, y, true); };
    // Arms by direction: north, east, south, west. A single arm is a line from the edge to the
    // centre. Double arms are bands around the centre lines with their insides erased, so that
    // where arms meet the outlines join as they should.
    auto arms = [&](bool n, bool e, bool s, bool wst, int kind) {
        if (kind == 1) {
            if (n) fill(cx, cx, 0, cy, true);
            if (s) fill(cx, cx, cy, h - 1, true);
            if (e) fill(cx, w - 1, cy, cy, true);
            if (wst) fill(0, cx, cy, cy, true);
            return;
        }
        const int g = std::max(1, std::min(w, h) / 5);
        for (int inner = 0; inner < 2; ++inner) {
            const int k = inner ? g - 1 : g;
            const bool on = !inner;
            if (n) fill(cx - k, cx + k, 0, cy + k, on);
            if (s) fill(cx - k, cx + k, cy - k, h - 1, on);
            if (e) fill(cx - k, w - 1, cy - k, cy + k, on);
            if (wst) fill(0, cx + k, cy - k, cy + k, on);
        }
    };
    static const bool dirs[11][4] = {
        {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0},
        {0, 1, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1},
    };
    if (index <= 10) return arms(dirs[index][0], dirs[index][1], dirs[index][2], dirs[index][3], 1);
    if (index >= 13 && index <= 23) {
        const int i = index - 13;
        return arms(dirs[i][0], dirs[i][1], dirs[i][2], dirs[i][3], 2);
    }
    switch (index) {
        case 11:  // full block
            for (int y = 0; y < h; ++y) hline(0, w - 1, y);
            return;
        case 24:  // solid square inside a one-pixel margin
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x) img.set(ox + x, oy + y);
            return;
        case 12:  // centred dot
            fill(cx, cx + (w >= 8), cy, cy + (h >= 16), true);
            return;
        case 25:
        case 26:
        case 27: {  // light, medium and dark shade
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool on = index == 25   ? (x % 2 == 0 && y % 2 == 0)
                                    : index == 26 ? ((x + y) % 2 == 0)
                                                  : !(x % 2 == 1 && y % 2 == 1);
                    if (on) img.set(ox + x, oy + y);
                }
            return;
        }
        case 28:
        case 29: {  // radio button, empty and filled
            const double r = std::min(w, h) / 2.0 - 0.5, ccx = (w - 1) / 2.0, ccy = (h - 1) / 2.0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double d = std::hypot(x - ccx, y - ccy);
                    if ((d <= r && d >= r - 1.2) || (index == 29 && d <= r * 0.55)) img.set(ox + x, oy + y);
                }
            return;
        }
        default:
            return;
    }
}

/// A large shape on a canvas of w x h pixels, in coordinates u, v of -1..1.
using Shape = std::function<bool(double u, double v, double pu, double pv)>;

Image drawShape(int w, int h, const Shape& shape) {
    Image img(w, h);
    const double pu = 2.0 / w, pv = 2.0 / h;  // one pixel in u and v
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) * pu - 1.0, v = (y + 0.5) * pv - 1.0;
            if (shape(u, v, pu, pv)) img.set(x, y);
        }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Unit glyphs: codes 158-189 (one cell), 190-221 (the quarters of a 2 x 2 body) and 222-229 (the
// centre of a 3 x 3 body), each in the 8 facings. A player must read the facing at a glance (it
// decides what the unit sees and which armour a shot meets), so every design points at it and
// the 8 facings of a design are rotations of it.

/// A point of a glyph in the frame of a figure: `f` how far it lies towards the facing, `s` how far
/// to the figure's right, `px` one pixel in these units (outlines keep their width at every size).
struct Frame {
    double f, s, px;
};

using FigureShape = std::function<bool(Frame)>;

/// Draws a design on a canvas of w x h pixels, turned to the facing (0 north, clockwise in eighths)
/// about the canvas' centre, scaled and dropped downwards by a share of the half-size. The units are
/// the same across and down (a half-size of 1 is half the shorter side), so turning keeps the shape;
/// a pixel is lit when at least half of its 4 x 4 samples fall inside.
Image drawFigure(int w, int h, const FigureShape& shape, int facing, double scale = 1.0, double drop = 0.0) {
    Image img(w, h);
    const double half = std::min(w, h) / 2.0, angle = facing * std::acos(-1.0) / 4;
    const double dx = std::sin(angle), dy = -std::cos(angle);  // the facing's step, y down
    const double px = 1.0 / (half * scale);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double u = (x + (sx + 0.5) / 4 - w / 2.0) / half / scale;
                    const double v = ((y + (sy + 0.5) / 4 - h / 2.0) / half - drop) / scale;
                    inside += shape(Frame{u * dx + v * dy, -u * dy + v * dx, px});
                }
            if (inside >= 8) img.set(x, y);
        }
    return img;
}

/// A wedge along the facing from `base` to its tip, `width` wide at the base.
bool inPointer(Frame p, double base, double tip, double width) {
    return p.f >= base && p.f <= tip && std::fabs(p.s) <= width / 2 * (tip - p.f) / (tip - base);
}

/// The four looks of a one-cell unit, by the first code of their 8 facings.
struct UnitLook {
    int firstCode;
    bool kneeling, armoured;
};
const UnitLook kUnitLooks[4] = {
    {158, false, false}, {166, true, false}, {174, false, true}, {182, true, true}};
// A kneeling unit is drawn smaller and lower in its cell, as a crouched figure is seen.
const double kKneelScale = 0.76, kKneelDrop = 0.22;

/// Seen from above: a round body set back in the cell and a barrel held out from it to the cell's
/// edge ahead. Armour fills the body; without it the body is an outline.
bool soldierShape(Frame p, const UnitLook& look) {
    const double back = -0.3, radius = 0.55, r = std::hypot(p.f - back, p.s);
    if (p.f >= back + radius - p.px && p.f <= 0.95 && std::fabs(p.s) <= 0.75 * p.px) return true;
    if (r > radius) return false;
    return look.armoured || r >= radius - 1.25 * p.px;
}

/// A body of 2 x 2 cells: a round hull, its front half filled and a notch past it, so that the
/// facing side shows across whichever quarters it falls in.
bool bigBodyShape(Frame p) {
    const double r = std::hypot(p.f, p.s), hull = 0.76, rim = 2.2 * p.px;
    if (inPointer(p, 0.5, 0.99, 0.5)) return true;
    if (r > hull) return false;
    return r >= hull - rim || p.f >= 0.05 || r <= 0.14;
}

/// The centre of a 3 x 3 body: an arrowhead along the facing.
bool arrowShape(Frame p) {
    return inPointer(p, -0.6, 0.95, 1.3);
}

/// A target: ring with crosshair, for the 3 x 3 glyph block.
bool targetShape(double u, double v, double pu, double pv) {
    const double d = std::hypot(u, v);
    const bool ring = (d <= 0.85 && d >= 0.85 - 3 * pu) || (d <= 0.4 && d >= 0.4 - 2 * pu);
    const bool hair = (std::fabs(u) <= pu && std::fabs(v) <= 0.95 && std::fabs(v) >= 0.15) ||
                      (std::fabs(v) <= pv && std::fabs(u) <= 0.95 && std::fabs(u) >= 0.15);
    return ring || hair;
}

void blitImage(Image& dst, int ox, int oy, const Image& src, int sx, int sy, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (src.get(sx + x, sy + y)) dst.set(ox + x, oy + y);
}

struct FontSetSpec {
    const char* name;
    const char* pcf;
    int w, h;
};

const FontSetSpec kSets[] = {
    {"6x12", "6x12.pcf.gz", 6, 12},
    {"8x13", "8x13.pcf.gz", 8, 13},
    {"9x15", "9x15.pcf.gz", 9, 15},
    {"10x20", "10x20.pcf.gz", 10, 20},
};

/// One sheet of a set: font 0 narrow 32 x 8, font 1 wide 32 x 8, font 2 wide 16 x 16.
Image renderSheet(const BitmapFont& font, const FontSetSpec& set, int fontIndex, int& missing) {
    const int columns = fontIndex == 2 ? 16 : 32, rows = fontIndex == 2 ? 16 : 8;
    const int scale = fontIndex == 0 ? 1 : 2;
    const int gw = set.w * scale, gh = set.h;
    Image img(columns * gw, rows * gh);
    const std::vector<int> map = glyphMap(columns, fontIndex);
    auto cellOf = [&](int tile, int& ox, int& oy) {
        ox = tile % columns * gw;
        oy = tile / columns * gh;
    };
    auto drawCode = [&](int code, int cp) {
        const int tile = map[static_cast<size_t>(code)];
        if (tile == 0) return;  // tile 0 is the background
        int ox, oy;
        cellOf(tile, ox, oy);
        if (const Glyph* g = font.find(cp)) {
            drawFontGlyph(img, ox, oy, font, *g, scale);
        } else {
            ++missing;  // an outlined box marks a symbol the source font lacks
            for (int x = 1; x < gw - 1; ++x) img.set(ox + x, oy + 1), img.set(ox + x, oy + gh - 2);
            for (int y = 1; y < gh - 1; ++y) img.set(ox + 1, oy + y), img.set(ox + gw - 2, oy + y);
        }
    };
    for (int code = 33; code <= 126; ++code) drawCode(code, code);
    if (fontIndex == 2) return img;
    for (int i = 0; i < 30; ++i) {
        int ox, oy;
        cellOf(map[static_cast<size_t>(128 + i)], ox, oy);
        drawNamed(img, ox, oy, gw, gh, i);
    }
    if (fontIndex != 1) return img;
    auto drawCell = [&](int code, const Image& glyph) {
        int ox, oy;
        cellOf(map[static_cast<size_t>(code)], ox, oy);
        blitImage(img, ox, oy, glyph, 0, 0, gw, gh);
    };
    for (int f = 0; f < 8; ++f) {
        for (const UnitLook& look : kUnitLooks) {
            const auto shape = [&look](Frame p) { return soldierShape(p, look); };
            const double scale = look.kneeling ? kKneelScale : 1.0, drop = look.kneeling ? kKneelDrop : 0.0;
            drawCell(look.firstCode + f, drawFigure(gw, gh, shape, f, scale, drop));
        }
        drawCell(222 + f, drawFigure(gw, gh, arrowShape, f));
    }
    for (int j = 0; j < 8; ++j) {
        const Image big = drawFigure(2 * gw, 2 * gh, bigBodyShape, j);
        const int parts[4] = {190 + j, 198 + j, 206 + j, 214 + j};
        for (int q = 0; q < 4; ++q) {
            int ox, oy;
            cellOf(map[static_cast<size_t>(parts[q])], ox, oy);
            blitImage(img, ox, oy, big, q % 2 * gw, q / 2 * gh, gw, gh);
        }
    }
    const Image target = drawShape(3 * gw, 3 * gh, targetShape);
    for (int k = 0; k < 9; ++k) {
        int ox, oy;
        cellOf(map[static_cast<size_t>(230 + k)], ox, oy);
        blitImage(img, ox, oy, target, k % 3 * gw, k / 3 * gh, gw, gh);
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// PNG files

bool writePng(const std::string& path, const Image& img) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(img.w) * 3);
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x)
            std::memset(&row[static_cast<size_t>(x) * 3], img.px[static_cast<size_t>(y) * img.w + x], 3);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool samePixels(const std::string& path, const Image& img) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, px.data(), 0, nullptr) &&
                    static_cast<int>(image.width) == img.w && static_cast<int>(image.height) == img.h;
    png_image_free(&image);
    return ok && px == img.px;
}

const char* const kConfigHeader =
    "// Font sets, one a line in order of preference (the first that loads is the default):\n"
    "// name, then the sheets of font 0 (narrow, 32 x 8 glyphs), font 1 (wide, 32 x 8) and font 2\n"
    "// (wide, 16 x 16) without \".png\", then 1 when the set is offered (0 skips it).\n"
    "// The sheets are rendered by tools/fontsheets from the public-domain misc-fixed fonts.\n";

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int arg = 1;
    if (arg < argc && std::string(argv[arg]) == "--check") check = true, ++arg;
    if (arg >= argc) {
        std::fprintf(stderr, "usage: %s [--check] <font folder> [folder of the PCF fonts]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[arg++];
    const std::string source = arg < argc ? argv[arg] : "/usr/share/fonts/X11/misc";
    int failures = 0;
    std::string config = kConfigHeader;
    try {
        for (const FontSetSpec& set : kSets) {
            const BitmapFont font = loadPcf(source + "/" + set.pcf);
            if (font.ascent + font.descent != set.h)
                throw std::runtime_error(std::string(set.pcf) + ": unexpected height");
            std::string line = std::string("\"") + set.name + "\"";
            for (int f = 0; f < 3; ++f) {
                int missing = 0;
                const Image img = renderSheet(font, set, f, missing);
                const std::string sheet = std::string(set.name) + "_" + std::to_string(f);
                const std::string path = out + "/" + sheet + ".png";
                line += " " + sheet;
                if (check) {
                    if (!samePixels(path, img)) {
                        std::fprintf(stderr, "%s differs from what the generator renders\n", path.c_str());
                        ++failures;
                    }
                } else if (!writePng(path, img)) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 1;
                } else if (missing) {
                    std::printf("%s: %d symbols missing in %s, drawn as boxes\n", path.c_str(), missing,
                                set.pcf);
                }
            }
            config += line + " 1\n";
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!check) {
        std::ofstream(out + "/_config.xt") << config;
        std::printf("wrote %zu font sets to %s\n", std::size(kSets), out.c_str());
    }
    return failures ? 1 : 0;
}
