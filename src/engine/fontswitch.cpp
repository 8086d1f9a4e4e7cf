// Switching font sets at run time, and full screen with the tallest set that fits.

#include "engine/engine.h"
#include "engine/root.h"
#include "toolkit/log.h"

// The new index and pointer are stored before the video mode is set and the root is drawn, so both
// steps run with the new set current. Selecting the current index again does nothing: no redraw
// and no hook call.
void KILN::setFontSet(int index) {
    if (index == currentFontSetIndex_) return;
    if (index < 0 || index >= getFontSetCount()) {
        logError("No font set with index " + std::to_string(index) + " (" +
                     std::to_string(getFontSetCount()) + " loaded)",
                 "KILN::setFontSet()");
        return;
    }
    currentFontSetIndex_ = index;
    currentFontSet_ = fontSets_[static_cast<size_t>(index)].get();
    // Font types are shared by every set, but the painted pixels belong to one set's sheets.
    // Caches kept from the old set would describe colours the new sheets may not have.
    for (auto& type : fontTypes_) type.resetCaches();
    logInfo("Font set \"" + currentFontSet_->name + "\" selected", "KILN::setFontSet()");
    setVideoMode();
    drawCells(root_, screenSurface, nullptr);
    if (fontSetHook_) fontSetHook_();
}

// The first set with the name wins. The result is true even if that set is already current, when
// setFontSet() returns at once.
bool KILN::setFontSetByName(const std::string& name) {
    for (int i = 0; i < getFontSetCount(); ++i) {
        if (fontSets_[static_cast<size_t>(i)]->name == name) {
            setFontSet(i);
            return true;
        }
    }
    return false;
}

void KILN::nextFontSet() {
    const int n = getFontSetCount();
    if (n <= 1) {
        if (noOtherFontSetHook_) noOtherFontSetHook_();
        return;
    }
    setFontSet((currentFontSetIndex_ + 1) % n);
}

void KILN::prevFontSet() {
    const int n = getFontSetCount();
    if (n <= 1) {
        if (noOtherFontSetHook_) noOtherFontSetHook_();
        return;
    }
    // Adding n - 1 keeps the dividend from going negative: with 3 sets, index 0 gives 2 % 3 = 2.
    setFontSet((currentFontSetIndex_ + n - 1) % n);
}

void KILN::toggleFullscreen() {
    // Without a known desktop size the video mode would refuse full screen anyway; refusing
    // here keeps the font set, and the next toggle does not take itself for a second entry.
    if (!fullscreen_ && !isDesktopKnown()) {
        logError("Full screen is not available: the desktop size is unknown", "KILN::toggleFullscreen()");
        return;
    }
    fullscreen_ = fullscreen_ ? 0 : 1;
    if (fullscreen_ && currentFontSet_) {
        windowedFontSetName_ = currentFontSet_->name;
        const XFontSet* full = fullscreenFontSetIndex_ >= 0 && fullscreenFontSetIndex_ < getFontSetCount()
                                   ? fontSets_[static_cast<size_t>(fullscreenFontSetIndex_)].get()
                                   : nullptr;
        // Only a taller set replaces the current one: height 12 gives way to 16, but 16 stays when
        // the full-screen set has 12. setFontSet() already sets the video mode and draws, hence
        // the return.
        if (full && full->name != currentFontSet_->name && currentFontSet_->glyphHeight < full->glyphHeight) {
            setFontSet(fullscreenFontSetIndex_);
            return;
        }
    } else if (!fullscreen_ && currentFontSet_) {
        if (!windowedFontSetName_.empty() && windowedFontSetName_ != currentFontSet_->name &&
            setFontSetByName(windowedFontSetName_))
            return;
    }
    // Reached when the set stays the same; the changed full-screen flag still needs a new video
    // mode and a redraw.
    setVideoMode();
    drawCells(root_, screenSurface, nullptr);
}
