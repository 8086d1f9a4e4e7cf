/*
 * Stores each console as a grid of cells and draws glyphs, colours and text into it. A console's
 * place is kept relative to its parent and resolved to screen cells, where a wide console's cell
 * spans two columns. Rectangle edits share one clipped walk over the cells. Printing and measuring
 * both run through one layout routine that breaks text into rows, reads the colour codes between
 * backslashes and hands the characters to putChar. Those codes change the console's current
 * colours and blend mode, which putChar reads and which stay changed after the call.
 */
#include "engine/console.h"

#include <algorithm>
#include <cstdint>

#include "engine/font.h"
#include "toolkit/text.h"

// Inline codes name these colours by position, so reordering the list recolours text that already
// uses it.
std::vector<XColor> inlineColors;

XCell::XCell() : tile(glyphTile(0, 32)), fore(black), back(black) {}

// The font is stored in the cell because a later setGlyph picks its tile from it.
XCell::XCell(int fontIndex) : font(fontIndex), tile(glyphTile(fontIndex, 32)), fore(black), back(black) {}

// Code and tile must change together: the tile is looked up from font and code here, not at the
// time of drawing.
void XCell::setGlyph(int glyphCode) {
    code = glyphCode;
    tile = glyphTile(font, glyphCode);
}

void XCell::setGlyph(int glyphCode, const XColor& foreColor) {
    setGlyph(glyphCode);
    fore = foreColor;
}

void XCell::set(int glyphCode, const XColor& foreColor, const XColor& backColor, int mode) {
    setGlyph(glyphCode, foreColor);
    blendBack(backColor, mode);
}

// Negative sizes become 0, giving a console without cells, and the product is taken in size_t so
// that large sizes do not overflow int.
XConsole::XConsole(XConsole* parent, int width, int height, int x, int y, int font, bool hidden, int layer)
    : parent_(parent),
      cells_(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), XCell(font)),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      font_(font),
      wide_(fontIsWide(font)),
      fore_(white),
      back_(black),
      hidden_(hidden) {
    // Reads the parent's absolute position and width mode, so the parent must already be placed.
    setPos(Pos2D(x, y));
    if (parent_) parent_->children_.emplace_back(this);
    registerInDrawList(layer);
}

bool XConsole::isInside(const Pos2D& screenCell) const {
    const Pos2D p = toLocal(screenCell);
    return isInside(p.x, p.y);
}

Rect XConsole::getRect() const {
    return Rect(absPos_.x, absPos_.y, wide_ ? width_ * 2 : width_, height_);
}

// For a wide console the halving rounds down, also left of the origin: offsets 0 and 1 give column
// 0, -1 and -2 give -1. Plain division would turn -1 into 0 and count a screen cell just outside
// as inside.
Pos2D XConsole::toLocal(const Pos2D& screenCell) const {
    Pos2D p(screenCell.x - absPos_.x, screenCell.y - absPos_.y);
    if (wide_) p.x = p.x >= 0 ? p.x / 2 : -((-p.x + 1) / 2);
    return p;
}

// For a wide console this is the left one of the cell's two screen columns.
Pos2D XConsole::toScreen(const Pos2D& consoleCell) const {
    return Pos2D((wide_ ? consoleCell.x * 2 : consoleCell.x) + absPos_.x, consoleCell.y + absPos_.y);
}

// The offset counts in the parent's cells, so it doubles under a wide parent; a console without a
// parent sits at (0, 0) whatever is passed. Children keep their own offsets and are placed again,
// down the whole tree.
void XConsole::setPos(const Pos2D& relative) {
    pos_ = relative;
    if (parent_)
        absPos_ = Pos2D(parent_->absPos_.x + (parent_->wide_ ? relative.x * 2 : relative.x),
                        parent_->absPos_.y + relative.y);
    else
        absPos_ = Pos2D(0, 0);
    // A slot is empty while a child removed during a walk waits for the walk's end.
    for (auto& child : children_)
        if (child) child->setPos(child->pos_);
}

// Outside the grid the caller gets a shared blank cell, so reading needs no bounds check first.
const XCell& XConsole::cellAt(int x, int y) const {
    static const XCell outside;
    return isInside(x, y) ? cell(x, y) : outside;
}

template <class F>
void XConsole::forEachCellIn(int x, int y, int width, int height, F f) {
    // Clipped in 64 bits: x + width may pass the int range.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // With x = -2 and width = 5 the walk covers columns 0 to 2; a zero or negative width gives an
    // empty range.
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, width_),
                  y1 = std::min<int64_t>(int64_t{y} + height, height_);
    for (int64_t j = y0; j < y1; ++j)
        for (int64_t i = x0; i < x1; ++i) f(cell(static_cast<int>(i), static_cast<int>(j)));
}

// BLEND_DEFAULT is replaced by the console's own mode here, before the cell sees it.
void XConsole::setBackColor(int x, int y, const XColor& c, int mode) {
    if (isInside(x, y)) cell(x, y).blendBack(c, mode == BLEND_DEFAULT ? backBlend_ : mode);
}

