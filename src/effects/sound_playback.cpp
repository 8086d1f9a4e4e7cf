/*
 * Decides whether a sound is heard and how loudly, then hands it on to be played. A positional
 * request first gets its channel group, then passes the type and busy-group tests, and last has
 * its volume worked out from the listener that the installed search returns. Interface sounds skip
 * all of that and go straight to the sound's own play.
 */
#include "effects/sound_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/sound_commands.h"
#include "effects/sound_data.h"
#include "engine/audio.h"

namespace {

SoundListenerSearch listenerSearch;

/// Each level between the sound and its listener halves the volume. Past ~150 halvings a float
/// is 0 anyway, so a far-fetched level difference is capped there.
float levelFactor(int levelDifference) {
    // Widened before llabs, since the absolute value of the lowest int does not fit an int.
    const long long levels = std::min(std::llabs(static_cast<long long>(levelDifference)), 160LL);
    return std::ldexp(1.0f, -static_cast<int>(levels));
}

}  // namespace

void setSoundListenerSearch(SoundListenerSearch search) {
    listenerSearch = std::move(search);
}

int heardVolume(const SoundData& sound, const SoundListener& listener) {
    if (listener.distance >= sound.maxRange) return -1;
    int base = listener.distance <= sound.minRange ? 100 : sound.getVolume(listener.distance);
    // A base of 80 heard two levels away is 80 * 0.25, so 20.
    return static_cast<int>(static_cast<float>(base) * levelFactor(listener.levelDifference));
}

void playSoundSample(int sample, int group, int volume, int fadeInMs, int loops) {
    if (noAudio || !audio) return;
    // The volume belongs to the loaded sample: set it just before this play starts.
    if (volume != 0) audio->setSoundVolume(sample, volume);
    if (group == -1)
        audio->playSound(sample, loops);
    else
        audio->playSound(group, sample, loops, fadeInMs);
}

bool playSoundAtPos(const Pos3D& position, const SoundData* sound, int group) {
    if (!sound || sound->soundType < 0 || sound->soundType >= SOUND_TYPE_COUNT ||
        !soundTypeEnabled[sound->soundType])
        return false;
    // With group -1 there is no group to ask, so oneAtATime holds nothing back.
    if (sound->oneAtATime && group != -1 && soundOutput().isGroupPlaying(group)) return false;
    int volume = 100;
    // A maxRange of 0 means no falloff: volume 100, and no listener is looked for.
    if (sound->maxRange != 0) {
        SoundListener listener;
        // With no search installed the distance stays 9999, so a sound with a maxRange up to that
        // is not played.
        if (listenerSearch) listener = listenerSearch(position, sound->minRange, sound->levelRange);
        volume = heardVolume(*sound, listener);
        if (volume < 0) return false;
    }
    sound->play(group, volume, 0, 0);
    return true;
}

bool playPositionalSound(const Pos3D& position, const SoundData* sound, int internalGroupIndex) {
    if (internalGroupIndex < 0 || static_cast<size_t>(internalGroupIndex) >= internalSoundGroups.size())
        return false;
    const SoundGroupData* group = internalSoundGroups[static_cast<size_t>(internalGroupIndex)];
    if (!group) return false;
    return playSoundAtPos(position, sound, group->id);
}

void playInternalSound(int internalSoundIndex) {
    if (internalSoundIndex < 0 || static_cast<size_t>(internalSoundIndex) >= internalSounds.size()) return;
    if (const SoundData* sound = internalSounds[static_cast<size_t>(internalSoundIndex)])
        sound->play(-1, 0, 0, 0);
}
