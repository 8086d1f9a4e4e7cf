#include "game/hud.h"

#include <string>

#include "battlescape/battle.h"
#include "data/item_data.h"
#include "engine/command.h"
#include "engine/mouse.h"
#include "game/map_view.h"
#include "game/minilog.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/mission_brief.h"
#include "interface/program_texts.h"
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

Faction* hudFocusFaction() {
    if (mapView && mapView->getFocusFaction()) return mapView->getFocusFaction();
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

/// "Pos=" lines: the cell's name, the prop or " ", then up to five items. True when the last
/// line is the blank of a cell without prop and items.
bool listCell(XConsole& hud, int& row, const Cell& cell) {
    hud.print(0, row++, cell.getName());
    const Prop* prop = cell.getProp().get();
    const bool propShown = prop && !prop->isHiddenInView();
    hud.print(0, row++, propShown ? prop->getName() : " ");
    size_t n = 0;
    for (Handle<Item> h : cell.getItems()) {
        if (n == kMaxItemsListed) break;
        if (const Item* item = h.get()) {
            hud.print(0, row++, " " + item->getName(kHudWidth - 1));
            ++n;
        }
    }
    return !propShown && n == 0;
}

std::string posText(const Pos3D& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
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
}

void CHud::close() {
    state_ = CONSOLE_CLOSING;
    spawnNamedParticle("A_Static");
    if (minilog_) minilog_->close();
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
        print(0, 0, "Quarrow ALPHA DEMO -" + releaseLabel);
        print(0, 1, "--------------------");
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
    if (acting) renderUnitState(*acting);
    if (debugMode)
        renderDebugRows(acting, mouseOnMap, mouse);
    else
        renderOrientation(acting, mouseOnMap, mouse);
    particles().render();
    renderChildren();
}

void CHud::renderUnitState(Entity& unit) {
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
    std::string state;
    const auto add = [&state](const std::string& s) { state += (state.empty() ? "" : ", ") + s; };
    if (unit.getPanicType() != 0 && unit.getPanicType() < 4) add(panicTypeNames[unit.getPanicType()]);
    if (unit.isKneeling()) add("Kneeling");
    if (unit.isFlying()) add("Flying");
    if (unit.isSmashing()) add("Smashing");
    if (!state.empty()) print(0, 17, state);
}

void CHud::renderOrientation(Entity* acting, bool mouseOnMap, const Pos2D& mouse) {
    Faction* focus = hudFocusFaction();
    if (acting) {
        if (const Item* armor = acting->getArmor().get()) print(0, 18, armor->getName());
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
    int row = 21 + depth;
    if (acting) {
        const Pos3D p = acting->getOrigin();
        const int facing = acting->getFacing();
        print(0, row++,
              "Pos=" + posText(p) + " (" + (facing >= 0 && facing < 10 ? directionNames[facing] : "") + ")");
        if (cellMap.inBounds(p.x, p.y, p.z))
            if (const Cell* cell = cellMap.at(p.x, p.y, p.z).get())
                // The pointer's block keeps a blank line above it after a prop or items too.
                if (!listCell(*this, row, *cell)) ++row;
    }
    if (mouseOnMap && cellMap.inBounds(mouse.x, mouse.y, zView)) {
        const Matrix3D<uint8_t>* known = focus ? focus->getExploredMap() : nullptr;
        if (!known || known->at(mouse.x, mouse.y, zView)) {
            print(0, row++, "Pos=" + posText(Pos3D(mouse.x, mouse.y, zView)));
            if (const Cell* cell = cellMap.at(mouse.x, mouse.y, zView).get()) {
                listCell(*this, row, *cell);
                const Entity* e = cell->getEntity().get();
                if (e && focus && e->getFaction().get() != focus && focus->seesEntity(e->getHandle())) {
                    print(0, row++, e->getName());
                    for (int hand = 1; hand <= 2; ++hand) {
                        const Item* item = e->getHeldItem(hand).get();
                        if (item && item->getData() && item->getData()->slotUseType != 2)
                            print(0, row++, " " + item->getName(kHudWidth - 1));
                    }
                }
            }
        }
    }
    if (battleScape) {
        print(0, 58, "Round=" + std::to_string(battleScape->getRound()));
        print(10, 58, "Hour=" + std::to_string(battleScape->getHourOfDay()));
    }
}
