#pragma once
// Test support: a sound output that records every mixer call as one text and keeps which
// channel groups are playing, as the mixer would.

#include <set>
#include <string>
#include <vector>

#include "effects/sound_commands.h"
#include "effects/sound_data.h"

class RecordingSoundOutput : public SoundOutput {
public:
    void play(const SoundData& sound, int group, int loops) override {
        calls.push_back("play " + sound.tag + " " + std::to_string(group) + " " + std::to_string(loops));
        if (group != -1) playing.insert(group);
    }
    void playSample(int group, int sample, int loops, int fadeInMs) override {
        calls.push_back("playSample " + std::to_string(group) + " " + std::to_string(sample) + " " +
                        std::to_string(loops) + " " + std::to_string(fadeInMs));
        playing.insert(group);
    }
    void setSoundVolume(int sample, int volume) override {
        calls.push_back("volume " + std::to_string(sample) + " " + std::to_string(volume));
    }
    bool isGroupPlaying(int group) override { return playing.count(group) != 0; }
    void haltAll() override {
        calls.push_back("haltAll");
        playing.clear();
    }
    void haltGroup(int group) override {
        calls.push_back("haltGroup " + std::to_string(group));
        playing.erase(group);
    }
    void fadeOutGroup(int group, int ms) override {
        calls.push_back("fade " + std::to_string(group) + " " + std::to_string(ms));
    }

    std::vector<std::string> calls;
    /// The groups a play has started in and nothing has halted since.
    std::set<int> playing;
};
