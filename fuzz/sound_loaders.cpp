// fuzz-links: effects
// Arbitrary bytes as the sound-group file and as the sound file, audio off: each loads, or
// stops at exactly one FATAL entry. Every loaded sound's falloff is then walked over its whole
// range, and positional plays run against a listener at several distances and levels, so a
// curve that leaves the mixer's scale or a level difference that loops long shows up here.
#include <cstdint>
#include <cstdlib>

#include "data_fuzz.h"
#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "effects/sound_playback.h"

namespace {

int countFatal() {
    int n = 0;
    for (int i = 0; i < JLog::entryCount(); ++i) n += JLog::entry(i).level == LOG_FATAL;
    return n;
}

/// Loads the bytes with one loader; aborts unless refusal and exactly one FATAL entry agree.
void loadOnce(bool (*loader)(const std::string&), void (*process)(), const uint8_t* data, size_t size) {
    datafuzz::freshLog();
    JLog::setMinLevel(LOG_FATAL);
    bool refused = false;
    try {
        if (loader(datafuzz::writeScratch("input", data, size))) process();
    } catch (const FatalLogError&) {
        refused = true;
    }
    if (refused != (countFatal() == 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    noAudio = true;
    for (bool& enabled : soundTypeEnabled) enabled = true;
    clearSoundData();
    loadOnce(loadSoundGroups, processSoundGroups, data, size);
    loadOnce(loadSounds, processSounds, data, size);

    static int listenerDistance = 0, listenerLevels = 0;
    setSoundListenerSearch([](const Pos3D&, int, int) {
        return SoundListener{listenerDistance, listenerLevels};
    });
    for (const auto& sound : soundCompendium) {
        if (static_cast<int>(sound->declaredFileCount) != declaredSampleCount(*sound)) std::abort();
        for (int d = sound->minRange; d <= sound->maxRange && d - sound->minRange < 200; ++d) {
            int v = sound->getVolume(d);
            if (v < 0 || v > 100) std::abort();
        }
        for (int levels : {0, -3, 40, 2000000000}) {
            listenerDistance = sound->minRange + levels % 7;
            listenerLevels = levels;
            playPositionalSound(Pos3D(1, 1, 1), sound.get(), ISG_STEP);
            playSoundAtPos(Pos3D(1, 1, 1), sound.get(), -1);
        }
    }
    setSoundListenerSearch(nullptr);
    clearSoundData();
    return 0;
}
