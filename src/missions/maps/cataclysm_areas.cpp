// The Cataclysm area file (one line of placement rules per 10 x 10 part) and the blueprint file
// (every part's cell and prop keys side by side), and the stamping of the laid-out slots.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "missions/maps/area_maps.h"
#include "missions/maps/cataclysm_layout.h"
#include "missions/maps/map_loading.h"
#include "missions/scripts/cataclysm_map.h"
#include "toolkit/compendium.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace {

const char* const kAreaFilePlace = "GM::loadDataset()";
const char* const kStampPlace = "BS::loadMapChars_Cataclysm()";
constexpr size_t kAreaFieldCount = 21;
/// Counts and force phases beyond the slots of a map would only fill pools nothing can empty.
constexpr int kMapSlots = kCataclysmGrid * kCataclysmGrid;
/// A spawn weight of every slot of the map sums within what a weighted draw takes.
constexpr int kSpawnWeightLimit = kRandIntHighestFloat / kMapSlots;
constexpr int kBlueprintSide = 10, kBlueprintLevels = 4;
/// The "ATTACH" lines that follow the first line of each size.
constexpr int kAttachLinesOf[5] = {0, 1, 1, 3, 8};

std::vector<std::string> splitBars(const std::string& field) {
    std::vector<std::string> out;
    if (field == "-") return out;
    size_t start = 0;
    for (;;) {
        const size_t bar = field.find('|', start);
        out.push_back(field.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

/// An optional sign, then decimal digits and nothing else.
bool isWholeNumber(const std::string& text) {
    size_t at = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (at >= text.size()) return false;
    for (; at < text.size(); ++at)
        if (text[at] < '0' || text[at] > '9') return false;
    return true;
}

/// Reads the area file line by line, with the line it is on for its messages.
class AreaFileReader {
public:
    explicit AreaFileReader(const std::string& path) : path_(path) {}

    bool read(std::istream& in) {
        std::string text;
        for (lineNumber_ = 1; std::getline(in, text); ++lineNumber_) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            std::vector<std::string> fields;
            splitDataValues(text, fields);
            if (fields.empty()) continue;
            if (fields.size() != kAreaFieldCount)
                return fatal(here() + "incorrect cataclysm area data count, " +
                             intToString(static_cast<int>(fields.size())) + " fields where " +
                             intToString(static_cast<int>(kAreaFieldCount)) + " are needed: \"" + text +
                             "\"");
            if (!readLine(fields)) return false;
        }
        if (!attachLinesComplete()) return false;
        logInfo("..." + intToString(static_cast<int>(cataclysmAreas.size())) + " Cataclysm areas loaded",
                kAreaFilePlace);
        // Every road code indexes a record.
        if (cataclysmAreas.size() < static_cast<size_t>(kRoadPieceCount))
            return fatal(path_ + " holds " + intToString(static_cast<int>(cataclysmAreas.size())) +
                         " areas, fewer than the " + intToString(kRoadPieceCount) + " road pieces");
        return everyGroupHasCore();
    }

private:
    /// Every message of the reader quotes the file's own bytes (tags, fields, lines): it is
    /// shown escaped and, past a reasonable length, cut.
    bool fatal(const std::string& text) const {
        logFatal(printableText(text, kPrintableMessageLimit), kAreaFilePlace);
        return false;
    }
    std::string here() const { return atLine(lineNumber_); }
    std::string atLine(int line) const { return path_ + " line " + intToString(line) + ": "; }

    /// A number field that must lie within lo to hi (`what` names it there, when given); anything
    /// else would give no defined value. Digits past the 32-bit range are a number out of range.
    bool number(const std::vector<std::string>& fields, size_t field, int lo, int hi, const char* what,
                int& out) const {
        const std::string& text = fields[field];
        const std::string name = "field " + intToString(static_cast<int>(field));
        if (!isWholeNumber(text)) return fatal(here() + name + " is not a number: \"" + text + "\"");
        const bool fits = !intOutOfRange(text);
        out = fits ? stringToInt(text) : 0;
        if (fits && out >= lo && out <= hi) return true;
        return fatal(here() + name + (*what ? std::string(" (") + what + ")" : std::string()) + " outside " +
                     intToString(lo) + " to " + intToString(hi) + ": \"" + text + "\"");
    }
    bool number(const std::vector<std::string>& fields, size_t field, int& out) const {
        return number(fields, field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "",
                      out);
    }
    bool flag(const std::vector<std::string>& fields, size_t field, bool& out) const {
        int value = 0;
        if (!number(fields, field, value)) return false;
        out = value != 0;
        return true;
    }

    /// A first line with too few "ATTACH" lines after it would leave codes naming other records.
    bool attachLinesComplete() const {
        if (!first_) return true;
        const int wanted = kAttachLinesOf[first_->sizeType];
        if (attached_ >= wanted) return true;
        return fatal(atLine(firstLine_) + first_->tag + " (" + areaSizeTypeNames[first_->sizeType] +
                     ") needs " + intToString(wanted) + " \"ATTACH\" line" + (wanted == 1 ? "" : "s") +
                     ", has " + intToString(attached_));
    }

    bool readSize(const std::string& tag, const std::string& field, CataclysmArea& area) {
        area.sizeType = lookupEnum(areaSizeTypeNames, 6, field);
        if (area.sizeType < 0) return fatal(here() + tag + " specifies unknown area size type: " + field);
        if (area.sizeType != AREA_ATTACH) {
            if (!attachLinesComplete()) return false;
            first_ = &area;
            firstLine_ = lineNumber_;
            attached_ = 0;
            return true;
        }
        if (!first_) return fatal(here() + "\"ATTACH\" line before the first line of any area");
        if (attached_ == kAttachLinesOf[first_->sizeType])
            return fatal(here() + "one \"ATTACH\" line too many for " + first_->tag + " (" +
                         areaSizeTypeNames[first_->sizeType] + " takes " +
                         intToString(kAttachLinesOf[first_->sizeType]) + ")");
        ++attached_;
        return true;
    }

    bool readLine(const std::vector<std::string>& f) {
        auto owned = std::make_unique<CataclysmArea>();
        CataclysmArea& a = *owned;
        a.id = static_cast<int>(cataclysmAreas.size());
        a.tag = f[0];
        // The record is kept before it is complete: the "ATTACH" count refers to its first line.
        pending_ = std::move(owned);
        if (!readSize(a.tag, f[1], a)) return false;
        if (!number(f, 2, 0, kMapSlots, "least count", a.minCount) ||
            !number(f, 3, 0, kMapSlots, "most count", a.maxCount))
            return false;
        if (f[4] == "-")
            a.forcePhase = 0;
        else if (!number(f, 4, 0, kMapSlots, "force phase", a.forcePhase))
            return false;
        if (!number(f, 5, a.weight)) return false;
        // Every weighted draw of the layout is over a part of the areas: the positive weights
        // of all of them bound its total.
        positiveWeights_ += std::max(0, a.weight);
        if (positiveWeights_ > kRandIntHighestFloat)
            return fatal(here() + "the weights (field 5) sum past " + intToString(kRandIntHighestFloat) +
                         ", more than a draw takes: \"" + f[5] + "\"");
        a.exclusionTags = splitBars(f[6]);
        if (!flag(f, 7, a.needsRoad)) return false;
        a.rotationType = lookupEnum(areaRotationTypeNames, 6, f[13]);
        if (a.rotationType < 0)
            return fatal(here() + a.tag + " specifies unknown area rotation type: " + f[13]);
        if (a.rotationType == ROTATE_CORE && a.sizeType != AREA_1X1 && a.sizeType != AREA_ATTACH)
            return fatal(here() + a.tag + " specifies CORE rotation, incompatible with 3X3/2X2/2X1 areas");
        a.cornerPreference = lookupEnum(areaPreferenceNames, 3, f[8]);
        if (a.cornerPreference < 0)
            return fatal(here() + a.tag + " specifies unknown corner preference type: " + f[8]);
        a.edgePreference = lookupEnum(areaPreferenceNames, 3, f[9]);
        if (a.edgePreference < 0)
            return fatal(here() + a.tag + " specifies unknown edge preference type: " + f[9]);
        if (!flag(f, 10, a.isGroupCore)) return false;
        a.group = f[11] == "-" ? std::string() : f[11];
        if (a.isGroupCore && a.group.empty())
            return fatal(here() + a.tag + " is marked as a group core, but does not belong to a group");
        if (a.isGroupCore && a.rotationType == ROTATE_CORE)
            return fatal(here() + a.tag + " is marked as a group core, but also specifies CORE rotation");
        if (a.rotationType == ROTATE_CORE && a.group.empty())
            return fatal(here() + a.tag + " specifies CORE rotation, but is not a member of any group");
        a.repels = splitBars(f[12]);
        if (!a.group.empty() && a.repelsGroup(a.group))
            return fatal(here() + a.tag + " repels its own group (pointless)");
        if (a.sizeType == AREA_ATTACH && first_ != &a) {
            a.isGroupCore = first_->isGroupCore;
            a.group = first_->group;
            a.repels = first_->repels;
        }
        for (size_t k = 0; k < 6; ++k)
            if (!number(f, 14 + k, -kSpawnWeightLimit, kSpawnWeightLimit, "spawn weight", a.spawnWeights[k]))
                return false;
        if (!flag(f, 20, a.isBackup)) return false;
        cataclysmAreas.push_back(std::move(pending_));
        recordLines_.push_back(lineNumber_);
        logVerbose("..." + a.tag);
        return true;
    }

    /// Named at the line of the group's first member.
    bool everyGroupHasCore() const {
        std::vector<std::string> checked;
        for (const auto& area : cataclysmAreas) {
            if (area->group.empty() || area->isGroupCore) continue;
            if (std::find(checked.begin(), checked.end(), area->group) != checked.end()) continue;
            checked.push_back(area->group);
            bool found = false;
            for (const auto& other : cataclysmAreas) found = found || other->isCoreOf(area->group);
            if (!found)
                return fatal(atLine(recordLines_[static_cast<size_t>(area->id)]) +
                             "No core found for Cataclysm area group \"" + area->group + "\"");
        }
        return true;
    }

    std::string path_;
    int lineNumber_ = 0;
    /// The line of every record of cataclysmAreas.
    std::vector<int> recordLines_;
    std::unique_ptr<CataclysmArea> pending_;
    /// The current first line (kept in cataclysmAreas or pending), its line and its parts so far.
    const CataclysmArea* first_ = nullptr;
    int firstLine_ = 0, attached_ = 0;
    int64_t positiveWeights_ = 0;
};

}  // namespace

bool loadCataclysmAreas(const std::string& path) {
    cataclysmAreas.clear();
    logInfo("Loading Cataclysm Area Data...", kAreaFilePlace);
    std::ifstream file(contentPath(path), std::ios::binary);
    if (!file) {
        logFatal("Unable to open " + path, kAreaFilePlace);
        return false;
    }
    AreaFileReader reader(path);
    return reader.read(file);
}

namespace {

/// The heading and the blueprint lines of every area of cataclysmAreas; false after a FATAL entry.
bool readBlueprintLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream file(contentPath(path), std::ios::binary);
    if (!file) {
        logFatal("Unable to open " + path, kStampPlace);
        return false;
    }
    const int lineCount = kBlueprintSide * kBlueprintLevels;
    lines.assign(static_cast<size_t>(lineCount), std::string());
    int lineNumber = 0;
    std::string header;
    bool whole = readMapLine(file, header, lineNumber);
    for (std::string& line : lines) whole = whole && readMapLine(file, line, lineNumber);
    // Named at the first line the file lacks; the heading is no blueprint line.
    if (!whole) {
        logFatal(path + " ends before line " + intToString(lineNumber + 1) +
                     ": found fewer blueprint lines than expected (" + intToString(lineCount) +
                     " after the heading)",
                 kStampPlace);
        return false;
    }
    // A line shorter than every blueprint needs (an empty one too, the last as any other) would
    // be read past its end; what a longer one holds past the last area's columns belongs to no
    // area and is not read.
    const size_t needed = static_cast<size_t>(2 * kBlueprintSide) * cataclysmAreas.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 2;
        if (lines[i].size() < needed) {
            logFatal(path + " line " + intToString(number) + ": needs " +
                         intToString(static_cast<int>(needed)) + " characters, has " +
                         intToString(static_cast<int>(lines[i].size())),
                     kStampPlace);
            return false;
        }
    }
    return true;
}

}  // namespace

