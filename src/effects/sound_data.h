#pragma once
// Sound definitions: the channel groups of "core/audio/groups.xt", the sounds of
// "core/audio/sounds.xt" with their samples and distance falloff, and the program-wide audio
// switches the game sets from its command line before the data are loaded.

#include <string>
#include <vector>

#include "toolkit/compendium.h"
#include "world/sound_groups.h"

enum soundType { SOUND_UI = 0, SOUND_GAME, SOUND_PROP, SOUND_LOCALE, SOUND_TYPE_COUNT };
enum soundFalloffType {
    FALLOFF_LINEAR = 0,
    FALLOFF_LOG,
    FALLOFF_LOG_REV,
    FALLOFF_INVERSE,
    FALLOFF_TYPE_COUNT
};
enum soundGroupType { SOUND_GROUP_NORMAL = 0, SOUND_GROUP_CONTINU, SOUND_GROUP_TYPE_COUNT };

extern const char* const soundTypeNames[SOUND_TYPE_COUNT];
extern const char* const soundFalloffTypeNames[FALLOFF_TYPE_COUNT];
extern const char* const soundGroupTypeNames[SOUND_GROUP_TYPE_COUNT];

/// "-noAudio": no channel is reserved, no sample loaded, nothing played. Also switched on when
/// the sound groups cannot get their channels.
extern bool noAudio;
/// Which sound types load and play, by soundType; "-fullSound" enables all four. Interface
/// sounds only by default.
extern bool soundTypeEnabled[SOUND_TYPE_COUNT];

/// The largest channel count one group may ask for: the channels are reserved out of the mixer.
inline constexpr int kMaxGroupChannels = 256;
/// The largest range a sound may give: 9999 is the distance of "no listener at all".
inline constexpr int kMaxSoundRange = 9998;

/// One mixer channel group; its id is also the group's mixer tag.
struct SoundGroupData {
    int id = 0;
    std::string tag;
    int groupType = SOUND_GROUP_NORMAL;
    int channelCount = 0;
    /// The particles that keep a "CONTINU" group's sound going.
    int users = 0;
};

class SoundData {
public:
    int id = 0;
    /// Mixer sound indices of the loaded samples; empty while audio is off or the type disabled.
    std::vector<int> samples;
    std::string tag;
    int soundType = SOUND_UI;
    int minRange = 0;
    /// 0: no range, always volume 100. Otherwise the file's value + 1, so the file's range is
    /// inclusive (a range of 10 is heard at 10, not at 11).
    int maxRange = 0;
    int falloff = FALLOFF_LINEAR;
    int levelRange = 0;
    bool oneAtATime = false;
    /// Sample file names without extension; names whose file is missing are dropped at loading.
    std::vector<std::string> fileNames;
    /// How many file names the definition gave, whatever was found or loaded: checks of the
    /// data must give the same answer with and without "-noAudio".
    int declaredFileCount = 0;

    /// The falloff curve at a distance: 100 at minRange towards 0 at maxRange.
    int getVolume(int distance) const;
    /// Plays one sample (picked at random among several) whatever the distance. group -1: any
    /// free unreserved channel; volume 0 keeps the sample's last volume; fadeInMs only with a
    /// group; loops as the mixer counts them (0 once, -1 for ever).
    void play(int group, int volume, int fadeInMs, int loops) const;
};

/// The falloff curve as a pure function of its inputs (truncating every conversion). Distances
/// at or past maxRange give 0, a range with no width 100; the result stays within 0..100. An
/// unknown falloff is FATAL "unknown soundFalloffType: " + value and gives 0.
int soundFalloffVolume(int falloff, int distance, int minRange, int maxRange);

extern Compendium<SoundGroupData> soundGroupCompendium;
extern Compendium<SoundData> soundCompendium;

/// The sounds the game's own code plays, by their fixed place (its sound groups: world/sound_groups.h).
enum internalSoundType {
    IS_CLICK = 0,
    IS_CLICK_X,
    IS_MEDKIT,
    IS_UNSEL,
    IS_EXIT,
    IS_FIRE,
    INTERNAL_SOUND_COUNT
};

extern const char* const internalSoundGroupNames[INTERNAL_SOUND_GROUP_COUNT];
extern const char* const internalSoundNames[INTERNAL_SOUND_COUNT];
/// Resolved after loading; an entry is null when its group or sound is missing.
extern std::vector<SoundGroupData*> internalSoundGroups;
extern std::vector<SoundData*> internalSounds;

/// The ambient loops' groups ("AMB00" to "AMB11") and "FIRE" stand first among the sound groups,
/// in that order, as their mixer tags 0 to 12 assume; one line for each place that holds another.
std::vector<std::string> loopGroupPlaceFaults();
