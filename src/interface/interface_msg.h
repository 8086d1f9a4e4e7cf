#pragma once
// The interface message strip: one line across the top of the screen where interface messages
// (refused orders, toggles, the game saved) appear one at a time, centred, with their style's
// opening animation; one longer than the strip shows its start, cut at the strip's end. A
// message stays 3000 ms and fades out over 500 ms; the strip remembers the last nine, and the
// "interfacemsg" command steps back through them.

#include <cstdint>
#include <memory>
#include <vector>

#include "interface/console.h"
#include "interface/message.h"
#include "interface/window_services.h"

class CInterfaceMsg : public Console {
public:
    /// 120 x 1 at the top-left of the mission console, hidden until a message comes.
    explicit CInterfaceMsg(XConsole* parent);
    ~CInterfaceMsg() override;

    /// Posts the message and shows it at once, whatever was showing; none steps back to the
    /// message before the one shown (or to the newest while nothing is shown). The same message
    /// as the newest, while that one shows, only keeps it on the strip for its full time again.
    void showMsg(std::unique_ptr<Message> message);
    /// The "interfacemsg" command: closes a message just posted or the oldest; otherwise shows
    /// the newest again (while closed) or the one before.
    void showPrevMsg();
    void update() override;
    void close() override;
    /// The strip takes no commands.
    bool input(const Command&) override { return false; }

    const std::vector<std::unique_ptr<Message>>& getQueue() const { return queue_; }
    /// The index of the message shown, -1 when none.
    int getCurrent() const { return current_; }
    bool isFresh() const { return fresh_; }

private:
    /// Whether the newest message is on the strip (not fading) and reads as this one.
    bool isShowingNewest(const Message& message) const;

    int32_t closingStart_ = 0;
    std::vector<std::unique_ptr<Message>> queue_;
    int current_ = -1;
    bool fresh_ = true;
    int32_t shownAt_ = 0;
    WindowGlobal<CInterfaceMsg> global_;
};

/// The strip, while it exists (the mission console makes it).
extern CInterfaceMsg* interfaceMsgConsole;
