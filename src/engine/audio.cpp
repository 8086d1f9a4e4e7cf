/*
 * Keeps the loaded samples in a list and plays them by index through SDL_mixer. Without a device
 * samples still get their indices, but plays return -1. The channels are split into a reserved
 * front part, reached through group tags, and the free ones behind it, which serve plays without a
 * group and grow in number when all are busy. Loudness has two parts: the volume of the sample and
 * the master volume, which is put on each channel as a play starts.
 */
#include "engine/audio.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "engine/engine.h"
#include "engine/resource_mgr.h"
#include "toolkit/log.h"

namespace {
// Unreserved channels kept on top of the reserved ones; the same number the mixer starts with.
constexpr int kFreeChannels = 16;
const std::string kSoundQuote = "\"";
}  // namespace

XAudio::XAudio(bool openDevice) {
    if (!openDevice) {
        // Silent by request: no device, no channels.
        return;
    }
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 2048) < 0) {
        logError(std::string("Mix_OpenAudio() failed to initialize: ") + SDL_GetError(), "XAudio()");
        // deviceOpen_ stays false, so the object remains usable and its plays do nothing.
        return;
    }
    deviceOpen_ = true;
    Mix_AllocateChannels(channelCount_);
}

void XAudio::setVolume(int level) {
    // Level 7 becomes 7 * 128 / 10 = 89. The result is stored as well, because later plays put it
    // on their channel.
    mixerVolume_ = level * 128 / 10;
    if (deviceOpen_) Mix_Volume(-1, mixerVolume_);
}

int XAudio::loadSound(const std::string& path) {
    // Without a device there is nothing to convert the sample for: keep its place only.
    Mix_Chunk* chunk = deviceOpen_ && resourceMgr ? resourceMgr->getSoundFromFile(path) : nullptr;
    return addSound(path, chunk);
}

int XAudio::measureSound(const std::string& path) const {
    if (!deviceOpen_ || !resourceMgr) return -1;
    Mix_Chunk* chunk = resourceMgr->getSoundFromFile(path);
    if (!chunk) return -1;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // The low byte of the format is the bits per sample: 16-bit stereo makes 2 * 2 = 4 bytes a
    // frame, so 88200 bytes are 22050 frames, or 1000 ms at 22050 Hz.
    const long long frameBytes = static_cast<long long>(channels) * ((format & 0xff) / 8);
    const long long frames = frameBytes > 0 ? chunk->alen / frameBytes : 0;
    // Freed here because the sample does not go into the list; its length has to be read before
    // this.
    Mix_FreeChunk(chunk);
    return freq > 0 ? static_cast<int>(frames * 1000 / freq) : -1;
}

int XAudio::addSound(const std::string& name, Mix_Chunk* chunk) {
    auto s = std::make_unique<Sound>();
    s->chunk = chunk;
    s->name = name;
    sounds_.push_back(std::move(s));
    // Nothing is taken out of the list, so an index stays good for the life of the object.
    return static_cast<int>(sounds_.size()) - 1;
}

const XAudio::Sound* XAudio::findSound(int index, const char* place) const {
    if (index < 0 || index >= static_cast<int>(sounds_.size())) {
        logError("No sound with index " + std::to_string(index) + " (" + std::to_string(sounds_.size()) +
                     " loaded)",
                 place);
        return nullptr;
    }
    return sounds_[static_cast<size_t>(index)].get();
}

