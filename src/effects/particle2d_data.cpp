/*
 * Reads the interface's particle templates from a text file into one global compendium and
 * prepares them for lookup by name. loadParticles gives the shared file reader a table of
 * callbacks: readRecord builds a template from its fields, while parseChildLine and readTrigger
 * append to one that exists. processParticles has to run after loading and before a lookup by
 * group or through the tag index, since it renumbers the groups and builds that index. Each
 * keyword table follows the order of its enum, so the position of a word is the value stored in a
 * template.
 */
#include "effects/particle2d_data.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "effects/particle_preprocess.h"

Compendium<Particle2D::ParticleData> particle2DCompendium;
std::vector<std::string> particleGroupNames;
SortedTagIndex particle2DTagIndex;

namespace Particle2D {

const char* const particleTypeNames[PARTICLE_TYPE_COUNT] = {"GEN"};
const char* const particleLifeTypeNames[LIFE_TYPE_COUNT] = {"INF", "CONST", "F_ORIG", "F_TARG"};
const char* const moveRateTypeNames[MOVE_RATE_COUNT] = {"STATIC", "CONST", "LINEAR", "L_RAND", "SINE"};
const char* const particleAsciiTypeNames[ASCII_TYPE_COUNT] = {
    "NONE",    "CONST",   "DIRECT",  "RANDOM",  "R_ASCII", "R_A#",    "R_SYM",   "L_RAND",
    "L1_TARG", "L2_TARG", "L3_TARG", "L4_TARG", "LAYER_1", "LAYER_2", "LAYER_3", "LAYER_4",
    "ANIM",    "A_RAND",  "A_ASCII", "A_A#",    "A_SYM",   "L_ANIM",  "L_ARAND"};
// A word's index becomes the effect's type, and the parser compares these numbers by range: the
// kinds up to OVERLAY are treated apart from the layer kinds after it.
const char* const colorEffectTypeNames[kColorEffectNameCount] = {
    "NONE",    "SET",     "ADD",     "SUB",     "MULT",    "SCALE",   "LERP",    "+ALPHA",
    "SCREEN",  "C_DODGE", "C_BURN",  "BURN",    "OVERLAY", "L1_FGD",  "L2_FGD",  "L3_FGD",
    "L4_FGD",  "L1_BKG",  "L2_BKG",  "L3_BKG",  "L4_BKG",  "L1_TFGD", "L2_TFGD", "L3_TFGD",
    "L4_TFGD", "L1_TBKG", "L2_TBKG", "L3_TBKG", "L4_TBKG"};
const char* const colorEffectRateTypeNames[kColorRateNameCount] = {
    "CONST", "LINEAR", "OSC",   "OSC/2", "OSC_50", "NOISE", "AGE+",
    "AGE-",  "SINE+",  "SINE/", "SINE<", "SINE>",  "SINE-", "SINE\\"};
// Holds the words of colorEffectRateTypeNames in the same order, so spawn rates and colour rates
// share one set of numbers. A change in one table has to be made in the other.
const char* const spawnEffectRateNames[kColorRateNameCount] = {"CONST", "LINEAR", "OSC",   "OSC/2", "OSC_50",
                                                               "NOISE", "AGE+",   "AGE-",  "SINE+", "SINE/",
                                                               "SINE<", "SINE>",  "SINE-", "SINE\\"};
const char* const spawnEventTypeNames[kSpawnEventNameCount] = {"BIRTH", "TIME", "ENTER", "EXIT", "DEATH"};
const char* const spawnPosTypeNames[kSpawnPosNameCount] = {"-", "OFFSET", "OFF_R", "ABS"};
const char* const spawnDirTypeNames[kSpawnDirNameCount] = {"IMM", "ORIGIN", "TARGET", "T_OFF", "T_OFF_R",
                                                           "REL", "R_REL",  "R_XY",   "ABS"};
const char* const soundEventTypeNames[kSoundEventNameCount] = {"BIRTH", "DELAY", "DEATH"};
const char* const soundCommandTypeNames[kSoundCommandNameCount] = {"KILL",   "PLAY",   "G_PLAY", "G_NEW",
                                                                   "G_STOP", "G_HALT", "G_FADE"};
const char* const triggerEventTypeNames[TRIGGER_EVENT_COUNT] = {"BIRTH", "TIME", "DEATH"};
// The position of a word matters beyond its name: S_DOWN sits at 18, which is
// kConsoleLocStreamFirst, and S_V_RGT at 29, which is kConsoleLocSetLast. A word inserted before
// them would shift the ranges that parseChildLine tests.
const char* const consoleLocTypeNames[kConsoleLocCount] = {
    "-",       "FILL",    "F_TITLE", "F_CHAR", "F_C_TIT", "F_VIS",   "F_SPACE", "EDGE_T",  "E_T_XT",
    "EDGE_B",  "EDGE_L",  "EDGE_R",  "HORZ",   "H_L",     "H_R",     "VERT",    "V_U",     "V_D",
    "S_DOWN",  "S_UP",    "S_RIGHT", "S_LEFT", "S_D_INT", "S_U_INT", "S_R_INT", "S_L_INT", "S_H_LFT",
    "S_H_RGT", "S_V_LFT", "S_V_RGT", "COR_TL", "COR_TR",  "COR_BL",  "COR_BR",  "TIT_L_X", "TIT_R_X",
    "TOP_C",   "TOP_C_L", "TOP_C_R", "BOT_C",  "BOT_C_L", "BOT_C_R", "LFT_C",   "LFT_C_U", "LFT_C_D",
    "RGT_C",   "RGT_C_U", "RGT_C_D", "RANDOM", "R_INT"};

namespace {

// The parts of a record add up to this: 34 fields of the template itself, 18 of a child line, 6 of
// a sound line and 3 of a trigger make 61. Widening one part moves the first index of the parts
// behind it.
constexpr size_t kRecordColumns = 61;
constexpr size_t kChildColumns = 18;
constexpr size_t kTriggerColumns = 3;
constexpr size_t kChildFirst = 34;    // 0-based index of field 35
constexpr size_t kSoundFirst = 52;    // field 53
constexpr size_t kTriggerFirst = 58;  // field 59

const SoundLineRules soundRules{
    {EnumNameTable(soundEventTypeNames)},
    {EnumNameTable(soundCommandTypeNames)},
    [](int channels) { return channels != 1; },
};

bool moves(const ParticleData& p) {
    return p.moveRate != MOVE_STATIC;
}

// An effect takes five fields: type, colour, base, rate and value. Only those its type uses are
// read; the others keep their defaults and are not checked. The life type must already be in p,
// because some rates are refused for a particle without an end.
void parseColorEffect(const ParticleLine& line, const ParticleData& p, ColorEffect& e,
                      const std::vector<std::string>& t, size_t first) {
    const std::string* c = &t[first];
    e.type = lookupEnum(EnumNameTable(colorEffectTypeNames), c[0]);
    if (e.type < 0) line.fail(" specifies unknown color effect: " + c[0]);
    if (e.type == COLOR_NONE) return;
    // SCALE works without a colour, and the layer kinds past OVERLAY do not read one from the
    // record either.
    if (e.type != COLOR_SCALE && e.type <= COLOR_OVERLAY) e.color = line.readColor(c[1]);
    // Only SCALE, LERP and +ALPHA work with a changing factor, so the other kinds end here with
    // base, rate and value untouched.
    if (e.type != COLOR_SCALE && e.type != COLOR_LERP && e.type != COLOR_ADD_ALPHA) return;
    e.base = line.readFloat(c[2]);
    e.rate = lookupEnum(EnumNameTable(colorEffectRateTypeNames), c[3]);
    if (e.rate < 0) line.fail(" specifies unknown color effect rate: " + c[3]);
    // A curve that runs over the particle's life has nothing to be measured against when that life
    // is INF.
    if (rateNeedsLife(e.rate) && p.lifeType == LIFE_INF)
        line.fail(" has INF life and is not compatible with color effect rate: " + c[3]);
    if (rateUsesValue(e.rate)) e.value = line.readFloat(c[4]);
}

void readGlyphs(const ParticleLine& line, ParticleData& p, const std::vector<std::string>& t) {
    // The shared reader answers true when it has dealt with the kind itself; the switch covers
    // what this family adds.
    if (readGlyphColumns(line, p, t[11], t[12], kGlyphKinds)) return;
    switch (p.asciiType) {
        case ASCII_L_RAND:
        case ASCII_L1_TARG:
        case ASCII_L2_TARG:
        case ASCII_L3_TARG:
        case ASCII_L4_TARG:
        case ASCII_LAYER_1:
        case ASCII_LAYER_2:
        case ASCII_LAYER_3:
        case ASCII_LAYER_4:
            // These kinds take no glyph list from the record, so the list is left empty.
            p.glyphs.clear();
            break;
        case ASCII_L_ANIM:
        case ASCII_L_ARAND:
            p.animInterval = line.readInt(t[12]);
            break;
        default:
            break;
    }
}

/// Kinds that draw from their list or change glyph on a clock (checkGlyphUse).
void checkGlyphKind(const ParticleLine& line, const ParticleData& p, const std::string& kind) {
    // The first test relies on the animated kinds standing together in the enum, from ANIM to
    // L_ARAND. An animated kind added outside that range would escape the clock check.
    checkGlyphUse(line, p, kind, p.asciiType >= ASCII_ANIM && p.asciiType <= ASCII_L_ARAND,
                  p.asciiType == ASCII_CONST || p.asciiType == ASCII_ANIM || p.asciiType == ASCII_A_RAND);
}

// Serves both the last three fields of a record and a "+T" line, which is why the caller says
// where the fields begin. A "-" as the event means no trigger.
void readTrigger(const std::string& path, int lineNumber, ParticleData& p, const std::vector<std::string>& t,
                 size_t first) {
    const std::string* r = &t[first];
    if (r[0] == "-") return;
    const ParticleLine line{path, lineNumber, p.tag};
    TriggerData trigger;
    trigger.event = line.readEnum(EnumNameTable(triggerEventTypeNames), "triggerEventType", r[0]);
    trigger.time = line.readInt(r[1]);
    // Only a CONST life is checked here. With a life of 1000 and a random part of 200, the
    // shortest life is 800; a trigger at 500, or one repeating every 500 (-500), is accepted only
    // while 500 plus the update interval stays below 800.
    if (trigger.event == TRIGGER_TIME && p.lifeType == LIFE_CONST) {
        // The shortest life the draw can give must outlast the trigger, or the name never comes.
        const int64_t time = std::llabs(static_cast<int64_t>(trigger.time));
        // The sums are done in 64 bits, so neither the sign change of the lowest int nor the
        // addition can overflow.
        const int64_t required = time + kParticleUpdateInterval;
        const int64_t shortest = p.lifeBase - std::llabs(static_cast<int64_t>(p.lifeRandom));
        if (shortest <= required)
            line.fail(" life is/could be <= required time (" + std::to_string(required) + ") for trigger (" +
                      std::to_string(time) + ")");
    }
    trigger.name = r[2];
    p.triggers.push_back(trigger);
}

// Gives the index of a group name, adding the name when it is new. The number follows first-seen
// order and holds only until processParticles sorts the names.
int groupIndex(const std::string& name) {
    if (name == "NONE") return -1;
    auto it = std::find(particleGroupNames.begin(), particleGroupNames.end(), name);
    if (it != particleGroupNames.end()) return static_cast<int>(it - particleGroupNames.begin());
    particleGroupNames.push_back(name);
    return static_cast<int>(particleGroupNames.size()) - 1;
}

// The order of the steps counts: the life type is read before the movement and colour columns that
// are checked against it, and the glyph kind before the glyph columns it governs.
ParticleData* readRecord(const std::string& path, int lineNumber, const std::vector<std::string>& t) {
    auto record = std::make_unique<ParticleData>();
    ParticleData& p = *record;
    // The size before the push is the index this record is about to get, so id and position agree.
    p.id = static_cast<int>(particle2DCompendium.size());
    p.tag = t[0];
    const ParticleLine line{path, lineNumber, p.tag};
    p.particleType = line.readEnum(EnumNameTable(particleTypeNames), "particleType", t[1]);
    p.group = groupIndex(t[2]);
    p.lifeType = line.readEnum(EnumNameTable(particleLifeTypeNames), "particleLifeType", t[3]);
    readLifeColumns(line, p, kLifeKinds, t[4], t[5]);
    readMoveColumns(line, p, &t[6], EnumNameTable(moveRateTypeNames), kLifeKinds, t[3],
                    p.particleType == PARTICLE_GENERIC, " is not PARTICLE_GENERIC, cannot be STATIC");
    p.asciiType = line.readEnum(EnumNameTable(particleAsciiTypeNames), "particleAsciiType", t[10]);
    readGlyphs(line, p, t);
    checkGlyphKind(line, p, t[10]);
    p.fullFore = line.readInt(t[13]) != 0;
    // Four effects of five fields each start at 14, 19, 24 and 29, so the last ends at 33, right
    // before the child fields at 34. Those are not read here; the reader learns their place from
    // childFirst.
    parseColorEffect(line, p, p.foreBlend, t, 14);
    parseColorEffect(line, p, p.foreShift, t, 19);
    parseColorEffect(line, p, p.backBlend, t, 24);
    parseColorEffect(line, p, p.backShift, t, 29);

    // The compendium owns the template from here on. The reference p stays good, because moving
    // the unique_ptr does not move the object it points to.
    particle2DCompendium.push_back(std::move(record));
    readSoundLine(path, lineNumber, p, t, kSoundFirst, soundRules);
    readTrigger(path, lineNumber, p, t, kTriggerFirst);
    return &p;
}

// Turns one child line into a ChildSpawn on p. The location decides how the later fields are read:
// 0 uses a start kind and offsets, 1 to 29 settle the path themselves, and the points from 30 on
// still need a target or a direction.
void parseChildLine(const std::string& path, int lineNumber, ParticleData& p,
                    const std::vector<std::string>& c) {
    if (c[0] == "-") return;
    const ParticleLine line{path, lineNumber, p.tag};
    ChildSpawn s;
    s.child = readChildTemplate(line, particle2DCompendium, c[0]);
    s.event = line.readEnum(EnumNameTable(spawnEventTypeNames), "spawnEventType", c[1]);
    readChildRate(line, s, &c[2], EnumNameTable(spawnEffectRateNames));
    s.needsGlyph = line.readInt(c[6]) != 0;
    s.count = line.readInt(c[7]);
    s.maximum = line.readInt(c[8]);
    checkBirthCycle(line, p, s);
    s.location = line.readEnum(EnumNameTable(consoleLocTypeNames), "consoleLocType", c[9]);
    s.pos1 = line.readInt(c[11]);
    s.pos2 = line.readInt(c[12]);
    if (s.location == 0) {
        s.start = line.readEnum(EnumNameTable(spawnPosTypeNames), "spawnPosType", c[10]);
        checkChildOffset(line, s, c[10]);
    } else {
        // For a named location the two numbers pull in from its ends: 2 and -3 are accepted, -2 or
        // 3 in the same fields are refused, and 0 passes in both.
        if (s.pos1 < 0) line.fail(" child spawn pos data1 can only use positive offsets for " + c[9]);
        if (s.pos2 > 0) line.fail(" child spawn pos data2 can only use negative offsets for " + c[9]);
    }
    s.target = line.readEnum(EnumNameTable(consoleLocTypeNames), "consoleLocType", c[13]);
    // Sets and streams leave target and direction without effect, so filling them in earns a
    // warning and the line is still accepted.
    if (s.location >= 1 && s.location <= kConsoleLocSetLast) {
        if (s.target != 0)
            line.warn(" specifies a console-relative target (" + c[13] +
                      ") which will be ignored due to spawn loc type");
        // lookupEnum is used in place of readEnum so that a filler such as "-", which is not in
        // the table, passes without complaint.
        if (lookupEnum(EnumNameTable(spawnDirTypeNames), c[14]) >= 0)
            line.warn(" specifies a child spawn dir (" + c[14] +
                      ") which will be ignored due to spawn loc type");
        // Streams start at 18 and need a child that travels; the sets from 1 to 17 accept a static
        // one.
        if (s.location >= kConsoleLocStreamFirst && !moves(*s.child))
            line.fail(
                " specifies a console-relative child spawn loc (requires movement), but child particle is "
                "static");
    } else if (s.target == 0) {
        // The direction is read only when no target is named. It is checked against the movement
        // of both child and parent, as some directions are relative to the parent's.
        s.direction = line.readEnum(EnumNameTable(spawnDirTypeNames), "spawnDirType", c[14]);
        checkChildDirection(line, s.direction, moves(*s.child), moves(p));
    } else if (!moves(*s.child)) {
        line.fail(" specifies child spawn target (requires movement), but child particle is static");
    }
    readChildEnd(line, s, &c[15]);
    p.children.push_back(s);
}

void checkDuplicate(const std::string& path, int lineNumber) {
    checkDuplicateParticle(particle2DCompendium, path, lineNumber);
}

}  // namespace

bool loadParticles(const std::string& path) {
    setParticle2DCompendium(&particle2DCompendium);
    const ParticleFamily<ParticleData> family{
        .fileTitle = "2D Particles",
        .buildPlace = "ParticleTemplateParser2D::build()",
        .loadPlace = "Particle2D::loadParticles()",
        .records = &particle2DCompendium,
        .recordColumns = kRecordColumns,
        .childFirst = kChildFirst,
        .childColumns = kChildColumns,
        .soundRules = &soundRules,
        .continuations = {{"+T", kTriggerColumns, "trigger data", readTrigger}},
        .readRecord = readRecord,
        .checkRecord = checkDuplicate,
        // Templated records are not checked for duplicate tags.
        .checkTemplatedRecord = nullptr,
        .readChildLine = parseChildLine,
    };
    // The reader keeps to this one statement, so the family table may live on the stack of this
    // function.
    return ParticleFileReader<ParticleData>(family, path).load();
}

// Finishes what loading left open. A second run changes nothing: the flags are set again, the
// group names are already in order and the tag index is built afresh.
void processParticles() {
    for (auto& p : particle2DCompendium) {
        for (const SoundCommand& s : p->sounds) {
            // A "DEATH" line with PLAY, G_PLAY or G_NEW leaves the flag unset.
            if (s.event == SOUND_EVENT_DEATH && (s.command == SOUND_KILL || s.command == SOUND_G_STOP ||
                                                 s.command == SOUND_G_HALT || s.command == SOUND_G_FADE))
                p->hasStoppingDeathSound = true;
        }
    }
    std::vector<std::string> sorted = particleGroupNames;
    std::sort(sorted.begin(), sorted.end());
    for (auto& p : particle2DCompendium) {
        if (p->group < 0 || static_cast<size_t>(p->group) >= particleGroupNames.size()) continue;
        const std::string& name = particleGroupNames[static_cast<size_t>(p->group)];
        // Moves a template from its first-seen number to its sorted one. If "smoke" came first and
        // "fire" second, the sorted list is fire, smoke, and a group of 0 becomes 1. The search
        // hits exactly, because the sorted list holds the same names.
        p->group = static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), name) - sorted.begin());
    }
    // The swap has to wait until the loop is done, since the loop still finds each name by its old
    // number.
    particleGroupNames = std::move(sorted);

    std::vector<std::pair<std::string, int>> tags;
    tags.reserve(particle2DCompendium.size());
    for (size_t i = 0; i < particle2DCompendium.size(); ++i)
        tags.emplace_back(particle2DCompendium[i]->tag, static_cast<int>(i));
    // Equal tags keep file order, so every entry of a tag points at the first record with it.
    std::sort(tags.begin(), tags.end());
    particle2DTagIndex = SortedTagIndex();
    for (size_t k = 0; k < tags.size(); ++k) {
        const bool repeat = k > 0 && tags[k].first == tags[k - 1].first;
        particle2DTagIndex.tags.push_back(tags[k].first);
        // Copying the previous entry carries the first index through a whole run: the same tag at
        // records 5, 9 and 12 is stored as 5, 5, 5.
        particle2DTagIndex.indices.push_back(repeat ? particle2DTagIndex.indices.back() : tags[k].second);
    }
}

// Frees the templates, so particles still pointing at one must be gone before this is called.
void clearParticles() {
    particle2DCompendium.clear();
    particleGroupNames.clear();
    particle2DTagIndex = SortedTagIndex();
}

}  // namespace Particle2D

// Depends on the tag index, so a template loaded since the last processParticles is not in it yet.
bool getParticle2D(std::string_view name, const Particle2D::ParticleData*& out) {
    return getParticle2D(particle2DCompendium, particle2DTagIndex, name, out);
}

// Searches the compendium itself, so it does not need the sorted index. On a miss typeName keeps
// its old content.
const Particle2D::ParticleData* findParticle2DByTag(const std::string& tag, std::string& typeName) {
    const int index = getCompendiumIndex(particle2DCompendium, tag);
    if (index < 0) return nullptr;
    const Particle2D::ParticleData* p = particle2DCompendium[static_cast<size_t>(index)].get();
    typeName = EnumNameTable(Particle2D::particleTypeNames).nameOf(p->particleType);
    return p;
}
