/*
 * Builds the screen as the root console. Consoles enter a draw list of layers, compose() walks
 * that list from front to back and merges the visible cells into the root's own through
 * blendCellOver, and a command no child takes falls through to the engine's keys. A record per
 * cell, valid only while its stamp equals the frame's, tells whether the cell is already covered
 * and whose alphas apply to what lies behind. The layers hold plain pointers, so a console must
 * leave the list before it dies.
 */
#include "engine/root.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"

namespace {

CommandBinding engineBinding(int id, const char* name, int code, bool ctrl, bool alt, bool onPress) {
    CommandBinding b;
    b.id = id;
    b.name = name;
    b.key = true;
    b.code = code;
    b.ctrl = ctrl;
    b.alt = alt;
    b.onPress = onPress;
    return b;
}

// SDL 1.2 key symbols of the engine's keys.
constexpr int kKeyPageUp = 280, kKeyPageDown = 281, kKeyPrint = 316, kKeyPause = 19, kKeyReturn = 13;

}  // namespace

// The background is blended first because the glyph colours below are mixed against the result. Of
// two different glyphs only one can be shown, so they switch at fa 0.5: at 0.25 b's glyph stays,
// faded halfway into the background; at 0.75 f's glyph is taken, halfway between the background
// and its own colour.
bool blendCellOver(XCell& b, const XCell& f, float fa, float ba, bool compareFont) {
    b.back.lerp(f.back, ba);
    auto takeGlyph = [&] {
        if (compareFont) b.font = f.font;
        b.code = f.code;
        b.tile = f.tile;
    };
    // A blank in front hides no glyph but still tints it, so the background alpha is used here and
    // not fa.
    if (f.code == 32) {
        b.fore.lerp(f.back, ba);
        return true;
    }
    if (b.code == 32) {
        takeGlyph();
        b.fore = colorLerp(b.back, f.fore, fa);
        return false;
    }
    if (b.code == f.code && (!compareFont || b.font == f.font)) {
        b.fore.lerp(f.fore, fa);
        return false;
    }
    if (fa < 0.5f) {
        b.fore.lerp(b.back, 2.0f * fa);
        return true;
    }
    takeGlyph();
    b.fore = colorLerp(b.back, f.fore, 2.0f * (fa - 0.5f));
    return false;
}

// The XConsole part is built first, so width_ and height_ are set when they size the records.
// Without a command manager the root gets no key bindings, which is why KILN_Init creates the
// manager before the root.
XRoot::XRoot(int width, int height)
    : XConsole(nullptr, width, height, 0, 0, 0, false, -1), records_(static_cast<size_t>(width_) * height_) {
    if (commandMgr) {
        int d = commandMgr->addDomain();
        commandMgr->addCommand(
            d, engineBinding(CMD_NEXT_FONTSET, "next_fontset", kKeyPageUp, true, false, true));
        commandMgr->addCommand(
            d, engineBinding(CMD_PREV_FONTSET, "prev_fontset", kKeyPageDown, true, false, true));
        commandMgr->addCommand(d, engineBinding(CMD_SCREENSHOT, "screenshot", kKeyPrint, false, false, true));
        commandMgr->addCommand(d, engineBinding(CMD_PAUSE, "pause", kKeyPause, false, false, true));
        commandMgr->addCommand(d,
                               engineBinding(CMD_FULLSCREEN, "fullscreen", kKeyReturn, false, true, false));
        commandMgr->setDomainActive(d, true);
    }
}

XRoot::~XRoot() {
    // The children unregister from the draw list as they go: they must go while it exists.
    clearChildren();
}

void XRoot::resize(int width, int height) {
    XConsole::resize(width, height);
    // compose() indexes the records by the new size; no old stamp may claim a cell.
    records_.assign(static_cast<size_t>(width_) * height_, CellOwnerRecord());
}

void XRoot::update() {
    if (!hidden_) updateChildren();
}

void XRoot::render() {
    if (!hidden_) renderChildren();
}

