#pragma once
// The sound commands particles run, and the one place that counts the users of the shared
// ("CONTINU") loops: a loop starts with its first user and stops when the last lets go, and the
// stop-all that halts every channel zeroes every count with it.

class SoundData;
struct SoundCommand;

/// Where the game's sound commands go: the engine's mixer unless a test installs a recording
/// double.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    /// Plays the sound on any free channel (group -1) or a free channel of the group.
    virtual void play(const SoundData& sound, int group, int loops) = 0;
    /// Plays one loaded sample on a free channel of the group, fading in over fadeInMs when
    /// not 0; dropped silently while every channel of the group is busy.
    virtual void playSample(int group, int sample, int loops, int fadeInMs) = 0;
    /// Volume 0..100 of one loaded sample, for its later plays and the one going on.
    virtual void setSoundVolume(int sample, int volume) = 0;
    virtual bool isGroupPlaying(int group) = 0;
    virtual void haltAll() = 0;
    virtual void haltGroup(int group) = 0;
    virtual void fadeOutGroup(int group, int ms) = 0;
};

/// The output in use; setSoundOutput(nullptr) goes back to the engine's mixer.
SoundOutput& soundOutput();
void setSoundOutput(SoundOutput* output);

/// Runs one command. `loops` is what the play commands pass to the mixer (the interface
/// particles give their command's value, the battlefield's play once). A "CONTINU" group plays
/// on "G_PLAY" only while it has no user and counts one more in any case; "G_STOP" counts one
/// fewer and halts the group at none; "G_HALT" halts it and forgets its users; "KILL" is
/// stopAllSounds.
void runSoundCommand(const SoundCommand& command, int loops);

/// Halts every channel and sets every group's user count to 0, so a later "G_PLAY" starts its
/// loop again, and lets the ambient sound system start its loops again at its next update.
/// Whatever halts all channels goes through here: "KILL", the end of a game and the mute of
/// "tog_sound" alike, never XAudio::haltAll directly.
void stopAllSounds();
