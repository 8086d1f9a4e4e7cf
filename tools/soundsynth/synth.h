#pragma once
// The sound synthesiser behind the game's samples: short text recipes made of layers (tones,
// noise, crackle, vocal grunts) with envelopes, pitch and filter sweeps and repeats, rendered
// to 16-bit mono PCM at 22,050 Hz. Loops are rendered a little long and the tail is crossfaded
// into the head, so the last sample runs straight on into the first.
//
// Recipe file: "#" starts a comment; a line "sound <name> <seconds> [options]" starts a sound;
// every following line up to the next "sound" is one layer of it:
//   <kind> [variant] key value ... — kinds: tone (sine square saw triangle), noise (white
//   pink brown), crackle, voice (a e i o u uh). Keys are listed in synth.cpp (layerKeys).

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 22050;

struct Layer {
    std::string kind;         ///< tone, noise, crackle, voice
    std::string variant;      ///< wave form, noise colour or vowel
    double at = 0, len = -1;  ///< start and length in seconds; -1: to the end of the sound
    double amp = 0.5;
    double freq = 440, freqTo = -1;                    ///< pitch sweep (exponential); -1: no sweep
    double attack = 0.002, release = 0.01, decay = 0;  ///< decay: exponential time constant
    std::string filter;                                ///< "", lp, hp, bp
    double cutoff = 1000, cutoffTo = -1, q = 0.707;
    double cutoffLfoRate = 0, cutoffLfoDepth = 0;  ///< slow wander of the cutoff (fraction)
    double vibratoRate = 0, vibratoDepth = 0;      ///< depth: fraction of the pitch
    double tremRate = 0, tremDepth = 0;            ///< depth 0..1 of amplitude
    double jitter = 0;                             ///< random pitch wobble (fraction), voices and tones
    double drive = 0;                              ///< tanh saturation; 0 = clean
    double rate = 40;                              ///< crackle: pops per second
    double click = 0.004;                          ///< crackle: time constant of one pop
    double breath = 0.15;                          ///< voice: share of breath noise
    double formant = 1.0;                          ///< voice: formant scale (1 male, ~1.18 female)
    int repeat = 1;
    double every = 0;  ///< seconds between repeats
    double vary = 0;   ///< random change of amplitude and pitch per repeat (fraction)
    int line = 0;
};

struct Recipe {
    std::string name;
    double seconds = 0.5;
    double loop = 0;        ///< crossfade length of a loop; 0 = one-shot
    double peak = 0;        ///< normalise the peak to this; 0 = only keep it below full scale
    double quality = 0.25;  ///< vorbis quality
    std::vector<Layer> layers;
    int line = 0;
};

/// Parses a recipe file's text; on a bad line returns false with "line n: what is wrong".
bool parseRecipes(const std::string& text, std::vector<Recipe>& out, std::string& error);

/// Renders a recipe to float samples (-1..1), loops already crossfaded to `seconds`.
std::vector<float> render(const Recipe& recipe);

/// Float samples to 16-bit PCM with clipping.
std::vector<int16_t> toPcm16(const std::vector<float>& samples);

/// Crossfades the `fade` samples after the loop's end into its head (equal power) and cuts the
/// buffer to `length`: the result loops without a seam.
void crossfadeLoop(std::vector<float>& samples, size_t length, size_t fade);

}  // namespace synth
