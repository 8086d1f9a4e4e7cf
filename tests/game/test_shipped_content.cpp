// The shipped content checked against the code: every 2-D particle the code spawns by a literal
// name exists and is listed for datacheck, the ambient loops' sound groups stand first, and no
// text puts "a" or "an" before a name that takes the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "abilities/special_ability.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_table.h"
#include "data/race_data.h"
#include "effects/particle2d_data.h"
#include "effects/particle3d_data.h"
#include "effects/sound_data.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "interface/message_data.h"
#include "support/log_capture.h"
#include "support/shipped_content.h"

namespace {

namespace cfs = std::filesystem;

class ShippedContent : public ShippedContentTest {};

/// The names passed as a whole literal to the 2-D particle lookups, with where each is.
std::vector<std::pair<std::string, std::string>> spawnedParticleNames() {
    static const std::regex call(
        R"re((spawnNamedParticle|getParticle2D|findParticle2DByTag)\(\s*"([^"]+)"\s*[,)])re");
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& entry : cfs::recursive_directory_iterator(cfs::path(VANGUARD_SOURCE_DIR) / "src")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto m = std::sregex_iterator(s.begin(), s.end(), call); m != std::sregex_iterator(); ++m)
            names.emplace_back((*m)[2].str(), cfs::relative(entry.path(), VANGUARD_SOURCE_DIR).string());
    }
    return names;
}

TEST_F(ShippedContent, EveryParticleTheCodeNamesExistsAndIsRequired) {
    std::set<std::string> required;
    std::ifstream in(cfs::path(VANGUARD_SOURCE_DIR) / "content" / "required.txt");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("2D Particles\ttag\t", 0) == 0) required.insert(line.substr(17));
    const auto names = spawnedParticleNames();
    ASSERT_GT(names.size(), 5u);
    for (const auto& [name, place] : names) {
        const Particle2D::ParticleData* p = nullptr;
        EXPECT_TRUE(getParticle2D(name, p))
            << place << " names " << name << ", which the shipped particles lack";
        EXPECT_TRUE(required.count(name))
            << place << " names " << name << ", which required.txt does not list";
    }
}

TEST_F(ShippedContent, TheLoopGroupsStandFirst) {
    EXPECT_EQ(loopGroupPlaceFaults(), std::vector<std::string>{});
    // Two loops swapped, and a list cut short: each place that holds another is named.
    std::swap(soundGroupCompendium[3], soundGroupCompendium[12]);
    EXPECT_EQ(loopGroupPlaceFaults(),
              (std::vector<std::string>{"Sound Groups: place 3 holds FIRE, not AMB03",
                                        "Sound Groups: place 12 holds AMB03, not FIRE"}));
    std::swap(soundGroupCompendium[3], soundGroupCompendium[12]);
    auto kept = std::move(soundGroupCompendium);
    soundGroupCompendium.clear();
    for (size_t i = 0; i < 12; ++i) soundGroupCompendium.push_back(std::move(kept[i]));
    EXPECT_EQ(loopGroupPlaceFaults(),
              std::vector<std::string>{"Sound Groups: place 12 holds nothing, not FIRE"});
    for (size_t i = 12; i < kept.size(); ++i) soundGroupCompendium.push_back(std::move(kept[i]));
}

/// One row of README.md's table of the datasets: name, file and the records cell.
struct ReadmeDatasetRow {
    std::string name, file, records;
};

std::vector<ReadmeDatasetRow> readmeDatasetRows() {
    std::ifstream in(cfs::path(VANGUARD_SOURCE_DIR) / "README.md");
    std::vector<ReadmeDatasetRow> rows;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "| dataset | file | records |") {
            inTable = true;
        } else if (inTable && line.rfind("|---", 0) != 0) {
            static const std::regex row(R"(^\| ([^|]+) \| `([^`]+)` \| ([^|]+) \|$)");
            std::smatch m;
            if (!std::regex_match(line, m, row)) break;
            rows.push_back({m[1], m[2], m[3]});
        }
    }
    return rows;
}

/// The numbers a records cell states, as written ("AMB00" is a name, not a number).
std::vector<size_t> statedNumbers(const std::string& cell) {
    static const std::regex number(R"(\b\d+\b)");
    std::vector<size_t> out;
    for (auto m = std::sregex_iterator(cell.begin(), cell.end(), number); m != std::sregex_iterator(); ++m)
        out.push_back(std::stoul(m->str()));
    return out;
}

/// What the loading log (which the data checker prints) says of each dataset: the file after
/// "Loading NAME...", and the count of "...N NAME loaded".
struct LoggedDataset {
    std::string file;
    size_t count = 0;
};

std::map<std::string, LoggedDataset> loggedDatasets() {
    static const std::regex loading(R"(^Loading (.+)\.\.\.$)"), file(R"(^\[File: (\S+)\] ?$)"),
        loaded(R"(^\.\.\.(\d+) (.+) loaded$)");
    std::map<std::string, LoggedDataset> out;
    std::string current;
    for (int i = 0; i < JLog::entryCount(); ++i) {
        const std::string& text = JLog::entry(i).text;
        std::smatch m;
        if (std::regex_match(text, m, loading))
            current = m[1];
        else if (std::regex_match(text, m, file) && !current.empty())
            out[current].file = m[1];
        else if (std::regex_match(text, m, loaded) && m[2] == current)
            out[current].count = std::stoul(m[1]);
    }
    return out;
}

