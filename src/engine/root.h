#pragma once
// The root console is the screen: it carries the engine's own commands, keeps the draw list
// of every console in layers, and flattens the visible consoles into its own cells each frame.

#include <vector>

#include "engine/console.h"

/// Which console last placed the content of a root cell this frame, and which half of a wide
/// glyph the cell shows.
struct CellOwnerRecord {
    int stamp = 0;
    bool rightHalf = false;
    XConsole* owner = nullptr;
};

/// The engine's own command ids; the game's start at kFirstGameCommand.
enum engineCommand {
    CMD_NEXT_FONTSET = 0,
    CMD_PREV_FONTSET,
    CMD_SCREENSHOT,
    CMD_PAUSE,
    CMD_FULLSCREEN,
    kFirstGameCommand
};

class XRoot : public XConsole {
public:
    /// Also creates input domain 0 with the engine's commands when a command manager exists.
    XRoot(int width, int height);
    ~XRoot() override;

    /// Also makes a fresh record of owners for every cell of the new size.
    void resize(int width, int height) override;
    bool input(const Command& command) override;
    void update() override;
    void render() override;

    /// Layer -1 puts a child of the root in layer 0, any other console one layer above its
    /// parent's; a console whose parent is in no layer is left out.
    void addConsole(XConsole* console, int layer);
    void removeConsole(XConsole* console);
    /// Makes the console the front-most of that layer.
    void raiseConsole(XConsole* console, int layer);
    /// Every visible console, front-most first, into the root's cells.
    void compose();

    const CellOwnerRecord& getRecord(int x, int y) const {
        return records_[static_cast<size_t>(y) * width_ + x];
    }
    /// The composed screen, row by row.
    const std::vector<XCell>& getCells() const { return cells_; }
    int getFrameStamp() const { return frameStamp_; }
    /// For tests of the stamp's wrap-around.
    void setFrameStamp(int stamp) { frameStamp_ = stamp; }
    const std::vector<std::vector<XConsole*>>& getLayers() const { return layers_; }

private:
    /// The engine's own commands, for a command no console took.
    bool runEngineCommand(int id);
    CellOwnerRecord& record(int x, int y) { return records_[static_cast<size_t>(y) * width_ + x]; }
    void composeConsole(XConsole& c);

    int frameStamp_ = 0;
    std::vector<CellOwnerRecord> records_;
    std::vector<std::vector<XConsole*>> layers_;
};

/// Lays front cell f (alphas fa, ba) over cell b. With compareFont the glyph is the font, code
/// and tile and two glyphs are the same when font and code match (composition); without it
/// only code and tile move and codes alone are compared (copies between consoles). Returns
/// true when b's own glyph is still the one shown.
bool blendCellOver(XCell& b, const XCell& f, float fa, float ba, bool compareFont);
