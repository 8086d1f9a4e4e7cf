#pragma once
// The engine's one colour value, its blend operators, and the named palette of 23 families of
// ten shades. Free of SDL: the dataset loaders read colours through the text form.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

/// What a colour's text holds that names no colour, for a reader that reports it at a place of
/// its own (a data file's line) rather than the text reading's.
struct ColorTextFault {
    std::string message;  ///< empty when the text was read whole
    bool error = false;   ///< an ERROR entry's message, else a WARNING's
};

struct XColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    XColor() = default;
    /// Grey (v, v, v).
    explicit XColor(unsigned char v) : r(v), g(v), b(v) {}
    XColor(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    /// From the packed form r | g << 8 | b << 16; bits 24-31 are ignored.
    explicit XColor(int packed);
    /// From a family name and a shade digit ("red5", "red 5", "red_5"), "black", "white", or
    /// "{r,g,b}"; logs what it cannot read, or with `fault` given leaves the first such message
    /// there instead. Named colours need buildNamedColors() first.
    explicit XColor(const std::string& text, ColorTextFault* fault = nullptr);

    void set(uint8_t red, uint8_t green, uint8_t blue) {
        r = red;
        g = green;
        b = blue;
    }
    /// Hue in degrees (any value, wrapped), saturation and value as fractions 0..1.
    void setHSV(float h, float s, float v);
    int packed() const { return r | g << 8 | b << 16; }

    bool operator==(const XColor& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const XColor& o) const { return !(*this == o); }

    XColor& operator+=(const XColor& a);
    XColor& operator-=(const XColor& a);
    /// Multiply: c * a / 255 per channel.
    XColor& operator*=(const XColor& a);
    /// Scale, clamped to 0..255.
    XColor& operator*=(float f);
    /// Moves towards a by t; the result keeps only its low 8 bits (no clamp).
    XColor& lerp(const XColor& a, float t);
    /// Adds a scaled by t, capped at 255.
    XColor& addScaled(const XColor& a, float t);
    XColor& screen(const XColor& a);
    XColor& colorDodge(const XColor& a);
    XColor& colorBurn(const XColor& a);
    XColor& linearBurn(const XColor& a);
    XColor& overlay(const XColor& a);
    XColor scaled(float f) const { return XColor(*this) *= f; }

    /// Changes this colour with a by a cell blend mode: low byte the operation (0..12), the
    /// bits above it (signed) / 255 the fraction of modes 5 and 6.
    void blend(const XColor& a, int mode);

    /// Three bytes r, g, b.
    void write(std::ostream& out) const;
    /// False (colour unchanged) on a short read.
    bool read(std::istream& in);
};

XColor operator+(const XColor& a, const XColor& b);
XColor operator-(const XColor& a, const XColor& b);
XColor operator*(const XColor& a, const XColor& b);
XColor operator*(const XColor& a, float f);
XColor colorLerp(const XColor& a, const XColor& b, float t);
XColor colorAddScaled(const XColor& a, const XColor& b, float t);
XColor colorScreen(const XColor& a, const XColor& b);
XColor colorDodge(const XColor& a, const XColor& b);
XColor colorBurn(const XColor& a, const XColor& b);
XColor colorLinearBurn(const XColor& a, const XColor& b);
XColor colorOverlay(const XColor& a, const XColor& b);

/// Cell back-colour blend modes (low byte of a mode).
enum colorBlendType {
    BLEND_NONE = 0,
    BLEND_SET,
    BLEND_ADD,
    BLEND_SUBTRACT,
    BLEND_MULTIPLY,
    BLEND_LERP,
    BLEND_ADD_SCALED,
    BLEND_SCREEN,
    BLEND_DODGE,
    BLEND_BURN,
    BLEND_LINEAR_BURN,
    BLEND_OVERLAY,
    BLEND_DEFAULT  ///< the console's own mode; a cell never sees it resolved
};

/// A lerp or add-scaled mode with its fraction t (0..1) packed into the bits above the low byte.
constexpr int blendMode(int operation, float t) {
    return operation | static_cast<int>(t * 255.0f) << 8;
}

constexpr int kColorFamilyCount = 23;
constexpr int kColorShadeCount = 10;
constexpr int kPaletteSize = kColorFamilyCount * kColorShadeCount;

extern const char* const colorFamilyNames[kColorFamilyCount];
/// "black" and "white", the two whole names outside the families.
extern const char* const colorExtremeNames[2];
/// Entry family * 10 + shade; all black until buildNamedColors() runs.
extern XColor colorPalette[kPaletteSize];

/// Fills the palette from hue, saturation and value; run once at start-up before fonts load.
void buildNamedColors();

// clang-format reflows this list differently on each pass: it stays as written.
// clang-format off
#define VANGUARD_COLOR_FAMILIES(X)                                                                         \
    X(red) X(flame) X(orange) X(amber) X(yellow) X(lime) X(chartreuse) X(green) X(sea) X(turqoise) X(cyan) \
    X(sky) X(azure) X(blue) X(han) X(violet) X(purple) X(fuchsia) X(magenta) X(pink) X(crimson) X(gray)   \
    X(sepia)
// clang-format on

#define VANGUARD_DECLARE_SHADES(f) \
    extern const XColor &f##0, &f##1, &f##2, &f##3, &f##4, &f##5, &f##6, &f##7, &f##8, &f##9;
VANGUARD_COLOR_FAMILIES(VANGUARD_DECLARE_SHADES)
#undef VANGUARD_DECLARE_SHADES

extern const XColor& black;
extern const XColor& white;
/// The transparent back colour of consoles, (255, 0, 255) once the palette is built.
extern const XColor& keyColor;
