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
enum particleAsciiType {
    ASCII_NONE = 0, ASCII_CONST, ASCII_DIRECT, ASCII_RANDOM, ASCII_R_ASCII, ASCII_R_ANUM, ASCII_R_SYM,
    ASCII_L_RAND, ASCII_L1_TARG, ASCII_L2_TARG, ASCII_L3_TARG, ASCII_L4_TARG, ASCII_LAYER_1, ASCII_LAYER_2,
    ASCII_LAYER_3, ASCII_LAYER_4, ASCII_ANIM, ASCII_A_RAND, ASCII_A_ASCII, ASCII_A_ANUM, ASCII_A_SYM,
    ASCII_L_ANIM, ASCII_L_ARAND, ASCII_TYPE_COUNT
};
/// The life and glyph kinds the shared mechanics know, by this family's numbers.
inline constexpr LifeKinds kLifeKinds = lifeKindsOf<particleLifeType>();
inline constexpr GlyphKinds kGlyphKinds = glyphKindsOf<particleAsciiType>();
static_assert(PARTICLE_GENERIC == 0, "ParticleRecordBase and the child lines start every record at GENERIC");
/// The family's keywords of the shared mechanics are the first of the shared values, in the
/// same order (particle_common.h), so its tables need no value maps.
inline constexpr int kColorEffectNameCount = COLOR_LAYER_LAST + 1;
inline constexpr int kColorRateNameCount = RATE_SINE_BACKSLASH + 1;
inline constexpr int kSpawnEventNameCount = SPAWN_DEATH + 1;
inline constexpr int kSpawnPosNameCount = SPAWN_POS_ABS + 1;
inline constexpr int kSpawnDirNameCount = DIR_ABS + 1;
inline constexpr int kSoundEventNameCount = SOUND_EVENT_DEATH + 1;
inline constexpr int kSoundCommandNameCount = SOUND_G_FADE + 1;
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
extern const char* const colorEffectTypeNames[kColorEffectNameCount];
extern const char* const colorEffectRateTypeNames[kColorRateNameCount];
/// The same curves as the colour rates.
extern const char* const spawnEffectRateNames[kColorRateNameCount];
extern const char* const spawnEventTypeNames[kSpawnEventNameCount];
extern const char* const spawnPosTypeNames[kSpawnPosNameCount];
extern const char* const spawnDirTypeNames[kSpawnDirNameCount];
extern const char* const soundEventTypeNames[kSoundEventNameCount];
extern const char* const soundCommandTypeNames[kSoundCommandNameCount];
extern const char* const triggerEventTypeNames[TRIGGER_EVENT_COUNT];
extern const char* const consoleLocTypeNames[kConsoleLocCount];

struct ParticleData;

/// One child line ("+" line or the record's fields 35-52).
struct ChildSpawn : ChildSpawnBase {
    ParticleData* child = nullptr;
    bool needsGlyph = false;  ///< spawn only on a cell whose glyph is not blank
    int location = 0;         ///< consoleLocType; pos1 and pos2 are fillStart and fillExtend for a set
    int target = 0;           ///< consoleLocType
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
