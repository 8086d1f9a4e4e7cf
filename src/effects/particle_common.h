#pragma once
// Parts both particle families share: the engines' update interval, a colour effect, a sound
// command, the fields every record has, the glyph list syntax and its shared rules, the
// sound-line reader and the line messages of the particle files.

#include <string>
#include <unordered_map>
#include <vector>

#include "effects/particle_keywords.h"
#include "engine/color.h"
#include "toolkit/compendium.h"

class SoundData;
struct SoundGroupData;

/// The engines update every 14 ms; lives, move intervals and trigger times must clear this with
/// room to spare.
inline constexpr int kParticleUpdateInterval = 19;

/// How one of a particle's colours is laid on or changes: five columns of a particle line.
struct ColorEffect {
    int type = COLOR_NONE;  ///< colorEffectType
    XColor color;           ///< black until read
    float base = 0.0f;
    int rate = RATE_CONST;  ///< colorEffectRateType
    float value = 0.0f;
};

/// One "+S" line: what a particle does with a sound at an event.
struct SoundCommand {
    int event = SOUND_EVENT_BIRTH;  ///< soundEventType
    float delay = 0.0f;             ///< milliseconds, for the delayed event
    int command = SOUND_KILL;       ///< soundCommandType
    SoundData* sound = nullptr;
    SoundGroupData* group = nullptr;
    int value = 0;  ///< loop count of the play commands; fade time of "G_FADE"
};

/// What every particle record holds, whichever the family: the record-line columns both files
/// give and the sound commands. Type, life, move and glyph kinds are the family's own
/// enumerations; each starts at the default here (GENERIC, INF, STATIC, NONE).
struct ParticleRecordBase {
    int id = 0;
    std::string tag;
    int particleType = 0;  ///< particleType of the family
    int lifeType = 0;      ///< particleLifeType of the family
    int lifeBase = 0;
    int lifeRandom = 0;
    int moveRate = 0;  ///< moveRateType of the family
    int moveBase = 0;
    float moveFactor = 0.0f;
    int moveDelay = 0;
    int asciiType = 0;  ///< particleAsciiType of the family
    std::vector<int> glyphs;
    int animInterval = 0;
    ColorEffect foreBlend;
    ColorEffect backBlend;
    ColorEffect foreShift;
    ColorEffect backShift;
    bool fullFore = false;
    std::vector<SoundCommand> sounds;
    /// Set at run time once a particle's drawn life was too short and has been raised, so the
    /// warning comes once per template.
    bool shortLifeWarned = false;
};

/// The columns of a child line both families give; the families add the child and their own.
struct ChildSpawnBase {
    int event = SPAWN_BIRTH;
    float base = 0.0f;
    int rate = RATE_CONST;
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

/// The glyph column: one character is its code; "SPACE" 32; a named glyph 128 + its index;
/// pieces joined by "_" each give a character, "#" + a number, a named glyph or one code per
/// character; any other text one code per character.
std::vector<int> parseGlyphList(const std::string& field);

/// The line being read, for its messages: "Error in line n: " + tag + text with the path as
/// place, at FATAL (fail), ERROR, WARNING ("Warning in line ") or NOTICE ("Notice in line ").
struct ParticleLine {
    const std::string& path;
    int lineNumber;
    const std::string& tag;

    [[noreturn]] void fail(const std::string& text) const;
    void error(const std::string& text) const;
    void warn(const std::string& text) const;
    void notice(const std::string& text) const;
    /// The table's index of the keyword; a miss is " specifies unknown " + typeName + ": " + word.
    int readEnum(const EnumNameTable& table, const char* typeName, const std::string& word) const;
    /// Number columns: "-" is 0. In the data checker's strict mode a text that is no number, or
    /// a whole number past the 32-bit range, warns with this line's number.
    int readInt(const std::string& field) const;
    float readFloat(const std::string& field) const;

private:
    void numberWarning(const std::string& problem, const std::string& field) const;
};

/// The move rule of every life: a moving particle whose step interval can be drawn at 0 or below
/// (a "CONST" base minus its factor, any other rate's base) never settles, so it is refused.
void checkMoveIntervalAboveZero(const ParticleLine& line, const ParticleRecordBase& p);

/// The glyph-list rules both families share: "DIRECT" needs one glyph per direction (eight);
/// "RANDOM" needs at least one and warns when there is only one to choose from.
void checkDirectionalGlyphs(const ParticleLine& line, const std::vector<int>& glyphs);
void checkRandomGlyphs(const ParticleLine& line, const std::vector<int>& glyphs);

/// The keywords a family's sound lines use.
struct SoundLineRules {
    KeywordTable events;
    KeywordTable commands;
    /// "G_NEW" refuses a NORMAL group of this many channels.
    bool (*tooManyChannels)(int channelCount);
};

/// The columns of a sound line.
inline constexpr size_t kSoundColumnCount = 6;

/// Reads the six sound columns into `out`. False (after an ERROR entry; keyword and delay
/// faults are FATAL) when the line gives no command: "-" as event, or a missing or unknown
/// sound or group.
bool readSoundColumns(const ParticleLine& line, const std::vector<std::string>& tokens, size_t first,
                      const SoundLineRules& rules, SoundCommand& out);
/// How a particle that has a target starts moving: its step interval and its first clock value
/// (a delay waits that long; a negative one is drawn from [delay, 0]).
struct MoveStart {
    bool moves = false;  ///< false for a static record (interval and clock stay 0)
    float interval = 0.0f;
    float clock = 0.0f;
};
/// The record's move start, drawn as the particle is born; an unknown move rate is an ERROR
/// at `place` and does not move.
MoveStart drawMoveStart(const ParticleRecordBase& t, const char* place);

/// The sound columns of a "+S" line or a record line: readSoundColumns into the record's list,
/// under its tag; a line that gives no command adds none.
void readSoundLine(const std::string& path, int lineNumber, ParticleRecordBase& record,
                   const std::vector<std::string>& tokens, size_t first, const SoundLineRules& rules);

/// A chance-0 BIRTH child line that closes a cycle of such lines (a template that is its own
/// child, or A -> B -> A) is refused on its line: each birth would start the next before it
/// returned, every child with a count of its own, and a set location multiplies them. Lines are
/// checked as they are added, so the line that closes the cycle is the one named.
template <class Record, class Line>
void checkBirthCycle(const ParticleLine& line, const Record& parent, const Line& s) {
    if (s.event != SPAWN_BIRTH || s.chance != 0 || !s.child) return;
    // Search the births that follow from the child for the parent, remembering how each was
    // reached so the message can name the way round.
    std::unordered_map<const Record*, const Record*> cameFrom{{s.child, nullptr}};
    std::vector<const Record*> open{s.child};
    while (!open.empty()) {
        const Record* r = open.back();
        open.pop_back();
        if (r == &parent) {
            std::string way;
            for (const Record* at = cameFrom[r]; at; at = cameFrom[at])
                way = at->tag + (way.empty() ? "" : " > " + way);
            line.fail(" will overload stack by endlessly spawning itself on birth" +
                      (way.empty() ? std::string() : " through " + way));
        }
        for (const auto& c : r->children) {
            if (c.event != SPAWN_BIRTH || c.chance != 0 || !c.child || cameFrom.count(c.child)) continue;
            cameFrom[c.child] = r;
            open.push_back(c.child);
        }
    }
}
