#pragma once
// Console cells and the drawing operations on one console's own grid: cells, rows,
// rectangles, clearing, and the text printer with alignment, word wrap and inline colours.

#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "toolkit/points.h"

struct Command;
class XRoot;

/// Colours that printed texts name by number in their inline codes; the game fills it.
extern std::vector<XColor> inlineColors;

enum consoleAlignment { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

struct XCell {
    int font = 0;
    int code = 32;
    int tile = 0;  ///< glyph position on the font's sheet, looked up whenever code is set
    XColor fore;
    XColor back;

    XCell();
    /// A blank cell of the font.
    explicit XCell(int fontIndex);

    void setGlyph(int glyphCode);
    void setGlyph(int glyphCode, const XColor& foreColor);
    void set(int glyphCode, const XColor& foreColor, const XColor& backColor, int mode);
    void blendBack(const XColor& c, int mode) { back.blend(c, mode); }
    /// The changed-cell test of the screen drawing.
    bool differs(const XCell& o) const {
        return font != o.font || code != o.code || tile != o.tile || fore != o.fore || back != o.back;
    }
};

/// While one is alive, consoles removed from the tree are only detached (unreachable, hidden,
/// forgotten by hover and text entry) and are deleted when the outermost one ends. Code that
/// calls into consoles that may close others (the walks, hover changes) holds one, so that no
/// console it still points at is deleted under it.
class XTreeHold {
public:
    XTreeHold();
    ~XTreeHold();
    XTreeHold(const XTreeHold&) = delete;
    XTreeHold& operator=(const XTreeHold&) = delete;
};

class XConsole {
public:
    /// Appends itself to parent's children (the parent owns it) and fills its cells with blank
    /// cells of its font. layer -1 lets the console tree choose the draw layer.
    XConsole(XConsole* parent, int width, int height, int x, int y, int font = 0, bool hidden = false,
             int layer = -1);
    virtual ~XConsole();
    XConsole(const XConsole&) = delete;
    XConsole& operator=(const XConsole&) = delete;

