// The head-up display's upper block: the aim's readout while targeting, else the unit with its
// hands; then its four bars.
#include <algorithm>
#include <string>

#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/program_texts.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"

namespace {

constexpr int kBarWidth = 19;  ///< the panel's width
// Integer division by this rounds down, so a partly filled cell isn't drawn: a value of 34 fills 6
// cells, and anything below 5 fills none.
constexpr int kPointsPerCell = 5;

/// " " + the name, or the name alone when the blank would push its end off the panel.
std::string indented(const std::string& name) {
    // An 18-letter name still gets its blank and ends on the last of the 19 cells; a 19-letter one
    // goes without.
    return name.size() + 1 > static_cast<size_t>(kBarWidth) ? name : " " + name;
}

/// The families of the twelve attribute bars, by attribType.
const XColor* barShade(int attribute, int shade) {
    static const XColor* const families[][3] = {
        {&green0, &green2, &green5},
        {&amber0, &amber2, &amber5},
        {&red0, &red2, &red5},
        {&amber0, &amber2, &amber5},
        {&purple0, &purple2, &purple5},
        {&purple0, &purple2, &purple5},
        {&sky0, &sky2, &sky5},
        {&cyan0, &cyan2, &cyan5},
        {&azure0, &azure2, &azure5},
        {&magenta0, &magenta2, &magenta5},
        {&fuchsia0, &fuchsia2, &fuchsia5},
        {&orange0, &orange2, &orange5},
    };
    // An attribute outside 0 to 11 borrows the first family's colours rather than reading past the
    // table.
    const int a = attribute >= 0 && attribute < 12 ? attribute : 0;
    // Callers ask for shade 0, 2 or 5, and this maps them to columns 0, 1 and 2; any other number
    // gives the last column.
    return families[a][shade == 0 ? 0 : shade == 2 ? 1 : 2];
}

// Names what an attack on the target would be aimed at, by the battle's own classification. A unit
// or prop that turns out to be missing breaks out of the switch and falls back to the cell's name,
// as do the other classes. Without a battle, or with the target off the map, the name is empty.
std::string targetNameAt(const Entity& unit, const Pos3D& target) {
    if (!battleScape || !cellMap.inBounds(target)) return "";
    const Cell* cell = cellMap.at(target.x, target.y, target.z).get();
    switch (battleScape->classifyTarget(unit.getHandle(), target)) {
        case 1:
            if (cell && cell->getEntity().get()) return cell->getEntity()->getName();
            break;
        case 2:
            if (cell && cell->getProp().get()) return cell->getProp()->getName();
            break;
        case 4:
            return "Air";
        default:
            break;
    }
    return cell ? cell->getName() : "";
}

/// The cost of the aimed attack in TU: the throw cost, else the mode's share of the maximum.
int aimCost(const Entity& unit, const Item* item, int mode) {
    // The throw is handled before the item checks because its cost comes from the unit alone; the
    // modes below index the item's cost table and need both an item and a mode within that table.
    if (mode == ATTACK_MODE_THROW) return unit.getThrowCost();
    if (!item || !item->getData() || mode < 0 || mode >= kItemAttackModes) return 0;
    return unit.getPercentOfMaxTU(item->getData()->tuCost[static_cast<size_t>(mode)]);
}

}  // namespace

void setAmmoInlineColor(Handle<Item> item) {
    if (inlineColors.empty()) inlineColors.resize(1);
    const Item* it = item.get();
    // A null item or one without data also gets a full count of 0, and that is what keeps the line
    // below from reading the count through a null pointer.
    const int full = it && it->getData() ? it->getData()->count : 0;
    // A full count of 0 would divide by zero: such an item counts as empty.
    const float f = full == 0 ? 0.0f : static_cast<float>(it->getCount()) / static_cast<float>(full);
    // Both limits are inclusive: with a full count of 20, 5 left is red, 10 is yellow and 11 is
    // green.
    inlineColors[0] = f <= 0.25f ? red3 : f <= 0.5f ? yellow3 : green3;
}

