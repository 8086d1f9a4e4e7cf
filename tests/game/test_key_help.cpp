// The key-binding help against the command table: every binding a player can press while a help
// group applies is on a row of that group, the row naming the binding's key and what it does.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "game/command_help.h"
#include "game/command_table.h"
#include "interface/command_ids.h"

namespace {

/// The key-help group that lists a domain's keys; -1 for a domain without one (the cheats, live
/// only in debug mode, and the windows that say their keys in their own first-use notes).
int groupOfDomain(int domain) {
    // The result indexes commandHelpTable in the test below. Four domains share group 1, so their
    // bindings are looked up on the same rows, while the targeting, inventory, log, medi-kit and
    // abilities domains each have a group of their own. No domain maps to group 0.
    switch (domain) {
        case CMD_DOMAIN_GLOBAL:
        case CMD_DOMAIN_GAME:
        case CMD_DOMAIN_DEBUG:
        case CMD_DOMAIN_BS:
            return 1;
        case CMD_DOMAIN_BS_TARGETING:
            return 2;
        case CMD_DOMAIN_INVENTORY:
            return 3;
        case CMD_DOMAIN_COMBAT_LOG:
            return 4;
        case CMD_DOMAIN_MEDKIT:
            return 5;
        case CMD_DOMAIN_ABILITIES:
            return 6;
        default:
            // The value must stay negative: the test skips such a binding before the group is cast
            // to size_t, where -1 would become a huge index. A new domain lands here until it gets
            // a case, and its bindings then go unchecked.
            return -1;
    }
}

/// What each binding does, as its help row says it: the action text of the row that must name
/// its key. A binding missing here is a key the help forgot.
const std::map<std::string, std::string> kActionOfBinding = {
    {"button_m", "Move to Cursor"},
    {"cmd_open", "Key Help"},
    {"cmd_open_a1", "Key Help"},
    {"game_quit", "Quit"},
    {"game_new", "Quicksave/load/Reset"},
    {"game_save", "Quicksave/load/Reset"},
    {"game_load", "Quicksave/load/Reset"},
    {"tog_fps", "FPS [Cap 60/1000]"},
    {"tog_fps_cap", "FPS [Cap 60/1000]"},
    {"tog_sound", "Mute Sound"},
    {"volume_down", "Volume Up/Down"},
    {"volume_up", "Volume Up/Down"},
    {"interfacemsg", "Clear Msg / Last Msg"},
    {"debug_toggle", "Debug Mode (Cheat Keys)"},
    {"z_up", "Level Down/Up"},
    {"z_up_alt1", "Level Down/Up"},
    {"z_up_alt2", "Level Down/Up"},
    {"z_up_alt3", "Level Down/Up"},
    {"z_down", "Level Down/Up"},
    {"z_down_alt1", "Level Down/Up"},
    {"z_down_alt2", "Level Down/Up"},
    {"z_down_alt3", "Level Down/Up"},
    {"select_move", "Move to Cursor"},
    {"face_cursor", "Face Cursor"},
    {"stop_move", "Stop Moving"},
    {"stop_move_alt", "Stop Moving"},
    {"turn_right", "Turn and Move"},
    {"turn_left", "Turn and Move"},
    {"move_forward", "Turn and Move"},
    {"move_up", "Up"},
    {"move_up_a1", "Up"},
    {"move_up_a2", "Up"},
    {"move_down", "Down"},
    {"move_down_a1", "Down"},
    {"move_down_a2", "Down"},
    {"move_n", "Turn and Move"},
    {"move_ne", "Turn and Move"},
    {"move_e", "Turn and Move"},
    {"move_se", "Turn and Move"},
    {"move_s", "Turn and Move"},
    {"move_sw", "Turn and Move"},
    {"move_w", "Turn and Move"},
    {"move_nw", "Turn and Move"},
    {"tog_kneel", "Kneel/Stand"},
    {"tog_kneel_a1", "Kneel/Stand"},
    {"tog_kneel_a2", "Kneel/Stand"},
    {"next_member", "Next Unit [Previous/Remove]"},
    {"next_memberD", "Next Unit [Previous/Remove]"},
    {"prev_member", "Next Unit [Previous/Remove]"},
    {"prev_memberD", "Next Unit [Previous/Remove]"},
    {"deplete_TU", "Deplete TU"},
    {"reserve_aim_R", "Reserve TU (+Shift = L)"},
    {"reserve_aim_L", "Reserve TU (+Shift = L)"},
    {"reserve_bur_R", "Reserve TU (+Shift = L)"},
    {"reserve_bur_L", "Reserve TU (+Shift = L)"},
    {"reserve_sna_R", "Reserve TU (+Shift = L)"},
    {"reserve_sna_L", "Reserve TU (+Shift = L)"},
    {"reserve_mel_R", "Reserve TU (+Shift = L)"},
    {"reserve_mel_L", "Reserve TU (+Shift = L)"},
    {"reserve_thr_R", "Reserve TU (+Shift = L)"},
    {"reserve_thr_L", "Reserve TU (+Shift = L)"},
    {"attack_aim_R", "Aimed Shot (R/L)"},
    {"attack_aim_L", "Aimed Shot (R/L)"},
    {"attack_bur_R", "Burst Shot (R/L)"},
    {"attack_bur_L", "Burst Shot (R/L)"},
    {"attack_sna_R", "Snap Shot (R/L)"},
    {"attack_sna_L", "Snap Shot (R/L)"},
    {"attack_mel_R", "Melee Attack (R/L)"},
    {"attack_mel_L", "Melee Attack (R/L)"},
    {"throw_R", "Throw (R/L)"},
    {"throw_L", "Throw (R/L)"},
    {"prime_R", "Quick Prime (R/L) [Manual]"},
    {"prime_L", "Quick Prime (R/L) [Manual]"},
    {"prime_man_R", "Quick Prime (R/L) [Manual]"},
    {"prime_man_L", "Quick Prime (R/L) [Manual]"},
    {"use_R", "Use (R/L)"},
    {"use_L", "Use (R/L)"},
    {"use_intrinsic", "Use Intrinsic"},
    {"manipulate", "Manipulate"},
    {"get_R", "Quick Get (R/L)"},
    {"get_L", "Quick Get (R/L)"},
    {"drop_R", "Quick Drop (R/L)"},
    {"drop_L", "Quick Drop (R/L)"},
    {"armor", "Remove/Wear Armor"},
    {"swap", "Swap Hands"},
    {"tog_LOF", "Show LOF/POF/path"},
    {"tog_POF", "Show LOF/POF/path"},
    {"next_path_vis", "Show LOF/POF/path"},
    {"tog_smash", "Toggle Smashing"},
    {"tog_roof", "Show Roofview"},
    {"lab_hostiles", "Label Hostiles"},
    {"unlab_hostile", "Label Hostiles"},
    {"lab_neut", "Label Friendlies/Neutrals"},
    {"unlab_neut", "Label Friendlies/Neutrals"},
    {"lab_soldiers", "Label Soldiers/Armament"},
    {"unlab_soldier", "Label Soldiers/Armament"},
    {"lab_arms", "Label Soldiers/Armament"},
    {"unlab_arms", "Label Soldiers/Armament"},
    {"lab_items", "Label Items"},
    {"unlab_items", "Label Items"},
    {"hl_followers", "Highlight Followers (Cataclysm/mods)"},
    {"next_FOV_hl", "Cycle FOV Highlighting"},
    {"next_FOV_mode", "Cycle Non-FOV Modes"},
    {"prev_FOV_mode", "Cycle Non-FOV Modes"},
    {"end_turn", "End Turn"},
    {"inventory", "Inventory"},
    {"profile", "Unit Profile"},
    {"combat_log", "Combat Log"},
    // Aiming.
    {"targ_conf", "Fire"},
    {"targ_cancel", "Cancel"},
    {"targ_cancel_m", "Undo Last WP / Cancel"},
    {"next_enemy", "Cycle Enemies"},
    {"add_waypoint", "Set Guided WP"},
    {"shift_up", "Move Cursor"},
    {"shift_up_a1", "Move Cursor"},
    {"shift_up_a2", "Move Cursor"},
    {"shift_down", "Move Cursor"},
    {"shift_down_a1", "Move Cursor"},
    {"shift_down_a2", "Move Cursor"},
    {"shift_n", "Move Cursor"},
    {"shift_ne", "Move Cursor"},
    {"shift_e", "Move Cursor"},
    {"shift_se", "Move Cursor"},
    {"shift_s", "Move Cursor"},
    {"shift_sw", "Move Cursor"},
    {"shift_w", "Move Cursor"},
    {"shift_nw", "Move Cursor"},
    {"tog_sideview", "Show Sideview"},
    // The inventory.
    {"inv_cancel", "Unselect Item / Close"},
    {"inv_cancel_m", "Close"},
    {"inv_pgdn", "Scroll Ground Items"},
    {"inv_pgdn_alt1", "Scroll Ground Items"},
    {"inv_pgdn_alt2", "Scroll Ground Items"},
    {"inv_pgup", "Scroll Ground Items"},
    {"inv_pgup_alt1", "Scroll Ground Items"},
    {"inv_pgup_alt2", "Scroll Ground Items"},
    {"inv_next_mem", "Next Unit [Previous/Remove]"},
    {"inv_next_memD", "Next Unit [Previous/Remove]"},
    {"inv_prev_mem", "Next Unit [Previous/Remove]"},
    {"inv_prev_memD", "Next Unit [Previous/Remove]"},
    {"inv_select_m", "Select Item"},
    // The combat log.
    {"log_close", "Close"},
    {"log_close_a1", "Close"},
    {"loc_close_m", "Close"},
    {"log_up", "Line-scroll"},
    {"log_up_alt1", "Line-scroll"},
    {"log_down", "Line-scroll"},
    {"log_down_alt1", "Line-scroll"},
    {"log_scrollup", "Scroll"},
    {"log_scrolldn", "Scroll"},
    {"log_pgup", "Scroll"},
    {"log_pgdn", "Scroll"},
    // The medi-kit and the abilities.
    {"med_close", "Close"},
    {"med_select_m", "Select Part"},
    {"abil_close", "Close"},
    {"abil_down", "Select Ability"},
    {"abil_down_alt", "Select Ability"},
    {"abil_up", "Select Ability"},
    {"abil_up_alt1", "Select Ability"},
    {"abil_up_alt2", "Select Ability"},
    {"abil_use", "Use Ability"},
    {"abil_select_m", "Use Ability"},
};

/// The ways a help row may write the binding's key (its modifiers aside).
std::vector<std::string> keyWords(const CommandBinding& b) {
    // For a binding that is not a key, `code` is a mouse button number, so it has to be handled
    // before the key ranges below, which would read 1 or 3 as key codes.
    if (!b.key) {
        if (b.code == 1) return {"LMB"};
        if (b.code == 3) return {"RMB"};
        // Any button code other than 1 and 3 counts as the wheel, whichever way it turns.
        return {"Wheel"};
    }
    // Every path from here on returns at least one non-empty word: the test calls front() on the
    // list and namesKey reads each word's last character.
    const int c = b.code;
    // A keypad digit may be written alone or by a collective form. Code 264 gives 264 - 256 = 8,
    // so "KP8", "KP#" or "KP Up/Dn" will do; the two collective forms are accepted for all ten
    // digits.
    if (c >= 256 && c <= 265) return {"KP" + std::to_string(c - 256), "KP#", "KP Up/Dn"};
    // Counting starts at 1 here, hence 281 and not 282: code 282 gives "F1" and 296 gives "F15".
    if (c >= 282 && c <= 296) return {"F" + std::to_string(c - 281)};
    switch (c) {
        case 8:
            return {"Backspace"};
        case 9:
            return {"Tab"};
        case 13:
            return {"Enter"};
        case 27:
            return {"Esc"};
        case 32:
            return {"Space", "Spacebar"};
        case 267:
            return {"KP/"};
        case 268:
            return {"KP*"};
        case 269:
            return {"KP-"};
        case 270:
            // The joint form needs its own entry because "KP+" does not occur inside "KP-/+". The
            // minus key needs none: "KP-" is found at the start of "KP-/+", with "/" after it.
            return {"KP+", "KP-/+"};
        case 273:
            return {"Up", "Arrows"};
        case 274:
            return {"Down", "Dn", "Arrows"};
        case 275:
        case 276:
            // These two codes share one answer, as the only spelling accepted for them is the
            // collective one.
            return {"Arrows"};
        case 280:
            return {"PgUp"};
        case 281:
            // "PgDn" does not occur in the shortened "PgUp/Dn", so that form is listed. For code
            // 280 plain "PgUp" is enough, since the "/" after it ends the word.
            return {"PgDn", "PgUp/Dn", "PgUp/PgDn"};
        default:
            break;
    }
    // A letter with Shift is written as its capital.
    if (c >= 'a' && c <= 'z')
        return {std::string(1, static_cast<char>(c)), std::string(1, static_cast<char>(c - 32))};
    // Letters have returned by now, so this takes digits and punctuation: code 54 gives "6".
    // Space, code 32, is spelled out in the switch.
    if (c > 32 && c < 127) return {std::string(1, static_cast<char>(c))};
    // A code with no spelling above still yields a word, so a failure message can show its number.
    return {"key " + std::to_string(c)};
}

/// The word stands in the text with no letter or digit glued to either side.
bool namesKey(const std::string& text, const std::string& word) {
    // The search resumes one character after a rejected hit, since a later one may stand alone.
    // With "F1" in "F10, F1", the hit at 0 is refused for the "0" behind it and the hit at 5 is
    // accepted. `word` must not be empty, because word.back() is read below.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        // The at == 0 test comes first so that text[-1] is never read. This side is strict for
        // symbols too: "-" is not found in "KP-", because the "P" touches it, which keeps the main
        // key apart from the keypad one. The casts matter because isalnum is undefined for
        // negative char values.
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        // The right side is looser: a word ending in a symbol may have a letter or digit directly
        // after it, so "-" is found in "-x", while "F1" is not found in "F10".
        const bool after = end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end])) ||
                           !std::isalnum(static_cast<unsigned char>(word.back()));
        if (before && after) return true;
    }
    return false;
}

}  // namespace

