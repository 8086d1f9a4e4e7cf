#include "interface/interface_msg.h"

#include "interface/message_data.h"
#include "interface/widgets.h"
#include "toolkit/game_time.h"

CInterfaceMsg* interfaceMsgConsole = nullptr;

namespace {

constexpr int kStripWidth = 120;
constexpr uint32_t kShownTime = 3000;
constexpr uint32_t kFadeTime = 500;
/// The strip remembers this many messages less one.
constexpr size_t kQueueLimit = 10;

const MessageStyle* styleOf(const Message* message) {
    if (message && message->messageTemplate && message->messageTemplate->style)
        return message->messageTemplate->style;
    return defaultInterfaceStyle;
}

/// What of a notice the strip's title holds. A title is as wide as its text's bytes, and the
/// printer draws each byte in a cell of its own (a letter of several UTF-8 bytes takes as many
/// cells; an inline code takes bytes and no cell), so a notice longer than the strip keeps its
/// first `width` bytes: it fills the strip from column 0, as much of it as fits, and its title is
/// never wider than the strip. Notices are made of data texts (item and unit names) that no
/// check holds to the strip's width; the whole text stays in the queue.
std::string stripTitleText(const std::string& text, int width) {
    // A title needs a cell to stand on, even for an empty text.
    if (text.empty()) return " ";
    return text.substr(0, static_cast<size_t>(width));
}

/// Game time since a moment, as the unsigned difference of two clock readings.
uint32_t since(int32_t moment) {
    return static_cast<uint32_t>(gameTime) - static_cast<uint32_t>(moment);
}

}  // namespace

CInterfaceMsg::CInterfaceMsg(XConsole* parent)
    : Console(parent, kStripWidth, 1, 0, 0, 0, true, -1), global_(interfaceMsgConsole, this) {}

CInterfaceMsg::~CInterfaceMsg() = default;

bool CInterfaceMsg::isShowingNewest(const Message& message) const {
    if (hidden_ || (state_ != CONSOLE_OPENING && state_ != CONSOLE_SHOWN)) return false;
    if (queue_.empty() || current_ != static_cast<int>(queue_.size()) - 1) return false;
    const Message& shown = *queue_.back();
    return shown.messageTemplate == message.messageTemplate && shown.text == message.text;
}

void CInterfaceMsg::showMsg(std::unique_ptr<Message> message) {
    if (message && isShowingNewest(*message)) {
        // Posted again while it shows (a held key's repeats): it stays as it is, its opening
        // not played again, and its time on the strip starts over.
        shownAt_ = gameTime;
        fresh_ = true;
        return;
    }
    if (message) {
        queue_.push_back(std::move(message));
        while (queue_.size() >= kQueueLimit) queue_.erase(queue_.begin());
        current_ = static_cast<int>(queue_.size()) - 1;
        fresh_ = true;
    } else {
        if (current_ == -1) current_ = static_cast<int>(queue_.size());
        --current_;
        fresh_ = false;
        if (current_ == -1) return;
    }
    state_ = CONSOLE_OPENING;
    hidden_ = false;
    shownAt_ = gameTime;
    clear();
    particles().killAll();
    const Message& shown = *queue_[static_cast<size_t>(current_)];
    auto* title = new ConsoleTitle(this, stripTitleText(shown.text, width_), 0, TITLE_CENTRE);
    setTitle(title);
    const MessageStyle* style = styleOf(&shown);
    if (style && style->openParticle) title->spawnParticle(style->openParticle);
    setForeAlpha(1.0f);
    setBackAlpha(1.0f);
}

void CInterfaceMsg::showPrevMsg() {
    if (queue_.empty()) return;
    if (fresh_ || current_ == 0)
        close();
    else
        showMsg(nullptr);
}

void CInterfaceMsg::close() {
    state_ = CONSOLE_CLOSING;
    closingStart_ = gameTime;
    const Message* shown = current_ >= 0 && current_ < static_cast<int>(queue_.size())
                               ? queue_[static_cast<size_t>(current_)].get()
                               : nullptr;
    const MessageStyle* style = styleOf(shown);
    if (style && style->closeParticle) spawnParticle(style->closeParticle);
    current_ = -1;
    fresh_ = false;
}

void CInterfaceMsg::update() {
    if (hidden_) return;
    // A particle's trigger may post a message, which replaces the title under the walk.
    XTreeHold hold;
    switch (state_) {
        case CONSOLE_OPENING:
            // The opening animation runs on the title; the strip's own engine is normally empty.
            if (!particles().update()) state_ = CONSOLE_SHOWN;
            break;
        case CONSOLE_SHOWN:
            if (since(shownAt_) >= kShownTime) close();
            break;
        case CONSOLE_CLOSING:
            particles().update();
            if (getForeAlpha() != 0.0f) {
                const uint32_t t = since(closingStart_);
                if (t >= kFadeTime) {
                    setForeAlpha(0.0f);
                    setBackAlpha(0.0f);
                    particles().killAll();
                    state_ = CONSOLE_IDLE;
                    hidden_ = true;
                } else {
                    const float opacity = 1.0f - static_cast<float>(t) / static_cast<float>(kFadeTime);
                    setForeAlpha(opacity);
                    setBackAlpha(opacity);
                }
            }
            break;
        default:
            break;
    }
    updateChildren();
}