void drawAttributeBar(XConsole& console, int x, int y, const Entity& unit, int attribute, int value) {
    // The marker is the lowest int and not 0 or -1, because a caller may pass a previewed value
    // that is zero or negative.
    if (value == kBarCurrentValue) value = unit.getAttribCurrent(attribute);
    const int max = unit.getAttribMax(attribute);
    const int width = console.getWidth();
    console.setBackColorRow(x, y, kBarWidth, black);
    // The rows are painted over one another, so the order matters: black for the whole bar, shade
    // 0 up to the maximum, then shade 2 up to the value. A maximum of 60 with a value of 35 gives
    // 12 cells, the first 7 of them in shade 2. Negative numbers are raised to 0 for the width
    // only; the printed number keeps its sign.
    console.setBackColorRow(x, y, std::min(std::max(max, 0) / kPointsPerCell, width),
                            *barShade(attribute, 0));
    console.setBackColorRow(x, y, std::min(std::max(value, 0) / kPointsPerCell, width),
                            *barShade(attribute, 2));
    console.setForeColor(*barShade(attribute, 5));
    console.print(x, y, attribTypeShortNames[attribute]);
    const std::string number = std::to_string(value);
    const int cells = value / kPointsPerCell;
    // The number stands just past the filled cells, but no nearer than cell 3, to leave room for
    // the short name. When it would run past the bar it is right-aligned on the last cell instead:
    // 85 fills 17 cells and its two digits end exactly at 19, while 90 fills 18 and is moved back.
    if (cells + static_cast<int>(number.size()) <= kBarWidth)
        console.print(x + std::max(3, cells), y, number);
    else
        console.print(x + kBarWidth - 1, y, ALIGN_RIGHT, number);
    int reserved = 0, mode = 0;
    Handle<Item> weapon;
    // Only the TU bar asks for a reservation; the call fills in the reserved points, the mode and
    // the weapon, and its result says whether there is one.
    if (attribute == ATTRIB_TU && unit.getTimeReservation(reserved, mode, weapon)) {
        std::string text =
            std::string(1, attackModeNames[mode][0]) + "/" + (weapon.get() ? weapon->getName() : "");
        const int w = reserved / kPointsPerCell;
        console.setBackColorRow(x, y, w, red2);
        // The text is cut to the red cells so that it doesn't spill onto the rest of the bar: 23
        // reserved points make 4 red cells and leave 4 characters. It comes after the short name
        // and overwrites it.
        text.resize(static_cast<size_t>(std::clamp(w, 0, static_cast<int>(text.size()))));
        console.setForeColor(red5);
        console.print(x, y, text);
    }
    // The foreground is left at green3 and not at what the caller had set, so a caller that needs
    // its own colour must save and restore it.
    console.setForeColor(green3);
}

void CHud::renderTitle(int r) {
    // Short enough for the release label to show whole: "Quarrow ALPHA DEMO -" alone filled the
    // panel's 19 cells and more.
    print(0, r, "Quarrow ALPHA -" + releaseLabel);
    print(0, r + 1, std::string(static_cast<size_t>(getWidth()), '-'));
}

// Fills the block from the top down: title and rule on r and r + 1, the readout or hands on r + 2
// to r + 9, the four bars on r + 10 to r + 13. Without a unit only the title is drawn.
void CHud::renderUnitPanel(bool targeting, Handle<Entity> unitHandle, int r) {
    renderTitle(r);
    Entity* unit = unitHandle.get();
    if (!unit) return;
    const XColor text = getForeColor();
    const CMap* map = mapView;
    // Targeting mode 6 is the ability aim and has its own readout. With no ability chosen yet,
    // just the aimed item's name is shown, if there is one.
    if (targeting && map && map->targetingMode == 6) {
        const SpecialAbilityData* ability = map->abilityUse ? map->abilityUse->chosen().data : nullptr;
        if (ability)
            drawAbilityReadout(*this, *unit, *ability, *map, r);
        else if (const Item* item = map->targetingItem.get())
            print(0, r + 2, item->getName());
    } else if (targeting && map)
        renderAimReadout(*unit, r);
    else
        renderHands(*unit, r);
    const int attribs[] = {ATTRIB_TU, ATTRIB_EN, ATTRIB_HP, ATTRIB_MO};
    for (int j = 0; j < 4; ++j) {
        int value = kBarCurrentValue;
        // While an attack is aimed, the TU bar previews what would be left after it: 60 TU and a
        // cost of 25 show as 35. The result may be negative when the unit can't afford the attack.
        // Ability aiming is left out because aimCost knows only attack modes.
        if (j == 0 && targeting && map && map->targetingMode != 6)
            value = unit->getAttribCurrent(ATTRIB_TU) -
                    aimCost(*unit, map->targetingItem.get(), map->targetingMode);
        drawAttributeBar(*this, 0, r + 10 + j, *unit, attribs[j], value);
    }
    setForeColor(text);
}

