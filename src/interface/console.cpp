/*
 * Gives each console its own particle engine and passes input, updates and drawing down the tree
 * of children. A hidden console stops all three for its whole subtree. In update and render its
 * own particles come before the children, so children draw over them. The title is an ordinary
 * child that title_ also points to, and the children list decides whether that pointer still
 * counts.
 */
#include "interface/console.h"

#include "interface/widgets.h"
#include "toolkit/log.h"

Console::Console(XConsole* parent, int width, int height, int x, int y, int font, bool hidden, int layer)
    : XConsole(parent, width, height, x, y, font, hidden, layer) {
    setForeColor(black);
    setBackColor(black);
    engine_ = std::make_unique<Particle2D::Engine>(*this);
}

Console::Console(XConsole* parent, const Rect& rect, int font, bool hidden, int layer)
    : Console(parent, rect.w, rect.h, rect.x, rect.y, font, hidden, layer) {}

Console::~Console() {
    engine_->killAll();
    engine_.reset();
}

void Console::resize(int width, int height) {
    XConsole::resize(width, height);
    // Runs after the base resize, because the engine's bounds come from the last cell of the new
    // size.
    engine_->setBounds(getLastCell());
}

bool Console::input(const Command& command) {
    if (hidden_) return false;
    return inputChildren(command);
}

void Console::update() {
    if (hidden_) return;
    // A trigger handler may close or remove this console while its own particles run.
    XTreeHold hold;
    engine_->update();
    updateChildren();
}

void Console::render() {
    if (hidden_) return;
    engine_->render();
    renderChildren();
}

void Console::trigger(const std::string&) {
    logError("Subclass method not implemented", "Console::trigger()");
}

bool Console::isSettled() const {
    // CONSOLE_OPENING_2 counts as unsettled too. Children that are plain XConsoles have no state
    // and are passed over.
    if (state_ != CONSOLE_IDLE && state_ != CONSOLE_SHOWN) return false;
    for (const auto& child : children_) {
        const auto* c = dynamic_cast<const Console*>(child.get());
        if (c && !c->isSettled()) return false;
    }
    return true;
}

ConsoleTitle* Console::getTitle() const {
    // Only while it is still a child: a window that removed all its children has lost it too.
    for (const auto& child : children_)
        if (title_ && child.get() == title_) return title_;
    return nullptr;
}

void Console::setTitle(ConsoleTitle* title) {
    // Passing the current title again keeps it and only places it anew.
    if (ConsoleTitle* old = getTitle(); old && old != title) removeChild(old);
    title_ = title;
    if (!title) return;
    const int length = title->getWidth();
    const int tw = title->isWide() ? 2 * length : length;
    const int cw = isWide() ? 2 * width_ : width_;
    const int margins = title->getAlignment() == TITLE_CENTRE ? 0 : 2;
    int x = 0;
    switch (title->getAlignment()) {
        case TITLE_CENTRE:
            // A title of 10 in a console of 40 starts at 20 - 5 = 15; a wide one fills 20 cells
            // there and starts at 20 - 10 = 10.
            x = width_ / 2 - (title->isWide() ? length : length / 2);
            break;
        case TITLE_LEFT:
            x = isWide() ? 1 : 2;
            break;
        case TITLE_RIGHT:
            x = isWide() ? width_ - 1 - 1 - length : width_ - 2 - 1 - length;
            break;
        default:
            return;
    }
    // Both widths are in narrow cells, a wide cell counting as two, so the two fonts can be
    // compared.
    if (tw + margins > cw) {
        logError("Title too long: " + title->getText(), "Console::setTitle()");
        return;
    }
    title->setPos(Pos2D(x, 0));
}
