#include "game/help_window.h"

#include <algorithm>
#include <utility>

#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/minilog.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/message_data.h"
#include "interface/window.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"

namespace {

constexpr int kScreenW = 160, kScreenH = 60;
constexpr int kPanelWidth = 58;
/// The help's layer when nothing stands higher: the key list's.
constexpr int kHelpLayer = 20;
constexpr float kBandOpacity = 0.9f;
constexpr int kBandRampMs = 500;
constexpr int kHudTopRows = 19, kHudMiddleY = 19, kHudMiddleRows = 6, kHudBottomY = 25;

enum helpPlacement { HELP_INSIDE_TOP_LEFT, HELP_INSIDE_RIGHT, HELP_LEFT_OF, HELP_RIGHT_OF };

int placementOf(int topic) {
    if (topic == HELP_SCREEN) return HELP_INSIDE_TOP_LEFT;
    if (topic == HELP_MAP) return HELP_INSIDE_RIGHT;
    if (topic <= HELP_MINILOG) return HELP_LEFT_OF;
    return HELP_RIGHT_OF;
}

Rect consoleRectOr(const XConsole* console, const Rect& fallback) {
    return console ? console->getRect() : fallback;
}

XConsole* helpParent() {
    return missionConsole ? static_cast<XConsole*>(missionConsole) : engine.getRootConsole();
}

/// The part of a rectangle on the screen; an empty one when none of it is.
Rect onScreen(const Rect& r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, kScreenW), y1 = std::min(r.y + r.h, kScreenH);
    return x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

/// The help stands in front of every console on the screen when it opens, the key list's "X" (a
/// layer above the list) among them: its bands darken all but the target, and nothing is drawn
/// over its panel.
int helpLayer() {
    int layer = kHelpLayer;
    if (const XRoot* root = engine.getRootConsole()) {
        const auto& layers = root->getLayers();
        for (size_t l = layers.size(); l-- > 0;)
            if (!layers[l].empty()) {
                layer = std::max(layer, static_cast<int>(l) + 1);
                break;
            }
    }
    return layer;
}

int measureLines(int width, const std::string& text) {
    XConsole* root = engine.getRootConsole();
    if (!root || width <= 0) return 0;
    return root->measureText(0, 0, width, 9999, ALIGN_LEFT, text);
}

}  // namespace

Rect helpTargetRect(int topic) {
    const Rect hud = consoleRectOr(hudConsole, Rect(122, 0, 38, 60));
    switch (topic) {
        case HELP_SCREEN:
            return Rect(0, 0, kScreenW, kScreenH);
        case HELP_MAP:
            return consoleRectOr(mapConsole, Rect(0, 0, 120, 60));
        case HELP_HUD_TOP:
            return Rect(hud.x, hud.y, hud.w, kHudTopRows);
        case HELP_HUD_MIDDLE:
            return Rect(hud.x, kHudMiddleY, hud.w, kHudMiddleRows);
        case HELP_HUD_BOTTOM:
            return Rect(hud.x, kHudBottomY, hud.w, minilogRect.y - kHudBottomY);
        case HELP_MINILOG:
            return consoleRectOr(minilogConsole,
                                 Rect(hud.x + minilogRect.x, minilogRect.y, minilogRect.w, minilogRect.h));
        case HELP_INVENTORY:
            return consoleRectOr(inventoryConsole, inventoryRect);
        case HELP_PROFILE:
            return profileRect;
        case HELP_COMBAT_LOG:
            return consoleRectOr(combatLogConsole, combatLogRect);
        case HELP_MEDKIT:
            return medkitRect;
        default:
            return Rect(0, 0, 0, 0);
    }
}

namespace {

/// The bands darken everything around the target as its console stands and the outline goes
/// round it, on the screen only: held off the screen's edges, the target would lose the head-up
/// display's outermost column and top row to a band and to the outline, which hid their letters.
void layHighlight(HelpLayout& l, const Rect& target) {
    const int x = target.x, y = target.y, w = target.w, h = target.h;
    if (w <= 0 || h <= 0) return;
    if (y > 0) l.bands.emplace_back(0, 0, kScreenW, y);
    if (y + h < kScreenH) l.bands.emplace_back(0, y + h, kScreenW, kScreenH - (y + h));
    if (x > 0) l.bands.emplace_back(0, y, x, h);
    if (x + w < kScreenW) l.bands.emplace_back(x + w, y, kScreenW - (x + w), h);
    for (const Rect& side : {Rect(x - 2, y - 1, w + 4, 1), Rect(x - 2, y + h, w + 4, 1), Rect(x - 2, y, 2, h),
                             Rect(x + w, y, 2, h)})
        if (const Rect shown = onScreen(side); shown.w > 0) l.outline.push_back(shown);
}

}  // namespace

