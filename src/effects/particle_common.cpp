/*
 * Turns the columns of particle dataset lines into template records, checks them, and draws the
 * first move interval and clock of a new particle from such a record. A ParticleLine carries the
 * path, line number and tag, so every reader can report where a bad value stands. The readers
 * build on each other: the life and glyph types must be in the record before the move and glyph
 * columns are read, and a child's event before its last columns. Rules that differ between callers
 * come in as tables and kind sets. Bad values go to fail(), while a bad sound line is mostly
 * logged and dropped.
 */
#include "effects/particle_common.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "effects/sound_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace {

// The cast keeps bytes above 127 positive: byte 0xE9 becomes 233, where a signed char would give
// -23.
void appendCodes(const std::string& text, std::vector<int>& out) {
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

// Named glyphs are numbered from 128 in table order, so index 3 gives 131. Reordering the table
// changes the codes. An unknown name gives -1.
int namedGlyph(const std::string& text) {
    int i = lookupEnum(asciiGlyphNames, kAsciiGlyphCount, text);
    return i < 0 ? -1 : 128 + i;
}

std::string lineHead(const char* kind, int lineNumber, const std::string& tag) {
    return std::string(kind) + " in line " + std::to_string(lineNumber) + ": " + tag;
}

}  // namespace

// Reads a field as glyph codes, in three forms: one character, one word, or pieces joined by
// underscores. A word that is no glyph name is spelled out, so "abc" gives 97, 98, 99.
std::vector<int> parseGlyphList(const std::string& field) {
    std::vector<int> out;
    // Comes first so that a lone "_" or "#" stands for itself and is not taken as a separator or a
    // code mark.
    if (field.size() == 1) {
        out.push_back(static_cast<unsigned char>(field[0]));
        return out;
    }
    if (field.find('_') == std::string::npos) {
        if (field == "SPACE")
            out.push_back(32);
        else if (int g = namedGlyph(field); g >= 0)
            out.push_back(g);
        else
            appendCodes(field, out);
        return out;
    }
    std::vector<std::string> pieces;
    splitString(field, '_', pieces);
    // Each piece may be a character, a number after "#", a name or a run of characters: "a_#200_b"
    // gives 97, 200, 98. The number form is read only here, in a field with an underscore.
    for (const std::string& piece : pieces) {
        if (piece.size() == 1)
            out.push_back(static_cast<unsigned char>(piece[0]));
        else if (piece[0] == '#')
            out.push_back(stringToInt(piece.substr(1)));
        else if (int g = namedGlyph(piece); g >= 0)
            out.push_back(g);
        else
            appendCodes(piece, out);
    }
    return out;
}

// A directional glyph needs one code for each of the eight directions, no more and no fewer.
void checkDirectionalGlyphs(const ParticleLine& line, const std::vector<int>& glyphs) {
    if (glyphs.size() != 8)
        line.fail(" provides incorrect number of directional ASCII vals (" + std::to_string(glyphs.size()) +
                  "), should be " + std::to_string(8));
}

// An empty list leaves nothing to draw from and fails; a single glyph works and only earns a
// warning.
void checkRandomGlyphs(const ParticleLine& line, const std::vector<int>& glyphs) {
    if (glyphs.empty()) line.fail(" does not provide any ASCII vals for RANDOM");
    if (glyphs.size() == 1)
        line.warn(" provides only one possible ASCII val to choose for RANDOM, will not appear random");
}

void ParticleLine::fail(const std::string& text) const {
    DatasetFile::failAt(lineHead("Error", lineNumber, tag) + text, path);
}

// Tests the shortest interval that can come out. A constant rate varies by its factor, so base 30
// with factor 30 could reach 0 and is refused. A negative factor counts as 0, as drawMoveStart()
// adds no spread for it.
void checkMoveIntervalAboveZero(const ParticleLine& line, const ParticleRecordBase& p) {
    if (p.moveRate == MOVE_STATIC) return;
    const float shortest =
        static_cast<float>(p.moveBase) - (p.moveRate == MOVE_CONST ? std::max(p.moveFactor, 0.0f) : 0.0f);
    if (shortest <= 0.0f) line.fail(" move rate base can be <= 0");
}

// Needs p.lifeType set beforehand. Only a constant life is held to limits here; the numbers of the
// other kinds are stored as read.
void readLifeColumns(const ParticleLine& line, ParticleRecordBase& p, const LifeKinds& lives,
                     const std::string& base, const std::string& spread) {
    p.lifeBase = line.readInt(base);
    p.lifeRandom = line.readInt(spread);
    if (p.lifeType == lives.constant && (p.lifeBase <= kParticleUpdateInterval || p.lifeRandom >= p.lifeBase))
        line.fail(" life is/could be <= update interval (" + std::to_string(kParticleUpdateInterval) + ")");
}