void XRoot::addConsole(XConsole* console, int layer) {
    if (layer >= 0) {
        if (static_cast<int>(layers_.size()) <= layer) layers_.resize(static_cast<size_t>(layer) + 1);
        layers_[static_cast<size_t>(layer)].push_back(console);
        return;
    }
    if (console->getParent() == this) {
        if (layers_.empty()) layers_.emplace_back();
        layers_[0].push_back(console);
        return;
    }
    for (size_t l = 0; l < layers_.size(); ++l) {
        const auto& list = layers_[l];
        if (std::find(list.begin(), list.end(), console->getParent()) != list.end()) {
            // Adding a layer may move the outer vector and leave list dangling, so the next line
            // indexes layers_ afresh.
            if (l + 1 == layers_.size()) layers_.emplace_back();
            layers_[l + 1].push_back(console);
            return;
        }
    }
}

// A layer that becomes empty stays in place, so the numbers of the layers above it do not shift.
void XRoot::removeConsole(XConsole* console) {
    for (auto& list : layers_) {
        auto it = std::find(list.begin(), list.end(), console);
        if (it != list.end()) {
            list.erase(it);
            return;
        }
    }
}

// Removing first avoids a second entry. The console lands at the end of its layer, which compose()
// visits first because it walks each list backwards.
void XRoot::raiseConsole(XConsole* console, int layer) {
    removeConsole(console);
    addConsole(console, layer);
}

void XRoot::compose() {
    // Reset records hold 0 and the count restarts at 1, so no stamp left from before the wrap can
    // match a later frame.
    if (++frameStamp_ > 100000) {
        for (auto& r : records_) r.stamp = 0;
        frameStamp_ = 1;
    }
    for (size_t l = layers_.size(); l-- > 0;) {
        const auto& list = layers_[l];
        for (size_t i = list.size(); i-- > 0;) {
            XConsole* c = list[i];
            if (!c->isVisible() || !c->isOnScreen()) continue;
            composeConsole(*c);
        }
    }
}

void XRoot::composeConsole(XConsole& c) {
    const int k = c.isWide() ? 2 : 1;
    const Pos2D origin = c.getAbsPos();
    const int w = c.getWidth(), h = c.getHeight();
    for (int ly = 0; ly < h; ++ly) {
        const int y = origin.y + ly;
        if (y < 0 || y >= height_) continue;
        for (int lx = 0; lx < w; ++lx) {
            const XCell& src = c.getCell(lx, ly);
            // A key-coloured background makes the whole cell transparent, glyph included, and
            // leaves the root cell free for the consoles behind.
            if (src.back == keyColor) continue;
            for (int half = 0; half < k; ++half) {
                // A wide console at x 10 puts its cell 3 into root columns 16 and 17. Each half is
                // clipped separately, so a wide glyph can be cut at the screen's edge.
                const int x = origin.x + k * lx + half;
                if (x < 0 || x >= width_) continue;
                CellOwnerRecord& rec = record(x, y);
                XCell& dst = cell(x, y);
                // The first console to reach a cell is the front-most and is copied unblended; its
                // alphas matter only once another console turns up behind it.
                if (rec.stamp != frameStamp_) {
                    dst = src;
                    rec.stamp = frameStamp_;
                    rec.owner = &c;
                    rec.rightHalf = half == 1;
                    continue;
                }
                if (rec.owner->isOpaque()) continue;
                // The blend works on a copy because src belongs to its console. This console then
                // becomes the owner, so its alphas govern the next one further back.
                XCell behind = src;
                bool mineShown =
                    blendCellOver(behind, dst, rec.owner->getForeAlpha(), rec.owner->getBackAlpha(), true);
                dst = behind;
                rec.owner = &c;
                // The half must follow the glyph on show: it changes only when this console's
                // glyph survived the blend.
                if (mineShown) rec.rightHalf = half == 1;
            }
        }
    }
}

bool XRoot::input(const Command& command) {
    if (hidden_) return false;
    if (inputChildren(command)) return true;
    return runEngineCommand(command.id);
}

bool XRoot::runEngineCommand(int id) {
    switch (id) {
        case CMD_NEXT_FONTSET:
            engine.nextFontSet();
            return true;
        case CMD_PREV_FONTSET:
            engine.prevFontSet();
            return true;
        case CMD_SCREENSHOT:
            // The empty name makes KILN::screenshot pick the first free numbered file.
            engine.screenshot("");
            return true;
        case CMD_PAUSE:
            if (gameClock) gameClock->togglePause();
            return true;
        case CMD_FULLSCREEN:
            engine.toggleFullscreen();
            return true;
        default:
            return false;
    }
}