int XAudio::playSound(int index, int loops) {
    const Sound* s = findSound(index, "XAudio()::playSound()");
    if (!s || !deviceOpen_ || !s->chunk) return -1;
    int channel = Mix_PlayChannelTimed(-1, s->chunk, loops, -1);
    if (channel < 0) {
        // Only the unreserved channels serve these plays: when every one of them is busy, one
        // more channel is the cure; the reserved ones playing must not count against it.
        int busy = 0;
        // The reserved channels are numbers 0 to reservedCount_ - 1, so the count starts behind
        // them.
        for (int c = reservedCount_; c < channelCount_; ++c)
            if (Mix_Playing(c)) ++busy;
        if (busy == channelCount_ - reservedCount_) {
            // With 8 reserved and 24 in all, 16 busy ones raise the total to 25, and the second
            // try can take the new channel.
            ++channelCount_;
            Mix_AllocateChannels(channelCount_);
            logInfo("No free channels to play sound " + kSoundQuote + s->name + kSoundQuote +
                        ", added another (->" + std::to_string(channelCount_) + ")",
                    "XAudio()::playSound()");
            channel = Mix_PlayChannelTimed(-1, s->chunk, loops, -1);
        } else {
            logError("Failed to play sound " + kSoundQuote + s->name + kSoundQuote, "XAudio()::playSound()");
        }
    }
    // A channel just added starts at the mixer's full volume, so the master volume is set again on
    // each play.
    if (channel >= 0) Mix_Volume(channel, mixerVolume_);
    return channel;
}

int XAudio::playSound(int groupTag, int index, int loops, int fadeInMs) {
    const Sound* s = findSound(index, "XAudio()::playSound()");
    if (!s || !deviceOpen_ || !s->chunk) return -1;
    int channel = Mix_GroupAvailable(groupTag);
    if (channel == -1) return -1;
    int result = fadeInMs != 0 ? Mix_FadeInChannelTimed(channel, s->chunk, loops, fadeInMs, -1)
                               : Mix_PlayChannelTimed(channel, s->chunk, loops, -1);
    if (result < 0)
        logError("Failed to play sound " + kSoundQuote + s->name + kSoundQuote + ": " + SDL_GetError(),
                 "XAudio()::playSound()");
    else
        Mix_Volume(result, mixerVolume_);
    return result;
}

void XAudio::setSoundVolume(int index, int volume) {
    const Sound* s = findSound(index, "XAudio()::setSoundVolume()");
    // Volume 50 becomes 64. It sits on the chunk, so plays of this sample that are already running
    // change too.
    if (s && s->chunk) Mix_VolumeChunk(s->chunk, volume * 128 / 100);
}

void XAudio::haltAll() {
    if (deviceOpen_) Mix_HaltChannel(-1);
}

int XAudio::reserveChannels(int count) {
    if (count == reservedCount_) return reservedCount_;
    if (!deviceOpen_) return reservedCount_;
    // Counted afresh: 8 reserved give 24, and channels that playSound added are dropped.
    // Allocation comes before reserving because the mixer can reserve no more channels than exist.
    channelCount_ = count + kFreeChannels;
    Mix_AllocateChannels(channelCount_);
    reservedCount_ = Mix_ReserveChannels(count);
    if (reservedCount_ != count)
        logError("Attempted to reserve " + std::to_string(count) + " only reserved " +
                     std::to_string(reservedCount_),
                 "XAudio()::reserveChannels()");
    return reservedCount_;
}

int XAudio::groupChannels(int first, int last, int groupTag) {
    if (!deviceOpen_) return 0;
    int tagged = Mix_GroupChannels(first, last, groupTag);
    // Both ends belong to the range: channels 0 to 3 are four.
    if (tagged < last - first + 1)
        logError("Attempted to assign groupTag " + std::to_string(groupTag) + " to channels " +
                     std::to_string(first) + "-" + std::to_string(last) + ", but only " +
                     std::to_string(tagged) + " were tagged",
                 "XAudio()::groupChannels()");
    return tagged;
}

void XAudio::fadeOutGroup(int groupTag, int ms) {
    if (deviceOpen_) Mix_FadeOutGroup(groupTag, ms);
}

void XAudio::haltGroup(int groupTag) {
    if (deviceOpen_) Mix_HaltGroup(groupTag);
}

bool XAudio::isGroupPlaying(int groupTag) {
    // The mixer answers -1 when no channel of the group is playing.
    return deviceOpen_ && Mix_GroupOldest(groupTag) != -1;
}
