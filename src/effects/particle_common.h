#pragma once
// Parts both particle families share: a colour effect, a sound command, the glyph list syntax,
// the sound-line reader and the line messages of the particle files.

#include <string>
#include <vector>

#include "engine/color.h"
#include "toolkit/compendium.h"

class SoundData;
struct SoundGroupData;

/// How one of a particle's colours is laid on or changes: five columns of a particle line.
struct ColorEffect {
    int type = 0;  ///< colorEffectType of the particle's family
    XColor color;  ///< black until read
    float base = 0.0f;
    int rate = 0;  ///< colorEffectRateType of the particle's family
    float value = 0.0f;
};

/// One "+S" line: what a particle does with a sound at an event.
struct SoundCommand {
    int event = 0;       ///< soundEventType of the particle's family
    float delay = 0.0f;  ///< milliseconds, for the delayed event
    int command = 0;     ///< soundCommandType of the particle's family
    SoundData* sound = nullptr;
    SoundGroupData* group = nullptr;
    int value = 0;  ///< loop count of the play commands; fade time of "G_FADE"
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
    /// Number columns: "-" is 0. In the data checker's strict mode a text that is no number
    /// warns with this line's number.
    int readInt(const std::string& field) const;
    float readFloat(const std::string& field) const;

private:
    void notANumber(const std::string& field) const;
};

/// The keywords a family's sound lines use.
struct SoundLineRules {
    EnumNameTable events;
    EnumNameTable commands;
    int delayEvent;  ///< the event that needs a delay
    int newCommand;  ///< "G_NEW"
    /// Whether a command needs a sound and a group, by command value.
    bool (*needsSound)(int command);
    bool (*needsGroup)(int command);
    /// "G_NEW" refuses a NORMAL group of this many channels.
    bool (*tooManyChannels)(int channelCount);
};

/// Reads the six sound columns into `out`. False (after an ERROR entry; keyword and delay
/// faults are FATAL) when the line gives no command: "-" as event, or a missing or unknown
/// sound or group.
bool readSoundColumns(const ParticleLine& line, const std::vector<std::string>& tokens, size_t first,
                      const SoundLineRules& rules, SoundCommand& out);