// Takes four columns in a row from c: rate, base, factor, delay. A static particle reads only the
// first, and a sine rate leaves the delay column unread. p.lifeType must already be set, since it
// decides which rates are allowed.
void readMoveColumns(const ParticleLine& line, ParticleRecordBase& p, const std::string* c,
                     const EnumNameTable& rates, const LifeKinds& lives, const std::string& lifeWord,
                     bool staticAllowed, const char* staticRefusal) {
    p.moveRate = line.readEnum(rates, "moveRateType", c[0]);
    if (p.moveRate == MOVE_STATIC) {
        if (!staticAllowed) line.fail(staticRefusal);
    } else {
        p.moveBase = line.readInt(c[1]);
        p.moveFactor = line.readFloat(c[2]);
        if (p.moveRate != MOVE_SINE) p.moveDelay = line.readInt(c[3]);
    }
    // A life measured from the origin or target demands a constant rate, which rules out a static
    // particle as well.
    if ((p.lifeType == lives.fromOrigin || p.lifeType == lives.fromTarget) && p.moveRate != MOVE_CONST)
        line.fail(" non-constant move rate incompatible with life type: " + lifeWord);
    if (p.lifeType == lives.endless && p.moveRate == MOVE_SINE)
        line.fail(" SINE move rate incompatible with life type: " + lifeWord);
    // Every other life meets the stricter update-interval rules below.
    if (p.lifeType == lives.endless) {
        // An endless life only needs an interval above 0, so it returns before the limits tied to
        // the update interval.
        checkMoveIntervalAboveZero(line, p);
        return;
    }
    const std::string interval = "(" + std::to_string(kParticleUpdateInterval) + ")";
    if (p.moveRate != MOVE_STATIC && p.moveBase <= kParticleUpdateInterval)
        line.fail(" move rate base <= update interval " + interval);
    // A factor above the base leaves the difference below 0, so this also refuses it.
    if (p.moveRate == MOVE_CONST && static_cast<float>(p.moveBase) - p.moveFactor <= kParticleUpdateInterval)
        line.fail(" move rate base can be <= update interval " + interval);
    // For a sine rate the factor is held to the same lower limit as the base.
    if (p.moveRate == MOVE_SINE && p.moveFactor <= kParticleUpdateInterval)
        line.fail(" move rate factor <= update interval " + interval);
}

// Handles the glyph kinds listed in k and returns false for any other, leaving the parsed list in
// p.glyphs for the caller to deal with. With no glyph at all, the record is left untouched.
bool readGlyphColumns(const ParticleLine& line, ParticleRecordBase& p, const std::string& list,
                      const std::string& clock, const GlyphKinds& k) {
    const int kind = p.asciiType;
    if (kind == k.none) return true;
    p.glyphs = parseGlyphList(list);
    if (kind == k.constant) {
        // A constant glyph keeps only the first code: "abc" leaves 97.
        if (p.glyphs.size() > 1) p.glyphs.resize(1);
    } else if (kind == k.direct) {
        checkDirectionalGlyphs(line, p.glyphs);
    } else if (kind == k.random.list) {
        checkRandomGlyphs(line, p.glyphs);
    } else if (kind == k.random.printableAnimated || kind == k.random.alphanumericAnimated ||
               kind == k.random.symbolsAnimated) {
        // These kinds draw from a whole character set, so the list is dropped and only the clock
        // column counts.
        p.glyphs.clear();
        p.animInterval = line.readInt(clock);
    } else if (kind == k.anim || kind == k.random.listAnimated) {
        p.animInterval = line.readInt(clock);
    } else {
        // The sets' kinds drawn once keep the list they were given.
        return kind == k.random.printable || kind == k.random.alphanumeric || kind == k.random.symbols;
    }
    return true;
}

// The caller decides which of the two rules apply to its kind. A clock column of "-" reads as 0
// and is therefore refused for an animated kind.
void checkGlyphUse(const ParticleLine& line, const ParticleRecordBase& p, const std::string& kind,
                   bool animated, bool readsList) {
    if (animated && p.animInterval <= 0) line.fail(" animation interval must be above 0 for " + kind);
    if (readsList && p.glyphs.empty()) line.fail(" does not provide any ASCII vals for " + kind);
}

