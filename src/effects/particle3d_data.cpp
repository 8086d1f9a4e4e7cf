/*
 * Turns the lines of the 3-D particle file into templates that other code finds by tag or index.
 * loadParticles hands a ParticleFileReader the column layout and the callbacks; readRecord checks
 * a record and appends it to the shared compendium, and parseChildLine attaches children that
 * point at other templates. A keyword is looked up by its position in a name table, and some
 * positions are then translated through a value table in the same order. processParticles needs a
 * loaded compendium, because it picks one required template out of it, and clearParticles undoes
 * both.
 */
#include "effects/particle3d_data.h"

#include "data/dataset_file.h"
#include "effects/particle_preprocess.h"
#include "toolkit/log.h"

// Owns the templates through pointers, so a template keeps its address while the list grows; child
// lines and meleeMissParticle rely on that.
Compendium<Particle3D::ParticleData> particle3DCompendium;
Particle3D::ParticleData* meleeMissParticle = nullptr;

namespace Particle3D {

// No value table belongs to this one: the position itself is stored as particleType, so "PRO" at
// position 1 has to line up with PARTICLE_PROJECTILE. The life, move rate and glyph tables work
// the same way.
const char* const particleTypeNames[PARTICLE_TYPE_COUNT] = {"GEN", "PRO", "BLA", "OBJ"};
const char* const particleLifeTypeNames[LIFE_TYPE_COUNT] = {"INF", "CONST", "PARENT", "F_ORIG", "F_TARG"};
const char* const moveRateTypeNames[MOVE_RATE_COUNT] = {"STATIC", "CONST", "LINEAR", "L_RAND", "SINE"};
const char* const particleAsciiTypeNames[ASCII_TYPE_COUNT] = {
    "NONE", "CONST", "DIRECT", "ITEM",   "INHERIT", "RANDOM", "R_ASCII",
    "R_A#", "R_SYM", "ANIM",   "A_RAND", "A_ASCII", "A_A#",   "A_SYM"};
// Must keep the order of colorEffectTypeValues: "ITEM" at position 13 becomes the entry at 13
// there, COLOR_ITEM. A keyword inserted in one table alone would shift the meaning of those after
// it.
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
// Stored by position in ChildSpawn::start, with no translation, so reordering these words changes
// what existing data files mean.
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

// The record's columns lie end to end: four colour blocks of five from index 14 to 33, the child
// block from 34 to 48 (34 + 15 = 49), and the sound columns from 49 to 54. Moving one block means
// moving those behind it.
constexpr size_t kRecordColumns = 55;
constexpr size_t kChildColumns = 15;
constexpr size_t kChildFirst = 34;  // 0-based index of column 35
constexpr size_t kSoundFirst = 49;  // column 50

const SoundLineRules soundRules{
    {EnumNameTable(soundEventTypeNames), soundEventTypeValues},
    {EnumNameTable(soundCommandTypeNames), soundCommandTypeValues},
    [](int channels) { return channels > 1; },
};

// SCALE works by factor alone, while ITEM and INHERIT get their colour from elsewhere at run time,
// so their colour column is not read.
bool colorUsesColor(int type) {
    return type != COLOR_NONE && type != COLOR_SCALE && type != COLOR_ITEM && type != COLOR_INHERIT;
}

// Kinds outside this list, such as SET, keep the default base and rate, whatever their columns
// hold.
bool colorUsesFactor(int type) {
    return type == COLOR_SCALE || type == COLOR_LERP || type == COLOR_ADD_ALPHA;
}

bool moves(const ParticleData& p) {
    return p.moveRate != MOVE_STATIC;
}

void parseColorEffect(const ParticleLine& line, const ParticleData& p, ColorEffect& e,
                      const std::vector<std::string>& t, size_t first, bool inheritAllowed) {
    // A colour block is five columns: kind, colour, base, rate, value. With `first` 29 the block
    // is t[29] to t[33]. LERP reads the colour, base and rate; SCALE skips the colour; SET stops
    // after it.
    const std::string* c = &t[first];
    e.type = lookupEnum(EnumNameTable(colorEffectTypeNames), c[0]);
    if (e.type < 0) line.fail(" specifies unknown color effect: " + c[0]);
    // The position becomes the shared value only after the negative result of an unknown keyword
    // has been refused, since -1 must not index the table. The comparisons below work on shared
    // values.
    e.type = colorEffectTypeValues[e.type];
    if (e.type == COLOR_ITEM && p.particleType != PARTICLE_PROJECTILE)
        line.fail(" specifies color effect compatible only with projectile particles: " + c[0]);
    if (e.type == COLOR_INHERIT && !inheritAllowed)
        line.fail(" uses INHERIT for bkg/color mods (not implemented)");
    if (e.type == COLOR_NONE) return;
    if (colorUsesColor(e.type)) e.color = line.readColor(c[1]);
    if (!colorUsesFactor(e.type)) return;
    e.base = line.readFloat(c[2]);
    e.rate = lookupEnum(EnumNameTable(colorEffectRateTypeNames), c[3]);
    if (e.rate < 0) line.fail(" specifies unknown color effect rate: " + c[3]);
    e.rate = colorEffectRateTypeValues[e.rate];
    if (e.rate == RATE_DAMAGE && p.particleType != PARTICLE_BLAST)
        line.fail(" is not an explosion, cannot use color effect rate: " + c[3]);
    // A curve that runs over the particle's life has nothing to be measured against when that life
    // is infinite.
    if (rateNeedsLife(e.rate) && p.lifeType == LIFE_INF)
        line.fail(" has INF life and is not compatible with color effect rate: " + c[3]);
    if (rateUsesValue(e.rate)) e.value = line.readFloat(c[4]);
}

void readGlyphs(const ParticleLine& line, ParticleData& p, const std::vector<std::string>& t) {
    // A true result means the shared reader has dealt with the glyph kind. ITEM is left to this
    // family: its list stays empty because the glyph comes from the item, which only a projectile
    // can supply here.
    if (readGlyphColumns(line, p, t[11], t[12], kGlyphKinds)) return;
    if (p.asciiType == ASCII_ITEM) {
        p.glyphs.clear();
        if (p.particleType != PARTICLE_PROJECTILE) line.fail(" uses ITEM ASCII for non-projectile particle");
    }
}

/// Kinds that draw from their list or change glyph on a clock (checkGlyphUse).
void checkGlyphKind(const ParticleLine& line, const ParticleData& p, const std::string& kind) {
    // The range test depends on the enum keeping ANIM to A_SYM (9 to 13) side by side. A new kind
    // placed between them would count as animated.
    checkGlyphUse(line, p, kind, p.asciiType >= ASCII_ANIM && p.asciiType <= ASCII_A_SYM,
                  p.asciiType == ASCII_CONST || p.asciiType == ASCII_ANIM || p.asciiType == ASCII_A_RAND);
}

// Reads the columns in an order the checks depend on: particle type and life type come first
// because the movement, collision, glyph and colour checks consult them. The record joins the
// compendium once those columns have been accepted, and the returned pointer does not own it.
ParticleData* readRecord(const std::string& path, int lineNumber, const std::vector<std::string>& t) {
    auto record = std::make_unique<ParticleData>();
    ParticleData& p = *record;
    p.tag = t[0];
    const ParticleLine line{path, lineNumber, p.tag};
    p.particleType = line.readEnum(EnumNameTable(particleTypeNames), "particleType", t[1]);
    p.lifeType = line.readEnum(EnumNameTable(particleLifeTypeNames), "particleLifeType", t[2]);
    // Projectiles and blasts are refused with a limited life, whereas an object particle only
    // draws a warning and still loads.
    if (p.lifeType != LIFE_INF) {
        if (p.particleType == PARTICLE_PROJECTILE || p.particleType == PARTICLE_BLAST)
            line.fail(" must use INF life type (projectile/explosion)");
        if (p.particleType == PARTICLE_OBJECT)
            line.warn(
                " should generally use INF life type to last as long as its object does (not required, "
                "however)");
    }
    readLifeColumns(line, p, kLifeKinds, t[3], t[4]);
    // Takes the columns from index 5 up to the collision flag at 9. Only generic and object
    // particles may stand still.
    readMoveColumns(line, p, &t[5], EnumNameTable(moveRateTypeNames), kLifeKinds, t[2],
                    p.particleType == PARTICLE_GENERIC || p.particleType == PARTICLE_OBJECT,
                    " is not PARTICLE_GENERIC or PARTICLE_OBJECT, cannot be STATIC");
    p.detectCollisions = line.readInt(t[9]) != 0;
    // Generic and object particles may choose either setting; the two other types are each held to
    // one.
    if (p.particleType == PARTICLE_PROJECTILE && !p.detectCollisions)
        line.fail(" is a projectile--must detect collisions");
    if (p.particleType == PARTICLE_BLAST && p.detectCollisions)
        line.fail(" is an explosion--cannot detect collisions");
    p.asciiType = line.readEnum(EnumNameTable(particleAsciiTypeNames), "particleAsciiType", t[10]);
    readGlyphs(line, p, t);
    checkGlyphKind(line, p, t[10]);
    p.fullFore = line.readInt(t[13]) != 0;
    // Only this first block may inherit the parent's colour; the other three pass false and refuse
    // INHERIT.
    parseColorEffect(line, p, p.foreBlend, t, 14, true);
    parseColorEffect(line, p, p.foreShift, t, 19, false);
    parseColorEffect(line, p, p.backBlend, t, 24, false);
    parseColorEffect(line, p, p.backShift, t, 29, false);

    // Taken before the append, so the id equals the template's index: the first record gets 0.
    p.id = static_cast<int>(particle3DCompendium.size());
    particle3DCompendium.push_back(std::move(record));
    // `p` still refers to the same object here, because moving the unique_ptr handed over
    // ownership without moving the record.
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
    // A dash stands for no child, so a record can leave its own child block unused.
    if (c[0] == "-") return;
    const ParticleLine line{path, lineNumber, p.tag};
    if (p.particleType == PARTICLE_OBJECT) line.fail(" is an OBJ particle, not allowed to spawn children");
    ChildSpawn s;
    s.child = readChildTemplate(line, particle3DCompendium, c[0]);
    // "HIT" is found at position 5 and stored as SPAWN_HIT. The next check compares the stored
    // value, not the position.
    s.event = spawnEventTypeValues[line.readEnum(EnumNameTable(spawnEventTypeNames), "spawnEventType", c[1])];
    if (s.event == SPAWN_HIT && !p.detectCollisions)
        line.fail(" specifies COLLISION spawn event, but not set to detect collisions");
    // Uses the four columns c[2] to c[5]; the count follows at c[6].
    readChildRate(line, s, &c[2], EnumNameTable(spawnEffectRateNames));
    s.count = line.readInt(c[6]);
    s.maximum = line.readInt(c[7]);
    // Child, event and count have to be filled in by now, since the check is given the whole line
    // so far.
    checkBirthCycle(line, p, s);
    s.start = line.readEnum(EnumNameTable(spawnPosTypeNames), "spawnPosType", c[8]);
    s.pos1 = line.readInt(c[9]);
    s.pos2 = line.readInt(c[10]);
    checkChildOffset(line, s, c[8]);
    s.direction = spawnDirTypeValues[line.readEnum(EnumNameTable(spawnDirTypeNames), "spawnDirType", c[11])];
    // Needs the move rates of both the child and the parent, so the parent's own columns must have
    // been read before its child lines.
    checkChildDirection(line, s.direction, moves(*s.child), moves(p));
    readChildEnd(line, s, &c[12]);
    // Appended last, so a line refused by a check above adds no child.
    p.children.push_back(s);
}

}  // namespace