    const Pos2D& getPos() const { return pos_; }
    const Pos2D& getAbsPos() const { return absPos_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    Pos2D getLastCell() const { return Pos2D(width_ - 1, height_ - 1); }
    int getFont() const { return font_; }
    bool isWide() const { return wide_; }
    float getForeAlpha() const { return foreAlpha_; }
    float getBackAlpha() const { return backAlpha_; }
    bool isOpaque() const { return foreAlpha_ == 1.0f && backAlpha_ == 1.0f; }
    bool hasChildren() const { return !children_.empty(); }
    /// The children in the order they were made; a slot is null while a console removed during
    /// a walk through the tree waits to be deleted.
    size_t getChildCount() const { return children_.size(); }
    XConsole* getChild(size_t i) const { return children_[i].get(); }
    bool isHidden() const { return hidden_; }
    bool isVisible() const { return !hidden_ && (!parent_ || parent_->isVisible()); }
    bool isInside(int x, int y) const { return x >= 0 && x <= width_ - 1 && y >= 0 && y <= height_ - 1; }
    /// The overload for a screen cell.
    bool isInside(const Pos2D& screenCell) const;
    /// Absolute position and size in screen cells (width doubled for a wide font).
    Rect getRect() const;
    XConsole* getParent() const { return parent_; }
    int getAlignment() const { return alignment_; }
    const XColor& getForeColor() const { return fore_; }
    const XColor& getBackColor() const { return back_; }
    int getBackBlendMode() const { return backBlend_; }

    Pos2D toLocal(const Pos2D& screenCell) const;
    Pos2D toScreen(const Pos2D& consoleCell) const;

    /// Moves the console within its parent; the whole subtree follows.
    void setPos(const Pos2D& relative);
    void setForeColor(const XColor& c) { fore_ = c; }
    void setBackColor(const XColor& c) { back_ = c; }
    void setAlignment(int alignment) { alignment_ = alignment; }
    void setForeAlpha(float a) { foreAlpha_ = a; }
    void setBackAlpha(float a) { backAlpha_ = a; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // Single cells. A cell outside the grid is ignored by the writers and reads as a default cell.
    int getGlyph(int x, int y) const { return cellAt(x, y).code; }
    int getGlyph(const Pos2D& p) const { return getGlyph(p.x, p.y); }
    const XColor& getForeColor(int x, int y) const { return cellAt(x, y).fore; }
    const XColor& getForeColor(const Pos2D& p) const { return getForeColor(p.x, p.y); }
    const XColor& getBackColor(int x, int y) const { return cellAt(x, y).back; }
    const XCell& getCell(int x, int y) const { return cellAt(x, y); }
    void setGlyph(int x, int y, int code) {
        if (isInside(x, y)) cell(x, y).setGlyph(code);
    }
    void setGlyph(int x, int y, int code, const XColor& fore) {
        if (isInside(x, y)) cell(x, y).setGlyph(code, fore);
    }
    void setForeColor(int x, int y, const XColor& c) {
        if (isInside(x, y)) cell(x, y).fore = c;
    }
    /// Blends c into the back colour; mode 12 means the console's own back blend mode.
    void setBackColor(int x, int y, const XColor& c, int mode);
    /// The code in the console's fore colour, the console's back colour blended in.
    void putChar(int x, int y, int code);
    void setCell(int x, int y, const XCell& c) {
        if (isInside(x, y)) cell(x, y) = c;
    }

    // Rows and rectangles; the parts outside the grid are ignored.
    void clear();
    void clearRect(int x, int y, int width, int height);
    /// Everything inside a one-cell border.
    void clearInterior() { clearRect(1, 1, width_ - 2, height_ - 2); }
    void clearBackColors();
    void setGlyphRow(int x, int y, int length, int code, const XColor& fore);
    void setForeColorRow(int x, int y, int length, const XColor& c);
    void setForeColorRect(int x, int y, int width, int height, const XColor& c);
    void setBackColorRow(int x, int y, int length, const XColor& c);
    void setBackColorRect(int x, int y, int width, int height, const XColor& c);
    void fillForeColor(const XColor& c);
    void fillBackColor(const XColor& c);
    /// Back colour keyColor everywhere: transparent where nothing else is drawn.
    void fillBackColor();

    // Text; each returns the number of lines (one more when the box cut the text off).
    int print(int x, int y, const std::string& text);
    int print(int x, int y, int alignment, const std::string& text);
    int printWrapped(int x, int y, int width, int height, const std::string& text);
    int printWrapped(int x, int y, int width, int height, int alignment, const std::string& text);
    int measureText(int x, int y, int width, int height, const std::string& text);
    int measureText(int x, int y, int width, int height, int alignment, const std::string& text);
    /// The printer behind all of them. With codes false, backslashes are ordinary characters
    /// (for texts that did not come from the game's own strings, such as log entries).
    int printText(const std::string& text, int x, int y, int boxWidth, int boxHeight, int alignment,
                  bool wrap, bool measureOnly, bool codes = true);

    // The operations the engine calls on every console of the tree. Consoles of the game
    // supply input, update and render; the defaults do nothing.
    /// The grid becomes width x height blank cells; the former contents are lost.
    virtual void resize(int width, int height);
    /// The pointer entered the console; false refuses the hover.
    virtual bool hoverBegin() { return true; }
    virtual void hoverEnd() {}
    /// True when the command was taken.
    virtual bool input(const Command& command);
    /// A character key of text entry (kinds: see XCommandMgr).
    virtual void inputAscii(int code, int kind);
    /// Called every fixed step of game time.
    virtual void update() {}
    /// Draws the console into its own cells, every frame.
    virtual void render() {}

    // The tree. A removed console is deleted at once, or when the walk through the tree that
    // is under way has ended.
    void removeChild(XConsole* console);
    void clearChildren();
    void removeChildrenExcept(XConsole* console);
    /// The deepest visible console at a screen cell, front-most child first; null outside.
    XConsole* findConsoleAt(const Pos2D& screenCell);
    /// False when the console lies wholly outside the root.
    bool isOnScreen() const;
    /// A key command to every child, last first, until one takes it; a mouse command only to
    /// the children under its cell.
    bool inputChildren(const Command& command);
    void updateChildren();
    void renderChildren();
    /// Flattens the children of this console's font (and theirs) into its cells, then, with
    /// blitSelf, itself into its parent.
    void composeChildren(bool blitSelf);
    /// Copies cells into another console at offset, skipping key-coloured cells and blending
    /// when this console is translucent; the whole console when source is null.
    void blitTo(XConsole* destination, const Pos2D& offset, const Rect* source = nullptr);
    /// Empties the slots of consoles removed during a walk (the tree calls it).
    void compactChildren();

protected:
    XCell& cell(int x, int y) { return cells_[static_cast<size_t>(y) * width_ + x]; }
    const XCell& cell(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }

    XConsole* parent_;
    std::vector<XCell> cells_;  ///< row by row
    int width_, height_;
    int font_;
    bool wide_;
    Pos2D pos_;
    Pos2D absPos_;
    XColor fore_;
    XColor back_;
    int backBlend_ = BLEND_NONE;
    int alignment_ = ALIGN_LEFT;
    float foreAlpha_ = 1.0f;
    float backAlpha_ = 1.0f;
    std::vector<std::unique_ptr<XConsole>> children_;
    bool hidden_;

private:
    /// The cell, or a default cell outside the grid.
    const XCell& cellAt(int x, int y) const;
    /// Calls f on each cell of the rectangle that lies inside the grid.
    template <class F>
    void forEachCellIn(int x, int y, int width, int height, F f);
    XRoot* findRoot();
    const XConsole* topConsole() const;
    void registerInDrawList(int layer);
    /// Leaves the draw list, the hover and text entry.
    void releaseFromTree();
    void releaseSubtree();
    void detachChild(size_t index);

    void applyCode(const std::string& code, const XColor& fore0, const XColor& back0, int blend0);
};
