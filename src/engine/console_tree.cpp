// The console tree: ownership of children, the walks that carry commands, updates and
// renders through it, copies between consoles, and where on the screen a console lies.

#include <algorithm>

#include "engine/command.h"
#include "engine/console.h"
#include "engine/mouse.h"
#include "engine/root.h"

namespace {

// Consoles close themselves (or their siblings) from inside input, update and hover. While any
// walk (any XTreeHold) is under way a removed console is only detached: it is kept alive here,
// its slot in the parent's list left empty, until the outermost hold has ended.
int walkDepth = 0;
// Declared before the graveyard, so it outlives it: the program may end inside a walk (F4 quits
// from a key's input), and the waiting consoles' destructors still take themselves off this list.
std::vector<XConsole*> parentsToCompact;
std::vector<std::unique_ptr<XConsole>> graveyard;

void sweepRemovedConsoles() {
    if (walkDepth != 0) return;
    // Compact first: every parent is still alive while the removed consoles wait here.
    for (XConsole* p : parentsToCompact) p->compactChildren();
    parentsToCompact.clear();
    // Each waiting console was cut loose from its parent and the draw list when it was
    // removed, so the order of deletion does not matter. A destructor may remove more.
    while (!graveyard.empty()) {
        std::vector<std::unique_ptr<XConsole>> doomed;
        doomed.swap(graveyard);
        doomed.clear();
    }
}

}  // namespace

XTreeHold::XTreeHold() {
    ++walkDepth;
}

XTreeHold::~XTreeHold() {
    if (--walkDepth == 0) sweepRemovedConsoles();
}

bool XConsole::input(const Command&) {
    return false;
}

void XConsole::inputAscii(int, int) {}

XRoot* XConsole::findRoot() {
    XConsole* c = this;
    while (c->parent_) c = c->parent_;
    return dynamic_cast<XRoot*>(c);
}

const XConsole* XConsole::topConsole() const {
    const XConsole* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

void XConsole::registerInDrawList(int layer) {
    if (!parent_) return;
    if (XRoot* root = findRoot()) root->addConsole(this, layer);
}

void XConsole::releaseFromTree() {
    if (mouse) mouse->forgetConsole(this);
    if (commandMgr) commandMgr->forgetConsole(this);
    if (parent_) {
        if (XRoot* root = findRoot()) root->removeConsole(this);
    }
}

void XConsole::releaseSubtree() {
    for (auto& child : children_)
        if (child) child->releaseSubtree();
    releaseFromTree();
}

XConsole::~XConsole() {
    clearChildren();
    releaseFromTree();
    // Deleted during a walk (a console outside the tree, or one whose parent is going), its
    // children were only detached and it was put down for compaction: the sweep must not
    // reach it once it is gone.
    parentsToCompact.erase(std::remove(parentsToCompact.begin(), parentsToCompact.end(), this),
                           parentsToCompact.end());
}

void XConsole::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    cells_.assign(static_cast<size_t>(width_) * height_, XCell(font_));
}

void XConsole::detachChild(size_t index) {
    std::unique_ptr<XConsole> child = std::move(children_[index]);
    if (walkDepth > 0) {
        // Unreachable from now on: no walk, hover, text entry or composition sees it again,
        // and it no longer points at a parent that may go first.
        child->hidden_ = true;
        child->releaseSubtree();
        child->parent_ = nullptr;
        if (std::find(parentsToCompact.begin(), parentsToCompact.end(), this) == parentsToCompact.end())
            parentsToCompact.push_back(this);
        graveyard.push_back(std::move(child));
    } else {
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
        child.reset();
    }
}

void XConsole::compactChildren() {
    children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
}

void XConsole::removeChild(XConsole* console) {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == console) {
            detachChild(i);
            return;
        }
    }
}

void XConsole::clearChildren() {
    if (walkDepth > 0) {
        for (size_t i = 0; i < children_.size(); ++i)
            if (children_[i]) detachChild(i);
        return;
    }
    // Deleted one by one from the back, so that a child's destructor never sees a half-torn
    // list.
    while (!children_.empty()) {
        std::unique_ptr<XConsole> child = std::move(children_.back());
        children_.pop_back();
        child.reset();
    }
}

void XConsole::removeChildrenExcept(XConsole* console) {
    // Always held: a child's destructor may remove siblings, which must not shift the list
    // this loop is going through (nor take the kept console with it).
    XTreeHold hold;
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] && children_[i].get() != console) detachChild(i);
}

XConsole* XConsole::findConsoleAt(const Pos2D& screenCell) {
    if (hidden_ || !isInside(screenCell)) return nullptr;
    for (size_t i = children_.size(); i-- > 0;) {
        if (!children_[i]) continue;
        if (XConsole* c = children_[i]->findConsoleAt(screenCell)) return c;
    }
    return this;
}

bool XConsole::isOnScreen() const {
    const XConsole* top = topConsole();
    const Rect r = getRect();
    return !(r.x >= top->width_ || r.y >= top->height_ || r.x + r.w - 1 < 0 || r.y + r.h - 1 < 0);
}

bool XConsole::inputChildren(const Command& command) {
    if (children_.empty()) return false;
    XTreeHold hold;
    const bool key = command.isKey();
    for (size_t i = children_.size(); i-- > 0;) {
        if (i >= children_.size()) continue;
        XConsole* c = children_[i].get();
        if (!c) continue;
        if (!key && !c->isInside(command.pos)) continue;
        if (c->input(command)) return true;
    }
    return false;
}

void XConsole::updateChildren() {
    XTreeHold hold;
    for (size_t i = 0; i < children_.size(); ++i)
        if (XConsole* c = children_[i].get()) c->update();
}

void XConsole::renderChildren() {
    XTreeHold hold;
    for (size_t i = 0; i < children_.size(); ++i)
        if (XConsole* c = children_[i].get()) c->render();
}

void XConsole::composeChildren(bool blitSelf) {
    for (size_t i = 0; i < children_.size(); ++i) {
        XConsole* c = children_[i].get();
        if (c && c->font_ == font_) c->composeChildren(true);
    }
    if (blitSelf && parent_) blitTo(parent_, pos_, nullptr);
}

void XConsole::blitTo(XConsole* dest, const Pos2D& offset, const Rect* source) {
    Rect src = source ? *source : Rect(0, 0, width_, height_);
    int dx = offset.x, dy = offset.y;
    // Clip against the destination's left and top, then its right and bottom.
    if (dx < 0) {
        src.x -= dx;
        src.w += dx;
        dx = 0;
    }
    if (dy < 0) {
        src.y -= dy;
        src.h += dy;
        dy = 0;
    }
    src.w = std::min(src.w, dest->width_ - dx);
    src.h = std::min(src.h, dest->height_ - dy);
    // Never read outside this console either.
    src.w = std::min(src.w, width_ - src.x);
    src.h = std::min(src.h, height_ - src.y);
    if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0) return;
    const bool opaque = isOpaque();
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            const XCell& from = cell(src.x + x, src.y + y);
            if (from.back == keyColor) continue;
            XCell& to = dest->cell(dx + x, dy + y);
            if (opaque)
                to = from;
            else
                blendCellOver(to, from, foreAlpha_, backAlpha_, false);
        }
    }
}