// Takes four columns in a row: base, rate, value, chance. A rate of "-" leaves s.rate as it was
// before the call.
void readChildRate(const ParticleLine& line, ChildSpawnBase& s, const std::string* c,
                   const EnumNameTable& rates) {
    s.base = line.readFloat(c[0]);
    if (c[1] != "-") {
        s.rate = lookupEnum(rates, c[1]);
        if (s.rate < 0) line.fail(" specifies unknown spawn rate: " + c[1]);
    }
    s.value = line.readFloat(c[2]);
    s.chance = line.readInt(c[3]);
}

// An offset of 0, 0 is refused for the two offset types, while one zero is fine: +0,+1 passes.
void checkChildOffset(const ParticleLine& line, const ChildSpawnBase& s, const std::string& word) {
    if ((s.start == SPAWN_POS_OFFSET || s.start == SPAWN_POS_OFF_R) && s.pos1 == 0 && s.pos2 == 0)
        line.fail(" child spawn pos type " + word + " cannot have +0,+0 offset");
}

void checkChildDirection(const ParticleLine& line, int direction, bool childMoves, bool parentMoves) {
    if (direction == DIR_IMM && childMoves)
        line.fail(" specifies STATIC child spawn dir type, but child particle is not static");
    // The range relies on the order of the direction values: one inserted between DIR_ORIGIN and
    // DIR_R_REL falls under this rule too. Such directions need movement on both sides, the
    // child's and the parent's.
    if (direction >= DIR_ORIGIN && direction <= DIR_R_REL) {
        if (!childMoves)
            line.fail(" specifies child spawn dir type that requires movement, but child particle is static");
        if (!parentMoves)
            line.fail(
                " specifies child spawn dir type that requires movement, but has no move speed of its own");
    }
}

// Needs s.event set beforehand. The doubtful combination is only noted; the flag stays on.
void readChildEnd(const ParticleLine& line, ChildSpawnBase& s, const std::string* c) {
    s.dir1 = line.readInt(c[0]);
    s.dir2 = line.readInt(c[1]);
    s.passSubcell = line.readInt(c[2]) != 0;
    if (s.passSubcell && (s.event == SPAWN_TIME || s.event == SPAWN_ENTER))
        line.notice(" enables passSubcell for a spawn event that is not very compatible");
}

// Logs and returns, so the caller must skip the bad entry itself, as readSoundColumns() does by
// returning false.
void ParticleLine::error(const std::string& text) const {
    logError(datasetMessage(lineHead("Error", lineNumber, tag) + text), path);
}

void ParticleLine::warn(const std::string& text) const {
    logWarning(datasetMessage(lineHead("Warning", lineNumber, tag) + text), path);
}

XColor ParticleLine::readColor(const std::string& field) const {
    return readLineColor(field, path, lineNumber, tag + ": ");
}

void ParticleLine::notice(const std::string& text) const {
    logNotice(datasetMessage(lineHead("Notice", lineNumber, tag) + text), path);
}

int ParticleLine::readEnum(const EnumNameTable& table, const char* typeName, const std::string& word) const {
    int value = lookupEnum(table, word);
    if (value < 0) fail(std::string(" specifies unknown ") + typeName + ": " + word);
    return value;
}

// A "-" stands for 0. Under the strict check a malformed or oversized number brings a warning, but
// the field is converted all the same.
int ParticleLine::readInt(const std::string& field) const {
    if (field == "-") return 0;
    if (strictNumberCheck() && !isWholeNumber(field))
        numberWarning("not a number", field);
    else if (strictNumberCheck() && intOutOfRange(field))
        numberWarning("number out of range", field);
    return stringToInt(field);
}

// Follows readInt(), but without a range test.
float ParticleLine::readFloat(const std::string& field) const {
    if (field == "-") return 0.0f;
    if (strictNumberCheck() && !isRealNumber(field)) numberWarning("not a number", field);
    return stringToFloat(field);
}

void ParticleLine::numberWarning(const std::string& problem, const std::string& field) const {
    // The line's own number: child lines are read after the file, template lines at their end.
    logWarning(datasetMessage("Warning in line " + std::to_string(lineNumber) + ": " + problem +
                              " in a numeric column (" + field + ")"),
               path);
}

namespace {

bool commandNeedsSound(int c) {
    return c == SOUND_KILL || c == SOUND_PLAY || c == SOUND_G_PLAY || c == SOUND_G_NEW;
}

bool commandNeedsGroup(int c) {
    return c == SOUND_G_PLAY || c == SOUND_G_NEW || c == SOUND_G_STOP || c == SOUND_G_HALT ||
           c == SOUND_G_FADE;
}

}  // namespace

