/*
 * Holds the loaded sound and group records, works out the volume of a sound at a distance and
 * picks the sample to play. The loaders fill the two compendiums first and then resolve the
 * internal tables, whose pointers lead into those records and must not outlive them. The play
 * method does not apply the falloff itself: it passes on the volume its caller gives.
 */
#include "effects/sound_data.h"

#include <cmath>

#include "effects/sound_playback.h"
#include "toolkit/log.h"
#include "toolkit/random.h"

// Each name stands at the place of its enum value, so a new value needs its name at the same
// place.
const char* const soundTypeNames[SOUND_TYPE_COUNT] = {"UI", "GAME", "PROP", "LOCALE"};
const char* const soundFalloffTypeNames[FALLOFF_TYPE_COUNT] = {"LINEAR", "LOG", "LOG_REV", "INVERSE"};
const char* const soundGroupTypeNames[SOUND_GROUP_TYPE_COUNT] = {"NORMAL", "CONTINU"};

bool noAudio = false;
bool soundTypeEnabled[SOUND_TYPE_COUNT] = {true, false, false, false};

Compendium<SoundGroupData> soundGroupCompendium;
Compendium<SoundData> soundCompendium;

const char* const internalSoundGroupNames[INTERNAL_SOUND_GROUP_COUNT] = {
    "AMB00", "AMB01", "AMB02", "AMB03", "AMB04", "AMB05",  "AMB06", "AMB07",  "AMB08",
    "AMB09", "AMB10", "AMB11", "FIRE",  "STEP",  "INJURY", "DEST",  "IMPACT", "DOORS"};
const char* const internalSoundNames[INTERNAL_SOUND_COUNT] = {"CLICK", "CLICK_X", "MEDKIT",
                                                              "UNSEL", "EXIT",    "FIRE"};

std::vector<SoundGroupData*> internalSoundGroups;
std::vector<SoundData*> internalSounds;

int soundFalloffVolume(int falloff, int distance, int minRange, int maxRange) {
    if (falloff < 0 || falloff >= FALLOFF_TYPE_COUNT) {
        logFatal("unknown soundFalloffType: " + std::to_string(falloff), "SoundData::getVolume()");
        return 0;
    }
    // The curves reach 0 at maxRange; beyond it LOG_REV takes the logarithm of 0 or less, and a
    // range without width would divide by zero. Neither may reach the float-to-int conversion.
    if (distance >= maxRange) return 0;
    // Comes after the maxRange test: with both ranges at 5, distance 3 gives 100, but distance 5
    // has already given 0.
    if (maxRange <= minRange) return 100;
    const int span = maxRange - minRange;
    const int d = distance - minRange;
    float volume = 0.0f;
    switch (falloff) {
        case FALLOFF_LINEAR:
            volume = static_cast<float>(100 - static_cast<int>(static_cast<long long>(d) * 100 / span));
            break;
        case FALLOFF_LOG: {
            float f = static_cast<float>(d * 9.0 / span);
            // From minRange to maxRange f runs from 0 to 9 and the logarithm from 0 to 1. Halfway
            // f is 4.5 and the volume already down to 25.
            volume = static_cast<float>(100 - std::log10(f + 1) * 100);
            break;
        }
        case FALLOFF_LOG_REV: {
            float f = static_cast<float>(d * 10.0 / span);
            float g = 10 - f;
            // At minRange g is 10, and ln 10 + 4 is about 6.3026, hence the divisor. Halfway g is
            // 5 and the volume still 89.
            volume = static_cast<float>((std::log(g) + 4.0) * 100 / 6.3026);
            break;
        }
        case FALLOFF_INVERSE: {
            float f = static_cast<float>(d * 8.5 / span);
            float h = static_cast<float>(1 / std::log10(f + 1.5) - 1);
            // Towards maxRange f + 1.5 nears 10 and h nears 0. Halfway f is 4.25 and the volume
            // only 6.
            volume = static_cast<float>(h / 4.6789 * 100);
            break;
        }
    }
    // Close to maxRange LOG_REV dips below 0, and closer than minRange LINEAR rises past 100: a
    // volume outside the mixer's scale means nothing, and 0 keeps the sample's last volume just
    // as a negative one would.
    if (!(volume > 0.0f)) return 0;
    if (volume >= 100.0f) return 100;
    return static_cast<int>(volume);
}

int SoundData::getVolume(int distance) const {
    return soundFalloffVolume(falloff, distance, minRange, maxRange);
}

void SoundData::play(int group, int volume, int fadeInMs, int loops) const {
    if (soundType < 0 || soundType >= SOUND_TYPE_COUNT || !soundTypeEnabled[soundType] || samples.empty())
        return;
    // An empty list has returned above, so size() - 1 cannot wrap. Three samples ask for an index
    // from 0 to 2; a lone sample draws no random number.
    int sample =
        samples.size() == 1
            ? samples.front()
            : samples[static_cast<size_t>(randomGen.randInt(0, static_cast<float>(samples.size() - 1)))];
    playSoundSample(sample, group, volume, fadeInMs, loops);
}

std::vector<std::string> loopGroupPlaceFaults() {
    std::vector<std::string> faults;
    for (int i = 0; i <= ISG_FIRE; ++i) {
        const size_t at = static_cast<size_t>(i);
        // The size test keeps a short group list from being indexed past its end. STEP at place 12
        // would be reported as "place 12 holds STEP, not FIRE".
        const std::string held = at < soundGroupCompendium.size() ? soundGroupCompendium[at]->tag : "nothing";
        if (held != internalSoundGroupNames[i])
            faults.push_back("Sound Groups: place " + std::to_string(i) + " holds " + held + ", not " +
                             internalSoundGroupNames[i]);
    }
    return faults;
}