/// The numbers a row should state: the records the loading log counts, and the parts the
/// README breaks some of them into.
std::vector<size_t> loadedNumbers(const std::string& name, const LoggedDataset& logged) {
    // Its count line is "...Loading complete": the trigger and the effect styles.
    if (name == "Special Ability Combat Message Styles")
        return {saTriggerMessageStyles.size(), saEffectMessageStyles.size()};
    std::vector<size_t> out{logged.count};
    if (name == "Sounds") {
        size_t samples = 0;
        for (const auto& sound : soundCompendium) samples += sound->fileNames.size();
        out.push_back(samples);
    }
    if (name == "3D Particles")
        for (int type : {Particle3D::PARTICLE_PROJECTILE, Particle3D::PARTICLE_BLAST,
                         Particle3D::PARTICLE_OBJECT, Particle3D::PARTICLE_GENERIC})
            out.push_back(static_cast<size_t>(
                std::count_if(particle3DCompendium.begin(), particle3DCompendium.end(),
                              [type](const auto& p) { return p->particleType == type; })));
    return out;
}

// The README's table said 138 interface messages where the checker loaded 141: every row, in the
// loading order, names the dataset and the file the loading log names and the numbers it counts.
TEST_F(ShippedContent, TheReadmesDatasetTableSaysWhatLoads) {
    const std::vector<ReadmeDatasetRow> rows = readmeDatasetRows();
    const std::vector<DatasetEntry>& datasets = datasetTable();
    const std::map<std::string, LoggedDataset> logged = loggedDatasets();
    ASSERT_EQ(rows.size(), datasets.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = datasets[i].displayName;
        SCOPED_TRACE(name);
        EXPECT_EQ(rows[i].name, name);
        ASSERT_TRUE(logged.count(name));
        EXPECT_EQ(rows[i].file, logged.at(name).file);
        EXPECT_EQ(statedNumbers(rows[i].records), loadedNumbers(name, logged.at(name))) << rows[i].records;
    }
}

// A unit's eye and the part of its body on its top level are its height past the last whole
// level: standing heights of exactly 9 put humans' and most aliens' eyes on the floor and left
// them nothing to hit above it, so a straight shot flew through an Ophid unharmed.
TEST_F(ShippedContent, EveryRaceShowsABodyOnItsTopLevel) {
    ASSERT_FALSE(raceCompendium.empty());
    for (const auto& race : raceCompendium) {
        EXPECT_NE(race->standingHeight % 9, 0) << race->name << " stands " << race->standingHeight;
        EXPECT_NE(race->kneelingHeight % 9 == 0 && race->kneelingHeight != 0, true)
            << race->name << " kneels " << race->kneelingHeight;
    }
}

// The medi-kit window plays its own sound for every use it makes; a medi-kit function that also
// named that sound played the sample twice at once, louder than any other click.
TEST_F(ShippedContent, AMedikitFunctionLeavesItsSoundToTheWindow) {
    ASSERT_FALSE(specialAbilityCompendium.empty());
    const SoundData* windowSound = internalSounds.at(IS_MEDKIT);
    ASSERT_NE(windowSound, nullptr);
    for (const auto& ability : specialAbilityCompendium) {
        if (ability->triggerType != SA_TRIGGER_MEDKIT_FUNCTION) continue;
        for (const auto& effect : ability->effects)
            EXPECT_NE(effect->sound, windowSound) << ability->tag << " plays the window's medi-kit sound";
    }
}

/// Where a name or an acronym after "a" or "an" takes the other article: "an" before a capital
/// whose letter is said with a consonant first (B, C, D, G, J, K, P, Q, T, V, W, Y, Z), "a" before
/// one said with a vowel first (A, E, I). Letters said either way (F, H, L, M, N, O, R, S, U, X)
/// depend on whether the word is read as a word or letter by letter, and are left alone.
std::vector<std::string> articleSlips(const std::string& text) {
    static const std::regex slip(R"(\b([Aa]n [BCDGJKPQTVWYZ]|[Aa] [AEI])[A-Z0-9]*\b)");
    std::vector<std::string> out;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), slip); m != std::sregex_iterator(); ++m)
        out.push_back(m->str());
    return out;
}

TEST(ArticleSlips, TheArticleFollowsHowTheNameIsSaid) {
    EXPECT_EQ(articleSlips("An VANGUARD squad, a ARRP game, a EXODUS"),
              (std::vector<std::string>{"An VANGUARD", "a ARRP", "a EXODUS"}));
    EXPECT_EQ(articleSlips("A VANGUARD squad, an ARRP game, an HE blast, a UFO, an SDL key, a FATAL entry"),
              std::vector<std::string>{});
}

// The Area 51 brief read "An VANGUARD squad returning from a mission"; no text of the game, its
// content, tools or README puts the wrong article before a name.
TEST(ArticleSlips, NoShippedTextPutsTheWrongArticleBeforeAName) {
    const cfs::path root(VANGUARD_SOURCE_DIR);
    std::vector<std::string> found;
    const auto scan = [&](const cfs::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        for (const std::string& s : articleSlips(text.str()))
            found.push_back(cfs::relative(file, root).string() + ": " + s);
    };
    scan(root / "README.md");
    for (const char* dir : {"src", "content", "tools"})
        for (const auto& entry : cfs::recursive_directory_iterator(root / dir)) {
            const auto ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".xt" || ext == ".txt" ||
                                            ext == ".md" || ext == ".py"))
                scan(entry.path());
        }
    EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
