/*
 * Turns each particle sound command into calls on a replaceable output, by default one that
 * forwards to the engine's audio object. Control passes from runSoundCommand, by way of
 * playInGroup when a play may have to be counted, to whatever soundOutput() returns at that
 * moment. The user counts live in the shared group records, not in the output, so they change the
 * same way whichever output is installed.
 */
#include "effects/sound_commands.h"

#include <string>

#include "effects/ambient_sound.h"
#include "effects/particle_common.h"
#include "effects/sound_data.h"
#include "effects/sound_playback.h"
#include "engine/audio.h"
#include "toolkit/log.h"

namespace {

constexpr const char* kPlace = "Particle::executeSoundCommand()";

class MixerOutput : public SoundOutput {
public:
    void play(const SoundData& sound, int group, int loops) override { sound.play(group, 0, 0, loops); }
    void playSample(int group, int sample, int loops, int fadeInMs) override {
        playSoundSample(sample, group, 0, fadeInMs, loops);
    }
    void setSoundVolume(int sample, int volume) override {
        if (!noAudio && audio) audio->setSoundVolume(sample, volume);
    }
    bool isGroupPlaying(int group) override { return audio && audio->isGroupPlaying(group); }
    void haltAll() override {
        if (audio) audio->haltAll();
    }
    void haltGroup(int group) override {
        if (audio) audio->haltGroup(group);
    }
    void fadeOutGroup(int group, int ms) override {
        if (audio) audio->fadeOutGroup(group, ms);
    }
};

MixerOutput mixerOutput;
SoundOutput* currentOutput = &mixerOutput;

void playInGroup(const SoundCommand& c, int loops) {
    SoundGroupData& g = *c.group;
    switch (g.groupType) {
        case SOUND_GROUP_NORMAL:
            if (c.sound) soundOutput().play(*c.sound, g.id, loops);
            break;
        case SOUND_GROUP_CONTINU:
            // Tested before the count goes up: the first of two plays finds 0 users and starts the
            // loop, the second finds 1 and only raises the count to 2.
            if (g.users == 0 && c.sound) soundOutput().play(*c.sound, g.id, loops);
            ++g.users;
            break;
        default:
            logError("Unrecognized soundGroupType: " + std::to_string(g.groupType), kPlace);
            break;
    }
}

}  // namespace

SoundOutput& soundOutput() {
    return *currentOutput;
}

void setSoundOutput(SoundOutput* output) {
    // Only the pointer is kept, so the caller's output must stay alive until another is installed.
    currentOutput = output ? output : &mixerOutput;
}

void runSoundCommand(const SoundCommand& c, int loops) {
    // The loaders give every play command its sound and every group command its group.
    const bool groupCommand = c.command >= SOUND_G_PLAY && c.command <= SOUND_G_FADE;
    if (groupCommand && !c.group) return;
    switch (c.command) {
        case SOUND_KILL:
            stopAllSounds();
            break;
        case SOUND_PLAY:
            if (c.sound) soundOutput().play(*c.sound, -1, loops);
            break;
        case SOUND_G_PLAY:
            playInGroup(c, loops);
            break;
        case SOUND_G_NEW:
            // Halting first frees the group's channels for the new sound; the user count stays as
            // it is.
            soundOutput().haltGroup(c.group->id);
            if (c.sound) soundOutput().play(*c.sound, c.group->id, loops);
            break;
        case SOUND_G_STOP:
            // With 2 users the first stop leaves 1 and the loop plays on; the second reaches 0 and
            // halts it. playInGroup does not count NORMAL groups, so at 0 users a stop halts them
            // at once.
            if (c.group->users > 0) --c.group->users;
            if (c.group->users == 0) soundOutput().haltGroup(c.group->id);
            break;
        case SOUND_G_HALT:
            soundOutput().haltGroup(c.group->id);
            c.group->users = 0;
            break;
        case SOUND_G_FADE:
            soundOutput().fadeOutGroup(c.group->id, c.value);
            break;
        default:
            logError("Unrecognized soundComandType: " + std::to_string(c.command), kPlace);
            break;
    }
}

void stopAllSounds() {
    soundOutput().haltAll();
    for (auto& g : soundGroupCompendium) g->users = 0;
    ambientSoundSystem.channelsHalted();
}
