// Generates the game's samples from text recipes:
//
//   soundsynth <recipes.txt> <output folder> [name ...]
//   soundsynth --wav <recipes.txt> <output folder> name ...    (uncompressed, for listening)
//   soundsynth --check <recipes.txt> <sample folder>
//
// Every recipe becomes <output folder>/<name>.ogg (a name may hold one sub-folder): Ogg Vorbis of 16-bit mono
// PCM at 22,050 Hz. With names, only those recipes are rendered. The recipe format is described in synth.h.
// --check renders every recipe and compares the bytes with the committed samples (the encoding
// is deterministic), checks that each loop runs from its last sample into its first no more
// steeply than anywhere inside it, and looks for .ogg files anywhere under the folder that no
// recipe renders; exit 1 when a sample differs, is missing, has a seam or has no recipe.
//   build-dir/tools/soundsynth tools/soundsynth/recipes.txt content/core/audio

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ogg_writer.h"
#include "synth.h"

namespace {

bool writeWav(const std::string& path, const std::vector<int16_t>& pcm) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(synth::kSampleRate);
    u32(synth::kSampleRate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string();
}

/// A sample nobody can regenerate is one nobody can fix: every .ogg under the folder (at any
/// depth) must come from a recipe. Reports each stray file and returns how many there are.
int countSamplesWithoutRecipe(const std::vector<synth::Recipe>& recipes, const std::string& folder) {
    namespace fs = std::filesystem;
    std::set<std::string> rendered;
    for (const synth::Recipe& r : recipes) rendered.insert(r.name + ".ogg");
    std::set<std::string> strays;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".ogg") continue;
        const std::string name = it->path().lexically_relative(folder).generic_string();
        if (!rendered.count(name)) strays.insert(name);
    }
    if (ec) {
        std::fprintf(stderr, "soundsynth: cannot list %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (const std::string& name : strays)
        std::fprintf(stderr, "soundsynth: %s/%s has no recipe: nothing renders it\n", folder.c_str(),
                     name.c_str());
    return static_cast<int>(strays.size());
}

int checkSamples(const std::vector<synth::Recipe>& recipes, const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("soundsynth_check_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    int bad = 0;
    for (const synth::Recipe& r : recipes) {
        const auto pcm = synth::toPcm16(synth::render(r));
        if (r.loop > 0 && pcm.size() > 1) {
            int steepest = 0;
            for (size_t i = 1; i < pcm.size(); ++i)
                steepest = std::max(steepest, std::abs(pcm[i] - pcm[i - 1]));
            if (std::abs(pcm.front() - pcm.back()) > steepest) {
                std::fprintf(stderr, "soundsynth: %s: the loop's seam is its steepest step\n",
                             r.name.c_str());
                ++bad;
            }
        }
        const std::string fresh = (scratch / "sample.ogg").string();
        const std::string error = synth::writeOggVorbis(fresh, r.name, pcm, synth::kSampleRate, r.quality);
        const std::string committed = readFile(folder + "/" + r.name + ".ogg");
        if (!error.empty() || committed.empty() || readFile(fresh) != committed) {
            std::fprintf(stderr, "soundsynth: %s.ogg %s\n", r.name.c_str(),
                         committed.empty() ? "is missing" : "differs from its recipe");
            ++bad;
        }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    bad += countSamplesWithoutRecipe(recipes, folder);
    std::printf("soundsynth: %zu recipe(s) checked, %d problem(s)\n", recipes.size(), bad);
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool wav = false, check = false;
    if (argc > 1 && std::string(argv[1]) == "--wav") {
        wav = true;
        first = 2;
    } else if (argc > 1 && std::string(argv[1]) == "--check") {
        check = true;
        first = 2;
    }
    if (argc - first < 2) {
        std::fprintf(stderr,
                     "usage: soundsynth [--wav | --check] <recipes.txt> <output folder> [name ...]\n");
        return 2;
    }
    const std::string recipePath = argv[first], outDir = argv[first + 1];
    std::set<std::string> only(argv + first + 2, argv + argc);

    std::ifstream in(recipePath);
    if (!in) {
        std::fprintf(stderr, "soundsynth: cannot read %s\n", recipePath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<synth::Recipe> recipes;
    std::string error;
    if (!synth::parseRecipes(text.str(), recipes, error)) {
        std::fprintf(stderr, "%s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }

    if (check) return checkSamples(recipes, outDir);

    size_t written = 0;
    std::set<std::string> found;
    for (const synth::Recipe& r : recipes) {
        if (!only.empty() && !only.count(r.name)) continue;
        found.insert(r.name);
        const auto pcm = synth::toPcm16(synth::render(r));
        const std::string path = outDir + "/" + r.name + (wav ? ".wav" : ".ogg");
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (wav) {
            if (!writeWav(path, pcm)) error = "cannot write " + path;
        } else {
            error = synth::writeOggVorbis(path, r.name, pcm, synth::kSampleRate, r.quality);
        }
        if (!error.empty()) {
            std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    for (const std::string& name : only) {
        if (found.count(name)) continue;
        std::fprintf(stderr, "soundsynth: no recipe named %s\n", name.c_str());
        return 1;
    }
    std::printf("soundsynth: %zu sample(s) written to %s\n", written, outDir.c_str());
    return 0;
}