// Reads six columns from first on: event, delay, command, sound, group, value; tokens must reach
// that far. Works on a local command and writes out only on success, so a refused line leaves the
// caller's value alone.
bool readSoundColumns(const ParticleLine& line, const std::vector<std::string>& tokens, size_t first,
                      const SoundLineRules& rules, SoundCommand& out) {
    const std::string* s = &tokens[first];
    // A "-" in the event column means that the line has no sound, which is no error.
    if (s[0] == "-") return false;
    SoundCommand c;
    // The name is looked up in the caller's own table, then valueOf() maps its index to the shared
    // event value, so callers with different tables can use one reader. The command column works
    // alike.
    c.event = rules.events.valueOf(line.readEnum(rules.events.names, "soundEventType", s[0]));
    if (s[1] == "-" && c.event == SOUND_EVENT_DELAY)
        line.fail(" specifies event that requires factor: " + s[0]);
    c.delay = line.readFloat(s[1]);
    c.command = rules.commands.valueOf(line.readEnum(rules.commands.names, "soundCommandType", s[2]));
    // A sound may be left out only where the command can do without one. A name that is given must
    // exist even if the command does not need it; the group column follows the same rule.
    if (s[3] == "-") {
        if (commandNeedsSound(c.command)) {
            line.error(" must specify a sound for the command " + s[2]);
            return false;
        }
    } else {
        if (!getCompendiumObject(soundCompendium, s[3], c.sound)) {
            line.error(" specifies unknown sound: " + s[3]);
            return false;
        }
    }
    if (s[4] == "-") {
        if (commandNeedsGroup(c.command)) {
            line.error(" must specify a group for the command " + s[2]);
            return false;
        }
    } else {
        int index = getCompendiumIndex(soundGroupCompendium, s[4]);
        if (index < 0) {
            line.error(" specifies unknown group: " + s[4]);
            return false;
        }
        c.group = soundGroupCompendium[static_cast<size_t>(index)].get();
    }
    // Checked after the group is resolved, because both limits depend on its type and channel
    // count.
    if (c.command == SOUND_G_NEW && c.group) {
        if (c.group->groupType != SOUND_GROUP_NORMAL) {
            line.error(" use of G_NEW is only compatible with NORMAL groups");
            return false;
        }
        if (rules.tooManyChannels(c.group->channelCount)) {
            line.error(" use of G_NEW is only compatible with NORMAL groups that have 1 channel");
            return false;
        }
    }
    c.value = line.readInt(s[5]);
    out = c;
    return true;
}

// The record's tag must be set, as messages name it. Accepted commands are appended, keeping the
// order of the lines.
void readSoundLine(const std::string& path, int lineNumber, ParticleRecordBase& record,
                   const std::vector<std::string>& tokens, size_t first, const SoundLineRules& rules) {
    SoundCommand command;
    if (readSoundColumns(ParticleLine{path, lineNumber, record.tag}, tokens, first, rules, command))
        record.sounds.push_back(command);
}

// A static or unrecognised rate returns early, before moves is set.
MoveStart drawMoveStart(const ParticleRecordBase& t, const char* place) {
    MoveStart start;
    switch (t.moveRate) {
        case MOVE_STATIC:
            return start;
        case MOVE_CONST: {
            // The factor is cut to a whole number and used both ways: base 50 with factor 10.9
            // draws from -10 to 10 around 50. The other rates start at the plain base.
            const int f = static_cast<int>(t.moveFactor);
            start.interval = static_cast<float>(
                t.moveBase +
                (t.moveFactor > 0.0f ? randomGen.randInt(static_cast<float>(-f), static_cast<float>(f)) : 0));
            break;
        }
        case MOVE_LINEAR:
        case MOVE_L_RAND:
        case MOVE_SINE:
            start.interval = static_cast<float>(t.moveBase);
            break;
        default:
            logError("Unrecognized moveRateType: " + std::to_string(t.moveRate), place);
            return start;
    }
    start.moves = true;
    // The clock starts below zero by the delay: 200 gives -200. A negative delay asks for a random
    // one, so -200 draws a start between -200 and 0.
    const int d = t.moveDelay;
    start.clock =
        d < 0 ? static_cast<float>(randomGen.randInt(static_cast<float>(d), 0.0f)) : -static_cast<float>(d);
    return start;
}