HelpLayout helpLayout(int topic, const Rect& target, const std::string& text) {
    HelpLayout l;
    Rect t = target;
    if (t.x < 2) {
        t.x = 2;
        if (t.x + t.w < kScreenW - 2) t.w -= 2;
    }
    if (t.x + t.w >= kScreenW - 2) t.w = kScreenW - 2 - t.x;
    if (t.y < 1) {
        t.y = 1;
        if (t.y + t.h < kScreenH - 1) t.h -= 1;
    }
    if (t.y + t.h >= kScreenH - 1) t.h = kScreenH - 1 - t.y;
    l.target = t;
    layHighlight(l, onScreen(target));
    const int x = t.x, y = t.y, w = t.w;

    Rect& p = l.panel;
    p.y = y + 1;
    switch (placementOf(topic)) {
        case HELP_INSIDE_TOP_LEFT:
            l.rightMargin = 2;
            p.x = x;
            p.w = kPanelWidth;
            l.inside = true;
            break;
        case HELP_INSIDE_RIGHT:
            l.leftMargin = 2;
            p.x = x + w - kPanelWidth;
            p.w = kPanelWidth;
            l.inside = true;
            break;
        case HELP_LEFT_OF:
            l.leftMargin = 2;
            p.x = x - 60;
            p.w = std::min(x - 4, kPanelWidth);
            break;
        default:
            l.rightMargin = 2;
            p.x = x + w + 2;
            p.w = std::min(kScreenW - 2 - p.x, kPanelWidth);
            break;
    }
    // Measured at the width it is printed at: a narrower panel must not lose its last lines.
    p.h = measureLines(p.w - l.leftMargin - l.rightMargin, text) + 2;
    // On the panel's last row, which the text never reaches, as every window keeps its "X".
    l.closeButton = Pos2D(p.x + p.w - 4, p.y + p.h - 1);
    return l;
}

void showHelp(int topic) {
    if (topic < 0 || topic >= kHelpTopicCount) {
        logError("unknown helpTopicType (" + std::to_string(topic) + ")", "showHelp()");
        return;
    }
    if (helpHistory.size() < static_cast<size_t>(kHelpTopicCount)) helpHistory.resize(kHelpTopicCount, 0);
    helpHistory[static_cast<size_t>(topic)] = 1;
    const HelpText* help = helpTextAt(topic);
    const std::string text = help ? help->text : std::string();
    const HelpLayout l = helpLayout(topic, helpTargetRect(topic), text);
    if (l.panel.y + l.panel.h - 1 >= kScreenH - 1)
        logError("targetRect height stretches it beyond root bounds", "showHelp()");

    XConsole* parent = helpParent();
    const int layer = helpLayer();
    std::vector<Console*> companions;
    for (const Rect& band : l.bands) companions.push_back(new CHelpBkg(parent, band, layer));
    for (const Rect& side : l.outline) companions.push_back(new CHelpOutline(parent, side, layer));
    auto* panel = new CHelp(parent, l.panel, layer);
    // After the panel: drawn over it and the first to hear a click there.
    companions.push_back(new CHelpCloseButton(parent, l.closeButton, layer));
    panel->open(std::move(companions), l.leftMargin, l.rightMargin, l.inside, text);
}

// ---- CHelp

CHelp::CHelp(XConsole* parent, const Rect& panel, int layer)
    : Console(parent, panel, 0, false, layer), global_(helpConsole, this) {}

CHelp::~CHelp() {
    leaveInputDomain(std::exchange(domainTicket_, 0));
}

void CHelp::open(std::vector<Console*> companions, int leftMargin, int rightMargin, bool inside,
                 const std::string& text) {
    companions_ = std::move(companions);
    inside_ = inside;
    state_ = CONSOLE_OPENING;
    domainTicket_ = enterInputDomain(CMD_DOMAIN_HELP);
    printWrapped(leftMargin, 1, width_ - leftMargin - rightMargin, height_ - 2, ALIGN_LEFT, text);
    spawnNamedParticle("A_CHelp_VType");
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);
}