void drawAbilityReadout(XConsole& console, const Entity& unit, const SpecialAbilityData& abilityData,
                        const CMap& map, int r) {
    const SpecialAbilityData* ability = &abilityData;
    const Item* item = map.targetingItem.get();
    if (item)
        console.print(0, r + 2, item->getName());
    else
        console.print(0, r + 2, ability->name.empty() ? ability->tag : ability->name);
    console.print(0, r + 3, "TU: " + std::to_string(ability->getTriggerUseTimeCost(unit.getHandle())));
    console.print(0, r + 4, "EN: " + std::to_string(ability->EN_COST));
    // An x of -1 means the cursor has no cell yet; the name and costs still show, but the "T=" row
    // is left out.
    if (map.abilityCursor.x != -1) {
        std::string target;
        const Pos3D& c = map.abilityCursor;
        const Cell* cell = cellMap.inBounds(c) ? cellMap.at(c.x, c.y, c.z).get() : nullptr;
        const size_t areaCells = map.abilityArea.size();
        // Here -1 is the value for a valid target; any other value hides the target's name.
        if (map.abilityValidity != -1) {
            target = "N/A (Invalid)";
        } else {
            switch (ability->triggerType) {
                case SA_TRIGGER_CAST_ON_ENT:
                case SA_TRIGGER_USE_ON_ENT:
                    if (ability->RADIUS != 0)
                        target = std::to_string(areaCells) + " units";
                    else if (cell && cell->getEntity().get())
                        target = cell->getEntity()->getName();
                    break;
                case SA_TRIGGER_CAST_ON_PROP:
                case SA_TRIGGER_USE_ON_PROP:
                    if (ability->RADIUS != 0)
                        target = std::to_string(areaCells) + " terrain objects";
                    else if (cell && cell->getProp().get())
                        target = cell->getProp()->getName();
                    break;
                case SA_TRIGGER_CAST_ON_ITEM:
                case SA_TRIGGER_USE_ON_ITEM:
                    // With a METHOD other than 0 the target is the items lying on the map. With 0
                    // the pointed cell doesn't matter: the target is the aimed item, else what the
                    // first hand holds, else the second.
                    if (ability->METHOD != 0) {
                        if (ability->RADIUS != 0) {
                            size_t n = 0;
                            // This sums the items over the area, so three cells holding 2, 0 and 5
                            // items read "7 items". The other radius cases print the number of
                            // entries in the area itself.
                            for (const Pos3D& p : map.abilityArea)
                                if (cellMap.inBounds(p))
                                    if (const Cell* a = cellMap.at(p.x, p.y, p.z).get())
                                        n += a->getItems().size();
                            target = std::to_string(n) + " items";
                        } else if (cell && cell->getTopItem().get()) {
                            target = cell->getTopItem()->getName();
                        }
                    } else if (item) {
                        target = item->getName();
                    } else if (const Item* held = unit.getHeldItem(1).get()) {
                        target = held->getName();
                    } else if (const Item* other = unit.getHeldItem(2).get()) {
                        target = other->getName();
                    }
                    break;
                case SA_TRIGGER_CAST_ON_CELL:
                case SA_TRIGGER_USE_ON_CELL:
                    // The projectile test comes before the radius test, so a shot with a blast
                    // radius names what it is aimed at and not the number of spaces.
                    if (ability->hasEffectType(SA_EFFECT_PROJ_SHOOT))
                        target = targetNameAt(unit, c);
                    else if (ability->RADIUS != 0)
                        target = std::to_string(areaCells) + " spaces";
                    else if (cell)
                        target = cell->getName();
                    break;
                default:
                    break;
            }
        }
        // The target may still be empty here, for instance on a cell without a unit, and the row
        // then reads just "T=".
        console.print(0, r + 5, "T=" + target);
    }
    if (map.abilitySecondStep) console.print(0, r + 6, "(Select Destination)");
}

void CHud::renderAimReadout(Entity& unit, int r) {
    const CMap& map = *mapView;
    const Item* item = map.targetingItem.get();
    const int mode = map.targetingMode;
    const bool hasTarget = map.previewTarget.x != -1;
    if (hasTarget) print(0, r + 2, "T=" + targetNameAt(unit, map.previewTarget));
    if (item) print(0, r + 3, item->getName());
    if (mode >= 0 && mode < ATTACK_MODE_COUNT)
        print(0, r + 4,
              std::string("Mode: ") + attackModeNames[mode] + " (" +
                  std::to_string(aimCost(unit, item, mode)) + " TU)");
    // The item and mode rows above need no target, but the two percentages below are worked out
    // only for one.
    if (!hasTarget || !battleScape) return;
    // A throw is aimed at its last waypoint; its chance is the throw's own.
    const bool throwing = mode == ATTACK_MODE_THROW;
    const Pos3D target = throwing && !map.waypoints.empty() ? map.waypoints.back() : map.previewTarget;
    const float accuracy = throwing ? unit.getBaseThrowingAccuracy(map.targetingItem)
                                    : unit.getBaseAccuracy(map.targetingItem, mode);
    // The cast drops the fraction, so 0.678 reads 67%.
    print(0, r + 5, "Accuracy=" + std::to_string(static_cast<int>(accuracy * 100)) + "%");
    // What the attack will roll against, the cheats included.
    const float chance =
        battleScape->getAttackChance(unit.getHandle(), map.targetingItem, mode, target, map.previewApex);
    print(0, r + 6, "Actual=" + std::to_string(static_cast<int>(chance * 100)) + "%");
}

