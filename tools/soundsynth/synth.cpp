/*
 * Turns recipe text into float samples and those into 16-bit PCM, through parseRecipes, render and
 * toPcm16. The parser splits each line into words, checks values through a table of setters and
 * adds layers to the latest sound. Rendering mixes every occurrence of a layer into one shared
 * buffer, with its own oscillator and filter state, then removes the offset, crossfades a loop and
 * scales the peak, in that order. Random numbers come from a generator seeded by recipe name and
 * layer position, so the order of the draws shapes the output: adding or moving one changes the
 * samples of existing recipes.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Parsing

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: "12x" fails because stod stops early, "abc" and overflowing
// values throw, and "inf" or "nan" parse but are not finite.
bool toNumber(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

using Setter = std::function<bool(Layer&, const std::vector<double>&, const std::string&)>;
struct KeySpec {
    int args;  ///< numbers after the key; 0 means one word
    Setter set;
};

// Builds a setter for one field with inclusive limits. It captures the member pointer and the
// limits by value, and leaves the layer unchanged when it refuses.
Setter number(double Layer::*field, double lo, double hi) {
    return [=](Layer& l, const std::vector<double>& v, const std::string&) {
        if (v[0] < lo || v[0] > hi) return false;
        l.*field = v[0];
        return true;
    };
}

// Every key a layer line accepts, with the range that keeps the result audible and sane.
const std::map<std::string, KeySpec>& layerKeys() {
    // The lower limits matter to the renderer. A given "len", "to" or "cutoff_to" is above zero,
    // so it cannot be confused with the unset -1, and "freq", "cutoff", "q" and "click" stay above
    // zero because they are divided by.
    static const std::map<std::string, KeySpec> keys = {
        {"at", {1, number(&Layer::at, 0, 60)}},
        {"len", {1, number(&Layer::len, 0.001, 60)}},
        {"amp", {1, number(&Layer::amp, 0, 4)}},
        {"freq", {1, number(&Layer::freq, 1, 10000)}},
        {"to", {1, number(&Layer::freqTo, 1, 10000)}},
        {"attack", {1, number(&Layer::attack, 0, 60)}},
        {"release", {1, number(&Layer::release, 0, 60)}},
        {"decay", {1, number(&Layer::decay, 0, 60)}},
        {"cutoff", {1, number(&Layer::cutoff, 10, 10500)}},
        {"cutoff_to", {1, number(&Layer::cutoffTo, 10, 10500)}},
        {"q", {1, number(&Layer::q, 0.1, 30)}},
        {"jitter", {1, number(&Layer::jitter, 0, 1)}},
        {"drive", {1, number(&Layer::drive, 0, 50)}},
        {"rate", {1, number(&Layer::rate, 0.1, 5000)}},
        {"click", {1, number(&Layer::click, 0.0001, 1)}},
        {"breath", {1, number(&Layer::breath, 0, 1)}},
        {"formant", {1, number(&Layer::formant, 0.5, 2)}},
        {"every", {1, number(&Layer::every, 0, 60)}},
        {"vary", {1, number(&Layer::vary, 0, 1)}},
        {"repeat",
         {1,
          [](Layer& l, const std::vector<double>& v, const std::string&) {
              if (v[0] < 1 || v[0] > 1000 || v[0] != std::floor(v[0])) return false;
              l.repeat = static_cast<int>(v[0]);
              return true;
          }}},
        {"vibrato",
         {2,
          [](Layer& l, const std::vector<double>& v, const std::string&) {
              if (v[0] < 0 || v[0] > 200 || v[1] < 0 || v[1] > 1) return false;
              l.vibratoRate = v[0];
              l.vibratoDepth = v[1];
              return true;
          }}},
        {"cutoff_lfo",
         {2,
          [](Layer& l, const std::vector<double>& v, const std::string&) {
              // A depth of at most 0.95 keeps the factor 1 + depth * sin at 0.05 or more, so the
              // wander cannot turn the cutoff negative.
              if (v[0] < 0 || v[0] > 100 || v[1] < 0 || v[1] > 0.95) return false;
              l.cutoffLfoRate = v[0];
              l.cutoffLfoDepth = v[1];
              return true;
          }}},
        {"trem",
         {2,
          [](Layer& l, const std::vector<double>& v, const std::string&) {
              if (v[0] < 0 || v[0] > 500 || v[1] < 0 || v[1] > 1) return false;
              l.tremRate = v[0];
              l.tremDepth = v[1];
              return true;
          }}},
        {"filter",
         {0,
          [](Layer& l, const std::vector<double>&, const std::string& w) {
              if (w != "lp" && w != "hp" && w != "bp") return false;
              l.filter = w;
              return true;
          }}},
    };
    return keys;
}

// The variants each layer kind requires as its second word. An empty list, as for crackle, means
// that the keys follow the kind directly.
const std::map<std::string, std::vector<std::string>>& variants() {
    static const std::map<std::string, std::vector<std::string>> v = {
        {"tone", {"sine", "square", "saw", "triangle"}},
        {"noise", {"white", "pink", "brown"}},
        {"crackle", {}},
        {"voice", {"a", "e", "i", "o", "u", "uh"}},
    };
    return v;
}

// Reads the kind, the variant if the kind has any, then keys with their values up to the end of
// the line. A key given twice keeps the later value. The layer may be partly filled when this
// returns false.
bool parseLayer(const std::vector<std::string>& w, int n, Layer& layer, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(n) + ": " + what;
        return false;
    };
    layer.line = n;
    layer.kind = w[0];
    auto kind = variants().find(w[0]);
    if (kind == variants().end())
        return fail("unknown layer kind \"" + w[0] + "\" (tone, noise, crackle, voice)");
    size_t i = 1;
    if (!kind->second.empty()) {
        if (w.size() < 2 || std::find(kind->second.begin(), kind->second.end(), w[1]) == kind->second.end())
            return fail("\"" + w[0] + "\" needs one of its variants after it");
        layer.variant = w[1];
        i = 2;
    }
    while (i < w.size()) {
        auto key = layerKeys().find(w[i]);
        if (key == layerKeys().end()) return fail("unknown key \"" + w[i] + "\"");
        const int count = key->second.args == 0 ? 1 : key->second.args;
        // The last value sits at i + count, which must be inside the line: for "vibrato 5" at the
        // end, i + 2 equals the word count and the line is refused.
        if (i + count >= w.size())
            return fail("\"" + w[i] + "\" needs " + std::to_string(count) + " value(s)");
        std::vector<double> values;
        if (key->second.args > 0) {
            for (int k = 1; k <= count; ++k) {
                double v;
                if (!toNumber(w[i + k], v))
                    return fail("\"" + w[i] + "\" expects a number, got \"" + w[i + k] + "\"");
                values.push_back(v);
            }
        }
        if (!key->second.set(layer, values, w[i + 1]))
            return fail("value out of range for \"" + w[i] + "\": " + w[i + 1]);
        i += 1 + count;
    }
    // Checked after all keys are read, so "repeat" and "every" may come in either order. With no
    // gap, all the repeats would start at the same instant.
    if (layer.repeat > 1 && layer.every <= 0) return fail("\"repeat\" needs \"every\"");
    return true;
}

bool parseSound(const std::vector<std::string>& w, int n, Recipe& r, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(n) + ": " + what;
        return false;
    };
    if (w.size() < 3) return fail("\"sound\" needs a name and a length in seconds");
    r.name = w[1];
    r.line = n;
    // A name is a file path below the output folder: one optional sub-folder, then the file.
    bool nameOk = !r.name.empty() && r.name.front() != '/' && r.name.back() != '/' &&
                  std::count(r.name.begin(), r.name.end(), '/') <= 1;
    for (char c : r.name)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_' || c == '/'))
            nameOk = false;
    if (!nameOk)
        return fail("a sound name is [folder/]file in lower case letters, digits and '_': " + r.name);
    if (!toNumber(w[2], r.seconds) || r.seconds < 0.01 || r.seconds > 30)
        return fail("length must be 0.01 to 30 seconds: " + w[2]);
    // Options come in pairs of name and number. A loop's crossfade must be shorter than half the
    // sound, so a 2 second sound accepts 0.5 but not 1; this keeps the fade inside the part that
    // is kept.
    for (size_t i = 3; i < w.size(); i += 2) {
        double v;
        if (i + 1 >= w.size() || !toNumber(w[i + 1], v)) return fail("\"" + w[i] + "\" needs a number");
        if (w[i] == "loop" && v > 0 && v < r.seconds / 2)
            r.loop = v;
        else if (w[i] == "peak" && v > 0 && v <= 1)
            r.peak = v;
        else if (w[i] == "quality" && v >= -0.1 && v <= 1)
            r.quality = v;
        else
            return fail("unknown or out-of-range sound option \"" + w[i] + " " + w[i + 1] + "\"");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rendering

// A small deterministic generator: the same recipe always gives the same samples.
class Rng {
public:
    // A xorshift state of zero would stay zero for good, so a zero seed is replaced.
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9e3779b97f4a7c15ULL) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // Dropping 11 bits leaves 53, as many as a double holds exactly; dividing by 2^53 gives 0 up
    // to but not including 1.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // 0..1
    double bipolar() { return uniform() * 2.0 - 1.0; }

private:
    uint64_t s_;
};

// An FNV-1a style hash with the salt mixed into its start value, so layers of one recipe get
// different seeds from the same name.
uint64_t hashName(const std::string& s, uint64_t salt) {
    uint64_t h = 1469598103934665603ULL ^ salt;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// State-variable filter in its trapezoidal form: stable under fast cutoff sweeps.
struct Svf {
    // The two integrator states carry over from sample to sample, so each signal being filtered
    // needs its own Svf.
    double ic1 = 0, ic2 = 0;
    double process(double x, double cutoff, double q, const std::string& mode) {
        // The tangent grows without bound towards half the sample rate, so the cutoff is held to
        // 9922.5 Hz; recipe values above that, up to 10500, act as this limit.
        cutoff = std::clamp(cutoff, 10.0, kSampleRate * 0.45);
        const double g = std::tan(kPi * cutoff / kSampleRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + g * a1 * v3;
        const double v2 = ic2 + g * v1;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        if (mode == "lp") return v2;
        if (mode == "bp") return v1;
        // v2 is the low-pass and v1 the band-pass output, whose gain at the cutoff is q; what
        // remains of the input is the high-pass.
        return x - k * v1 - v2;  // hp
    }
};

// Correction that rounds off a waveform's jump over one sample on each side of the phase wrap,
// which reduces aliasing. t is the phase and dt the phase step per sample. At 441 Hz dt is 0.02,
// so t = 0.01 gives 0.5 + 0.5 - 0.25 - 1 = -0.25; further than dt from the wrap the result is 0.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0;
    double next(const std::string& wave, double freq) {
        const double dt = freq / kSampleRate;
        double v = 0;
        if (wave == "sine") {
            v = std::sin(2 * kPi * phase);
        } else if (wave == "square") {
            // The square jumps up at phase 0 and down at 0.5, hence one correction added and one
            // subtracted at a phase shifted by half a cycle. The saw only falls, at the wrap, and
            // the triangle has no jump to correct.
            v = (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(std::fmod(phase + 0.5, 1.0), dt);
        } else if (wave == "saw") {
            v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        } else {  // triangle
            v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        }
        phase += dt;
        // Wrapping keeps the phase in 0 to 1, as the wave shapes and polyBlep expect.
        phase -= std::floor(phase);
        return v;
    }
};

struct Formants {
    double f[3];
    double gain[3];
};

// Formant centres in Hz with their relative gains. Any other word falls through to "uh";
// renderLayer calls this for every kind of layer, so tone and noise variants land there too, and
// their result goes unused.
Formants vowel(const std::string& v) {
    if (v == "a") return {{730, 1090, 2440}, {1.0, 0.5, 0.2}};
    if (v == "e") return {{530, 1840, 2480}, {1.0, 0.45, 0.25}};
    if (v == "i") return {{300, 2250, 3000}, {1.0, 0.3, 0.2}};
    if (v == "o") return {{570, 840, 2410}, {1.0, 0.6, 0.15}};
    if (v == "u") return {{320, 870, 2240}, {1.0, 0.4, 0.1}};
    return {{520, 1190, 2390}, {1.0, 0.5, 0.2}};  // uh
}

// Renders one occurrence of a layer (length n samples) into out at offset.
void renderLayer(const Layer& l, double ampScale, double pitchScale, size_t offset, size_t n, Rng& rng,
                 std::vector<float>& out) {
    Oscillator osc;
    // A random starting phase, so repeats of a tone do not all begin at the same point of the
    // wave.
    osc.phase = rng.uniform();
    Svf filter;
    Svf formant[3];
    double pink[7] = {0, 0, 0, 0, 0, 0, 0};
    double brown = 0;
    double pop = 0;     // crackle: current pop's level
    double wobble = 0;  // slowly changing pitch jitter
    // Per-sample factor that brings a pop down to 1/e in l.click seconds: 0.004 s is 88.2 samples,
    // which gives about 0.989.
    const double popFall = std::exp(-1.0 / (l.click * kSampleRate));
    const Formants fm = vowel(l.variant);
    const double len = static_cast<double>(n) / kSampleRate;

    // The second condition cuts off an occurrence that runs past the end of the buffer.
    for (size_t i = 0; i < n && offset + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double u = len > 0 ? t / len : 0;
        double freq = l.freq * pitchScale;
        // The sweep is even in octaves: from 400 to 100 Hz it passes 200 Hz halfway. The ratio
        // leaves out pitchScale, so a varied repeat shifts the whole sweep.
        if (l.freqTo > 0) freq *= std::pow(l.freqTo / l.freq, u);
        if (l.vibratoRate > 0) freq *= 1.0 + l.vibratoDepth * std::sin(2 * kPi * l.vibratoRate * t);
        if (l.jitter > 0) {
            // Low-pass filtered noise with a time constant of about 500 samples, or 23 ms, so the
            // pitch drifts instead of changing abruptly at each sample. The smoothing shrinks the
            // swing a lot, and the factor 8 below gives part of it back.
            wobble += (rng.bipolar() * l.jitter - wobble) * 0.002;
            freq *= 1.0 + wobble * 8;
        }
        // Vibrato of depth 1 takes the pitch down to 0 and sweeps can exceed the band, so the
        // limit comes after all the pitch changes.
        freq = std::clamp(freq, 1.0, kSampleRate * 0.45);

        double v = 0;
        if (l.kind == "tone") {
            v = osc.next(l.variant, freq);
        } else if (l.kind == "noise") {
            const double w = rng.bipolar();
            if (l.variant == "white") {
                v = w;
            } else if (l.variant == "pink") {
                pink[0] = 0.99886 * pink[0] + w * 0.0555179;
                pink[1] = 0.99332 * pink[1] + w * 0.0750759;
                pink[2] = 0.96900 * pink[2] + w * 0.1538520;
                pink[3] = 0.86650 * pink[3] + w * 0.3104856;
                pink[4] = 0.55000 * pink[4] + w * 0.5329522;
                pink[5] = -0.7616 * pink[5] - w * 0.0168980;
                v = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362) * 0.2;
                // Set after the sum on purpose: the sum uses the previous sample's share of white
                // noise, while the other terms are filters with different decay times that
                // together tilt the spectrum towards the lows.
                pink[6] = w * 0.115926;
            } else {
                // A leaky integrator. The division by 1.02 balances the 0.02 step, so the level
                // stays within -1 to 1: from 1 with w = 1 it gives 1.02 / 1.02 = 1.
                brown = (brown + 0.02 * w) / 1.02;
                v = brown * 3.5;
            }
        } else if (l.kind == "crackle") {
            // One chance per sample: 40 pops a second is a probability of about 0.0018. A new pop
            // starts at 0.3 to 1, and the maximum stops a weak one from cutting short a louder one
            // that is still fading.
            if (rng.uniform() < l.rate / kSampleRate) pop = std::max(pop, 0.3 + 0.7 * rng.uniform());
            v = pop * rng.bipolar();
            pop *= popFall;
        } else {  // voice: a buzzy glottal pulse with breath, shaped by three formants
            const double src = osc.next("saw", freq) * (1.0 - l.breath) + rng.bipolar() * l.breath;
            for (int k = 0; k < 3; ++k) {
                // Narrow bands (90 Hz wide) scaled back to unity gain at their centre, so the
                // upper formants do not ring louder than the first.
                const double f = fm.f[k] * l.formant;
                const double q = f / 90.0;
                v += fm.gain[k] * formant[k].process(src, f, q, "bp") / q;
            }
            v *= 4.0;
        }

        if (!l.filter.empty()) {
            double c = l.cutoff;
            if (l.cutoffTo > 0) c *= std::pow(l.cutoffTo / l.cutoff, u);
            if (l.cutoffLfoRate > 0) c *= 1.0 + l.cutoffLfoDepth * std::sin(2 * kPi * l.cutoffLfoRate * t);
            v = filter.process(v, c, l.q, l.filter);
        }
        // Dividing by tanh(1 + drive) keeps an input of 1 at 1 for any drive, while quieter parts
        // are raised: with drive 3, 0.25 becomes about 0.76.
        if (l.drive > 0) v = std::tanh(v * (1 + l.drive)) / std::tanh(1 + l.drive);

        // The envelope parts multiply, so an attack and a release that overlap both apply. A
        // release longer than the occurrence starts partly faded: 0.005 s with a release of 0.01 s
        // begins at half level.
        double env = 1.0;
        if (l.attack > 0 && t < l.attack) env *= t / l.attack;
        if (l.release > 0 && len - t < l.release) env *= std::max(0.0, (len - t) / l.release);
        if (l.decay > 0) env *= std::exp(-t / l.decay);
        // Starts at full level and dips to 1 - tremDepth halfway through each cycle.
        if (l.tremRate > 0) env *= 1.0 - l.tremDepth * 0.5 * (1.0 - std::cos(2 * kPi * l.tremRate * t));
        out[offset + i] += static_cast<float>(v * env * l.amp * ampScale);
    }
}

}  // namespace

// Appends to out, and each layer line goes to the sound added last. After a failure, out still
// holds the sounds read before the bad line.
bool parseRecipes(const std::string& text, std::vector<Recipe>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const auto w = words(line);
        if (w.empty()) continue;
        if (w[0] == "sound") {
            Recipe r;
            if (!parseSound(w, n, r, error)) return false;
            for (const Recipe& other : out)
                if (other.name == r.name) {
                    error = "line " + std::to_string(n) + ": sound \"" + r.name +
                            "\" already defined on line " + std::to_string(other.line);
                    return false;
                }
            out.push_back(std::move(r));
            continue;
        }
        if (out.empty()) {
            error = "line " + std::to_string(n) + ": a layer before the first \"sound\" line";
            return false;
        }
        Layer layer;
        if (!parseLayer(w, n, layer, error)) return false;
        out.back().layers.push_back(layer);
    }
    // Only possible once the text has ended, because a sound's layers follow its own line.
    for (const Recipe& r : out)
        if (r.layers.empty()) {
            error = "line " + std::to_string(r.line) + ": sound \"" + r.name + "\" has no layers";
            return false;
        }
    return true;
}

std::vector<float> render(const Recipe& recipe) {
    const size_t length = static_cast<size_t>(std::lround(recipe.seconds * kSampleRate));
    const size_t fade = static_cast<size_t>(std::lround(recipe.loop * kSampleRate));
    // A loop is rendered longer by its fade: 2 s with a loop of 0.5 s gives 44100 + 11025 samples,
    // and the crossfade cuts it back to 44100.
    std::vector<float> out(length + fade, 0.0f);
    const double total = static_cast<double>(out.size()) / kSampleRate;
    for (size_t li = 0; li < recipe.layers.size(); ++li) {
        const Layer& l = recipe.layers[li];
        // Each layer has its own random stream, so editing one layer leaves the noise of the
        // others alone, while reordering layers or renaming the recipe changes it.
        Rng rng(hashName(recipe.name, li + 1));
        for (int r = 0; r < l.repeat; ++r) {
            const double start = l.at + r * l.every;
            // Later repeats do not start any earlier, so the first one past the end finishes the
            // layer.
            if (start >= total) break;
            const double len = l.len > 0 ? l.len : total - start;
            // Both draws happen even when vary is 0, so changing vary does not shift the numbers
            // used after them. A vary of 0.2 gives 0.8 to 1.2 in amplitude but only 0.9 to 1.1 in
            // pitch.
            const double ampScale = 1.0 + l.vary * rng.bipolar();
            const double pitchScale = 1.0 + l.vary * 0.5 * rng.bipolar();
            renderLayer(l, ampScale, pitchScale, static_cast<size_t>(std::lround(start * kSampleRate)),
                        static_cast<size_t>(std::lround(len * kSampleRate)), rng, out);
        }
    }
    // A gentle DC blocker: short noise bursts and asymmetric saturation leave an offset that
    // would click when the mixer starts or stops the sample.
    double x1 = 0, y1 = 0;
    for (float& s : out) {
        const double y = s - x1 + 0.997 * y1;
        x1 = s;
        y1 = y;
        s = static_cast<float>(y);
    }
    // Must follow the DC blocker, which starts from a zero state: run after the crossfade, it
    // would treat the head differently from the end and open a step between them. The peak is
    // measured afterwards because the crossfade can change it.
    if (fade > 0) crossfadeLoop(out, length, fade);
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    float scale = 1.0f;
    // A silent sound has peak 0 and keeps scale 1, which avoids a division by zero. Without a
    // requested peak, the sound is only ever turned down, to 0.98.
    if (recipe.peak > 0 && peak > 0)
        scale = static_cast<float>(recipe.peak) / peak;
    else if (peak > 0.98f)
        scale = 0.98f / peak;
    for (float& s : out) s *= scale;
    return out;
}

void crossfadeLoop(std::vector<float>& samples, size_t length, size_t fade) {
    // Limits the fade to the samples that exist past length, which is none if the buffer is
    // shorter, and then to the length itself.
    fade = std::min(fade, samples.size() - std::min(samples.size(), length));
    fade = std::min(fade, length);
    for (size_t i = 0; i < fade; ++i) {
        const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
        // Equal power: the tail and head are unrelated noise or drifting tones, so their
        // powers add, not their amplitudes.
        const double head = std::sin(0.5 * kPi * x), tail = std::cos(0.5 * kPi * x);
        // Sample length + i continues from the last sample kept, so the head must begin almost
        // entirely as tail. With a fade of 4, the first weights are about 0.195 for the head and
        // 0.981 for the tail, and their squares add up to 1.
        samples[i] = static_cast<float>(samples[i] * head + samples[length + i] * tail);
    }
    samples.resize(length);
}

// Clamping comes before the conversion because a value beyond full scale would not fit 16 bits.
// The scale is symmetric: 1 becomes 32767 and -1 becomes -32767.
std::vector<int16_t> toPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}

}  // namespace synth
