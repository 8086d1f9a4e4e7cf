#pragma once
// Test support for the sounds with the engine's audio switched on: a mixer with a device
// (SDL's dummy driver) and samples read through the virtual file system over a base folder.

#include <string>

#include "sound_fixture.h"
#include "support/engine_audio.h"

class SoundDeviceTest : public SoundTest {
protected:
    /// The mixer the tests play on, kept for the whole run (see openDummyAudio()).
    virtual XAudio* mixer() = 0;
    /// The folder the samples are read below.
    virtual std::string baseDir() const = 0;

    void SetUp() override {
        SoundTest::SetUp();
        if (!startEngineAudio(mixer(), baseDir()))
            GTEST_SKIP() << "no audio device, not even SDL's dummy driver";
    }

    void TearDown() override {
        stopEngineAudio();
        SoundTest::TearDown();
    }
};
