#include "effects/particle_common.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "effects/sound_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace {

void appendCodes(const std::string& text, std::vector<int>& out) {
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

int namedGlyph(const std::string& text) {
    int i = lookupEnum(asciiGlyphNames, kAsciiGlyphCount, text);
    return i < 0 ? -1 : 128 + i;
}

std::string lineHead(const char* kind, int lineNumber, const std::string& tag) {
    return std::string(kind) + " in line " + std::to_string(lineNumber) + ": " + tag;
}

}  // namespace

std::vector<int> parseGlyphList(const std::string& field) {
    std::vector<int> out;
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

void checkDirectionalGlyphs(const ParticleLine& line, const std::vector<int>& glyphs) {
    if (glyphs.size() != 8)
        line.fail(" provides incorrect number of directional ASCII vals (" + std::to_string(glyphs.size()) +
                  "), should be " + std::to_string(8));
}

void checkRandomGlyphs(const ParticleLine& line, const std::vector<int>& glyphs) {
    if (glyphs.empty()) line.fail(" does not provide any ASCII vals for RANDOM");
    if (glyphs.size() == 1)
        line.warn(" provides only one possible ASCII val to choose for RANDOM, will not appear random");
}

void ParticleLine::fail(const std::string& text) const {
    DatasetFile::failAt(lineHead("Error", lineNumber, tag) + text, path);
}

void checkMoveIntervalAboveZero(const ParticleLine& line, const ParticleRecordBase& p) {
    if (p.moveRate == MOVE_STATIC) return;
    const float shortest = static_cast<float>(p.moveBase) - (p.moveRate == MOVE_CONST ? std::max(p.moveFactor, 0.0f) : 0.0f);
    if (shortest <= 0.0f) line.fail(" move rate base can be <= 0");
}

void ParticleLine::error(const std::string& text) const {
    logError(lineHead("Error", lineNumber, tag) + text, path);
}

void ParticleLine::warn(const std::string& text) const {
    logWarning(lineHead("Warning", lineNumber, tag) + text, path);
}

void ParticleLine::notice(const std::string& text) const {
    logNotice(lineHead("Notice", lineNumber, tag) + text, path);
}

int ParticleLine::readEnum(const EnumNameTable& table, const char* typeName, const std::string& word) const {
    int value = lookupEnum(table, word);
    if (value < 0) fail(std::string(" specifies unknown ") + typeName + ": " + word);
    return value;
}

int ParticleLine::readInt(const std::string& field) const {
    if (field == "-") return 0;
    if (strictNumberCheck() && !isWholeNumber(field))
        numberWarning("not a number", field);
    else if (strictNumberCheck() && intOutOfRange(field))
        numberWarning("number out of range", field);
    return stringToInt(field);
}

float ParticleLine::readFloat(const std::string& field) const {
    if (field == "-") return 0.0f;
    if (strictNumberCheck() && !isRealNumber(field)) numberWarning("not a number", field);
    return stringToFloat(field);
}

void ParticleLine::numberWarning(const std::string& problem, const std::string& field) const {
    // The line's own number: child lines are read after the file, template lines at their end.
    logWarning("Warning in line " + std::to_string(lineNumber) + ": " + problem + " in a numeric column (" +
                   field + ")",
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

bool readSoundColumns(const ParticleLine& line, const std::vector<std::string>& tokens, size_t first,
                      const SoundLineRules& rules, SoundCommand& out) {
    const std::string* s = &tokens[first];
    if (s[0] == "-") return false;
    SoundCommand c;
    c.event = rules.events.valueOf(line.readEnum(rules.events.names, "soundEventType", s[0]));
    if (s[1] == "-" && c.event == SOUND_EVENT_DELAY)
        line.fail(" specifies event that requires factor: " + s[0]);
    c.delay = line.readFloat(s[1]);
    c.command = rules.commands.valueOf(line.readEnum(rules.commands.names, "soundCommandType", s[2]));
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

void readSoundLine(const std::string& path, int lineNumber, ParticleRecordBase& record,
                   const std::vector<std::string>& tokens, size_t first, const SoundLineRules& rules) {
    SoundCommand command;
    if (readSoundColumns(ParticleLine{path, lineNumber, record.tag}, tokens, first, rules, command))
        record.sounds.push_back(command);
}

MoveStart drawMoveStart(const ParticleRecordBase& t, const char* place) {
    MoveStart start;
    switch (t.moveRate) {
        case MOVE_STATIC:
            return start;
        case MOVE_CONST: {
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
    const int d = t.moveDelay;
    start.clock = d < 0 ? static_cast<float>(randomGen.randInt(static_cast<float>(d), 0.0f)) : -static_cast<float>(d);
    return start;
}