void CHud::renderHands(Entity& unit, int r) {
    print(0, r + 2, unit.getName());
    const EntityData* data = unit.getData();
    // A qualifier of "-" counts as none, just like an empty one, and lets the rank take the row.
    std::string qualifier = data && data->qualifier != "-" ? data->qualifier : "";
    if (!qualifier.empty())
        print(0, r + 3, " " + qualifier);
    else if (unit.getRank() > 0 && unit.getRank() < RANK_TYPE_COUNT)
        print(0, r + 3, std::string(" ") + rankTypeNames[unit.getRank()]);
    // The linked-charge branch below writes slot 0 directly, so the slot has to exist before the
    // loop.
    if (inlineColors.empty()) inlineColors.resize(1);
    for (int hand = 1; hand <= 2; ++hand) {
        const InvSlotData* slot = unit.getManipulableSlot(hand);
        if (!slot) continue;
        // Each hand takes three rows, for the slot, the item and its load: r + 4 to r + 6 and r +
        // 7 to r + 9, ending right above the bars. A change here must keep clear of r + 10.
        const int row = r + 4 + 3 * (hand - 1);
        print(0, row, slot->name);
        const Item* item = unit.getItemInSlot(slot).get();
        const std::string itemLine = indented(item ? item->getName() : std::string("Empty"));
        print(0, row + 1, itemLine);
        if (!item) continue;
        if (item->getItemType() == ITEM_DE) {
            // The charge its press would set off: a link to anything else reads as useless, as
            // the press answers it.
            const Item* grenade = item->getLinkedCharge();
            // Both hands share colour slot 0, so it is set again before each row that uses it.
            inlineColors[0] = grenade ? green3 : red3;
            print(
                0, row + 2,
                std::string("\\f0\\") + (grenade ? " (" + grenade->getName() + ")" : " (Useless)") + "\\x\\");
        } else if (const Item* ammo = item->getAmmo().get()) {
            // The name reads whole: without its blank, and then with the count moved to the
            // weapon's row, before the name is cut for it.
            const std::string c = std::to_string(ammo->getCount());
            // The marks between backslashes switch the colour and take no cells, so countSize
            // counts only the slash and the digits.
            const std::string count = "/\\f0\\" + c + "\\x\\";
            const size_t width = static_cast<size_t>(kBarWidth), countSize = c.size() + 1;
            std::string s = " +" + ammo->getName();
            // With a count of "/20", a 15-letter name makes 17 + 3 = 20 cells; dropping the blank
            // brings it to 19 and it fits on one row.
            if (s.size() + countSize > width) s.erase(0, 1);
            setAmmoInlineColor(ammo->getHandle());
            if (s.size() + countSize <= width) {
                // A 17-letter name with "/20" needs 21 cells even without the blank. The count
                // then goes to the right end of the weapon's row, provided the weapon's line is at
                // most 15 cells, which leaves a gap of one. Otherwise the count is printed last,
                // over the end of the ammunition's name.
                print(0, row + 2, s + count);
            } else if (s.size() <= width && itemLine.size() + 1 + countSize <= width) {
                print(0, row + 2, s);
                print(kBarWidth - static_cast<int>(countSize), row + 1, count);
            } else {
                print(0, row + 2, s);
                print(kBarWidth - static_cast<int>(countSize), row + 2, count);
            }
        } else if (item->getItemType() == ITEM_WE) {
            // Reached only by a weapon with no ammunition item. A count of 0 is reported as no
            // ammo, while -1 leaves the row blank.
            const int n = item->getAmmoCount();
            if (n == 0) {
                print(0, row + 2, " -No Ammo");
            } else if (n != -1) {
                setAmmoInlineColor(item->getHandle());
                print(0, row + 2, " (\\f0\\" + std::to_string(n) + "\\x\\)");
            }
        }
    }
}
