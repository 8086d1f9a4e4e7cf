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

CMinilogMsg* CMinilog::makeLine(const Message& message) {
    auto* line = new CMinilogMsg(this, 0, message);
    line->applyStyleColor();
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
        if (lastShown_ < static_cast<int>(minilogLog.size()) - 1) showArrivals();
    } else if (state_ == CONSOLE_CLOSING) {
        state_ = CONSOLE_IDLE;
    }
    updateChildren();
}

void CMinilog::showArrivals() {
    // The log is cut at whole messages, so it may lose more lines than arrived: the rows follow
    // the log as cut (the top rows go with the lines the cut took), or the rows and the log
    // drift apart and the top row shows the tail of a message whose head is gone.
    lastShown_ -= minilogLog.trimTo(kMinilogLines);
    const int size = static_cast<int>(minilogLog.size());
    const int shown = static_cast<int>(lines_.size());
    const int top = lastShown_ - shown + 1;  // the log index of the top row's line
    const int gone = std::clamp(-top, 0, shown);
    for (int k = 0; k < gone; ++k) removeChild(lines_[static_cast<size_t>(k)]);
    std::vector<CMinilogMsg*> kept(lines_.begin() + gone, lines_.end());
    const int keptFrom = kept.empty() ? std::max(lastShown_ + 1, 0) : top + gone;
    const int keptTo = keptFrom + static_cast<int>(kept.size());
    // A line console is made only for a line not on a row yet: making one draws from the
    // battle's random numbers (its particles' noise), so the rows cost play no more draws than
    // the lines that arrived.
    lines_.clear();
    for (int i = 0; i < keptFrom && i < size; ++i)
        lines_.push_back(makeLine(minilogLog.at(static_cast<size_t>(i))));
    lines_.insert(lines_.end(), kept.begin(), kept.end());
    for (int i = keptTo; i < size; ++i) lines_.push_back(makeLine(minilogLog.at(static_cast<size_t>(i))));
    // The newest at the bottom.
    const int firstRow = getHeight() - static_cast<int>(lines_.size());
    for (size_t j = 0; j < lines_.size(); ++j) lines_[j]->setPos(Pos2D(0, firstRow + static_cast<int>(j)));
    lastShown_ = size - 1;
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
