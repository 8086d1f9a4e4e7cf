// The map compiler: joins the area files drawn under tools/mapc/<mode>/ into the wide area files
// of the data folder (one line per level row, every type's cell keys and prop keys side by side)
// and writes a whole map drawn as the single area of its mode (Area 51) in the map file's form,
// cuts the areas drawn whole (2 x 2 complexes) into their four quarters, and checks every key
// against the cell and prop datasets of the content. --check compares instead of writing.
//
//   mapc [--check] SOURCE_DIR CONTENT_DIR
//
// An area file: "//" comment lines, a header "<mode> type T size S" (or "<mode> types A-D size S"
// for a block of four quarters drawn whole, S being twice the area side, quarters in the order
// north-west, north-east, south-west, south-east), then for each level a line "level Z" and S
// rows of S cell keys, "|", S prop keys. Areas are drawn facing south.
//
// The Cataclysm areas (tools/mapc/cataclysm/, one file per area, in file-name order; the seven
// road pieces first) become the area file and the blueprint file: a header "cataclysm SIZE"
// (1X1, 2X1_W, 2X1_S, 2X2_SW or 3X3_SW), the area's rule line of 21 fields as the area file
// holds it, then 4 levels of the whole area drawn facing south (10 cells per slot, 20 x 10 for
// 2X1_W, 10 x 20 for 2X1_S, 20 x 20, 30 x 30). mapc cuts the drawing into its 10 x 10 parts and
// writes each further part as an "ATTACH" line, tagged with the part's compass suffix.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../tool_numbers.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/prop_data.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "toolkit/log.h"
#include "world/settings.h"

namespace fs = std::filesystem;

namespace {

struct ModeLayout {
    const char* name;
    const char* title;
    int side, levels, types;
    /// A whole map (one area of the map's size): the ground and earth types head its file.
    const char* ground = nullptr;
    const char* earth = nullptr;
};

const ModeLayout kModes[] = {
    {"arrp", "ARRP", 15, 4, 12},
    {"exodus", "Exodus", 12, 6, 19},
    {"area51", "Area 51", 60, 4, 1, "Concrete", "Earth"},
};

/// One type's area: per level, per row, the cell keys and the prop keys.
struct AreaKeys {
    std::vector<std::string> cells, props;  // index z * side + row
    std::string source;
};

std::set<char> cellKeys, propKeys;
int faults = 0;

void complain(const std::string& where, const std::string& what) {
    std::cerr << where << ": " << what << "\n";
    ++faults;
}

char keyOf(int mapKey) {
    return static_cast<char>(static_cast<unsigned char>(mapKey & 0xFF));
}

void collectKeys() {
    for (const auto& record : cellCompendium)
        if (record) cellKeys.insert(keyOf(record->mapKey));
    for (const auto& record : propCompendium)
        if (record) {
            propKeys.insert(keyOf(record->mapKey));
            propKeys.insert(keyOf(record->openMapKey));
        }
    // No prop at all.
    propKeys.insert('#');
    propKeys.insert(' ');
}

bool parseHeader(const std::string& line, const ModeLayout& mode, int& first, int& count, int& size) {
    std::istringstream in(line);
    std::string name, word, types, sizeWord;
    if (!(in >> name >> word >> types >> sizeWord >> size) || name != mode.name || sizeWord != "size")
        return false;
    if (word == "type") {
        first = std::atoi(types.c_str());
        count = 1;
        return types.find_first_not_of("0123456789") == std::string::npos && size == mode.side;
    }
    const size_t dash = types.find('-');
    if (word != "types" || dash == std::string::npos) return false;
    first = std::atoi(types.substr(0, dash).c_str());
    count = std::atoi(types.substr(dash + 1).c_str()) - first + 1;
    return count == 4 && size == 2 * mode.side;
}

/// An area file's lines ("\r" cut) and the first one after its leading comments.
struct AreaFileLines {
    std::string where0;  ///< the file as complaints name it
    std::vector<std::string> lines;
    size_t at = 0;
    std::string where(size_t index) const { return where0 + " line " + std::to_string(index + 1); }
};

/// Reads the file's lines; complains and returns false when it cannot be read.
bool readAreaLines(const fs::path& path, const std::string& where0, AreaFileLines& file) {
    file.where0 = where0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        complain(where0, "cannot be read");
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        file.lines.push_back(line);
    }
    while (file.at < file.lines.size() && file.lines[file.at].rfind("//", 0) == 0) ++file.at;
    return true;
}