bool loadParticles(const std::string& path) {
    // The reader works through these callbacks alone. Plain records and templated ones go to
    // different duplicate checks because their messages differ.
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

// Run after loading. The lookup and its failure sit inside runStep, like other dataset steps, and
// the pointer kept here stays owned by the compendium.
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
    // Reset along with the list, or it would point at a destroyed template.
    meleeMissParticle = nullptr;
    particle3DCompendium.clear();
}

}  // namespace Particle3D

int particle3DIndexByTag(const std::string& tag) {
    return getCompendiumIndex(particle3DCompendium, tag);
}

int particle3DTypeAt(int index) {
    // The negative test comes before the cast, which would turn -1 into a huge number. The -1 of a
    // failed tag lookup can thus be passed straight in and yields -1 again.
    if (index < 0 || static_cast<size_t>(index) >= particle3DCompendium.size()) return -1;
    return particle3DCompendium[static_cast<size_t>(index)]->particleType;
}

bool particle3DItemGlyphAt(int index) {
    // A bad index gives the same answer as a template without an item glyph.
    if (index < 0 || static_cast<size_t>(index) >= particle3DCompendium.size()) return false;
    return particle3DCompendium[static_cast<size_t>(index)]->asciiType == Particle3D::ASCII_ITEM;
}
