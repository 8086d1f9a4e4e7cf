/*
 * Shows one group of the key help in a window of its own. openCommands places the window and
 * starts its opening, the rows are drawn when the opening has ended, and the close command leads
 * through close() to closingEnded, which takes the window out of its parent. The columns and rows
 * used in drawContent rest on the sizes measured by the command help functions, so the two have to
 * change together.
 */
#include "game/commands_window.h"

#include "data/positions.h"
#include "effects/particle2d_data.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/battle_windows.h"
#include "game/command_help.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/widgets.h"
#include "toolkit/log.h"

namespace {

constexpr int kCommandsLayer = 20;
constexpr int kDividerGlyph = 128;

/// The rectangle of the window a group explains, in screen cells; false for the whole screen.
bool commandsAnchor(int group, Rect& out) {
    // An existing console gives its actual rectangle. Without one, groups 3 and 4 fall back on
    // their fixed rectangles, while group 6 has none and is centred on the whole screen. Group 5
    // uses its fixed rectangle in either case.
    const Console* console = nullptr;
    switch (group) {
        case 3:
            console = inventoryConsole;
            out = inventoryRect;
            break;
        case 4:
            console = combatLogConsole;
            out = combatLogRect;
            break;
        case 5:
            out = medkitRect;
            break;
        case 6:
            console = abilitiesConsole;
            if (!console) return false;
            break;
        default:
            return false;
    }
    if (console) out = console->getRect();
    return true;
}

// Without a mission console the window hangs on the root console, so the help can also be opened
// then.
XConsole* commandsParent() {
    return missionConsole ? static_cast<XConsole*>(missionConsole) : engine.getRootConsole();
}

}  // namespace

Rect commandsWindowRect(int group) {
    int w = commandHelpWidths(group);
    // The measured width is odd, 2 x n + 9, so one column is added: targeting goes from 51 to 52,
    // which puts the divider at column 26.
    if (w % 2 != 0) ++w;
    const int h = commandHelpHeight(group);
    Rect r(0, 0, w, h);
    Rect anchor;
    if (group == 0) return r;
    if (!commandsAnchor(group, anchor)) anchor = Rect(0, 0, 160, 60);
    r.x = anchor.x + centerOffset(w, anchor.w);
    r.y = anchor.y + centerOffset(h, anchor.h);
    return r;
}

void openCommands(int group) {
    // drawContent indexes the table with this number unchecked, so a bad group has to be stopped
    // here.
    if (group < 0 || group >= static_cast<int>(commandHelpTable.size())) {
        logError("unknown command help group (" + std::to_string(group) + ")", "openCommands()");
        return;
    }
    auto* window = new CCommands(commandsParent(), group, commandsWindowRect(group));
    window->show();
}

CCommands::CCommands(XConsole* parent, int group, const Rect& rect)
    : CWindow(parent, rect, 0, kCommandsLayer, "CCommands", CMD_DOMAIN_COMMANDS),
      group_(group),
      global_(commandsConsole, this) {
    setHidden(false);
    fillBackColor(back_);
    // Belongs to the opened window only: openingEnded reveals it after the rows are drawn.
    closeButton_ = new CCloseButton(this, closeButtonColor);
}

bool CCommands::windowCommand(const Command& command) {
    if (command.id != CMD_CMD_CLOSE) return false;
    close();
    return true;
}

bool CCommands::openingEnded() {
    drawContent();
    if (closeButton_) closeButton_->setHidden(false);
    return true;
}

void CCommands::closingEnded() {
    // The global goes now: the window is only deleted once the walk under way has ended.
    global_.release();
    removeFromParent();
}

void CCommands::drawContent() {
    const int mid = width_ / 2;
    for (int row = 1; row <= height_ - 2; ++row) setGlyph(mid, row, kDividerGlyph, green0);
    const Particle2D::ParticleData* commandParticle = nullptr;
    const Particle2D::ParticleData* headerParticle = nullptr;
    // Both particles are needed before any text is printed; if one is missing, the window shows
    // only its divider.
    if (!getParticle2D("CCom_Command", commandParticle) || !getParticle2D("CCom_Header", headerParticle))
        return;
    const std::vector<CommandHelpRow>& rows = commandHelpTable[static_cast<size_t>(group_)];
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommandHelpRow& row = rows[i];
        if (row.first.empty()) continue;
        // Row 0 stands right below the frame. As the height is the row count + 2, the last row
        // lands on height - 2, where the divider ends too.
        const int y = 1 + static_cast<int>(i);
        const bool header = row.second.empty();
        if (header) {
            print(mid + 2, y, ALIGN_LEFT, row.first);
        } else {
            print(mid - 2, y, ALIGN_RIGHT, row.first);
            print(mid + 2, y, ALIGN_LEFT, row.second);
        }
        const Particle2D::ParticleData* particle = header ? headerParticle : commandParticle;
        // One column stays free on each side of the divider. At width 52 the particles cover
        // columns 1 to 24 and 28 to 50.
        for (int x = 1; x <= mid - 2; ++x) spawnParticleAt(particle, Pos2D(x, y));
        for (int x = mid + 2; x <= width_ - 2; ++x) spawnParticleAt(particle, Pos2D(x, y));
    }
}
