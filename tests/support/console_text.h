#pragma once
// Test support: a console's cells as text, one row per line, so a screen can be compared with
// a short golden text. Printable ASCII shows as itself; the named line-drawing and block
// glyphs (codes 128-157) as their Unicode look-alikes; any other code as "?".

#include <string>

#include "engine/console.h"

inline std::string glyphText(int code) {
    static const char* const named[30] = {"│", "─", "┼", "┤", "┴", "├", "┬", "└", "┌", "┐",
                                          "┘", "█", "·", "║", "═", "╬", "╣", "╩", "╠", "╦",
                                          "╚", "╔", "╗", "╝", "■", "░", "▒", "▓", "○", "●"};
    if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
    if (code >= 128 && code < 158) return named[code - 128];
    return "?";
}

/// Every cell's glyph, row by row, each row ended by "\n".
inline std::string consoleText(const XConsole& console) {
    std::string out;
    for (int y = 0; y < console.getHeight(); ++y) {
        for (int x = 0; x < console.getWidth(); ++x) out += glyphText(console.getGlyph(x, y));
        out += '\n';
    }
    return out;
}

/// One character per cell naming its fore colour: the index of the colour in the legend
/// (as a digit or letter), or "." for a blank cell. For asserting which cells got which colour.
template <typename Legend>
std::string consoleForeColors(const XConsole& console, const Legend& legend) {
    std::string out;
    for (int y = 0; y < console.getHeight(); ++y) {
        for (int x = 0; x < console.getWidth(); ++x) {
            if (console.getGlyph(x, y) == 32) {
                out += '.';
                continue;
            }
            char mark = '?';
            for (size_t i = 0; i < legend.size(); ++i)
                if (legend[i] == console.getForeColor(x, y)) {
                    mark = static_cast<char>(i < 10 ? '0' + i : 'a' + (i - 10));
                    break;
                }
            out += mark;
        }
        out += '\n';
    }
    return out;
}