/// Reads one area file into the areas it holds; complains (with file and line) and skips it
/// when it is damaged.
void readAreaFile(const fs::path& path, const ModeLayout& mode, std::map<int, AreaKeys>& areas) {
    AreaFileLines file;
    if (!readAreaLines(path, std::string(mode.name) + "/" + path.filename().string(), file)) return;
    const std::vector<std::string>& lines = file.lines;
    size_t at = file.at;
    const auto where = [&](size_t index) { return file.where(index); };
    int first = 0, count = 0, size = 0;
    if (at >= lines.size() || !parseHeader(lines[at], mode, first, count, size))
        return complain(where(at), std::string("expected \"") + mode.name + " type T size " +
                                       std::to_string(mode.side) + "\" or \"" + mode.name +
                                       " types A-D size " + std::to_string(2 * mode.side) + "\"");
    if (first < 0 || first + count > mode.types)
        return complain(where(at), "type out of 0-" + std::to_string(mode.types - 1));
    ++at;
    std::vector<std::string> cells, props;
    for (int z = 0; z < mode.levels; ++z) {
        if (at >= lines.size() || lines[at] != "level " + std::to_string(z))
            return complain(where(at), "expected \"level " + std::to_string(z) + "\"");
        ++at;
        for (int row = 0; row < size; ++row, ++at) {
            if (at >= lines.size())
                return complain(where(at), "the file ends inside level " + std::to_string(z));
            const std::string& line = lines[at];
            // The bar sits at a fixed column: a window's key is "|" too.
            const size_t bar = static_cast<size_t>(size);
            if (line.size() != static_cast<size_t>(2 * size + 1) || line[bar] != '|')
                return complain(where(at), "expected " + std::to_string(size) + " cell keys, \"|\", " +
                                               std::to_string(size) + " prop keys");
            const std::string c = line.substr(0, bar), p = line.substr(bar + 1);
            for (int x = 0; x < size; ++x) {
                if (!cellKeys.count(c[static_cast<size_t>(x)]))
                    complain(where(at), std::string("no cell type has the key \"") +
                                            c[static_cast<size_t>(x)] + "\" (column " +
                                            std::to_string(x + 1) + ")");
                if (!propKeys.count(p[static_cast<size_t>(x)]))
                    complain(where(at), std::string("no prop has the key \"") + p[static_cast<size_t>(x)] +
                                            "\" (column " + std::to_string(size + 2 + x) + ")");
            }
            cells.push_back(c);
            props.push_back(p);
        }
    }
    if (at != lines.size())
        return complain(where(at), "more lines than " + std::to_string(mode.levels) + " levels");
    // A block drawn whole: quarter q covers the columns and rows of its corner.
    const size_t n = static_cast<size_t>(mode.side);
    for (int q = 0; q < count; ++q) {
        const int type = first + q;
        if (areas.count(type)) {
            complain(file.where0,
                     "type " + std::to_string(type) + " is drawn again (also in " + areas[type].source + ")");
            continue;
        }
        AreaKeys& area = areas[type];
        area.source = path.filename().string();
        const size_t dx = count == 1 ? 0 : n * static_cast<size_t>(q % 2);
        const size_t dy = count == 1 ? 0 : n * static_cast<size_t>(q / 2);
        for (int z = 0; z < mode.levels; ++z)
            for (size_t w = 0; w < n; ++w) {
                const size_t line = static_cast<size_t>(z) * static_cast<size_t>(size) + dy + w;
                area.cells.push_back(cells[line].substr(dx, n));
                area.props.push_back(props[line].substr(dx, n));
            }
    }
}

struct CataclysmSize {
    const char* name;
    int wide, tall;
    /// The compass names of the parts after the first, in the order of their "ATTACH" lines.
    std::vector<std::string> parts;
};

const CataclysmSize kCataclysmSizes[] = {
    {"1X1", 1, 1, {}},
    {"2X1_W", 2, 1, {"E"}},
    {"2X1_S", 1, 2, {"N"}},
    {"2X2_SW", 2, 2, {"SE", "NW", "NE"}},
    {"3X3_SW", 3, 3, {"S", "SE", "W", "C", "E", "NW", "N", "NE"}},
};
constexpr int kCataclysmSide = 10, kCataclysmLevels = 4, kCataclysmRoadPieces = 7;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string joinWords(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& f : fields) text += (text.empty() ? "" : " ") + f;
    return text;
}