void XConsole::putChar(int x, int y, int code) {
    if (!isInside(x, y)) return;
    XCell& c = cell(x, y);
    c.setGlyph(code, fore_);
    c.blendBack(back_, backBlend_);
}

// Resets the cells only; the current colours and blend mode stay as they were.
void XConsole::clear() {
    std::fill(cells_.begin(), cells_.end(), XCell(font_));
}

void XConsole::clearRect(int x, int y, int width, int height) {
    const XCell blank(font_);
    forEachCellIn(x, y, width, height, [&](XCell& c) { c = blank; });
}

void XConsole::clearBackColors() {
    for (auto& c : cells_) c.back = black;
}

void XConsole::setGlyphRow(int x, int y, int length, int code, const XColor& fore) {
    forEachCellIn(x, y, length, 1, [&](XCell& c) { c.setGlyph(code, fore); });
}

void XConsole::setForeColorRow(int x, int y, int length, const XColor& c) {
    setForeColorRect(x, y, length, 1, c);
}

void XConsole::setForeColorRect(int x, int y, int width, int height, const XColor& c) {
    forEachCellIn(x, y, width, height, [&](XCell& cell) { cell.fore = c; });
}

void XConsole::setBackColorRow(int x, int y, int length, const XColor& c) {
    setBackColorRect(x, y, length, 1, c);
}

void XConsole::setBackColorRect(int x, int y, int width, int height, const XColor& c) {
    forEachCellIn(x, y, width, height, [&](XCell& cell) { cell.back = c; });
}

void XConsole::fillForeColor(const XColor& c) {
    for (auto& cellRef : cells_) cellRef.fore = c;
}

void XConsole::fillBackColor(const XColor& c) {
    for (auto& cellRef : cells_) cellRef.back = c;
}

void XConsole::fillBackColor() {
    fillBackColor(keyColor);
}

// The zero width and height let printText use the room up to the console's edges.
int XConsole::print(int x, int y, const std::string& text) {
    return printText(text, x, y, 0, 0, alignment_, false, false);
}

int XConsole::print(int x, int y, int alignment, const std::string& text) {
    return printText(text, x, y, 0, 0, alignment, false, false);
}

int XConsole::printWrapped(int x, int y, int width, int height, const std::string& text) {
    return printText(text, x, y, width, height, alignment_, true, false);
}

int XConsole::printWrapped(int x, int y, int width, int height, int alignment, const std::string& text) {
    return printText(text, x, y, width, height, alignment, true, false);
}

// Runs the same layout as printWrapped with drawing off, so both break rows at the same places.
int XConsole::measureText(int x, int y, int width, int height, const std::string& text) {
    return printText(text, x, y, width, height, alignment_, true, true);
}

int XConsole::measureText(int x, int y, int width, int height, int alignment, const std::string& text) {
    return printText(text, x, y, width, height, alignment, true, true);
}

// An "x" code goes back to the colours and mode the print call started with, not to those before
// the last code. "f3" sets the text colour to entry 3; another first letter sets the back colour.
void XConsole::applyCode(const std::string& code, const XColor& fore0, const XColor& back0, int blend0) {
    if (code.empty()) return;
    if (code[0] == 'x') {
        fore_ = fore0;
        back_ = back0;
        backBlend_ = blend0;
        return;
    }
    // A number outside the list names no colour: the colour stays as it was.
    const int index = stringToInt(code.substr(1));
    if (index < 0 || index >= static_cast<int>(inlineColors.size())) return;
    if (code[0] == 'f') {
        fore_ = inlineColors[index];
    } else {
        back_ = inlineColors[index];
        // The chosen back colour replaces what the cell holds, whatever blend mode was in force.
        backBlend_ = BLEND_SET;
    }
}

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Walks text positions, stepping over inline codes when they are on.
struct TextWalk {
    // Held by reference: the string must outlive the walk.
    const std::string& text;
    bool codes;

    /// End of the code starting at pos (one past its closing backslash, or the text's end).
    size_t codeEnd(size_t pos) const {
        const size_t close = text.find('\\', pos + 1);
        // An unclosed code swallows the rest of the text. The result lies past pos in either case,
        // so the loops below move forward.
        return close == std::string::npos ? text.size() : close + 1;
    }
    bool isCode(size_t pos) const { return codes && text[pos] == '\\'; }
    /// What lies between the backslashes of the code at pos.
    std::string codeText(size_t pos) const {
        const size_t close = text.find('\\', pos + 1);
        return text.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
    }

    int visibleLength(size_t from, size_t to) const {
        int n = 0;
        for (size_t p = from; p < to;) {
            if (isCode(p)) {
                p = codeEnd(p);
            } else {
                ++n;
                ++p;
            }
        }
        return n;
    }

