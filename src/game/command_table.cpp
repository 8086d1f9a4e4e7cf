/*
 * Holds the game's key and mouse bindings as one constant table and hands them to a command
 * manager. makeBinding unpacks the compact rows, gameCommandBindings keeps the unpacked list, and
 * registerGameCommands walks that list once while it creates the input domains. A command may have
 * several rows, one per key or button, and one key may serve several domains: Escape stops a move
 * in the map's domain and closes the window in the combat log's. The rows must stay grouped by
 * ascending domain, because the walk does not go back.
 */
#include "game/command_table.h"

#include "interface/command_ids.h"
#include "toolkit/log.h"

namespace {

// Key symbols as the window reports them.
enum : int {
    // Symbols below 256 equal the character's ASCII code, which lets the table write letters and
    // digits as plain literals such as 'k' or '7'.
    K_BACKSPACE = 8,
    K_TAB = 9,
    K_RETURN = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_MINUS = 45,
    K_EQUALS = 61,
    K_LESS = 60,
    K_GREATER = 62,
    // Characters such as ?, <, > and @ have symbols of their own, so their rows carry no S flag. A
    // capital letter is instead written as the small letter with S: the help's "F" is 'f' with S
    // in the table.
    K_QUESTION = 63,
    K_AT = 64,
    K_LBRACKET = 91,
    K_RBRACKET = 93,
    // The keypad digits take 256 to 265, apart from '0' to '9' at 48 to 57. This lets 6 on the
    // main row change the shown level while 6 on the keypad moves a unit.
    K_KP0 = 256,
    K_KP_DIVIDE = 267,
    K_KP_MULTIPLY = 268,
    K_KP_MINUS = 269,
    K_KP_PLUS = 270,
    K_UP = 273,
    K_DOWN = 274,
    K_RIGHT = 275,
    K_LEFT = 276,
    K_PAGEUP = 280,
    K_PAGEDOWN = 281,
    K_F1 = 282,
};
// Takes the digits 0 to 9 only: kp(8) is 264, but kp(11) would be 267, which is the keypad's
// divide key.
constexpr int kp(int digit) {
    return K_KP0 + digit;
}
// Function keys count from 1, hence the - 1: f(1) is 282 and f(10) is 291.
constexpr int f(int n) {
    return K_F1 + n - 1;
}

// Modifiers, release and mouse as flags; a mouse binding's code is the button.
enum : int { S = 1, C = 2, A = 4, RELEASE = 8, MOUSE = 16 };
// The wheel's two directions are button numbers, so they are bound just like clicks. These codes
// mean buttons only in a row that has MOUSE; without it they would be taken as key symbols.
enum : int { M_LEFT = 1, M_RIGHT = 3, M_WHEEL_UP = 4, M_WHEEL_DOWN = 5 };

// One binding in compact form. A second key for a command is a further row with the same id. The
// name does not identify a row or even a command: "prof_close" stands on three rows, and
// "targ_conf" is shared by two ids.
struct Row {
    int id;
    const char* name;
    // A key symbol, or a button number when flags holds MOUSE.
    int code;
    // Single bits joined with |, so C | S is 3 and MOUSE | C is 18; 0 is a key pressed without
    // modifiers.
    int flags;
};

// clang-format off
const Row kTable[] = {
    // CMD_DOMAIN_GLOBAL
    {CMD_BUTTON_M, "button_m", M_LEFT, MOUSE},
    {CMD_CMD_OPEN, "cmd_open", f(1), 0}, {CMD_CMD_OPEN, "cmd_open_a1", K_QUESTION, 0},
    // CMD_DOMAIN_GAME
    {CMD_GAME_QUIT, "game_quit", f(4), 0}, {CMD_GAME_NEW, "game_new", f(10), 0},
    {CMD_GAME_SAVE, "game_save", f(8), 0}, {CMD_GAME_LOAD, "game_load", f(9), 0},
    {CMD_TOG_FPS, "tog_fps", f(5), 0}, {CMD_TOG_FPS_CAP, "tog_fps_cap", f(5), C},
    {CMD_TOG_SOUND, "tog_sound", f(6), 0}, {CMD_VOLUME_DOWN, "volume_down", K_MINUS, 0},
    {CMD_VOLUME_UP, "volume_up", K_EQUALS, 0}, {CMD_INTERFACEMSG, "interfacemsg", K_SPACE, 0},
    {CMD_CONTINUE, "continue", K_RETURN, 0},
    // CMD_DOMAIN_DEBUG
    {CMD_DEBUG_TOGGLE, "debug_toggle", f(8), C | S},
    {CMD_Z_UP, "z_up", K_RBRACKET, 0}, {CMD_Z_UP, "z_up_alt1", K_KP_PLUS, 0},
    {CMD_Z_UP, "z_up_alt2", M_WHEEL_DOWN, MOUSE}, {CMD_Z_UP, "z_up_alt3", '7', 0},
    {CMD_Z_DOWN, "z_down", K_LBRACKET, 0}, {CMD_Z_DOWN, "z_down_alt1", K_KP_MINUS, 0},
    {CMD_Z_DOWN, "z_down_alt2", M_WHEEL_UP, MOUSE}, {CMD_Z_DOWN, "z_down_alt3", '6', 0},
    // CMD_DOMAIN_CHEAT
    {CMD_BREAK, "break", 'b', C}, {CMD_CLEAR_KMAP, "clear_kmap", 'c', C}, {CMD_FILL_KMAP, "fill_kmap", 'k', C},
    {CMD_TOG_GRAVITY, "tog_gravity", 'g', C}, {CMD_INCR_HOUR, "incr_hour", 'h', C},
    {CMD_DECR_HOUR, "decr_hour", 'h', C | S}, {CMD_TOG_LENIENT, "tog_lenient", 'n', C},
    {CMD_MAX_ATTRIB, "max_attrib", 's', C | S}, {CMD_RAND_ATTRIB, "rand_attrib", 's', C},
    {CMD_SHOW_EXPLOSN, "show_explosn", 'x', C}, {CMD_SHOW_LIGHT, "show_light", 'i', C},
    {CMD_SHOW_AMBIENCE, "show_ambience", 'a', C}, {CMD_TOG_FLYING, "tog_flying", 'y', C},
    {CMD_UNLIM_TU, "unlim_TU", '1', C}, {CMD_UNLIM_AMMO, "unlim_ammo", '2', C},
    {CMD_PERFECT_ACC, "perfect_acc", '3', C}, {CMD_SHOW_RELATION, "show_relation", '4', C},
    {CMD_TELEPORT, "teleport", M_RIGHT, MOUSE | C},
    // CMD_DOMAIN_BS
    {CMD_SELECT_MOVE, "select_move", M_LEFT, MOUSE}, {CMD_FACE_CURSOR, "face_cursor", M_RIGHT, MOUSE},
    {CMD_STOP_MOVE, "stop_move", K_ESCAPE, 0}, {CMD_STOP_MOVE, "stop_move_alt", K_SPACE, 0},
    {CMD_TURN_RIGHT, "turn_right", K_RIGHT, 0}, {CMD_TURN_LEFT, "turn_left", K_LEFT, 0},
    {CMD_MOVE_FORWARD, "move_forward", K_UP, 0},
    {CMD_MOVE_UP, "move_up", K_UP, C}, {CMD_MOVE_UP, "move_up_a1", K_KP_MULTIPLY, 0},
    {CMD_MOVE_UP, "move_up_a2", K_LESS, 0},
    {CMD_MOVE_DOWN, "move_down", K_DOWN, C}, {CMD_MOVE_DOWN, "move_down_a1", K_KP_DIVIDE, 0},
    {CMD_MOVE_DOWN, "move_down_a2", K_GREATER, 0},
    {CMD_MOVE_N, "move_n", kp(8), 0}, {CMD_MOVE_NE, "move_ne", kp(9), 0}, {CMD_MOVE_E, "move_e", kp(6), 0},
    {CMD_MOVE_SE, "move_se", kp(3), 0}, {CMD_MOVE_S, "move_s", kp(2), 0}, {CMD_MOVE_SW, "move_sw", kp(1), 0},
    {CMD_MOVE_W, "move_w", kp(4), 0}, {CMD_MOVE_NW, "move_nw", kp(7), 0},
    {CMD_TOG_KNEEL, "tog_kneel", 'k', 0}, {CMD_TOG_KNEEL, "tog_kneel_a1", K_DOWN, 0},
    {CMD_TOG_KNEEL, "tog_kneel_a2", kp(5), 0},
    {CMD_NEXT_MEMBER, "next_member", K_TAB, 0}, {CMD_NEXT_MEMBER_D, "next_memberD", K_TAB, C},
    {CMD_PREV_MEMBER, "prev_member", K_TAB, S}, {CMD_PREV_MEMBER_D, "prev_memberD", K_TAB, C | S},
    {CMD_DEPLETE_TU, "deplete_TU", '0', A},
    {CMD_RESERVE_AIM_R, "reserve_aim_R", 'a', A}, {CMD_RESERVE_AIM_L, "reserve_aim_L", 'a', S | A},
    {CMD_RESERVE_BUR_R, "reserve_bur_R", 'b', A}, {CMD_RESERVE_BUR_L, "reserve_bur_L", 'b', S | A},
    {CMD_RESERVE_SNA_R, "reserve_sna_R", 's', A}, {CMD_RESERVE_SNA_L, "reserve_sna_L", 's', S | A},
    {CMD_RESERVE_MEL_R, "reserve_mel_R", 'm', A}, {CMD_RESERVE_MEL_L, "reserve_mel_L", 'm', S | A},
    {CMD_RESERVE_THR_R, "reserve_thr_R", 't', A}, {CMD_RESERVE_THR_L, "reserve_thr_L", 't', S | A},
    {CMD_ATTACK_AIM_R, "attack_aim_R", 'a', 0}, {CMD_ATTACK_AIM_L, "attack_aim_L", 'a', S},
    {CMD_ATTACK_BUR_R, "attack_bur_R", 'b', 0}, {CMD_ATTACK_BUR_L, "attack_bur_L", 'b', S},
    {CMD_ATTACK_SNA_R, "attack_sna_R", 's', 0}, {CMD_ATTACK_SNA_L, "attack_sna_L", 's', S},
    {CMD_ATTACK_MEL_R, "attack_mel_R", 'm', 0}, {CMD_ATTACK_MEL_L, "attack_mel_L", 'm', S},
    {CMD_THROW_R, "throw_R", 't', 0}, {CMD_THROW_L, "throw_L", 't', S},
    {CMD_PRIME_R, "prime_R", 'p', 0}, {CMD_PRIME_L, "prime_L", 'p', S},
    {CMD_PRIME_MAN_R, "prime_man_R", 'p', A}, {CMD_PRIME_MAN_L, "prime_man_L", 'p', S | A},
    {CMD_USE_R, "use_R", 'u', 0}, {CMD_USE_L, "use_L", 'u', S}, {CMD_USE_INTRINSIC, "use_intrinsic", 'z', 0},
    {CMD_MANIPULATE, "manipulate", 'n', 0},
    {CMD_GET_R, "get_R", 'g', 0}, {CMD_GET_L, "get_L", 'g', S},
    {CMD_DROP_R, "drop_R", 'd', 0}, {CMD_DROP_L, "drop_L", 'd', S},
    {CMD_ARMOR, "armor", 'r', C}, {CMD_SWAP, "swap", 'w', 0},
    {CMD_TOG_LOF, "tog_LOF", 'l', C}, {CMD_TOG_POF, "tog_POF", 't', C},
    {CMD_NEXT_PATH_VIS, "next_path_vis", 'p', C}, {CMD_TOG_SMASH, "tog_smash", 'h', 0},
    {CMD_TOG_ROOF, "tog_roof", 'r', 0},
    {CMD_LAB_HOSTILES, "lab_hostiles", '1', 0}, {CMD_UNLAB_HOSTILE, "unlab_hostile", '1', RELEASE},
    {CMD_LAB_NEUT, "lab_neut", '5', 0}, {CMD_UNLAB_NEUT, "unlab_neut", '5', RELEASE},
    {CMD_LAB_SOLDIERS, "lab_soldiers", '2', 0}, {CMD_UNLAB_SOLDIER, "unlab_soldier", '2', RELEASE},
    {CMD_LAB_ARMS, "lab_arms", '3', 0}, {CMD_UNLAB_ARMS, "unlab_arms", '3', RELEASE},
    {CMD_LAB_ITEMS, "lab_items", '4', 0}, {CMD_UNLAB_ITEMS, "unlab_items", '4', RELEASE},
    {CMD_HL_FOLLOWERS, "hl_followers", 'f', S}, {CMD_NEXT_FOV_HL, "next_FOV_hl", 'f', 0},
    {CMD_NEXT_FOV_MODE, "next_FOV_mode", 'v', 0}, {CMD_PREV_FOV_MODE, "prev_FOV_mode", 'v', S},
    {CMD_END_TURN, "end_turn", K_BACKSPACE, 0}, {CMD_INVENTORY, "inventory", 'i', 0},
    {CMD_PROFILE, "profile", 'c', 0}, {CMD_PROFILE, "profile", K_AT, 0},
    {CMD_COMBAT_LOG, "combat_log", 'l', 0},
    // CMD_DOMAIN_BS_TARGETING
    {CMD_TARG_CONF, "targ_conf", M_LEFT, MOUSE},
    {CMD_TARG_CANCEL, "targ_cancel", K_ESCAPE, 0}, {CMD_TARG_CANCEL, "targ_cancel_m", M_RIGHT, MOUSE},
    {CMD_NEXT_ENEMY, "next_enemy", K_TAB, 0}, {CMD_ADD_WAYPOINT, "add_waypoint", K_RETURN, 0},
    {CMD_TARG_CONF_KEY, "targ_conf", K_SPACE, 0},
    {CMD_SHIFT_UP, "shift_up", K_UP, C}, {CMD_SHIFT_UP, "shift_up_a1", K_KP_MULTIPLY, 0},
    {CMD_SHIFT_UP, "shift_up_a2", K_LESS, 0},
    {CMD_SHIFT_DOWN, "shift_down", K_DOWN, C}, {CMD_SHIFT_DOWN, "shift_down_a1", K_KP_DIVIDE, 0},
    {CMD_SHIFT_DOWN, "shift_down_a2", K_GREATER, 0},
    {CMD_SHIFT_N, "shift_n", kp(8), 0}, {CMD_SHIFT_NE, "shift_ne", kp(9), 0}, {CMD_SHIFT_E, "shift_e", kp(6), 0},
    {CMD_SHIFT_SE, "shift_se", kp(3), 0}, {CMD_SHIFT_S, "shift_s", kp(2), 0},
    {CMD_SHIFT_SW, "shift_sw", kp(1), 0}, {CMD_SHIFT_W, "shift_w", kp(4), 0},
    {CMD_SHIFT_NW, "shift_nw", kp(7), 0}, {CMD_TOG_SIDEVIEW, "tog_sideview", 's', 0},
    // CMD_DOMAIN_INVENTORY
    {CMD_INV_CANCEL, "inv_cancel", K_ESCAPE, 0}, {CMD_INV_CANCEL, "inv_cancel_m", M_RIGHT, MOUSE},
    {CMD_INV_PGDN, "inv_pgdn", K_PAGEDOWN, 0}, {CMD_INV_PGDN, "inv_pgdn_alt1", K_RBRACKET, 0},
    {CMD_INV_PGDN, "inv_pgdn_alt2", M_WHEEL_DOWN, MOUSE},
    {CMD_INV_PGUP, "inv_pgup", K_PAGEUP, 0}, {CMD_INV_PGUP, "inv_pgup_alt1", K_LBRACKET, 0},
    {CMD_INV_PGUP, "inv_pgup_alt2", M_WHEEL_UP, MOUSE},
    {CMD_INV_NEXT_MEM, "inv_next_mem", K_TAB, 0}, {CMD_INV_NEXT_MEM_D, "inv_next_memD", K_TAB, C},
    {CMD_INV_PREV_MEM, "inv_prev_mem", K_TAB, S}, {CMD_INV_PREV_MEM_D, "inv_prev_memD", K_TAB, C | S},
    {CMD_INV_SELECT_M, "inv_select_m", M_LEFT, MOUSE},
    // CMD_DOMAIN_PROFILE
    {CMD_PROF_CLOSE, "prof_close", K_ESCAPE, 0}, {CMD_PROF_CLOSE, "prof_close", 'c', 0},
    {CMD_PROF_CLOSE, "prof_close", K_AT, 0},
    {CMD_PROF_NEXT_MEM, "prof_next_mem", K_TAB, 0}, {CMD_PROF_NEXT_MEM_D, "prof_next_mem", K_TAB, C},
    {CMD_PROF_PREV_MEM, "prof_prev_mem", K_TAB, S}, {CMD_PROF_PREV_MEM_D, "prof_prev_mem", K_TAB, C | S},
    {CMD_PROF_SELECT_M, "prof_select_m", M_LEFT, MOUSE},
    // CMD_DOMAIN_COMBAT_LOG
    {CMD_LOG_CLOSE, "log_close", K_ESCAPE, 0}, {CMD_LOG_CLOSE, "log_close_a1", 'l', 0},
    {CMD_LOG_CLOSE, "loc_close_m", M_RIGHT, MOUSE},
    {CMD_LOG_UP, "log_up", K_UP, 0}, {CMD_LOG_UP, "log_up_alt1", kp(8), 0},
    {CMD_LOG_DOWN, "log_down", K_DOWN, 0}, {CMD_LOG_DOWN, "log_down_alt1", kp(2), 0},
    {CMD_LOG_SCROLLUP, "log_scrollup", M_WHEEL_UP, MOUSE}, {CMD_LOG_SCROLLDN, "log_scrolldn", M_WHEEL_DOWN, MOUSE},
    {CMD_LOG_PGUP, "log_pgup", K_PAGEUP, 0}, {CMD_LOG_PGDN, "log_pgdn", K_PAGEDOWN, 0},
    // CMD_DOMAIN_SCANNER
    {CMD_SCAN_CLOSE, "scan_close", K_ESCAPE, 0},
    // CMD_DOMAIN_MEDKIT
    {CMD_MED_CLOSE, "med_close", K_ESCAPE, 0}, {CMD_MED_SELECT_M, "med_select_m", M_LEFT, MOUSE},
    // CMD_DOMAIN_ABILITIES
    {CMD_ABIL_CLOSE, "abil_close", K_ESCAPE, 0},
    {CMD_ABIL_DOWN, "abil_down", K_DOWN, 0}, {CMD_ABIL_DOWN, "abil_down_alt", kp(2), 0},
    {CMD_ABIL_DOWN, "abil_down_alt", M_WHEEL_DOWN, MOUSE},
    {CMD_ABIL_UP, "abil_up", K_UP, 0}, {CMD_ABIL_UP, "abil_up_alt1", kp(8), 0},
    {CMD_ABIL_UP, "abil_up_alt2", M_WHEEL_UP, MOUSE},
    {CMD_ABIL_USE, "abil_use", K_RETURN, 0}, {CMD_ABIL_SELECT_M, "abil_select_m", M_LEFT, MOUSE},
    // CMD_DOMAIN_PRIME
    {CMD_PRIM_CLOSE, "prim_close", K_ESCAPE, 0}, {CMD_PRIM_SELECT_M, "prim_select_m", M_LEFT, MOUSE},
    // CMD_DOMAIN_HELP
    {CMD_HELP_CLOSE, "help_close", K_ESCAPE, 0},
    // CMD_DOMAIN_COMMANDS
    {CMD_CMD_CLOSE, "cmd_close", K_ESCAPE, 0}, {CMD_CMD_CLOSE, "cmd_close_a1", f(1), 0},
    {CMD_CMD_CLOSE, "cmd_close_a2", K_QUESTION, 0},
};
// clang-format on

CommandBinding makeBinding(const Row& row) {
    // The "teleport" row, code 3 with flags 18, becomes button 3 with ctrl set, shift and alt
    // clear, on press. The "unlab_hostile" row, '1' with flags 8, becomes key 49 without
    // modifiers, on release.
    CommandBinding b;
    b.id = row.id;
    b.name = row.name;
    // Tells which of the two kinds of number the code is; read the wrong way, the right button
    // would be key symbol 3.
    b.key = (row.flags & MOUSE) == 0;
    b.code = row.code;
    b.shift = (row.flags & S) != 0;
    b.ctrl = (row.flags & C) != 0;
    b.alt = (row.flags & A) != 0;
    // Press is the default, so only release rows need a flag. The label commands use this in
    // pairs: one row labels when the key goes down, and its partner takes the labels away when the
    // same key comes up.
    b.onPress = (row.flags & RELEASE) == 0;
    return b;
}

}  // namespace