/// The area and blueprint lines of one Cataclysm area file; complains and adds nothing when it
/// is damaged. `index` is the file's place in the order (the road pieces come first).
void readCataclysmFile(const fs::path& path, size_t index, std::vector<std::string>& ruleLines,
                       std::vector<std::string>& blueprints) {
    AreaFileLines file;
    if (!readAreaLines(path, "cataclysm/" + path.filename().string(), file)) return;
    const std::vector<std::string>& lines = file.lines;
    size_t at = file.at;
    const auto where = [&](size_t i) { return file.where(i); };
    const std::vector<std::string> header = at < lines.size() ? words(lines[at]) : std::vector<std::string>();
    const CataclysmSize* size = nullptr;
    for (const CataclysmSize& s : kCataclysmSizes)
        if (header.size() == 2 && header[0] == "cataclysm" && header[1] == s.name) size = &s;
    if (!size) return complain(where(at), "expected \"cataclysm 1X1|2X1_W|2X1_S|2X2_SW|3X3_SW\"");
    ++at;
    const std::vector<std::string> rule = at < lines.size() ? words(lines[at]) : std::vector<std::string>();
    if (rule.size() != 21 || rule[1] != size->name)
        return complain(where(at), std::string("expected the area's 21 fields, its size ") + size->name);
    if (index < static_cast<size_t>(kCataclysmRoadPieces) &&
        (rule[1] != "1X1" || rule[2] != "0" || rule[3] != "0" || rule[13] != "NONE" || rule[20] != "0"))
        return complain(where(at),
                        "a road piece (the first seven areas) is 1X1, counts 0, rotation NONE, no backup");
    ++at;
    const int wide = kCataclysmSide * size->wide, tall = kCataclysmSide * size->tall;
    std::vector<std::string> cells, props;
    for (int z = 0; z < kCataclysmLevels; ++z) {
        if (at >= lines.size() || lines[at] != "level " + std::to_string(z))
            return complain(where(at), "expected \"level " + std::to_string(z) + "\"");
        ++at;
        for (int row = 0; row < tall; ++row, ++at) {
            if (at >= lines.size())
                return complain(where(at), "the file ends inside level " + std::to_string(z));
            const std::string& line = lines[at];
            const size_t bar = static_cast<size_t>(wide);
            if (line.size() != 2 * bar + 1 || line[bar] != '|')
                return complain(where(at), "expected " + std::to_string(wide) + " cell keys, \"|\", " +
                                               std::to_string(wide) + " prop keys");
            for (size_t x = 0; x < bar; ++x) {
                if (!cellKeys.count(line[x]))
                    complain(where(at), std::string("no cell type has the key \"") + line[x] + "\" (column " +
                                            std::to_string(x + 1) + ")");
                if (!propKeys.count(line[bar + 1 + x]))
                    complain(where(at), std::string("no prop has the key \"") + line[bar + 1 + x] +
                                            "\" (column " + std::to_string(bar + 2 + x) + ")");
            }
            cells.push_back(line.substr(0, bar));
            props.push_back(line.substr(bar + 1));
        }
    }
    if (at != lines.size()) return complain(where(at), "more lines than 4 levels");
    // Parts from the south-west, along each row eastwards, then the row to the north.
    const size_t n = kCataclysmSide;
    for (int b = 0; b < size->tall; ++b)
        for (int a = 0; a < size->wide; ++a) {
            const size_t part = static_cast<size_t>(b * size->wide + a);
            std::vector<std::string> fields = rule;
            if (part > 0) {
                fields[0] = rule[0] + "_" + size->parts[part - 1];
                fields[1] = "ATTACH";
                fields[4] = fields[6] = "-";
                fields[20] = "0";
            }
            ruleLines.push_back(joinWords(fields));
            const size_t dy = n * static_cast<size_t>(size->tall - 1 - b), dx = n * static_cast<size_t>(a);
            for (size_t z = 0; z < static_cast<size_t>(kCataclysmLevels); ++z)
                for (size_t w = 0; w < n; ++w) {
                    const size_t line = z * static_cast<size_t>(tall) + dy + w;
                    blueprints[z * n + w] += cells[line].substr(dx, n) + props[line].substr(dx, n);
                }
        }
}

/// The Cataclysm area file and blueprint file, or two empty texts after a complaint.
std::pair<std::string, std::string> compileCataclysm(const fs::path& sourceDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sourceDir / "cataclysm", ec))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    if (ec) {
        complain((sourceDir / "cataclysm").string(), ec.message());
        return {};
    }
    std::sort(files.begin(), files.end());
    const int before = faults;
    std::vector<std::string> rules;
    std::vector<std::string> blueprints(static_cast<size_t>(kCataclysmSide * kCataclysmLevels));
    for (size_t i = 0; i < files.size(); ++i) readCataclysmFile(files[i], i, rules, blueprints);
    if (files.size() < static_cast<size_t>(kCataclysmRoadPieces))
        complain("cataclysm", "fewer areas than the seven road pieces");
    if (faults != before) return {};
    std::string areas =
        "// Cataclysm areas, one line per 10 x 10 part (joined by mapc from tools/mapc/cataclysm). Fields:\n"
        "// tag size min max force-phase weight exclusion-tags needs-road corner edge group-core group "
        "repels\n"
        "// rotation spawn-weights(6) backup. Ids count from 0: 0 to 6 are the road pieces.\n"
        "// Spawn weights (~WEIGHT1 to ~WEIGHT6): open ground, people, supplies, outdoors, the landing\n"
        "// zone, the streets.\n";
    for (const std::string& line : rules) areas += line + "\n";
    std::string sheet = "Cataclysm blueprints 0-" + std::to_string(rules.size() - 1) +
                        ", 10 x 10 x 4 (joined by mapc from tools/mapc/cataclysm)\n";
    for (const std::string& line : blueprints) sheet += line + "\n";
    return {areas, sheet};
}