// The level keys 6 and 7 and the F1 key help were bound but named on no help row: a player could
// not learn them from the key-binding help.
TEST(KeyHelp, EveryBoundKeyHasItsHelpRow) {
    // This has to run before the loop, which reads its rows from commandHelpTable.
    initCommandHelpTable();
    for (const CommandBinding& b : gameCommandBindings()) {
        // The binding's id picks the group and its name picks the action text, so both must be
        // right for the row to be found.
        const int group = groupOfDomain(commandDomain(b.id));
        // The brief and the results page say their Enter on the page itself.
        if (group < 0 || b.name == "continue") continue;
        // The trace lasts until the end of this pass, so each failure below tells which binding it
        // belongs to.
        SCOPED_TRACE(b.name + " (group " + std::to_string(group) + ")");
        const auto action = kActionOfBinding.find(b.name);
        // This must be an ASSERT, as action->second is read below and the end iterator has none.
        // It ends the whole test at the first binding missing from the map.
        ASSERT_NE(action, kActionOfBinding.end()) << "a binding without a help row";
        // Two flags keep apart a group that lacks the action's row and a row that is there but
        // does not name the key.
        bool found = false, named = false;
        for (const CommandHelpRow& r : commandHelpTable[static_cast<size_t>(group)]) {
            // The action text must match exactly. The loop does not stop at the first match, so
            // when several rows carry the same action the key may stand on any of them.
            if (r.second != action->second) continue;
            found = true;
            // A row whose key column reads "Movement Keys" passes for every binding with its
            // action, without naming single keys.
            named = named || r.first == "Movement Keys";
            // One accepted spelling on one matching row is enough, and once `named` is set it
            // stays set.
            for (const std::string& word : keyWords(b)) named = named || namesKey(r.first, word);
        }
        // Checked before `named`, which is also false when no row matched and would then blame the
        // key instead of the missing row.
        ASSERT_TRUE(found) << "no row \"" << action->second << "\"";
        // An EXPECT lets the loop go on, so one run reports all keys left off their rows. The
        // message gives only the first spelling: "KP+" for code 270, though "KP-/+" would have
        // passed as well.
        EXPECT_TRUE(named) << "no row \"" << action->second << "\" names " << keyWords(b).front();
    }
}
