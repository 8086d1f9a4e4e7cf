// Putting the root console's cells on a surface: each cell a rectangle of its back colour with
// its glyph blitted on top, the glyph repainted on its sheet only when its colour changed.

#include <SDL/SDL.h>

#include "engine/engine.h"
#include "engine/font.h"
#include "engine/root.h"

// Cells are walked column by column, and one that matches the previous frame is skipped. A blit
// copies the sheet's pixels as they are, so recolor() first paints the tile in the cell's colour,
// and the caches in XFontType remember which colour each tile now holds. Caches and sheet must
// therefore change together. Without a console, a surface or a loaded font set nothing is drawn.
void KILN::drawCells(XConsole* console, SDL_Surface* surface, const std::vector<XCell>* previous) {
    XFontSet* set = currentFontSet_;
    if (!console || !surface || !set || set->fonts.empty()) return;
    const int cw = set->glyphWidth, ch = set->glyphHeight;
    // The centring offset belongs to the screen alone; another surface is filled from its top left
    // corner.
    const int ox = surface == screenSurface ? offsetX_ : 0;
    const int oy = surface == screenSurface ? offsetY_ : 0;
    const int w = console->getWidth(), h = console->getHeight();
    const int fontCount = static_cast<int>(set->fonts.size());
    const bool oneFont = fontTypes_.size() == 1;
    const XRoot* root = narrowFontsOnly_ ? nullptr : dynamic_cast<const XRoot*>(console);
    // A frame of another size cannot be compared index by index, so everything is redrawn.
    if (previous && previous->size() != static_cast<size_t>(w) * h) previous = nullptr;

    XFont* font = nullptr;
    int fontIndex = -1;
    if (oneFont) {
        fontIndex = console->getFont();
        if (fontIndex < 0 || fontIndex >= fontCount) return;
        font = set->fonts[static_cast<size_t>(fontIndex)].get();
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const XCell& c = console->getCell(x, y);
            if (previous && !c.differs((*previous)[static_cast<size_t>(y) * w + x])) continue;
            SDL_Rect cellRect{static_cast<Sint16>(ox + x * cw), static_cast<Sint16>(oy + y * ch),
                              static_cast<Uint16>(cw), static_cast<Uint16>(ch)};
            SDL_FillRect(surface, &cellRect, SDL_MapRGB(surface->format, c.back.r, c.back.g, c.back.b));
            if (c.code == 32 || c.fore == c.back) continue;
            if (!oneFont && c.font != fontIndex) {
                if (c.font < 0 || c.font >= fontCount) continue;
                fontIndex = c.font;
                font = set->fonts[static_cast<size_t>(fontIndex)].get();
            }
            XFontType& type = *font->type;
            if (c.tile < 0 || c.tile >= type.columns * type.rows) continue;

            // Working on a copy keeps the nudge below out of the console's cell: with key colour
            // (255, 0, 255), a glyph of that colour is painted (254, 0, 255).
            XColor color = c.fore;
            // On a colour-keyed sheet the key colour is transparent and is never recoloured:
            // a glyph painted in it would vanish from the sheet for good.
            if ((font->sheet->flags & SDL_SRCCOLORKEY) && color == font->keyColor)
                color.r = color.r == 255 ? 254 : color.r + 1;

            // A wide glyph spans two cells, each showing one half. With 16 columns, 16-pixel
            // glyphs and 8-pixel cells, tile 35 is column 3, row 2, and its right half starts at 3
            // * 16 + 8 = 56.
            const bool right = root && type.wide && root->getRecord(x, y).rightHalf;
            const int column = c.tile % type.columns, row = c.tile / type.columns;
            SDL_Rect src{static_cast<Sint16>(column * font->glyphWidth + (right ? cw : 0)),
                         static_cast<Sint16>(row * font->glyphHeight), static_cast<Uint16>(cw),
                         static_cast<Uint16>(ch)};
            auto& cached = right ? type.cachedColorRight : type.cachedColor;
            auto& repaint = right ? type.repaintRight : type.repaint;
            const size_t t = static_cast<size_t>(c.tile);
            // The repaint flag forces the first painting: the cache starts out black, so a black
            // glyph would otherwise pass for painted.
            if (repaint[t] || cached[t] != color) {
                cached[t] = color;
                repaint[t] = false;
                font->recolor(src.x, src.y, cw, ch, color);
            }
            SDL_Rect dst = cellRect;
            SDL_BlitSurface(font->sheet, &src, surface, &dst);
        }
    }
}