void CHelp::update() {
    if (hidden_) return;
    XTreeHold hold;
    switch (state_) {
        case CONSOLE_OPENING:
            if (!particles().update()) {
                state_ = CONSOLE_OPENING_2;
                spawnNamedParticle("A_CHelpOutline");
                for (Console* c : companions_) c->show();
                // The target shows faintly through a panel that stands inside it.
                if (inside_) setBackAlpha(kBandOpacity);
            }
            break;
        case CONSOLE_OPENING_2:
            if (!particles().update()) state_ = CONSOLE_SHOWN;
            break;
        case CONSOLE_SHOWN:
            particles().update();
            break;
        case CONSOLE_CLOSING:
            finishClosing();
            return;
        default:
            break;
    }
    updateChildren();
}

void CHelp::close() {
    state_ = CONSOLE_CLOSING;
    for (Console* c : companions_) c->close();
}

void CHelp::closeNow() {
    XTreeHold hold;
    close();
    finishClosing();
}

void CHelp::finishClosing() {
    leaveInputDomain(std::exchange(domainTicket_, 0));
    if (missionConsole && getParent() == missionConsole)
        missionConsole->removeHelp();
    else
        removeAll();
}

bool CHelp::input(const Command& command) {
    if (hidden_ || !isSettled()) return false;
    XTreeHold hold;
    if (inputChildren(command)) return true;
    if (command.id == CMD_HELP_CLOSE) {
        close();
        return true;
    }
    // A click on the panel is the panel's; every other command (the engine's own keys: pause,
    // full screen, screenshot, font sets) goes on to the consoles beneath and the engine.
    return !command.isKey() && isInside(command.pos);
}

void CHelp::removeAll() {
    XTreeHold hold;
    global_.release();
    XConsole* parent = getParent();
    if (!parent) return;
    for (Console* c : companions_) parent->removeChild(c);
    companions_.clear();
    parent->removeChild(this);
}

// ---- CHelpBkg

// The bands and the outline stand in the panel's layer, behind the panel and its "X" (made after
// them): in their parent's layer a band would darken that layer's consoles alone, and those drawn
// a layer up, such as the head-up display's minilog and "?", would stay bright in the dark.
CHelpBkg::CHelpBkg(XConsole* parent, const Rect& rect, int layer)
    : Console(parent, rect, 0, false, layer), createdAt_(gameTime) {
    state_ = CONSOLE_OPENING;
    fillBackColor(black);
    setBackAlpha(0.0f);
    setForeAlpha(0.0f);
}

void CHelpBkg::update() {
    if (hidden_) return;
    if (state_ == CONSOLE_OPENING || state_ == CONSOLE_OPENING_2) {
        particles().update();
        if (getBackAlpha() == kBandOpacity) {
            state_ = CONSOLE_SHOWN;
        } else {
            const int t = gameTime - createdAt_;
            if (t < kBandRampMs) {
                setBackAlpha(static_cast<float>(t) * kBandOpacity / static_cast<float>(kBandRampMs));
            } else {
                setBackAlpha(kBandOpacity);
                state_ = CONSOLE_SHOWN;
            }
        }
    }
    updateChildren();
}

// ---- CHelpOutline and the "X"

CHelpOutline::CHelpOutline(XConsole* parent, const Rect& rect, int layer)
    : Console(parent, rect, 0, true, layer) {}

void CHelpOutline::show() {
    setHidden(false);
    spawnNamedParticle("A_CHelpOutline");
}

CHelpCloseButton::CHelpCloseButton(XConsole* parent, const Pos2D& pos, int layer)
    : CTextButton(parent, pos, 1, "X", 1, ALIGN_LEFT, true) {
    // It stands on the panel's last row: in the panel's layer, in front of it.
    if (XRoot* root = engine.getRootConsole()) root->raiseConsole(this, layer);
}

void CHelpCloseButton::show() {
    setHidden(false);
    spawnNamedParticle("A_CHelpCloseButton");
}

bool CHelpCloseButton::input(const Command& command) {
    if (hidden_ || command.id != CMD_BUTTON_M) return false;
    if (helpConsole) helpConsole->close();
    return true;
}

bool CHelpCloseButton::hoverBegin() {
    hoverGlowBegin("HELP_HOV");
    return true;
}

void CHelpCloseButton::hoverEnd() {
    hoverGlowEnd("HELP_HOV");
}
