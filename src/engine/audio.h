#pragma once
// The engine's thin layer over the mixer: the loaded sounds, plays on any free channel (adding
// one when all are busy) or on a channel group, and one master volume for every channel.

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

class XAudio {
public:
    struct Sound {
        Mix_Chunk* chunk = nullptr;  ///< null when there is no audio device: plays nothing
        std::string name;            ///< the path it was loaded from
    };

    /// Opens the audio device unless `openDevice` is false ("-noAudio"); a device that cannot be
    /// opened is an ERROR and the game runs silent.
    explicit XAudio(bool openDevice = true);
    XAudio(const XAudio&) = delete;
    XAudio& operator=(const XAudio&) = delete;

    bool hasDevice() const { return deviceOpen_; }

    /// Level 0..10 to the mixer volume 0..128 of every channel, now and for later plays.
    void setVolume(int level);
    int getVolume() const { return mixerVolume_; }

    /// Loads a sample through the resource manager; returns its index.
    int loadSound(const std::string& path);
    /// Appends a sample that is already in memory (owned by the caller); returns its index.
    int addSound(const std::string& name, Mix_Chunk* chunk);
    /// Decodes a sample file as loadSound would, without keeping it: its length in milliseconds
    /// at the device's format, -1 without a device or resource manager. Lets the content checks
    /// try every sample file without SDL of their own.
    int measureSound(const std::string& path) const;

    /// Plays on any free unreserved channel; returns the channel or -1.
    int playSound(int index, int loops);
    /// Plays on a free channel of a group; -1 (nothing logged) when the group is busy.
    int playSound(int groupTag, int index, int loops, int fadeInMs);
    /// Volume 0..100 of one sample.
    void setSoundVolume(int index, int volume);
    void haltAll();

    int reserveChannels(int count);
    int groupChannels(int first, int last, int groupTag);
    void fadeOutGroup(int groupTag, int ms);
    void haltGroup(int groupTag);
    bool isGroupPlaying(int groupTag);

    int getChannelCount() const { return channelCount_; }
    int getReservedCount() const { return reservedCount_; }

private:
    const Sound* findSound(int index, const char* place) const;

    std::vector<std::unique_ptr<Sound>> sounds_;
    int channelCount_ = 16;
    int reservedCount_ = 0;
    int mixerVolume_ = 128;
    bool deviceOpen_ = false;
};

extern XAudio* audio;
