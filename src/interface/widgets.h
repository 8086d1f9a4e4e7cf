#pragma once
// The widgets windows are built from, each a console one cell high: a title strip, a static
// text, a text button with its two standard kinds (the close button "X" and the commands button
// "?" on a window's bottom border row), and one line of the combat log.

#include <string>

#include "interface/console.h"

struct Message;

/// Where a title stands on its console's top row.
enum titleAlignment { TITLE_CENTRE = 0, TITLE_LEFT, TITLE_RIGHT };

/// The title strip of a console, placed by Console::setTitle.
class ConsoleTitle : public Console {
public:
    /// As wide as the text, at (0, 0), the text printed in black.
    ConsoleTitle(XConsole* parent, const std::string& text, int font, int alignment);
    const std::string& getText() const { return text_; }
    int getAlignment() const { return alignment_; }

private:
    std::string text_;
    int alignment_;
};

class CText : public Console {
public:
    /// As wide as the text, or maxWidth when that is smaller (0: no maximum); a longer text
    /// shows its first wrapped line only.
    CText(XConsole* parent, const Pos2D& pos, const std::string& text, int font, int maxWidth = 0);
    const std::string& getText() const { return text_; }

private:
    std::string text_;
};

class CTextButton : public Console {
public:
    /// The text printed at x = 0, width / 2 or width - 1 by its alignment (0 left, 1 centre,
    /// 2 right).
    CTextButton(XConsole* parent, const Pos2D& pos, int width, const std::string& text, int font,
                int alignment, bool hidden = false);
    const std::string& getText() const { return text_; }

protected:
    /// The hover animation of tag: "A_ButtonHover_Begin_" + tag, ended by "A_ButtonHover_End_".
    void hoverGlowBegin(const std::string& tag);
    void hoverGlowEnd(const std::string& tag);

private:
    std::string text_;
};

/// The "X" of a window: a left click closes the window, unless another window's commands list
/// or a help panel is open.
class CCloseButton : public CTextButton {
public:
    CCloseButton(XConsole* window, const XColor& color);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;
};

/// The "?" of a window: a left click or the help key opens the commands window with its group
/// (2, targeting, in place of 1, the map, while the map view aims).
class CCommandsButton : public CTextButton {
public:
    CCommandsButton(XConsole* window, const XColor& color, int commandGroup);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;
    int getCommandGroup() const { return group_; }

private:
    int group_;
};

/// One line of the combat log's list; the message is not owned.
class CLogMsg : public Console {
public:
    CLogMsg(XConsole* list, int y, const Message* message);
    /// The opening particle of the message's style (the default combat style without one).
    void spawnOpenParticle();
    const Message* getMessage() const { return message_; }
    /// Shows another message in the same console (a scrolled list reuses its lines).
    void setMessage(const Message* message);

private:
    const Message* message_;
};
