/*
 * Supplies the key-help texts and measures how much room each group needs. initCommandHelpTable
 * copies the constant rows below into the global table, and the two measuring functions read only
 * that table, so they are useful only after it has run. Both reach it through helpGroup, which
 * answers a group number outside the table with null. A text or row changed here changes the
 * measured size with no further edit.
 */
#include "game/command_help.h"

#include <algorithm>

std::vector<std::vector<CommandHelpRow>> commandHelpTable;

namespace {

// The blank group, the map group and the five entries of kWindowRows. A further window needs this
// number, the array bound and the loop bound in initCommandHelpTable raised together.
constexpr int kCommandHelpGroups = 7;

// clang-format off
const std::vector<CommandHelpRow> kMapRows = {
    {"", ""},
    {"VIEW", ""},
    {"KP-/+ / [/] / 6/7 / Wheel Up/Dn", "Level Down/Up"}, {"r", "Show Roofview"}, {"1", "Label Hostiles"},
    {"2/3", "Label Soldiers/Armament"}, {"4", "Label Items"}, {"5", "Label Friendlies/Neutrals"},
    {"F", "Highlight Followers (Cataclysm/mods)"}, {"Ctrl-l/t/p", "Show LOF/POF/path"},
    {"f", "Cycle FOV Highlighting"}, {"v/V", "Cycle Non-FOV Modes"},
    {"", ""},
    {"MOVEMENT", ""},
    {"Arrows / KP#", "Turn and Move"}, {"< / Ctrl-Up / KP*", "Up"}, {"> / Ctrl-Down / KP/", "Down"},
    {"LMB", "Move to Cursor"}, {"RMB", "Face Cursor"}, {"Esc / Space", "Stop Moving"}, {"h", "Toggle Smashing"},
    {"", ""},
    {"CONTROL", ""},
    {"k / Down / KP5", "Kneel/Stand"}, {"s/S", "Snap Shot (R/L)"}, {"b/B", "Burst Shot (R/L)"},
    {"a/A", "Aimed Shot (R/L)"}, {"m/M", "Melee Attack (R/L)"}, {"t/T", "Throw (R/L)"},
    {"[Alt-] p/P", "Quick Prime (R/L) [Manual]"}, {"g/G", "Quick Get (R/L)"}, {"d/D", "Quick Drop (R/L)"},
    {"u/U", "Use (R/L)"}, {"w", "Swap Hands"}, {"z", "Use Intrinsic"}, {"n", "Manipulate"},
    {"Ctrl-r", "Remove/Wear Armor"}, {"Alt-s/b/a/m/t", "Reserve TU (+Shift = L)"}, {"Alt-0", "Deplete TU"},
    {"[Shift/Ctrl-] Tab", "Next Unit [Previous/Remove]"}, {"i / LMB", "Inventory"}, {"c / @", "Unit Profile"},
    {"l", "Combat Log"}, {"Backspace", "End Turn"},
    {"", ""},
    {"GAME", ""},
    {"F1 / ?", "Key Help"}, {"Spacebar", "Clear Msg / Last Msg"}, {"=/-", "Volume Up/Down"}, {"F6", "Mute Sound"},
    {"F8/F9/F10", "Quicksave/load/Reset"}, {"Ctrl-PgUp/PgDn", "Change Font"},
    {"Alt-Enter", "Fullscreen"}, {"PrtScn", "Screenshot"}, {"[Ctrl-] F5", "FPS [Cap 60/1000]"}, {"F4", "Quit"},
    {"Ctrl-Shift-F8", "Debug Mode (Cheat Keys)"},
    {"", ""},
};

// Groups 2 to 6 without their opening and closing blank lines.
const std::vector<CommandHelpRow> kWindowRows[5] = {
    {{"TARGETING", ""}, {"Movement Keys", "Move Cursor"}, {"Tab", "Cycle Enemies"}, {"Enter / LMB", "Set Guided WP"},
     {"RMB", "Undo Last WP / Cancel"}, {"Space / LMB", "Fire"}, {"s", "Show Sideview"}, {"Esc", "Cancel"}},
    {{"INVENTORY", ""}, {"i / LMB", "Open"}, {"a~y/A~Y / LMB", "Select Item"}, {"0~9", "Move Selected Item"},
     {"u", "Unload Selected Item"}, {"z", "Equip/Remove Armor"}, {"PgUp/Dn / [/] / Wheel", "Scroll Ground Items"},
     {"[Shift/Ctrl-] Tab", "Next Unit [Previous/Remove]"}, {"Esc", "Unselect Item / Close"}, {"Esc / RMB", "Close"}},
    {{"LOG", ""}, {"l", "Open"}, {"PgUp/Dn / Wheel", "Scroll"}, {"Up/Down / KP Up/Dn", "Line-scroll"},
     {"l / Esc / RMB", "Close"}},
    {{"MEDI-KIT", ""}, {"a~z / LMB", "Select Part"}, {"1~9", "Use Function"}, {"Esc", "Close"}},
    {{"ABILITIES", ""}, {"Up/Down / KP Up/Dn / Wheel", "Select Ability"}, {"a~z / Enter / LMB", "Use Ability"},
     {"Esc", "Close"}},
};
// clang-format on

const std::vector<CommandHelpRow>* helpGroup(int group) {
    // The table is empty until initCommandHelpTable has run, so until then every group gives null.
    // A pointer returned from here goes stale when the table is built again.
    if (group < 0 || group >= static_cast<int>(commandHelpTable.size())) return nullptr;
    return &commandHelpTable[static_cast<size_t>(group)];
}

}  // namespace

void initCommandHelpTable() {
    // Drops whatever an earlier call built, so the appends below start from empty groups and no
    // row is doubled.
    commandHelpTable.assign(kCommandHelpGroups, {});
    commandHelpTable[0].emplace_back("", "");
    commandHelpTable[1] = kMapRows;
    for (int g = 0; g < 5; ++g) {
        // Entry g of kWindowRows belongs to group g + 2: the medi-kit, g = 3, becomes group 5 with
        // a blank line, its four rows and a blank line, six rows in all and so a height of 8.
        std::vector<CommandHelpRow>& rows = commandHelpTable[static_cast<size_t>(g) + 2];
        rows.emplace_back("", "");
        rows.insert(rows.end(), kWindowRows[g].begin(), kWindowRows[g].end());
        rows.emplace_back("", "");
    }
}

int commandHelpHeight(int group) {
    const auto* rows = helpGroup(group);
    return rows ? static_cast<int>(rows->size()) + 2 : 0;
}

int commandHelpWidths(int group) {
    size_t keys = 0, actions = 0;
    if (const auto* rows = helpGroup(group))
        for (const CommandHelpRow& row : *rows) {
            if (row.first.empty()) continue;
            if (row.second.empty()) {
                // A header's title stands in the action column.
                actions = std::max(actions, row.first.size());
            } else {
                keys = std::max(keys, row.first.size());
                actions = std::max(actions, row.second.size());
            }
        }
    // Both halves take the longer of the two lengths because the divider stands in the middle. For
    // targeting, the longest keys text has 13 letters and the longest action 21, which gives 2 x
    // 21 + 9 = 51. A missing group gives 9.
    return 2 * static_cast<int>(std::max(keys, actions)) + 9;
}
