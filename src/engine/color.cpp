/*
 * Makes colours from packed ints, text or HSV, mixes them channel by channel, and holds the
 * palette of named shades. The palette is one flat array, ten shades to a family; named references
 * such as black and keyColor are bound to its entries, and colour names in text are looked up
 * there, so buildNamedColors has to run before either gives its proper colour. The member
 * operations change the colour in place and return it, and the free functions run them on a copy.
 * Most of the mixing clamps to 0..255, while lerp and the HSV conversion keep the low 8 bits
 * instead.
 */
#include "engine/color.h"

#include <cmath>

#include "toolkit/log.h"
#include "toolkit/text.h"

namespace {

// One index per family, in the order of the list macro. It picks both the name in colorFamilyNames
// and the row in colorPalette, so the three must keep the same order.
enum colorFamilyIndex {
#define VANGUARD_FAMILY_INDEX(f) FAMILY_##f,
    VANGUARD_COLOR_FAMILIES(VANGUARD_FAMILY_INDEX)
#undef VANGUARD_FAMILY_INDEX
};

int clampChannel(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

/// trunc(x) clamped to 0..255, safe for any float (huge factors, NaN).
int clampTrunc(float x) {
    // Written as a negated test so that NaN, which fails every comparison, ends up as 0 too.
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<int>(x);
}

/// The low 8 bits of trunc(x), for any magnitude.
uint8_t lowByteTrunc(float x) {
    if (!std::isfinite(x)) return 0;
    // The remainder is taken in floating point because converting a float beyond the int range to
    // int is undefined. 300 gives 44, and -3 gives -3 + 256 = 253.
    double m = std::fmod(std::trunc(static_cast<double>(x)), 256.0);
    if (m < 0) m += 256.0;
    return static_cast<uint8_t>(m);
}

// Rounds a 0..1 value to the nearest byte: 0.5 is 127.5 + 0.5 = 128. Values above 1 are not
// clamped but wrap: 1.5 gives 383, whose low byte is 127.
uint8_t hsvChannel(float x) {
    return lowByteTrunc(static_cast<float>(static_cast<double>(x * 255.0f) + 0.5));
}

// The operation gets its channels as ints, so sums and products don't wrap before it clamps them;
// its result is cut to a byte here. Each channel is read before it is written, so a colour may be
// combined with itself.
template <typename Op>
XColor& perChannel(XColor& c, const XColor& a, Op op) {
    c.r = static_cast<uint8_t>(op(c.r, a.r));
    c.g = static_cast<uint8_t>(op(c.g, a.g));
    c.b = static_cast<uint8_t>(op(c.b, a.b));
    return c;
}

/// A channel's text as a whole number an int holds: an optional sign and digits, blanks around
/// them allowed. A number past the int range ("99999999999") reads as 0 and is no channel either;
/// one within it keeps its low 8 bits (300 is 44).
bool isWholeChannel(const std::string& piece) {
    const size_t first = piece.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    size_t i = first + (piece[first] == '-' || piece[first] == '+' ? 1 : 0);
    const size_t digits = i;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i;
    // At least one digit is needed, which rules out a lone sign, and nothing but blanks may follow
    // the digits.
    return i > digits && piece.find_first_not_of(' ', i) == std::string::npos && !intOutOfRange(piece);
}

/// Reads the integers of "{r,g,b}" or "[h,s,v]" into out; returns how many were read, negated
/// when a separator is missing (a piece without its closing separator runs to the end of the
/// text and is the last one read). `whole` is cleared when a piece read is no whole number an int
/// holds (it reads as the number it begins with, else 0).
int scanTriple(const std::string& text, char close, int out[3], bool& whole) {
    const char seps[3] = {',', ',', close};
    // Skips the opening bracket, which the caller has already checked.
    size_t start = 1;
    whole = true;
    for (int i = 0; i < 3; ++i) {
        const size_t end = start > text.size() ? std::string::npos : text.find(seps[i], start);
        // Without a separator the length is huge and substr stops at the end of the text.
        // "{10,20}" reads 10, then finds no second comma, takes "20}" as 20 and returns -2.
        const std::string piece = start > text.size() ? std::string() : text.substr(start, end - start);
        out[i] = stringToInt(piece);
        whole = whole && isWholeChannel(piece);
        if (end == std::string::npos) return -(i + 1);
        start = end + 1;
    }
    return 3;
}

int findFamily(const std::string& name) {
    for (int i = 0; i < kColorFamilyCount; ++i)
        if (name == colorFamilyNames[i]) return i;
    return -1;
}

const char* const kPlace = "XColor(string&)";

}  // namespace

// These are the spellings that colour text must match exactly, in the order of the family indices.
const char* const colorFamilyNames[kColorFamilyCount] = {
    "red",    "flame",    "orange",  "amber", "yellow",  "lime", "chartreuse", "green",
    "sea",    "turqoise", "cyan",    "sky",   "azure",   "blue", "han",        "violet",
    "purple", "fuchsia",  "magenta", "pink",  "crimson", "gray", "sepia"};
const char* const colorExtremeNames[2] = {"black", "white"};

// Entry family * 10 + shade: shade 3 of family 1 is entry 13.
XColor colorPalette[kPaletteSize];

// References rather than copies: they may be bound before the palette is filled and show its
// colours afterwards.
#define VANGUARD_DEFINE_SHADES(f)                           \
    const XColor& f##0 = colorPalette[FAMILY_##f * 10 + 0]; \
    const XColor& f##1 = colorPalette[FAMILY_##f * 10 + 1]; \
    const XColor& f##2 = colorPalette[FAMILY_##f * 10 + 2]; \
    const XColor& f##3 = colorPalette[FAMILY_##f * 10 + 3]; \
    const XColor& f##4 = colorPalette[FAMILY_##f * 10 + 4]; \
    const XColor& f##5 = colorPalette[FAMILY_##f * 10 + 5]; \
    const XColor& f##6 = colorPalette[FAMILY_##f * 10 + 6]; \
    const XColor& f##7 = colorPalette[FAMILY_##f * 10 + 7]; \
    const XColor& f##8 = colorPalette[FAMILY_##f * 10 + 8]; \
    const XColor& f##9 = colorPalette[FAMILY_##f * 10 + 9];
VANGUARD_COLOR_FAMILIES(VANGUARD_DEFINE_SHADES)
#undef VANGUARD_DEFINE_SHADES

const XColor& black = colorPalette[FAMILY_gray * 10 + 0];
const XColor& white = colorPalette[FAMILY_gray * 10 + 9];
const XColor& keyColor = colorPalette[FAMILY_fuchsia * 10 + 5];

// Red is the lowest byte: 0x102030 gives r 0x30, g 0x20 and b 0x10. Bits above the low 24 are
// ignored.
XColor::XColor(int packed)
    : r(static_cast<uint8_t>(packed & 0xFF)),
      g(static_cast<uint8_t>((packed >> 8) & 0xFF)),
      b(static_cast<uint8_t>((packed >> 16) & 0xFF)) {}

// Accepts "{r,g,b}", "[h,s,v]", "black", "white" and a family name with a shade digit. Empty text
// leaves the colour at its defaults without a report.
XColor::XColor(const std::string& text, ColorTextFault* fault) {
    if (text.empty()) return;
    // With a fault to fill, nothing is logged and the first message is kept; later ones are
    // dropped.
    const auto report = [fault](bool error, const std::string& message) {
        if (!fault)
            error ? logError(message, kPlace) : logWarning(message, kPlace);
        else if (fault->message.empty())
            *fault = ColorTextFault{message, error};
    };
    int v[3] = {0, 0, 0};
    if (text[0] == '{') {
        // A missing separator ends the reading; the channels read up to it keep their values. A
        // channel that is no whole number ("{0,x,10}") or one past the int range
        // ("{0,99999999999,10}") keeps what it reads as, 0 for both, and is told.
        bool whole = true;
        const int n = scanTriple(text, '}', v, whole);
        const int read = n < 0 ? -n : n;
        if (read > 0) r = static_cast<uint8_t>(v[0] & 0xFF);
        if (read > 1) g = static_cast<uint8_t>(v[1] & 0xFF);
        if (read > 2) b = static_cast<uint8_t>(v[2] & 0xFF);
        if (n < 0 || !whole) report(true, "Incorrect RGB format found: " + text);
        return;
    }
    if (text[0] == '[') {
        // Hue in degrees, saturation and value in percent.
        bool whole = true;
        // Unlike the RGB form, a missing separator leaves the colour unset, since a hue without
        // its other two parts gives nothing to convert.
        if (scanTriple(text, ']', v, whole) < 0) {
            report(true, "Incorrect RGB format found: " + text);
            return;
        }
        if (!whole) report(true, "Incorrect RGB format found: " + text);
        // "[120,100,50]" becomes hue 120, saturation 1 and value 0.5, which is 0, 128, 0.
        setHSV(static_cast<float>(v[0]), static_cast<float>(v[1]) / 100.0f,
               static_cast<float>(v[2]) / 100.0f);
        return;
    }
    // The two extremes carry no shade digit, so they are matched whole before the family lookup,
    // which would cut "black" to "bla".
    if (text == colorExtremeNames[0]) {
        *this = black;
        return;
    }
    if (text == colorExtremeNames[1]) {
        *this = white;
        return;
    }
    // The name is the text less a separator and the shade digit ("red 5", "red_5"); a name
    // written straight before its digit ("red5") is accepted too.
    const std::string name = text.size() == 1 ? text : text.substr(0, text.size() - 2);
    // "red 5" is cut to "red" and found. "red5" is cut to "re", fails, and is found by the second
    // lookup, which drops the digit alone.
    int family = findFamily(name);
    bool joined = false;
    if (family < 0 && text.size() > 1) {
        family = findFamily(text.substr(0, text.size() - 1));
        joined = family >= 0;
    }
    if (family < 0) {
        report(false, "Color \"" + name + "\" not found");
        *this = fuchsia9;
        return;
    }
    // Only a blank or an underscore stands between a name and its digit: "red55" or
    // "chartreuse99" is no shade of the family, whatever its last digit says.
    const char separator = text.size() > 1 ? text[text.size() - 2] : ' ';
    const bool separated = joined || separator == ' ' || separator == '_';
    const char shadeChar = text.back();
    // Shade 5 stands in for a shade that cannot be read, so "red55" is reported and becomes red 5.
    int shade = 5;
    if (separated && shadeChar >= '0' && shadeChar <= '9')
        shade = shadeChar - '0';
    else
        report(false, "Invalid shade specified in \"" + text + "\"");
    *this = colorPalette[family * 10 + shade];
}

void XColor::setHSV(float h, float s, float v) {
    // Without saturation the hue has no effect, so all three channels take the value: a gray.
    if (s == 0.0f) {
        r = g = b = hsvChannel(v);
        return;
    }
    // An infinite or NaN hue would survive fmod as NaN and make the int conversion below
    // undefined.
    if (!std::isfinite(h)) h = 0.0f;
    // fmod brings the hue within one turn, so the loops after it have little left to do. The
    // second one matters when a tiny negative hue plus 360 rounds to exactly 360; with it the
    // sector stays 0..5.
    h = std::fmod(h, 360.0f);
    while (h < 0.0f) h += 360.0f;
    while (h >= 360.0f) h -= 360.0f;
    const float hh = h / 60.0f;
    const int i = static_cast<int>(std::floor(hh));
    const float f = hh - static_cast<float>(i);
    // Within a 60 degree sector one channel stays at v and one at p, the lowest; the third falls
    // along q or rises along t. Hue 90 at full s and v is sector 1 with f 0.5, so q is 0.5 and the
    // colour is 128, 255, 0.
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    float rr, gg, bb;
    switch (i) {
        case 0:
            rr = v, gg = t, bb = p;
            break;
        case 1:
            rr = q, gg = v, bb = p;
            break;
        case 2:
            rr = p, gg = v, bb = t;
            break;
        case 3:
            rr = p, gg = q, bb = v;
            break;
        case 4:
            rr = t, gg = p, bb = v;
            break;
        // Sector 5, hues from 300 up to 360.
        default:
            rr = v, gg = p, bb = q;
            break;
    }
    r = hsvChannel(rr);
    g = hsvChannel(gg);
    b = hsvChannel(bb);
}

XColor& XColor::operator+=(const XColor& a) {
    return perChannel(*this, a, [](int c, int o) { return c + o > 255 ? 255 : c + o; });
}

XColor& XColor::operator-=(const XColor& a) {
    return perChannel(*this, a, [](int c, int o) { return c - o < 0 ? 0 : c - o; });
}

// Dividing by 255 makes white neutral and black absorbing: 128 * 128 / 255 is 64.
XColor& XColor::operator*=(const XColor& a) {
    return perChannel(*this, a, [](int c, int o) { return c * o / 255; });
}

// A negative or NaN factor gives black, and a large one saturates at 255.
XColor& XColor::operator*=(float f) {
    r = static_cast<uint8_t>(clampTrunc(r * f));
    g = static_cast<uint8_t>(clampTrunc(g * f));
    b = static_cast<uint8_t>(clampTrunc(b * f));
    return *this;
}

// With t in 0..1 the result lies between the two colours. Outside that range it can wrap: from 200
// towards 250 at t 2 is 300, stored as 44.
XColor& XColor::lerp(const XColor& a, float t) {
    return perChannel(*this, a, [t](int c, int o) { return lowByteTrunc(c + (o - c) * t); });
}

// The scaled part is clamped before it is added, so a negative t adds nothing rather than
// subtracting.
XColor& XColor::addScaled(const XColor& a, float t) {
    return perChannel(*this, a, [t](int c, int o) {
        const int add = clampTrunc(o * t);
        return c + add > 255 ? 255 : c + add;
    });
}

// Multiplies the inverted channels, so the result is never darker than either: 128 with 128 is 255
// - 127 * 127 / 255 = 192.
XColor& XColor::screen(const XColor& a) {
    return perChannel(*this, a, [](int c, int o) { return 255 - (255 - c) * (255 - o) / 255; });
}

// This colour is the one inverted in the divisor, so 255 is answered first to avoid dividing by
// zero. 128 with 64 is 64 * 255 / 127 = 128.
XColor& XColor::colorDodge(const XColor& a) {
    return perChannel(*this, a,
                      [](int c, int o) { return c == 255 ? 255 : clampChannel(o * 255 / (255 - c)); });
}

// Here the other colour is the divisor, hence the test for 0. 200 with 128 is 255 - 55 * 255 / 128
// = 146.
XColor& XColor::colorBurn(const XColor& a) {
    return perChannel(*this, a,
                      [](int c, int o) { return o == 0 ? 0 : clampChannel(255 - (255 - c) * 255 / o); });
}

XColor& XColor::linearBurn(const XColor& a) {
    return perChannel(*this, a, [](int c, int o) { return clampChannel(c + o - 255); });
}

// The other colour's channel picks the branch: 100 with 64 darkens to 2 * 64 * 100 / 255 = 50, and
// 100 with 192 brightens to 255 - 2 * 63 * 155 / 255 = 179.
XColor& XColor::overlay(const XColor& a) {
    return perChannel(*this, a, [](int c, int o) {
        return clampChannel(o <= 128 ? 2 * o * c / 255 : 255 - 2 * (255 - o) * (255 - c) / 255);
    });
}

void XColor::blend(const XColor& a, int mode) {
    // The low byte of mode picks the operation and the bits above it hold a strength where 255
    // means 1.0. BLEND_LERP and BLEND_ADD_SCALED use it; the other modes ignore it.
    const float t = static_cast<float>(mode >> 8) / 255.0f;
    switch (mode & 0xFF) {
        case BLEND_SET:
            *this = a;
            break;
        case BLEND_ADD:
            *this += a;
            break;
        case BLEND_SUBTRACT:
            *this -= a;
            break;
        case BLEND_MULTIPLY:
            *this *= a;
            break;
        case BLEND_LERP:
            lerp(a, t);
            break;
        case BLEND_ADD_SCALED:
            addScaled(a, t);
            break;
        case BLEND_SCREEN:
            screen(a);
            break;
        case BLEND_DODGE:
            colorDodge(a);
            break;
        case BLEND_BURN:
            colorBurn(a);
            break;
        case BLEND_LINEAR_BURN:
            linearBurn(a);
            break;
        case BLEND_OVERLAY:
            overlay(a);
            break;
        default:
            break;  // none, the console's own mode (resolved before it gets here), unknown
    }
}

// Three raw bytes in the order red, green, blue; read depends on the same order.
void XColor::write(std::ostream& out) const {
    const char bytes[3] = {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    out.write(bytes, 3);
}

bool XColor::read(std::istream& in) {
    unsigned char bytes[3];
    // A short read returns before the colour is touched, so it keeps its old value.
    if (!in.read(reinterpret_cast<char*>(bytes), 3)) return false;
    set(bytes[0], bytes[1], bytes[2]);
    return true;
}

// The operators and functions from here on work on a copy of a, so neither operand changes.
XColor operator+(const XColor& a, const XColor& b) {
    return XColor(a) += b;
}
XColor operator-(const XColor& a, const XColor& b) {
    return XColor(a) -= b;
}
XColor operator*(const XColor& a, const XColor& b) {
    return XColor(a) *= b;
}
XColor operator*(const XColor& a, float f) {
    return XColor(a) *= f;
}
XColor colorLerp(const XColor& a, const XColor& b, float t) {
    return XColor(a).lerp(b, t);
}
XColor colorAddScaled(const XColor& a, const XColor& b, float t) {
    return XColor(a).addScaled(b, t);
}
XColor colorScreen(const XColor& a, const XColor& b) {
    return XColor(a).screen(b);
}
XColor colorDodge(const XColor& a, const XColor& b) {
    return XColor(a).colorDodge(b);
}
XColor colorBurn(const XColor& a, const XColor& b) {
    return XColor(a).colorBurn(b);
}
XColor colorLinearBurn(const XColor& a, const XColor& b) {
    return XColor(a).linearBurn(b);
}
XColor colorOverlay(const XColor& a, const XColor& b) {
    return XColor(a).overlay(b);
}

// Fills the whole palette: 21 hue families by table, then gray and sepia by their own rules.
void buildNamedColors() {
    // The steps between hues are uneven (90, 120, 150, then 165), so a hue cannot be computed from
    // its index. Row 17, fuchsia, has hue 300, which makes its shade 5 the colour 255, 0, 255.
    static const float hues[21] = {0,   15,  30,  45,  60,  75,  90,  120, 150, 165, 180,
                                   195, 210, 240, 255, 270, 285, 300, 315, 330, 345};
    // Shades 0 to 4 darken the pure colour by lowering the value, 5 is the pure colour, and 6 to 9
    // pale it by lowering the saturation.
    static const float shadeSat[10] = {1, 1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f};
    static const float shadeVal[10] = {0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 1, 1, 1, 1, 1};
    for (int i = 0; i < 21; ++i) {
        for (int j = 0; j < kColorShadeCount; ++j)
            colorPalette[i * 10 + j].setHSV(hues[i], shadeSat[j], shadeVal[j]);
        logVerbose(std::string("...") + colorFamilyNames[i]);
    }
    // The first and last entries must stay 0 and 1, because black and white are references to this
    // row's ends.
    static const float grays[10] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.62f, 0.75f, 0.87f, 1.0f};
    for (int j = 0; j < kColorShadeCount; ++j) colorPalette[FAMILY_gray * 10 + j].setHSV(0, 0, grays[j]);
    logVerbose(std::string("...") + colorFamilyNames[FAMILY_gray]);
    XColor* sepia = &colorPalette[FAMILY_sepia * 10];
    // Sepia runs from black to white like gray, with a tint between that fades towards the light
    // end. Shade 5 is 128, 102, 64.
    sepia[0].setHSV(0, 0, 0);
    static const float sepiaValues[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (int j = 1; j <= 5; ++j) sepia[j].setHSV(36, 0.5f, sepiaValues[j - 1]);
    sepia[6].setHSV(35, 0.37f, 0.62f);
    sepia[7].setHSV(35, 0.25f, 0.75f);
    sepia[8].setHSV(35, 0.12f, 0.87f);
    sepia[9].setHSV(0, 0, 1.0f);
    logVerbose(std::string("...") + colorFamilyNames[FAMILY_sepia]);
}