bool stampCataclysmBlueprints(const std::string& path, const CataclysmMap& map, Matrix3D<int>& cellChars,
                              Matrix3D<int>& propChars) {
    std::vector<std::string> lines;
    if (!readBlueprintLines(path, lines)) return false;
    const int n = kBlueprintSide;
    for (int x = 0; x < kCataclysmGrid; ++x)
        for (int y = 0; y < kCataclysmGrid; ++y) {
            const int code = map.slots.at(x, y);
            if (code < 0 || static_cast<size_t>(code) >= cataclysmAreas.size()) {
                logFatal("Area code " + intToString(code) + " has no blueprint", kStampPlace);
                return false;
            }
            stampArea(lines, code, n, std::min(kBlueprintLevels, cellChars.getSizeZ()), x, y, cellChars,
                      propChars);
        }
    turnAreas(map.rotations, n, cellChars, propChars, kStampPlace);
    noteAreaLines(path, map.rotations, n, std::min(kBlueprintLevels, cellChars.getSizeZ()), 2, cellChars);
    return true;
}

bool readCataclysmBlueprints(int levels, std::string& path, std::vector<AreaKeys>& areas) {
    path = dataFolder + "/maps/cataclysm_blueprints.xm";
    if (!loadCataclysmAreas(dataFolder + "/maps/cataclysm_areas.xt")) return false;
    std::vector<std::string> lines;
    if (!readBlueprintLines(path, lines)) return false;
    std::vector<std::string> names;
    for (const auto& area : cataclysmAreas) names.push_back(area ? area->tag : std::string());
    areas = splitAreas(lines, kBlueprintSide, static_cast<int>(cataclysmAreas.size()),
                       std::min(kBlueprintLevels, levels), names);
    return true;
}
