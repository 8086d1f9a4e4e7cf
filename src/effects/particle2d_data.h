#pragma once
// The 2-D particle templates of the interface: the records of "core/interface/particles2D.xt",
// their keyword tables, the loader, the post-load sorting of group names and tags, and the
// lookups by name. What the fields do while a particle lives belongs to the particle engines.

#include <string>
#include <string_view>
#include <vector>

#include "effects/particle_common.h"
#include "toolkit/compendium.h"

namespace Particle2D {

// clang-format off
enum particleType { PARTICLE_GENERIC = 0, PARTICLE_TYPE_COUNT };
enum particleLifeType { LIFE_INF = 0, LIFE_CONST, LIFE_F_ORIG, LIFE_F_TARG, LIFE_TYPE_COUNT };
enum moveRateType { MOVE_STATIC = 0, MOVE_CONST, MOVE_LINEAR, MOVE_L_RAND, MOVE_SINE, MOVE_RATE_COUNT };
enum particleAsciiType {
    ASCII_NONE = 0, ASCII_CONST, ASCII_DIRECT, ASCII_RANDOM, ASCII_R_ASCII, ASCII_R_ANUM, ASCII_R_SYM,
    ASCII_L_RAND, ASCII_L1_TARG, ASCII_L2_TARG, ASCII_L3_TARG, ASCII_L4_TARG, ASCII_LAYER_1, ASCII_LAYER_2,
    ASCII_LAYER_3, ASCII_LAYER_4, ASCII_ANIM, ASCII_A_RAND, ASCII_A_ASCII, ASCII_A_ANUM, ASCII_A_SYM,
    ASCII_L_ANIM, ASCII_L_ARAND, ASCII_TYPE_COUNT
};
enum colorEffectType {
    COLOR_NONE = 0, COLOR_SET, COLOR_ADD, COLOR_SUB, COLOR_MULT, COLOR_SCALE, COLOR_LERP, COLOR_ADD_ALPHA,
    COLOR_SCREEN, COLOR_C_DODGE, COLOR_C_BURN, COLOR_BURN, COLOR_OVERLAY,
    COLOR_L1_FGD,  ///< 13 to 28: colours read from the art layers of a "ConsoleArt" console
    COLOR_EFFECT_COUNT = 29
};
enum colorEffectRateType {
    RATE_CONST = 0, RATE_LINEAR, RATE_OSC, RATE_OSC_HALF, RATE_OSC_50, RATE_NOISE, RATE_AGE_UP, RATE_AGE_DOWN,
    RATE_SINE_UP, RATE_SINE_SLASH, RATE_SINE_LT, RATE_SINE_GT, RATE_SINE_DOWN, RATE_SINE_BACKSLASH,
    COLOR_RATE_COUNT
};
enum spawnEventType { SPAWN_BIRTH = 0, SPAWN_TIME, SPAWN_ENTER, SPAWN_EXIT, SPAWN_DEATH, SPAWN_EVENT_COUNT };
enum spawnPosType { SPAWN_POS_NONE = 0, SPAWN_POS_OFFSET, SPAWN_POS_OFF_R, SPAWN_POS_ABS, SPAWN_POS_COUNT };
enum spawnDirType {
    DIR_IMM = 0, DIR_ORIGIN, DIR_TARGET, DIR_T_OFF, DIR_T_OFF_R, DIR_REL, DIR_R_REL, DIR_R_XY, DIR_ABS,
    SPAWN_DIR_COUNT
};
enum soundEventType { SOUND_EVENT_BIRTH = 0, SOUND_EVENT_DELAY, SOUND_EVENT_DEATH, SOUND_EVENT_COUNT };
enum soundCommandType {
    SOUND_KILL = 0, SOUND_PLAY, SOUND_G_PLAY, SOUND_G_NEW, SOUND_G_STOP, SOUND_G_HALT, SOUND_G_FADE,
    SOUND_COMMAND_COUNT
};
enum triggerEventType { TRIGGER_BIRTH = 0, TRIGGER_TIME, TRIGGER_DEATH, TRIGGER_EVENT_COUNT };

/// Console locations as the child lines name them: 0 "-", 1 to 17 sets of cells, 18 to 29
/// streams, 30 to 49 single points.
inline constexpr int kConsoleLocCount = 50;
inline constexpr int kConsoleLocStreamFirst = 18;
inline constexpr int kConsoleLocSetLast = 29;
// clang-format on

extern const char* const particleTypeNames[PARTICLE_TYPE_COUNT];
extern const char* const particleLifeTypeNames[LIFE_TYPE_COUNT];
extern const char* const moveRateTypeNames[MOVE_RATE_COUNT];
extern const char* const particleAsciiTypeNames[ASCII_TYPE_COUNT];
extern const char* const colorEffectTypeNames[COLOR_EFFECT_COUNT];
extern const char* const colorEffectRateTypeNames[COLOR_RATE_COUNT];
/// The same curves as the colour rates.
extern const char* const spawnEffectRateNames[COLOR_RATE_COUNT];
extern const char* const spawnEventTypeNames[SPAWN_EVENT_COUNT];
extern const char* const spawnPosTypeNames[SPAWN_POS_COUNT];
extern const char* const spawnDirTypeNames[SPAWN_DIR_COUNT];
extern const char* const soundEventTypeNames[SOUND_EVENT_COUNT];
extern const char* const soundCommandTypeNames[SOUND_COMMAND_COUNT];
extern const char* const triggerEventTypeNames[TRIGGER_EVENT_COUNT];
extern const char* const consoleLocTypeNames[kConsoleLocCount];

struct ParticleData;

/// One child line ("+" line or the record's fields 35-52).
struct ChildSpawn {
    ParticleData* child = nullptr;
    int event = SPAWN_BIRTH;
    float base = 0.0f;
    int rate = RATE_CONST;
    float value = 0.0f;
    int chance = 0;  ///< percent; 0 = always
    bool needsGlyph = false;
    int count = 0;     ///< negative -m: 1 to m at random per batch
    int maximum = 0;   ///< 0 = no limit
    int location = 0;  ///< consoleLocType
    int start = SPAWN_POS_NONE;
    int pos1 = 0;    ///< x offset, or fillStart for a set location
    int pos2 = 0;    ///< y offset, or fillExtend for a set location
    int target = 0;  ///< consoleLocType
    int direction = DIR_IMM;
    int dir1 = 0;
    int dir2 = 0;
    bool passSubcell = false;
};

/// One "+T" line: a name sent to the particle's console at an event.
struct TriggerData {
    int event = TRIGGER_BIRTH;
    int time = 0;  ///< milliseconds; negative: repeating every -time
    std::string name;
};

/// One 2-D particle template; owned by particle2DCompendium.
struct ParticleData : ParticleRecordBase {
    int group = -1;  ///< index in particleGroupNames, -1 for "NONE"
    std::vector<ChildSpawn> children;
    /// A "DEATH" sound command that stops sound: a killed particle still runs it.
    bool hasStoppingDeathSound = false;
    std::vector<TriggerData> triggers;
};
static_assert(PARTICLE_GENERIC == 0 && LIFE_INF == 0 && MOVE_STATIC == 0 && ASCII_NONE == 0,
              "ParticleRecordBase starts every record at these");

/// Reads the file into particle2DCompendium. False when it cannot be opened or a line is
/// refused (after its FATAL entry).
bool loadParticles(const std::string& path);
/// Marks the stopping death sounds, sorts the group names and builds the sorted tag index.
void processParticles();
/// Empties the compendium, the group names and the tag index.
void clearParticles();

}  // namespace Particle2D

extern Compendium<Particle2D::ParticleData> particle2DCompendium;
/// Group names in first-seen order while loading, sorted by Particle2D::processParticles.
extern std::vector<std::string> particleGroupNames;
/// Every tag in ascending byte order with the index of the first record of that tag.
extern SortedTagIndex particle2DTagIndex;

/// The template of a name through the sorted index; a miss logs "Compendium does not contain
/// particle: " + name and gives null.
bool getParticle2D(std::string_view name, const Particle2D::ParticleData*& out);
/// The abilities' lookup through their links: the first template with the tag, or null
/// (logs nothing); `typeName` gets its particleType name.
const Particle2D::ParticleData* findParticle2DByTag(const std::string& tag, std::string& typeName);
