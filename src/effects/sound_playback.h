#pragma once
// Making noise: interface sounds without a position, and battlefield sounds whose volume falls
// off with the distance to the nearest living soldier of the player's faction.

#include <functional>

#include "toolkit/points.h"

class SoundData;

/// The soldier who hears a battlefield sound best: the horizontal distance (rounded up) and the
/// soldier's level minus the sound's level. 9999 when nobody can hear it.
struct SoundListener {
    int distance = 9999;
    int levelDifference = 0;
};

/// Finds the listener of a sound at a position: the nearest living, conscious member of the
/// player's faction whose level lies within levelRange of the sound's, the search stopping at
/// the first one within minRange. installEffectsHooks installs it; until then nobody listens.
using SoundListenerSearch = std::function<SoundListener(const Pos3D& position, int minRange, int levelRange)>;
void setSoundListenerSearch(SoundListenerSearch search);

/// The volume a listener hears a ranged sound at: 100 up to minRange, else the falloff curve,
/// halved for each level between them; -1 when the listener is out of range.
int heardVolume(const SoundData& sound, const SoundListener& listener);

/// Plays one loaded sample: nothing while audio is off; volume not 0 becomes the sample's own
/// volume first; group -1 any free unreserved channel, else a free channel of that group
/// (dropped silently when the group is busy).
void playSoundSample(int sample, int group, int volume, int fadeInMs, int loops);
/// Plays a sound as the player's soldiers hear it; true when handed to the mixer.
bool playSoundAtPos(const Pos3D& position, const SoundData* sound, int group);
/// playSoundAtPos in the channel group of an internal sound group (internalSoundGroupType);
/// false, doing nothing, when that group is missing.
bool playPositionalSound(const Pos3D& position, const SoundData* sound, int internalGroupIndex);
/// One of the fixed interface sounds (internalSoundType); nothing when it is missing.
void playInternalSound(int internalSoundIndex);
