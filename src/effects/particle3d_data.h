#pragma once
// The 3-D particle templates of the battlefield: the records of "/objects/particles3D.xt" in the
// data folder, their keyword tables, the loader and the lookups the lower layers' datasets use
// through their links. What the fields do while a particle lives belongs to the particle
// engines.

#include <string>
#include <vector>

#include "effects/particle_common.h"
#include "toolkit/compendium.h"

namespace Particle3D {

// clang-format off
enum particleType {
    PARTICLE_GENERIC = 0, PARTICLE_PROJECTILE, PARTICLE_BLAST, PARTICLE_OBJECT, PARTICLE_TYPE_COUNT
};
enum particleLifeType { LIFE_INF = 0, LIFE_CONST, LIFE_PARENT, LIFE_F_ORIG, LIFE_F_TARG, LIFE_TYPE_COUNT };
enum moveRateType { MOVE_STATIC = 0, MOVE_CONST, MOVE_LINEAR, MOVE_L_RAND, MOVE_SINE, MOVE_RATE_COUNT };
enum particleAsciiType {
    ASCII_NONE = 0, ASCII_CONST, ASCII_DIRECT, ASCII_ITEM, ASCII_INHERIT, ASCII_RANDOM, ASCII_R_ASCII,
    ASCII_R_ANUM, ASCII_R_SYM, ASCII_ANIM, ASCII_A_RAND, ASCII_A_ASCII, ASCII_A_ANUM, ASCII_A_SYM,
    ASCII_TYPE_COUNT
};
enum colorEffectType {
    COLOR_NONE = 0, COLOR_SET, COLOR_ADD, COLOR_SUB, COLOR_MULT, COLOR_SCALE, COLOR_LERP, COLOR_ADD_ALPHA,
    COLOR_SCREEN, COLOR_C_DODGE, COLOR_C_BURN, COLOR_BURN, COLOR_OVERLAY, COLOR_ITEM, COLOR_INHERIT,
    COLOR_EFFECT_COUNT
};
enum colorEffectRateType {
    RATE_CONST = 0, RATE_DAMAGE, RATE_LINEAR, RATE_OSC, RATE_OSC_HALF, RATE_OSC_50, RATE_NOISE, RATE_AGE_UP,
    RATE_AGE_DOWN, RATE_SINE_UP, RATE_SINE_SLASH, RATE_SINE_LT, RATE_SINE_GT, RATE_SINE_DOWN,
    RATE_SINE_BACKSLASH, COLOR_RATE_COUNT
};
enum spawnEventType {
    SPAWN_BIRTH = 0, SPAWN_TIME, SPAWN_ENTER, SPAWN_EXIT, SPAWN_WP, SPAWN_HIT, SPAWN_DEATH, SPAWN_EVENT_COUNT
};
/// The same curves as the colour rates, without "DAMAGE".
enum spawnEffectRate { SPAWN_RATE_CONST = 0, SPAWN_RATE_COUNT = 14 };
enum spawnPosType { SPAWN_POS_NONE = 0, SPAWN_POS_OFFSET, SPAWN_POS_OFF_R, SPAWN_POS_COUNT };
enum spawnDirType {
    DIR_IMM = 0, DIR_ORIGIN, DIR_TARGET, DIR_T_OFF, DIR_T_OFF_R, DIR_REL, DIR_R_REL, DIR_R_XY, DIR_R_XYZ,
    DIR_ABS, SPAWN_DIR_COUNT
};
enum soundEventType {
    SOUND_EVENT_BIRTH = 0, SOUND_EVENT_WP, SOUND_EVENT_DELAY, SOUND_EVENT_DEATH, SOUND_EVENT_COUNT
};
enum soundCommandType {
    SOUND_KILL = 0, SOUND_PLAY, SOUND_G_PLAY, SOUND_G_NEW, SOUND_G_HALT, SOUND_G_FADE, SOUND_COMMAND_COUNT
};
// clang-format on

extern const char* const particleTypeNames[PARTICLE_TYPE_COUNT];
extern const char* const particleLifeTypeNames[LIFE_TYPE_COUNT];
extern const char* const moveRateTypeNames[MOVE_RATE_COUNT];
extern const char* const particleAsciiTypeNames[ASCII_TYPE_COUNT];
extern const char* const colorEffectTypeNames[COLOR_EFFECT_COUNT];
extern const char* const colorEffectRateTypeNames[COLOR_RATE_COUNT];
extern const char* const spawnEventTypeNames[SPAWN_EVENT_COUNT];
extern const char* const spawnEffectRateNames[SPAWN_RATE_COUNT];
extern const char* const spawnPosTypeNames[SPAWN_POS_COUNT];
extern const char* const spawnDirTypeNames[SPAWN_DIR_COUNT];
extern const char* const soundEventTypeNames[SOUND_EVENT_COUNT];
extern const char* const soundCommandTypeNames[SOUND_COMMAND_COUNT];

struct ParticleData;

/// One child line ("+" line or the record's columns 35-49).
struct ChildSpawn {
    ParticleData* child = nullptr;
    int event = SPAWN_BIRTH;
    float base = 0.0f;
    int rate = SPAWN_RATE_CONST;
    float value = 0.0f;
    int chance = 0;   ///< percent; 0 = always
    int count = 0;    ///< negative -m: 1 to m at random per batch
    int maximum = 0;  ///< 0 = no limit
    int start = SPAWN_POS_NONE;
    int pos1 = 0;
    int pos2 = 0;
    int direction = DIR_IMM;
    int dir1 = 0;
    int dir2 = 0;
    bool passSubcell = false;
};

/// One 3-D particle template; owned by particle3DCompendium.
struct ParticleData : ParticleRecordBase {
    bool detectCollisions = false;
    std::vector<ChildSpawn> children;
};
static_assert(PARTICLE_GENERIC == 0 && LIFE_INF == 0 && MOVE_STATIC == 0 && ASCII_NONE == 0,
              "ParticleRecordBase starts every record at these");

/// Reads the file into particle3DCompendium. False when it cannot be opened or a line is
/// refused (after its FATAL entry).
bool loadParticles(const std::string& path);
/// Finds the required "MELEE_MISS" template (FATAL when missing).
void processParticles();
/// Empties the compendium (a new load, tests, exit).
void clearParticles();

}  // namespace Particle3D

extern Compendium<Particle3D::ParticleData> particle3DCompendium;
/// The template a melee miss spawns; set by Particle3D::processParticles.
extern Particle3D::ParticleData* meleeMissParticle;

/// Lookups the data layer's datasets use through datasetLinks: the first template with the
/// tag (or -1), and the particleType (GEN 0, PRO 1, BLA 2, OBJ 3; -1 for a bad index) and
/// item-glyph flag of the template at an index.
int particle3DIndexByTag(const std::string& tag);
int particle3DTypeAt(int index);
bool particle3DItemGlyphAt(int index);
