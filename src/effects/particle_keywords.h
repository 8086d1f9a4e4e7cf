#pragma once
// The keywords of the mechanics both particle families run, one value per keyword whichever
// family's file names it, and the family keyword tables that map onto them.

#include "toolkit/compendium.h"

// Each loader maps its own keyword tables onto these, so the engines share one
// implementation. The interface family's keywords come first, in its order; the battlefield's
// extra keywords follow.
// clang-format off
enum colorEffectType {
    COLOR_NONE = 0, COLOR_SET, COLOR_ADD, COLOR_SUB, COLOR_MULT, COLOR_SCALE, COLOR_LERP, COLOR_ADD_ALPHA,
    COLOR_SCREEN, COLOR_C_DODGE, COLOR_C_BURN, COLOR_BURN, COLOR_OVERLAY,
    COLOR_L1_FGD,        ///< 13 to 28: colours of the art layers of a "ConsoleArt" console
    COLOR_LAYER_LAST = 28,
    COLOR_ITEM, COLOR_INHERIT, COLOR_EFFECT_COUNT
};
/// The curves of the colour effects and of the TIME child lines ("DAMAGE" only colours blasts).
enum colorEffectRateType {
    RATE_CONST = 0, RATE_LINEAR, RATE_OSC, RATE_OSC_HALF, RATE_OSC_50, RATE_NOISE, RATE_AGE_UP, RATE_AGE_DOWN,
    RATE_SINE_UP, RATE_SINE_SLASH, RATE_SINE_LT, RATE_SINE_GT, RATE_SINE_DOWN, RATE_SINE_BACKSLASH,
    RATE_DAMAGE, COLOR_RATE_COUNT
};
enum spawnEventType {
    SPAWN_BIRTH = 0, SPAWN_TIME, SPAWN_ENTER, SPAWN_EXIT, SPAWN_DEATH, SPAWN_WP, SPAWN_HIT, SPAWN_EVENT_COUNT
};
enum spawnPosType { SPAWN_POS_NONE = 0, SPAWN_POS_OFFSET, SPAWN_POS_OFF_R, SPAWN_POS_ABS, SPAWN_POS_COUNT };
enum spawnDirType {
    DIR_IMM = 0, DIR_ORIGIN, DIR_TARGET, DIR_T_OFF, DIR_T_OFF_R, DIR_REL, DIR_R_REL, DIR_R_XY, DIR_ABS,
    DIR_R_XYZ, SPAWN_DIR_COUNT
};
/// How fast a moving particle goes: both families number their move rates alike.
enum moveRateType { MOVE_STATIC = 0, MOVE_CONST, MOVE_LINEAR, MOVE_L_RAND, MOVE_SINE, MOVE_RATE_COUNT };
enum soundEventType {
    SOUND_EVENT_BIRTH = 0, SOUND_EVENT_DELAY, SOUND_EVENT_DEATH, SOUND_EVENT_WP, SOUND_EVENT_COUNT
};
enum soundCommandType {
    SOUND_KILL = 0, SOUND_PLAY, SOUND_G_PLAY, SOUND_G_NEW, SOUND_G_STOP, SOUND_G_HALT, SOUND_G_FADE,
    SOUND_COMMAND_COUNT
};
// clang-format on

/// The curves that need a finite life, and the curves that read the effect's value column.
inline bool rateNeedsLife(int rate) {
    return rate >= RATE_AGE_UP && rate <= RATE_SINE_BACKSLASH;
}
inline bool rateUsesValue(int rate) {
    return rate >= RATE_LINEAR && rate <= RATE_NOISE;
}

/// A family's keyword table and the shared value of each of its keywords (null: the same as
/// the index).
struct KeywordTable {
    EnumNameTable names;
    const int* values = nullptr;

    /// The shared value of a keyword index.
    int valueOf(int index) const { return values ? values[index] : index; }
};
