#include "game/hud.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "battlescape/battle.h"
#include "data/item_data.h"
#include "engine/command.h"
#include "engine/mouse.h"
#include "game/map_view.h"
#include "game/minilog.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/mission_brief.h"
#include "interface/widgets.h"
#include "interface/window_services.h"
#include "toolkit/game_time.h"
#include "world/ai/entity_panic.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

// The panel starts one map cell (two screen columns) right of the map's last column, so a unit or
// an object there never runs into the panel's text; it keeps the screen's right edge.
constexpr int kHudWidth = 19, kHudHeight = 60, kHudX = 122;
constexpr int kHudFont = 1;
constexpr int kMapCommandGroupOfHud = 1;
constexpr int kHudHelpTopics[] = {HELP_HUD_TOP, HELP_HUD_MIDDLE, HELP_HUD_BOTTOM, HELP_MINILOG};
constexpr size_t kMaxItemsListed = 5;
/// The unit's state line, and the worn armour's name below it (a row further down while the
/// states take two rows; the level list starts at row 20).
constexpr int kStateRow = 17, kArmourRow = 18;

Faction* hudFocusFaction() {
    if (mapView && mapView->getFocusFaction()) return mapView->getFocusFaction();
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

std::string posText(const Pos3D& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

/// The lines a cell shows in the orientation block: a head ("Pos=", the cell's name, the prop or
/// " "), the names of the items lying there, and a tail (the blank line after the unit's cell,
/// the seen unit and its hands on the pointer's). Only the item lines give way to the room.
struct CellBlock {
    std::vector<std::string> head, items, tail;

    int fixedRows() const { return static_cast<int>(head.size() + tail.size()); }
    /// One row an item, five at most.
    int itemRowsWanted() const { return static_cast<int>(std::min(items.size(), kMaxItemsListed)); }
    /// The item lines in `rows` rows: every name when they fit, else the names before a last
    /// line " +N more" counting the items left unnamed, so that a pile cut short says so.
    std::vector<std::string> lines(int rows) const {
        std::vector<std::string> out = head;
        const size_t n = items.size(), room = static_cast<size_t>(std::max(rows, 0));
        if (n <= room) {
            out.insert(out.end(), items.begin(), items.end());
        } else if (room > 0) {
            out.insert(out.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(room - 1));
            out.push_back(" +" + std::to_string(n - (room - 1)) + " more");
        }
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
};

const Prop* shownProp(const Cell& cell) {
    const Prop* prop = cell.getProp().get();
    return prop && !prop->isHiddenInView() ? prop : nullptr;
}

/// "Pos=" and the cell's name, prop line and items, in the cell's order (the top one first).
CellBlock cellBlock(const std::string& posLine, const Cell* cell) {
    CellBlock block;
    block.head.push_back(posLine);
    if (!cell) return block;
    block.head.push_back(cell->getName());
    const Prop* prop = shownProp(*cell);
    block.head.push_back(prop ? prop->getName() : " ");
    for (Handle<Item> h : cell->getItems())
        if (const Item* item = h.get()) block.items.push_back(" " + item->getName(kHudWidth - 1));
    return block;
}

CellBlock unitCellBlock(const Entity& unit) {
    const Pos3D p = unit.getOrigin();
    const int facing = unit.getFacing();
    const std::string pos =
        "Pos=" + posText(p) + " (" + (facing >= 0 && facing < 10 ? directionNames[facing] : "") + ")";
    const Cell* cell = cellMap.inBounds(p.x, p.y, p.z) ? cellMap.at(p.x, p.y, p.z).get() : nullptr;
    CellBlock block = cellBlock(pos, cell);
    // The pointer's block keeps a blank line above it after a prop or items too (a bare cell's
    // prop line is that blank).
    if (cell && (shownProp(*cell) || !block.items.empty())) block.tail.emplace_back();
    return block;
}

/// The pointer's cell, with the unit of another side standing there that the focus side sees.
CellBlock pointedCellBlock(const Pos3D& p, const Faction* focus) {
    const Cell* cell = cellMap.at(p.x, p.y, p.z).get();
    CellBlock block = cellBlock("Pos=" + posText(p), cell);
    const Entity* e = cell ? cell->getEntity().get() : nullptr;
    if (e && focus && e->getFaction().get() != focus && focus->seesEntity(e->getHandle())) {
        block.tail.push_back(e->getName());
        for (int hand = 1; hand <= 2; ++hand) {
            const Item* item = e->getHeldItem(hand).get();
            if (item && item->getData() && item->getData()->slotUseType != 2)
                block.tail.push_back(" " + item->getName(kHudWidth - 1));
        }
    }
    return block;
}

/// The item rows of the unit's and the pointer's cells when both lists do not fit in `room`:
/// half each, the odd row to the pointer's (what the player looks at now), and what one list
/// leaves to the other.
std::pair<int, int> shareItemRows(int own, int pointed, int room) {
    if (own + pointed <= room) return {own, pointed};
    room = std::max(room, 0);
    const int pointedRows = std::min(pointed, room - std::min(own, room / 2));
    return {std::min(own, room - pointedRows), pointedRows};
}

}  // namespace

CHud::CHud(XConsole* parent) : Console(parent, kHudWidth, kHudHeight, kHudX, 0, kHudFont, true, -1) {
    minilog_ = new CMinilog(this);
    commandsButton_ = new CCommandsButton(this, commandsButtonColor, kMapCommandGroupOfHud);
    commandsButton_->setHidden(false);
}

bool CHud::input(const Command& command) {
    if (hidden_) return false;
    if (inputChildren(command)) return true;
    if (battleScape && battleScape->isInputBlocked()) return false;
    if (!mapView) return false;
    if (command.id == CMD_Z_UP) {
        mapView->zViewUp();
        return true;
    }
    if (command.id == CMD_Z_DOWN) {
        mapView->zViewDown();
        return true;
    }
    return false;
}

void CHud::update() {
    if (hidden_) return;
    if (state_ == CONSOLE_OPENING || state_ == CONSOLE_OPENING_2) {
        state_ = CONSOLE_SHOWN;
        shownTime_ = gameTime;
    }
    if (state_ == CONSOLE_SHOWN) {
        if ((!briefConsole || briefConsole->isHidden()) && !helpConsole)
            for (int topic : kHudHelpTopics)
                if (isFirstUseHelpDue(topic, shownTime_)) windowServices().showHelp(topic);
        particles().update();
    } else if (state_ == CONSOLE_CLOSING) {
        if (!particles().update()) {
            state_ = CONSOLE_IDLE;
            hidden_ = true;
        }
    }
    updateChildren();
}

void CHud::show() {
    state_ = CONSOLE_OPENING;
    hidden_ = false;
    shownTime_ = 0;
    if (minilog_) minilog_->open(-1);
    if (commandsButton_) commandsButton_->setHidden(false);
}

void CHud::close() {
    state_ = CONSOLE_CLOSING;
    spawnNamedParticle("A_Static");
    if (minilog_) minilog_->close();
    // The closing panel draws its static alone; the screen would still show the "?" drawn
    // last, over the static, until the panel is hidden.
    if (commandsButton_) commandsButton_->setHidden(true);
}

void CHud::render() {
    if (hidden_) return;
    if (state_ != CONSOLE_SHOWN) {
        particles().render();
        return;
    }
    clear();
    setForeColor(green3);
    setBackColor(black);
    Pos2D mouse;
    const bool mouseOnMap = mapView && mapView->getMouseCell(mouse);
    Faction* focus = hudFocusFaction();
    Faction* current = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    Entity* acting = current ? current->getActor().get() : nullptr;

    if (current != focus) {
        renderTitle(0);
        print(0, 22, "  HIDDEN MOVEMENT");
        print(0, 23, "        " + std::string(static_cast<size_t>((gameTime / 1000) % 5), '.'));
        renderChildren();
        return;
    }
    const bool targeting = mapView && mapView->getInputMode() == CMD_DOMAIN_BS_TARGETING;
    setForeColor(targeting ? red3 : green3);
    renderUnitPanel(targeting, acting ? acting->getHandle() : Handle<Entity>(), 0);
    setForeColor(targeting ? red3 : green3);
    setBackColor(black);
    const int armourRow = acting ? renderUnitState(*acting) : kArmourRow;
    if (debugMode)
        renderDebugRows(acting, mouseOnMap, mouse);
    else
        renderOrientation(acting, mouseOnMap, mouse, armourRow);
    particles().render();
    renderChildren();
}

int CHud::renderUnitState(Entity& unit) {
    const auto coloured = [](int value) {
        if (value == 0) return std::string("0");
        inlineColors[0] = red3;
        return "\\f0\\" + std::to_string(value) + "\\x\\";
    };
    if (inlineColors.empty()) inlineColors.resize(1);
    print(0, 15, "Stun=" + coloured(unit.getStun()));
    int wounds = 0;
    for (int32_t w : unit.getWounds()) wounds += w;
    print(0, 16, "Wounds=" + coloured(wounds));
    std::vector<std::string> states;
    if (unit.getPanicType() != 0 && unit.getPanicType() < 4)
        states.push_back(panicTypeNames[unit.getPanicType()]);
    if (unit.isKneeling()) states.push_back("Kneeling");
    if (unit.isFlying()) states.push_back("Flying");
    if (unit.isSmashing()) states.push_back("Smashing");
    // Joined by ", ", the states wrap after a comma where the next would pass the panel's edge:
    // a panicked soldier kneeling in smashing mode has 28 characters to show.
    int row = kStateRow;
    std::string line;
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string word = states[i] + (i + 1 < states.size() ? "," : "");
        if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(kHudWidth)) {
            print(0, row++, line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) print(0, row++, line);
    return std::max(row, kArmourRow);
}

void CHud::renderOrientation(Entity* acting, bool mouseOnMap, const Pos2D& mouse, int armourRow) {
    Faction* focus = hudFocusFaction();
    if (acting) {
        if (const Item* armor = acting->getArmor().get()) print(0, armourRow, armor->getName());
    }
    const int depth = cellMap.getSizeZ();
    std::vector<int> hostiles(static_cast<size_t>(std::max(depth, 0)), 0);
    if (focus) {
        std::vector<Handle<Entity>> units;
        focus->getVisibleSpotted(units);
        for (Handle<Entity> h : focus->getMembers()) units.push_back(h);
        for (Handle<Entity> h : units) {
            const Entity* e = h.get();
            if (!e || !focus->isHostileTo(e->getFaction())) continue;
            const int z = e->getOrigin().z;
            if (z >= 0 && z < depth) ++hostiles[static_cast<size_t>(z)];
        }
    }
    const int zView = mapView ? mapView->getZView() : 0;
    const bool orders = !mapView || mapView->getInputMode() == CMD_DOMAIN_BS;
    for (int z = depth - 1; z >= 0; --z) {
        const int row = 20 + (depth - 1 - z);
        const int count = hostiles[static_cast<size_t>(z)];
        print(0, row, " " + std::to_string(z) + " " + std::to_string(count));
        if (z == zView) setBackColorRow(0, row, kHudWidth, orders ? green0 : red0);
        if (count != 0) setForeColorRow(2, row, kHudWidth - 2, red5);
    }
    // The unit's cell and the pointer's end above the minilog, which would hide what lies under
    // it: when they do not fit, their item lists give up rows and say how many items they leave
    // out.
    CellBlock own, pointed;
    if (acting) own = unitCellBlock(*acting);
    if (mouseOnMap && cellMap.inBounds(mouse.x, mouse.y, zView)) {
        const Matrix3D<uint8_t>* known = focus ? focus->getExploredMap() : nullptr;
        if (!known || known->at(mouse.x, mouse.y, zView))
            pointed = pointedCellBlock(Pos3D(mouse.x, mouse.y, zView), focus);
    }
    int row = 21 + depth;
    const int below = minilog_ ? minilog_->getPos().y : getHeight();
    const auto [ownRows, pointedRows] = shareItemRows(own.itemRowsWanted(), pointed.itemRowsWanted(),
                                                      below - row - own.fixedRows() - pointed.fixedRows());
    for (const std::string& line : own.lines(ownRows))
        if (row < below) print(0, row++, line);
    for (const std::string& line : pointed.lines(pointedRows))
        if (row < below) print(0, row++, line);
    if (battleScape) {
        print(0, 58, "Round=" + std::to_string(battleScape->getRound()));
        print(10, 58, "Hour=" + std::to_string(battleScape->getHourOfDay()));
    }
}