const std::vector<CommandBinding>& gameCommandBindings() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Being local to the function, the list does not depend on the order in which the
    // program's globals are initialised.
    static const std::vector<CommandBinding> bindings = [] {
        std::vector<CommandBinding> out;
        for (const Row& row : kTable) out.push_back(makeBinding(row));
        return out;
    }();
    return bindings;
}

// Meant to run once for a manager: the walk starts at the first row in each call, so a second call
// would hand over every binding again.
void registerGameCommands(XCommandMgr& manager) {
    const std::vector<CommandBinding>& bindings = gameCommandBindings();
    // One cursor serves all domains. A row whose domain is lower than the one being filled would
    // hold the cursor in place, and that row and all after it would stay unregistered without any
    // message. New rows therefore go into the block of their own domain.
    size_t next = 0;
    // A domain's number is its place in the manager, so domains are created in ascending order and
    // before their bindings. With only domain 0 present, reaching domain 1 adds one.
    for (int domain = CMD_DOMAIN_GLOBAL; domain < kInputDomainCount; ++domain) {
        while (manager.getDomainCount() <= domain) manager.addDomain();
        // The bounds test has to come first, since bindings[next] does not exist once the last row
        // is handed over. A domain without rows simply leaves the cursor where it is.
        for (; next < bindings.size() && commandDomain(bindings[next].id) == domain; ++next)
            manager.addCommand(domain, bindings[next]);
        // Done once this domain's bindings are in place. The other domains are filled here but not
        // switched on.
        if (domain == CMD_DOMAIN_GAME) manager.setDomainActive(CMD_DOMAIN_GAME, true);
    }
}