    // Stops right after the n-th visible character, leaving a code that follows it unread.
    size_t advance(size_t from, int n) const {
        size_t p = from;
        while (n > 0 && p < text.size()) {
            if (isCode(p)) {
                p = codeEnd(p);
            } else {
                ++p;
                --n;
            }
        }
        return p;
    }
};

// For 5 characters at x = 10, centred text covers columns 8 to 12 and right-aligned text 6 to 10.
int firstColumn(int x, int n, int alignment) {
    if (alignment == ALIGN_CENTER) return x - n / 2;
    if (alignment == ALIGN_RIGHT) return x - n + 1;
    return x;
}

}  // namespace

int XConsole::printText(const std::string& text, int x, int y, int w, int h, int alignment, bool wrap,
                        bool measureOnly, bool codes) {
    const int W = width_, H = height_;
    if (x >= W || y >= H) return 0;
    if (h == 0) h = H - y;
    // With 80 columns and x = 10, a zero width becomes 70 for left, 11 for right and 80 for
    // centred text.
    if (w == 0) w = alignment == ALIGN_CENTER ? W : (alignment == ALIGN_RIGHT ? x + 1 : W - x);
    const int top = y, bottom = std::min(H - 1, y + h - 1);
    int minX, maxX;
    if (alignment == ALIGN_CENTER) {
        minX = std::max(0, x - w / 2);
        maxX = std::min(W - 1, x + w / 2);
    } else if (alignment == ALIGN_RIGHT) {
        minX = std::max(0, x - w + 1);
        maxX = std::min(W - 1, x);
    } else {
        minX = std::max(0, x);
        maxX = std::min(W - 1, x + w - 1);
    }
    // Kept for the "x" code, which may come rows later.
    const XColor fore0 = fore_, back0 = back_;
    const int blend0 = backBlend_;
    const TextWalk walk{text, codes};

    size_t start = 0;
    int row = y;
    do {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        int n = walk.visibleLength(start, end);
        int first = firstColumn(x, n, alignment);
        bool broke = false;
        char breakChar = 0;
        // A row wholly outside the window still takes up a row, but is neither wrapped nor drawn.
        const bool shown = !(row < top || row > bottom || first > maxX || first + n - 1 < minX);
        if (shown) {
            // The window's last row is not wrapped, since no row is left to carry the rest; it is
            // clipped instead.
            if (wrap && row < bottom) {
                // How many visible characters fit, or -1 if the row needs no break. Centred text
                // overhangs on both sides, so the left overhang counts twice: 11 characters at x =
                // 10 in width 5 start at column 5, three short of 8, which leaves 11 - 6 = 5.
                int fit = -1;
                if (first < minX)
                    fit = alignment == ALIGN_CENTER ? n - 2 * (minX - first) : n - (minX - first);
                else if (alignment != ALIGN_CENTER && first + n > maxX + 1)
                    fit = maxX + 1 - first;
                if (fit >= 0) {
                    const size_t firstBreak = walk.advance(start, fit);
                    // Steps back to the nearest blank; a word longer than the row has none and is
                    // cut at the limit.
                    size_t b = firstBreak;
                    while (b > start && !isWhite(text[b])) --b;
                    if (!isWhite(text[b])) b = firstBreak;
                    end = b;
                    broke = true;
                    breakChar = b < text.size() ? text[b] : '\0';
                    n = walk.visibleLength(start, end);
                    first = firstColumn(x, n, alignment);
                }
            }
            size_t p = start;
            if (first < minX) {
                // The clipped part is not drawn, but its codes still take effect.
                int skip = minX - first;
                while (skip > 0 && p < end) {
                    if (walk.isCode(p)) {
                        applyCode(walk.codeText(p), fore0, back0, blend0);
                        p = walk.codeEnd(p);
                    } else {
                        ++p;
                        --skip;
                    }
                }
                n -= minX - first;
                first = minX;
            }
            const int drawCount = first + n > maxX + 1 ? maxX + 1 - first : n;
            if (row >= 0 && row < H) {
                int column = first, drawn = 0;
                // Runs to the row's end even once drawCount is reached, because codes in the
                // clipped tail still set the colours of later rows.
                while (p < end) {
                    if (walk.isCode(p)) {
                        applyCode(walk.codeText(p), fore0, back0, blend0);
                        p = walk.codeEnd(p);
                        continue;
                    }
                    if (drawn < drawCount) {
                        if (!measureOnly && isInside(column, row))
                            putChar(column, row, static_cast<unsigned char>(text[p]));
                        ++column;
                        ++drawn;
                    }
                    ++p;
                }
            }
        }
        if (end >= text.size() && !broke) break;
        // A blank at the break is dropped, a cut word goes on with its next character: in width 5
        // "hello world" gives "hello" and "world", "abcdefgh" gives "abcde" and "fgh".
        start = (broke && !isWhite(breakChar)) ? end : end + 1;
        ++row;
    } while (row < H && row < y + h);
    // A closing newline counts as opening another row: "a" returns 1, "a\n" returns 2.
    return row - y + 1;
}