/// Writes a compiled file, or with --check compares it; counts a stale one.
void emit(const fs::path& out, const std::string& text, bool check, const std::string& from, int& stale) {
    if (check) {
        std::ifstream in(out, std::ios::binary);
        std::stringstream committed;
        committed << in.rdbuf();
        if (committed.str() != text) {
            std::cerr << out.string() << " is not what mapc makes from tools/mapc/" << from << "\n";
            ++stale;
        }
        return;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) complain(out.string(), "cannot be written");
}

/// The wide file of one mode, or an empty text after a complaint.
std::string compileMode(const fs::path& sourceDir, const ModeLayout& mode) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sourceDir / mode.name, ec))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    if (ec) {
        complain((sourceDir / mode.name).string(), ec.message());
        return "";
    }
    std::sort(files.begin(), files.end());
    std::map<int, AreaKeys> areas;
    const int before = faults;
    for (const fs::path& file : files) readAreaFile(file, mode, areas);
    for (int t = 0; t < mode.types; ++t)
        if (!areas.count(t)) complain(mode.name, "no area of type " + std::to_string(t));
    if (faults != before) return "";
    const int n = mode.side;
    if (mode.ground) {
        std::string text = std::string(mode.ground) + "\n" + mode.earth + "\n";
        for (size_t line = 0; line < static_cast<size_t>(mode.levels * n); ++line) {
            if (line % static_cast<size_t>(n) == 0)
                text += "Level " + std::to_string(line / static_cast<size_t>(n)) +
                        " (compiled by mapc from tools/mapc/" + mode.name + ")\n";
            text += areas[0].cells[line] + areas[0].props[line] + "\n";
        }
        return text;
    }
    std::string text = std::string(mode.title) + " areas 0-" + std::to_string(mode.types - 1) + ", " +
                       std::to_string(n) + " x " + std::to_string(n) + " x " + std::to_string(mode.levels) +
                       " (joined by mapc from tools/mapc/" + mode.name + ")\n";
    for (size_t line = 0; line < static_cast<size_t>(mode.levels * n); ++line) {
        for (int t = 0; t < mode.types; ++t) text += areas[t].cells[line] + areas[t].props[line];
        text += '\n';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check")
            check = true;
        else
            paths.push_back(arg);
    }
    std::string source, content;
    if (paths.size() != 2 || !readToolPath(paths[0], source) || !readToolPath(paths[1], content)) {
        std::cerr << "usage: mapc [--check] SOURCE_DIR CONTENT_DIR\n";
        return 2;
    }
    const fs::path sourceDir = source, contentDir = content;
    std::error_code ec;
    fs::current_path(contentDir, ec);
    if (ec) {
        std::cerr << "mapc: cannot enter " << contentDir.string() << ": " << ec.message() << "\n";
        return 2;
    }
    const fs::path logPath = fs::temp_directory_path() / ("mapc-" + std::to_string(::getpid()) + ".log");
    JLog::setFileName(logPath.string());
    dataFolder = "data";
    buildNamedColors();
    registerDatasetLoaders();
    const bool loaded = DataLoaders::loadDataset();
    fs::remove(logPath, ec);
    if (!loaded) {
        std::cerr << "mapc: the datasets of " << contentDir.string() << " did not load: " << JLog::get(-1)
                  << "\n";
        return 1;
    }
    collectKeys();
    clearDatasetRecords();

    int stale = 0;
    for (const ModeLayout& mode : kModes) {
        const std::string text = compileMode(sourceDir, mode);
        if (text.empty()) continue;
        emit(contentDir / "data" / "maps" / (std::string(mode.name) + ".xt"), text, check, mode.name, stale);
    }
    const auto [areas, sheet] = compileCataclysm(sourceDir);
    if (!areas.empty()) {
        emit(contentDir / "data" / "maps" / "cataclysm_areas.xt", areas, check, "cataclysm", stale);
        emit(contentDir / "data" / "maps" / "cataclysm_blueprints.xm", sheet, check, "cataclysm", stale);
    }
    if (faults || stale) return 1;
    std::cout << (check ? "mapc: the area files are up to date\n" : "mapc: area files written\n");
    return 0;
}
