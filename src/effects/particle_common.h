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

/// A family's numbers of the life kinds both families have.
struct LifeKinds {
    int endless;     ///< "INF"
    int constant;    ///< "CONST"
    int fromOrigin;  ///< "F_ORIG"
    int fromTarget;  ///< "F_TARG"
};

/// A family's numbers of the glyph kinds that draw at random: once at birth, or again on their
/// clock ("A_" kinds), from the record's list or from one of the three sets.
struct RandomGlyphKinds {
    int list, listAnimated;
    int printable, printableAnimated;
    int alphanumeric, alphanumericAnimated;
    int symbols, symbolsAnimated;
};
/// A family's numbers of the glyph kinds both families have.
struct GlyphKinds {
    int none, constant, direct, anim;
    RandomGlyphKinds random;
};

/// The kinds of a family's enumerations, which name them alike.
template <class LifeType>
constexpr LifeKinds lifeKindsOf() {
    static_assert(LifeType::LIFE_INF == 0, "ParticleRecordBase starts every record at INF life");
    return {LifeType::LIFE_INF, LifeType::LIFE_CONST, LifeType::LIFE_F_ORIG, LifeType::LIFE_F_TARG};
}
template <class AsciiType>
constexpr GlyphKinds glyphKindsOf() {
    using A = AsciiType;
    static_assert(A::ASCII_NONE == 0, "ParticleRecordBase starts every record at NONE glyphs");
    return {A::ASCII_NONE,
            A::ASCII_CONST,
            A::ASCII_DIRECT,
            A::ASCII_ANIM,
            {A::ASCII_RANDOM, A::ASCII_A_RAND, A::ASCII_R_ASCII, A::ASCII_A_ASCII, A::ASCII_R_ANUM,
             A::ASCII_A_ANUM, A::ASCII_R_SYM, A::ASCII_A_SYM}};
}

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
    /// A colour column: a text that names none is told at this line, not at the colour
    /// reading's own place.
    XColor readColor(const std::string& field) const;

private:
    void numberWarning(const std::string& problem, const std::string& field) const;
};

/// The move rule of every life: a moving particle whose step interval can be drawn at 0 or below
/// (a "CONST" base minus its factor, any other rate's base) never settles, so it is refused.
void checkMoveIntervalAboveZero(const ParticleLine& line, const ParticleRecordBase& p);

/// The life columns of a record whose life kind is read (base and spread): a "CONST" life that
/// can be drawn at the update interval or below is refused.
void readLifeColumns(const ParticleLine& line, ParticleRecordBase& p, const LifeKinds& lives,
                     const std::string& base, const std::string& spread);
/// The four move columns from the move rate on (rate, ms per cell, factor, start delay) and
/// their rules against the life kind read before (`lifeWord`, its column, for the messages).
/// `staticAllowed` false: "STATIC" is refused with `staticRefusal`.
void readMoveColumns(const ParticleLine& line, ParticleRecordBase& p, const std::string* columns,
                     const EnumNameTable& rates, const LifeKinds& lives, const std::string& lifeWord,
                     bool staticAllowed, const char* staticRefusal);
/// A glyph kind that changes on a clock needs a clock above 0; one that reads its list needs a
/// list (an empty one would be read past its end, a clock of 0 would spin in one update).
void checkGlyphUse(const ParticleLine& line, const ParticleRecordBase& p, const std::string& kind,
                   bool animated, bool readsList);

/// The glyph list and clock columns of the glyph kinds both families have (the list is read
/// for every kind but "NONE"). False for a kind of the family's own, whose rules the family
/// applies to the list read.
bool readGlyphColumns(const ParticleLine& line, ParticleRecordBase& p, const std::string& list,
                      const std::string& clock, const GlyphKinds& kinds);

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

/// The child template a child line names (its first column): a generic record of the same
/// file, read above the line.
template <class Record>
Record* readChildTemplate(const ParticleLine& line, Compendium<Record>& records, const std::string& tag) {
    const int index = getCompendiumIndex(records, tag);
    if (index < 0) line.fail(" specifies unknown child (" + tag + ")");
    Record* child = records[static_cast<size_t>(index)].get();
    // Both families number "GENERIC" 0.
    if (child->particleType != 0) line.fail(" specifies non-generic child (" + tag + ")");
    return child;
}
/// The rate columns of a child line from its base on: base, rate ("-" keeps CONST), value and
/// chance.
void readChildRate(const ParticleLine& line, ChildSpawnBase& s, const std::string* columns,
                   const EnumNameTable& rates);
/// A start that is an offset needs one that is not +0,+0 (`word`: the start column).
void checkChildOffset(const ParticleLine& line, const ChildSpawnBase& s, const std::string& word);
/// The direction rules of an aimed child: "IMM" wants a static child, the kinds from ORIGIN to
/// R_REL a moving child and a moving parent.
void checkChildDirection(const ParticleLine& line, int direction, bool childMoves, bool parentMoves);
/// The last columns of a child line: the two direction numbers and passSubcell (a notice for
/// the events it hardly suits).
void readChildEnd(const ParticleLine& line, ChildSpawnBase& s, const std::string* columns);

/// A chance-0 BIRTH child line that closes a cycle of such lines (a template that is its own
/// child, or A -> B -> A) is refused on its line: each birth would start the next before it
/// returned, every child with a count of its own, and a set location multiplies them. Lines are
/// checked as they are added, so the line that closes the cycle is the one named. A line with a
/// chance stops by itself and the spawn depth cuts it anyway, so its maximum is no matter here:
/// a self child on birth with chance and no maximum is accepted in both families.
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
