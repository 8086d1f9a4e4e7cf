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
enum particleAsciiType {
    ASCII_NONE = 0, ASCII_CONST, ASCII_DIRECT, ASCII_ITEM, ASCII_INHERIT, ASCII_RANDOM, ASCII_R_ASCII,
    ASCII_R_ANUM, ASCII_R_SYM, ASCII_ANIM, ASCII_A_RAND, ASCII_A_ASCII, ASCII_A_ANUM, ASCII_A_SYM,
    ASCII_TYPE_COUNT
};
/// The life and glyph kinds the shared mechanics know, by this family's numbers.
inline constexpr LifeKinds kLifeKinds = lifeKindsOf<particleLifeType>();
inline constexpr GlyphKinds kGlyphKinds = glyphKindsOf<particleAsciiType>();
static_assert(PARTICLE_GENERIC == 0, "ParticleRecordBase and the child lines start every record at GENERIC");
/// Keyword counts of the shared mechanics in this family's file; each keyword is stored as its
/// shared value (particle_common.h) through the value tables below.
inline constexpr int kColorEffectNameCount = 15;
inline constexpr int kColorRateNameCount = 15;
inline constexpr int kSpawnEventNameCount = 7;
inline constexpr int kSpawnRateNameCount = 14;
inline constexpr int kSpawnPosNameCount = 3;
inline constexpr int kSpawnDirNameCount = 10;
inline constexpr int kSoundEventNameCount = 4;
inline constexpr int kSoundCommandNameCount = 6;
// clang-format on

extern const char* const particleTypeNames[PARTICLE_TYPE_COUNT];
extern const char* const particleLifeTypeNames[LIFE_TYPE_COUNT];
extern const char* const moveRateTypeNames[MOVE_RATE_COUNT];
extern const char* const particleAsciiTypeNames[ASCII_TYPE_COUNT];
extern const char* const colorEffectTypeNames[kColorEffectNameCount];
extern const char* const colorEffectRateTypeNames[kColorRateNameCount];
extern const char* const spawnEventTypeNames[kSpawnEventNameCount];
/// The same curves as the colour rates, without "DAMAGE".
extern const char* const spawnEffectRateNames[kSpawnRateNameCount];
extern const char* const spawnPosTypeNames[kSpawnPosNameCount];
extern const char* const spawnDirTypeNames[kSpawnDirNameCount];
extern const char* const soundEventTypeNames[kSoundEventNameCount];
extern const char* const soundCommandTypeNames[kSoundCommandNameCount];
/// The shared value of each keyword of the tables above, by keyword index.
extern const int colorEffectTypeValues[kColorEffectNameCount];
extern const int colorEffectRateTypeValues[kColorRateNameCount];
extern const int spawnEventTypeValues[kSpawnEventNameCount];
extern const int spawnDirTypeValues[kSpawnDirNameCount];
extern const int soundEventTypeValues[kSoundEventNameCount];
extern const int soundCommandTypeValues[kSoundCommandNameCount];

struct ParticleData;

/// One child line ("+" line or the record's columns 35-49).
struct ChildSpawn : ChildSpawnBase {
    ParticleData* child = nullptr;
};

/// One 3-D particle template; owned by particle3DCompendium.
struct ParticleData : ParticleRecordBase {
    bool detectCollisions = false;
    std::vector<ChildSpawn> children;
};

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
