#pragma once
// The head-up display: the panel right of the map view. It reads the battle, the acting unit and
// the map view's aim and previews every frame and changes none of them: the release title, the
// acting unit with its hands and bars (or the aim's readout while targeting), its state, the
// levels with the hostiles seen on each, what lies under the unit and under the pointer, the
// round and hour; a hidden-movement screen during other sides' turns; debug rows in debug mode.

#include <cstdint>
#include <limits>

#include "interface/console.h"
#include "toolkit/handles.h"

class CMinilog;
class CCommandsButton;
class Entity;
class Item;
class CMap;
class SpecialAbilityData;

class CHud : public Console {
public:
    /// 20 cells wide and 60 high at (120, 0) in font 1, hidden; with the minilog and a "?".
    explicit CHud(XConsole* parent);

    bool input(const Command& command) override;
    void update() override;
    void render() override;
    void show() override;
    void close() override;

    /// The upper block, rows first .. first + 13: the aim's readout or the unit and its hands.
    void renderUnitPanel(bool targeting, Handle<Entity> unit, int firstRow);
    int32_t getShownTime() const { return shownTime_; }

private:
    /// The title with the release label at row r, and a rule the panel's width under it.
    void renderTitle(int r);
    void renderAimReadout(Entity& unit, int r);
    void renderHands(Entity& unit, int r);
    /// Stun, wounds and the state line, wrapped to the panel; the row the armour's name takes.
    int renderUnitState(Entity& unit);
    void renderOrientation(Entity* acting, bool mouseOnMap, const Pos2D& mouse, int armourRow);
    void renderDebugRows(Entity* acting, bool mouseOnMap, const Pos2D& mouse);

    int32_t shownTime_ = 0;
    CMinilog* minilog_ = nullptr;
    CCommandsButton* commandsButton_ = nullptr;
};

/// drawAttributeBar's value when the bar shows the unit's current value.
inline constexpr int kBarCurrentValue = std::numeric_limits<int>::min();
/// One attribute bar 20 cells wide at (x, y): every cell stands for 5 points. The TU bar shows a
/// reservation in red over its first cells.
void drawAttributeBar(XConsole& console, int x, int y, const Entity& unit, int attribute,
                      int value = kBarCurrentValue);
/// The readout of an ability being aimed, from firstRow + 2: the aimed item's or the ability's
/// name, its TU and EN costs, "T=" and what the cursor targets by the ability's trigger type,
/// and "(Select Destination)" while it waits for its second target.
void drawAbilityReadout(XConsole& console, const Entity& unit, const SpecialAbilityData& ability,
                        const CMap& map, int firstRow);
/// Inline colour slot 0 by how full the item is: red up to a quarter, yellow up to a half, else
/// green; an item whose full count is 0 counts as empty.
void setAmmoInlineColor(Handle<Item> item);
