#include "effects/particle3d_data.h"

#include "data/dataset_file.h"
#include "effects/particle_preprocess.h"
#include "toolkit/log.h"

Compendium<Particle3D::ParticleData> particle3DCompendium;
Particle3D::ParticleData* meleeMissParticle = nullptr;

namespace Particle3D {

const char* const particleTypeNames[PARTICLE_TYPE_COUNT] = {"GEN", "PRO", "BLA", "OBJ"};
const char* const particleLifeTypeNames[LIFE_TYPE_COUNT] = {"INF", "CONST", "PARENT", "F_ORIG", "F_TARG"};
const char* const moveRateTypeNames[MOVE_RATE_COUNT] = {"STATIC", "CONST", "LINEAR", "L_RAND", "SINE"};
const char* const particleAsciiTypeNames[ASCII_TYPE_COUNT] = {
    "NONE", "CONST", "DIRECT", "ITEM",   "INHERIT", "RANDOM", "R_ASCII",
    "R_A#", "R_SYM", "ANIM",   "A_RAND", "A_ASCII", "A_A#",   "A_SYM"};
const char* const colorEffectTypeNames[kColorEffectNameCount] = {
    "NONE",   "SET",     "ADD",    "SUB",  "MULT",    "SCALE", "LERP",   "+ALPHA",
    "SCREEN", "C_DODGE", "C_BURN", "BURN", "OVERLAY", "ITEM",  "INHERIT"};
const char* const colorEffectRateTypeNames[kColorRateNameCount] = {
    "CONST", "DAMAGE", "LINEAR", "OSC",   "OSC/2", "OSC_50", "NOISE", "AGE+",
    "AGE-",  "SINE+",  "SINE/",  "SINE<", "SINE>", "SINE-",  "SINE\\"};
const char* const spawnEventTypeNames[kSpawnEventNameCount] = {"BIRTH", "TIME", "ENTER", "EXIT",
                                                               "WP",    "HIT",  "DEATH"};
const char* const spawnEffectRateNames[kSpawnRateNameCount] = {"CONST", "LINEAR", "OSC",   "OSC/2", "OSC_50",
                                                               "NOISE", "AGE+",   "AGE-",  "SINE+", "SINE/",
                                                               "SINE<", "SINE>",  "SINE-", "SINE\\"};
const char* const spawnPosTypeNames[kSpawnPosNameCount] = {"-", "OFFSET", "OFF_R"};
const char* const spawnDirTypeNames[kSpawnDirNameCount] = {"IMM", "ORIGIN", "TARGET", "T_OFF", "T_OFF_R",
                                                           "REL", "R_REL",  "R_XY",   "R_XYZ", "ABS"};
const char* const soundEventTypeNames[kSoundEventNameCount] = {"BIRTH", "WP", "DELAY", "DEATH"};
const char* const soundCommandTypeNames[kSoundCommandNameCount] = {"KILL",  "PLAY",   "G_PLAY",
                                                                   "G_NEW", "G_HALT", "G_FADE"};

const int colorEffectTypeValues[kColorEffectNameCount] = {
    COLOR_NONE,   COLOR_SET,  COLOR_ADD,       COLOR_SUB,    COLOR_MULT,
    COLOR_SCALE,  COLOR_LERP, COLOR_ADD_ALPHA, COLOR_SCREEN, COLOR_C_DODGE,
    COLOR_C_BURN, COLOR_BURN, COLOR_OVERLAY,   COLOR_ITEM,   COLOR_INHERIT};
const int colorEffectRateTypeValues[kColorRateNameCount] = {
    RATE_CONST,      RATE_DAMAGE,  RATE_LINEAR,  RATE_OSC,       RATE_OSC_HALF,
    RATE_OSC_50,     RATE_NOISE,   RATE_AGE_UP,  RATE_AGE_DOWN,  RATE_SINE_UP,
    RATE_SINE_SLASH, RATE_SINE_LT, RATE_SINE_GT, RATE_SINE_DOWN, RATE_SINE_BACKSLASH};
const int spawnEventTypeValues[kSpawnEventNameCount] = {SPAWN_BIRTH, SPAWN_TIME, SPAWN_ENTER, SPAWN_EXIT,
                                                        SPAWN_WP,    SPAWN_HIT,  SPAWN_DEATH};
const int spawnDirTypeValues[kSpawnDirNameCount] = {DIR_IMM, DIR_ORIGIN, DIR_TARGET, DIR_T_OFF, DIR_T_OFF_R,
                                                    DIR_REL, DIR_R_REL,  DIR_R_XY,   DIR_R_XYZ, DIR_ABS};
const int soundEventTypeValues[kSoundEventNameCount] = {SOUND_EVENT_BIRTH, SOUND_EVENT_WP, SOUND_EVENT_DELAY,
                                                        SOUND_EVENT_DEATH};
const int soundCommandTypeValues[kSoundCommandNameCount] = {SOUND_KILL,  SOUND_PLAY,   SOUND_G_PLAY,
                                                            SOUND_G_NEW, SOUND_G_HALT, SOUND_G_FADE};

namespace {

constexpr size_t kRecordColumns = 55;
constexpr size_t kChildColumns = 15;
constexpr size_t kChildFirst = 34;  // 0-based index of column 35
constexpr size_t kSoundFirst = 49;  // column 50

const SoundLineRules soundRules{
    {EnumNameTable(soundEventTypeNames), soundEventTypeValues},
    {EnumNameTable(soundCommandTypeNames), soundCommandTypeValues},
    [](int channels) { return channels > 1; },
};

bool colorUsesColor(int type) {
    return type != COLOR_NONE && type != COLOR_SCALE && type != COLOR_ITEM && type != COLOR_INHERIT;
}

bool colorUsesFactor(int type) {
    return type == COLOR_SCALE || type == COLOR_LERP || type == COLOR_ADD_ALPHA;
}

bool moves(const ParticleData& p) {
    return p.moveRate != MOVE_STATIC;
}

void parseColorEffect(const ParticleLine& line, const ParticleData& p, ColorEffect& e,
                      const std::vector<std::string>& t, size_t first, bool inheritAllowed) {
    const std::string* c = &t[first];
    e.type = lookupEnum(EnumNameTable(colorEffectTypeNames), c[0]);
    if (e.type < 0) line.fail(" specifies unknown color effect: " + c[0]);
    e.type = colorEffectTypeValues[e.type];
    if (e.type == COLOR_ITEM && p.particleType != PARTICLE_PROJECTILE)
        line.fail(" specifies color effect compatible only with projectile particles: " + c[0]);
    if (e.type == COLOR_INHERIT && !inheritAllowed)
        line.fail(" uses INHERIT for bkg/color mods (not implemented)");
    if (e.type == COLOR_NONE) return;
    if (colorUsesColor(e.type)) e.color = XColor(c[1]);
    if (!colorUsesFactor(e.type)) return;
    e.base = line.readFloat(c[2]);
    e.rate = lookupEnum(EnumNameTable(colorEffectRateTypeNames), c[3]);
    if (e.rate < 0) line.fail(" specifies unknown color effect rate: " + c[3]);
    e.rate = colorEffectRateTypeValues[e.rate];
    if (e.rate == RATE_DAMAGE && p.particleType != PARTICLE_BLAST)
        line.fail(" is not an explosion, cannot use color effect rate: " + c[3]);
    if (rateNeedsLife(e.rate) && p.lifeType == LIFE_INF)
        line.fail(" has INF life and is not compatible with color effect rate: " + c[3]);
    if (rateUsesValue(e.rate)) e.value = line.readFloat(c[4]);
}

void readGlyphs(const ParticleLine& line, ParticleData& p, const std::vector<std::string>& t) {
    if (p.asciiType == ASCII_NONE) return;
    p.glyphs = parseGlyphList(t[11]);
    switch (p.asciiType) {
        case ASCII_CONST:
            if (p.glyphs.size() > 1) p.glyphs.resize(1);
            break;
        case ASCII_DIRECT:
            checkDirectionalGlyphs(line, p.glyphs);
            break;
        case ASCII_ITEM:
            p.glyphs.clear();
            if (p.particleType != PARTICLE_PROJECTILE)
                line.fail(" uses ITEM ASCII for non-projectile particle");
            break;
        case ASCII_RANDOM:
            checkRandomGlyphs(line, p.glyphs);
            break;
        case ASCII_ANIM:
        case ASCII_A_RAND:
            p.animInterval = line.readInt(t[12]);
            break;
        case ASCII_A_ASCII:
        case ASCII_A_ANUM:
        case ASCII_A_SYM:
            p.glyphs.clear();
            p.animInterval = line.readInt(t[12]);
            break;
        default:
            break;
    }
}

/// Kinds that draw from their list or change glyph on a clock: an empty list or a clock that
/// never advances would have the particle read past its list or spin in one update.
void checkGlyphUse(const ParticleLine& line, const ParticleData& p, const std::string& kind) {
    const bool animated = p.asciiType == ASCII_ANIM || p.asciiType == ASCII_A_RAND ||
                          p.asciiType == ASCII_A_ASCII || p.asciiType == ASCII_A_ANUM ||
                          p.asciiType == ASCII_A_SYM;
    if (animated && p.animInterval <= 0) line.fail(" animation interval must be above 0 for " + kind);
    const bool drawsFromList =
        p.asciiType == ASCII_CONST || p.asciiType == ASCII_ANIM || p.asciiType == ASCII_A_RAND;
    if (drawsFromList && p.glyphs.empty()) line.fail(" does not provide any ASCII vals for " + kind);
}

void readMove(const ParticleLine& line, ParticleData& p, const std::vector<std::string>& t) {
    p.moveRate = line.readEnum(EnumNameTable(moveRateTypeNames), "moveRateType", t[5]);
    if (p.moveRate == MOVE_STATIC) {
        if (p.particleType != PARTICLE_GENERIC && p.particleType != PARTICLE_OBJECT)
            line.fail(" is not PARTICLE_GENERIC or PARTICLE_OBJECT, cannot be STATIC");
    } else {
        p.moveBase = line.readInt(t[6]);
        p.moveFactor = line.readFloat(t[7]);
        if (p.moveRate != MOVE_SINE) p.moveDelay = line.readInt(t[8]);
    }
    if ((p.lifeType == LIFE_F_ORIG || p.lifeType == LIFE_F_TARG) && p.moveRate != MOVE_CONST)
        line.fail(" non-constant move rate incompatible with life type: " + t[2]);
    if (p.lifeType == LIFE_INF && p.moveRate == MOVE_SINE)
        line.fail(" SINE move rate incompatible with life type: " + t[2]);
    // Every other life meets the stricter update-interval rules below.
    if (p.lifeType == LIFE_INF) {
        checkMoveIntervalAboveZero(line, p);
        return;
    }
    const std::string interval = "(" + std::to_string(kParticleUpdateInterval) + ")";
    if (moves(p) && p.moveBase <= kParticleUpdateInterval)
        line.fail(" move rate base <= update interval " + interval);
    if (p.moveRate == MOVE_CONST && static_cast<float>(p.moveBase) - p.moveFactor <= kParticleUpdateInterval)
        line.fail(" move rate base can be <= update interval " + interval);
    if (p.moveRate == MOVE_SINE && p.moveFactor <= kParticleUpdateInterval)
        line.fail(" move rate factor <= update interval " + interval);
}

ParticleData* readRecord(const std::string& path, int lineNumber, const std::vector<std::string>& t) {
    auto record = std::make_unique<ParticleData>();
    ParticleData& p = *record;
    p.tag = t[0];
    const ParticleLine line{path, lineNumber, p.tag};
    p.particleType = line.readEnum(EnumNameTable(particleTypeNames), "particleType", t[1]);
    p.lifeType = line.readEnum(EnumNameTable(particleLifeTypeNames), "particleLifeType", t[2]);
    if (p.lifeType != LIFE_INF) {
        if (p.particleType == PARTICLE_PROJECTILE || p.particleType == PARTICLE_BLAST)
            line.fail(" must use INF life type (projectile/explosion)");
        if (p.particleType == PARTICLE_OBJECT)
            line.warn(
                " should generally use INF life type to last as long as its object does (not required, "
                "however)");
    }
    p.lifeBase = line.readInt(t[3]);
    p.lifeRandom = line.readInt(t[4]);
    if (p.lifeType == LIFE_CONST && (p.lifeBase <= kParticleUpdateInterval || p.lifeRandom >= p.lifeBase))
        line.fail(" life is/could be <= update interval (" + std::to_string(kParticleUpdateInterval) + ")");
    readMove(line, p, t);
    p.detectCollisions = line.readInt(t[9]) != 0;
    if (p.particleType == PARTICLE_PROJECTILE && !p.detectCollisions)
        line.fail(" is a projectile--must detect collisions");
    if (p.particleType == PARTICLE_BLAST && p.detectCollisions)
        line.fail(" is an explosion--cannot detect collisions");
    p.asciiType = line.readEnum(EnumNameTable(particleAsciiTypeNames), "particleAsciiType", t[10]);
    readGlyphs(line, p, t);
    checkGlyphUse(line, p, t[10]);
    p.fullFore = line.readInt(t[13]) != 0;
    parseColorEffect(line, p, p.foreBlend, t, 14, true);
    parseColorEffect(line, p, p.foreShift, t, 19, false);
    parseColorEffect(line, p, p.backBlend, t, 24, false);
    parseColorEffect(line, p, p.backShift, t, 29, false);

    p.id = static_cast<int>(particle3DCompendium.size());
    particle3DCompendium.push_back(std::move(record));
    readSoundLine(path, lineNumber, p, t, kSoundFirst, soundRules);
    logVerbose("..." + p.tag);
    return &p;
}

/// A duplicate found outside a template names the file before its line; a templated one does not.
void checkFileDuplicate(const std::string& path, int lineNumber) {
    checkDuplicateParticle(particle3DCompendium, path, lineNumber, "[File: " + path + "] ");
}

void checkTemplatedDuplicate(const std::string& path, int lineNumber) {
    checkDuplicateParticle(particle3DCompendium, path, lineNumber);
}

void parseChildLine(const std::string& path, int lineNumber, ParticleData& p,
                    const std::vector<std::string>& c) {
    if (c[0] == "-") return;
    const ParticleLine line{path, lineNumber, p.tag};
    if (p.particleType == PARTICLE_OBJECT) line.fail(" is an OBJ particle, not allowed to spawn children");
    ChildSpawn s;
    const int index = getCompendiumIndex(particle3DCompendium, c[0]);
    if (index < 0) line.fail(" specifies unknown child (" + c[0] + ")");
    s.child = particle3DCompendium[static_cast<size_t>(index)].get();
    if (s.child->particleType != PARTICLE_GENERIC) line.fail(" specifies non-generic child (" + c[0] + ")");
    s.event = spawnEventTypeValues[line.readEnum(EnumNameTable(spawnEventTypeNames), "spawnEventType", c[1])];
    if (s.event == SPAWN_HIT && !p.detectCollisions)
        line.fail(" specifies COLLISION spawn event, but not set to detect collisions");
    s.base = line.readFloat(c[2]);
    if (c[3] != "-") {
        s.rate = lookupEnum(EnumNameTable(spawnEffectRateNames), c[3]);
        if (s.rate < 0) line.fail(" specifies unknown spawn rate: " + c[3]);
    }
    s.value = line.readFloat(c[4]);
    s.chance = line.readInt(c[5]);
    s.count = line.readInt(c[6]);
    s.maximum = line.readInt(c[7]);
    // Each birth would start another birth before the first returns.
    if (s.child == &p && s.event == SPAWN_BIRTH && s.maximum == 0)
        line.fail(" will overload stack by endlessly spawning itself on birth");
    checkBirthCycle(line, p, s);
    s.start = line.readEnum(EnumNameTable(spawnPosTypeNames), "spawnPosType", c[8]);
    s.pos1 = line.readInt(c[9]);
    s.pos2 = line.readInt(c[10]);
    if ((s.start == SPAWN_POS_OFFSET || s.start == SPAWN_POS_OFF_R) && s.pos1 == 0 && s.pos2 == 0)
        line.fail(" child spawn pos type " + c[8] + " cannot have +0,+0 offset");
    s.direction = spawnDirTypeValues[line.readEnum(EnumNameTable(spawnDirTypeNames), "spawnDirType", c[11])];
    if (s.direction == DIR_IMM && moves(*s.child))
        line.fail(" specifies STATIC child spawn dir type, but child particle is not static");
    if (s.direction >= DIR_ORIGIN && s.direction <= DIR_R_REL) {
        if (!moves(*s.child))
            line.fail(" specifies child spawn dir type that requires movement, but child particle is static");
        if (!moves(p))
            line.fail(
                " specifies child spawn dir type that requires movement, but has no move speed of its own");
    }
    s.dir1 = line.readInt(c[12]);
    s.dir2 = line.readInt(c[13]);
    s.passSubcell = line.readInt(c[14]) != 0;
    if (s.passSubcell && (s.event == SPAWN_TIME || s.event == SPAWN_ENTER))
        line.notice(" enables passSubcell for a spawn event that is not very compatible");
    p.children.push_back(s);
}

}  // namespace

bool loadParticles(const std::string& path) {
    const ParticleFamily<ParticleData> family{
        .fileTitle = "3D Particles",
        .buildPlace = "ParticleTemplateParser3D::build()",
        .loadPlace = "Particle3D::loadParticles()",
        .records = &particle3DCompendium,
        .recordColumns = kRecordColumns,
        .childFirst = kChildFirst,
        .childColumns = kChildColumns,
        .soundRules = &soundRules,
        .continuations = {},
        .readRecord = readRecord,
        .checkRecord = checkFileDuplicate,
        .checkTemplatedRecord = checkTemplatedDuplicate,
        .readChildLine = parseChildLine,
    };
    return ParticleFileReader<ParticleData>(family, path).load();
}

void processParticles() {
    DatasetFile::runStep([] {
        const int index = getCompendiumIndex(particle3DCompendium, "MELEE_MISS");
        if (index < 0)
            DatasetFile::failAt("Unable to find required \"MELEE_MISS\" particle",
                                "Particle3D::processParticles()");
        meleeMissParticle = particle3DCompendium[static_cast<size_t>(index)].get();
    });
}

void clearParticles() {
    meleeMissParticle = nullptr;
    particle3DCompendium.clear();
}

}  // namespace Particle3D

int particle3DIndexByTag(const std::string& tag) {
    return getCompendiumIndex(particle3DCompendium, tag);
}

int particle3DTypeAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= particle3DCompendium.size()) return -1;
    return particle3DCompendium[static_cast<size_t>(index)]->particleType;
}

bool particle3DItemGlyphAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= particle3DCompendium.size()) return false;
    return particle3DCompendium[static_cast<size_t>(index)]->asciiType == Particle3D::ASCII_ITEM;
}
