#include "game/minilog.h"

#include <algorithm>

#include "effects/particle2d_data.h"
#include "interface/layout.h"
#include "interface/message_data.h"
#include "toolkit/log.h"

CMinilog* minilogConsole = nullptr;

namespace {

/// The colour a style gives its lines: that of the open particle's first child's first child.
XColor styleColor(const MessageTemplate* messageTemplate) {
    const MessageStyle* style =
        messageTemplate && messageTemplate->style ? messageTemplate->style : defaultCombatStyle;
    const Particle2D::ParticleData* particle = styleColourParticle(style);
    return particle ? particle->foreBlend.color : green3;
}

}  // namespace

CMinilogMsg::CMinilogMsg(XConsole* minilog, int row, const Message& message)
    : Console(minilog, minilogRect.w, 1, 0, row, 0),
      messageTemplate_(message.messageTemplate),
      text_(message.text) {
    print(0, 0, text_);
}

void CMinilogMsg::setText(const std::string& text) {
    text_ = text;
    clear();
    print(0, 0, text_);
    applyStyleColor();
}

void CMinilogMsg::applyStyleColor() {
    fillForeColor(styleColor(messageTemplate_));
}

CMinilog::CMinilog(XConsole* panel) : Console(panel, minilogRect, 0, true), global_(minilogConsole, this) {
    setMinilogObserver(this);
}

CMinilog::~CMinilog() {
    if (getMinilogObserver() == this) setMinilogObserver(nullptr);
}

CMinilogMsg* CMinilog::addLine(int row, const Message& message) {
    auto* line = new CMinilogMsg(this, row, message);
    lines_.push_back(line);
    return line;
}

void CMinilog::removeLines() {
    for (CMinilogMsg* line : lines_) removeChild(line);
    lines_.clear();
}

void CMinilog::open(int lastIndex) {
    state_ = CONSOLE_OPENING;
    hidden_ = false;
    clear();
    removeLines();
    minilogLog.trimTo(kMinilogLines);
    const int size = static_cast<int>(minilogLog.size());
    lastShown_ = lastIndex == -1 ? size - 1 : lastIndex;
    if (lastShown_ >= size) {
        logFatal("lastMessage index (" + std::to_string(lastShown_) + ") out of bounds", "CMinilog::open()");
        return;
    }
    for (int i = lastShown_, row = getHeight() - 1; i >= 0 && row >= 0; --i, --row)
        addLine(row, minilogLog.at(static_cast<size_t>(i)));
    std::reverse(lines_.begin(), lines_.end());
    for (CMinilogMsg* line : lines_) line->applyStyleColor();
}

void CMinilog::update() {
    if (hidden_) return;
    XTreeHold hold;
    if (state_ == CONSOLE_OPENING || state_ == CONSOLE_OPENING_2) state_ = CONSOLE_SHOWN;
    if (state_ == CONSOLE_SHOWN) {
        particles().update();
        const int size = static_cast<int>(minilogLog.size());
        if (lastShown_ < size - 1) {
            int n = size - 1 - lastShown_;
            if (n < static_cast<int>(lines_.size())) {
                for (int k = 0; k < n; ++k) removeChild(lines_[static_cast<size_t>(k)]);
                lines_.erase(lines_.begin(), lines_.begin() + n);
                // The log keeps what is shown: the lines that scrolled off go, and nothing else
                // (a save may have cut the oldest already).
                lastShown_ -= minilogLog.trimTo(kMinilogLines);
                for (CMinilogMsg* line : lines_) line->setPos(Pos2D(0, line->getRow() - n));
            } else {
                removeLines();
                minilogLog.trimTo(kMinilogLines);
                lastShown_ = -1;
                // Fewer lines than rows when the log is short.
                n = static_cast<int>(minilogLog.size());
            }
            int row = lines_.empty() ? 0 : lines_.back()->getRow() + 1;
            for (int j = 0; j < n; ++j, ++row)
                addLine(row, minilogLog.at(static_cast<size_t>(lastShown_ + 1 + j)))->applyStyleColor();
            lastShown_ = static_cast<int>(minilogLog.size()) - 1;
            // The log cut a wrapped message whole: its lines still on the top rows go as well.
            const size_t stale = lines_.size() > minilogLog.size() ? lines_.size() - minilogLog.size() : 0;
            for (size_t k = 0; k < stale; ++k) removeChild(lines_[k]);
            lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(stale));
        }
    } else if (state_ == CONSOLE_CLOSING) {
        state_ = CONSOLE_IDLE;
    }
    updateChildren();
}

void CMinilog::close() {
    state_ = CONSOLE_CLOSING;
    hidden_ = true;
    removeLines();
    lastShown_ = -1;
}

void CMinilog::showNewest() {
    if (lines_.empty() || minilogLog.empty()) return;
    if (static_cast<int>(minilogLog.size()) == lastShown_ + 1) lines_.back()->setText(minilogLog.back().text);
}

void CMinilog::trimmed(int removed) {
    lastShown_ = std::max(-1, lastShown_ - removed);
}

void CMinilog::cleared() {
    removeLines();
    lastShown_ = -1;
}
