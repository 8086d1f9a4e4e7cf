// Friend and foe told apart by colour alone. Every one-cell unit has the same shape, so a unit's
// colour is all the map shows of its side. The sides are learned from the game itself: each
// mode's battles (and each mod's) are set up, their round events run and their spawners drawn
// from many times, and every unit is put on the side its faction fights on. Then a kind of the
// squad, its allies or the civilians shares no colour family with an alien or a hostile human,
// nor stands in a family next to one, and every kind's colour stands out on the map's black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "engine/color.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/spawners.h"
#include "shipped_battle.h"
#include "support/shipped_content.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/factions/faction_names.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

enum Side { kSquad, kAllies, kCivilians, kAliens, kHostileHumans };
const char* const kSideNames[] = {"the squad", "its allies", "the civilians", "the aliens", "hostile humans"};

bool friendly(Side s) {
    return s == kSquad || s == kAllies || s == kCivilians;
}

/// Kinds that no shipped mode or mod places, with the side each is meant for: nothing in the
/// data says, so they are listed by hand. A kind that is neither placed, nor of a race whose
/// placed kinds all fight on one side, nor listed here fails the test; so does a listed kind
/// that is placed after all.
const std::map<std::string, Side> kUnplacedKinds = {
    {"Dog", kCivilians},  // a townsman's dog
};

/// The least contrast with black a unit's colour may have: WCAG's minimum for graphics.
constexpr double kMinContrast = 3.0;
constexpr int kHueFamilies = 21;  // red to crimson, around the colour wheel
constexpr int kGrayFamily = 21, kSepiaFamily = 22, kOrangeFamily = 2, kAmberFamily = 3;
constexpr int kPaleShade = 8;  // from here on a shade reads as nearly white

struct Shade {
    int family = -1, shade = -1;
};

/// The named shade of the colour; gray for white and black, family -1 for a colour of no name.
Shade namedShade(const XColor& c) {
    for (int i = 0; i < kPaletteSize; ++i)
        if (colorPalette[i].r == c.r && colorPalette[i].g == c.g && colorPalette[i].b == c.b)
            return {i / kColorShadeCount, i % kColorShadeCount};
    return {};
}

std::string shadeName(const Shade& s) {
    return std::string(colorFamilyNames[s.family]) + std::to_string(s.shade);
}

/// Families a glance can mistake for each other: the same one, neighbours on the colour wheel,
/// sepia beside the orange and amber it lies between, and a pale shade beside gray.
bool mistakable(const Shade& a, const Shade& b) {
    if (a.family == b.family) return true;
    const auto wheelNeighbours = [](int f, int g) {
        return f < kHueFamilies && g < kHueFamilies &&
               ((f - g + kHueFamilies) % kHueFamilies == 1 || (g - f + kHueFamilies) % kHueFamilies == 1);
    };
    const auto sepiaBeside = [](int f, int g) {
        return f == kSepiaFamily && (g == kOrangeFamily || g == kAmberFamily);
    };
    const auto paleBesideGray = [](const Shade& x, const Shade& y) {
        return x.family == kGrayFamily && y.shade >= kPaleShade;
    };
    return wheelNeighbours(a.family, b.family) || sepiaBeside(a.family, b.family) ||
           sepiaBeside(b.family, a.family) || paleBesideGray(a, b) || paleBesideGray(b, a);
}

double channelLight(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double contrastOnBlack(const XColor& c) {
    const double light = 0.2126 * channelLight(c.r) + 0.7152 * channelLight(c.g) + 0.0722 * channelLight(c.b);
    return (light + 0.05) / 0.05;
}

/// The mods staged beside the shipped data: every "data-NAME" folder of content/.
std::vector<std::string> modFolders() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(fs::path(VANGUARD_SOURCE_DIR) / "content")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.rfind("data-", 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ShippedSideColoursTest : public ShippedBattleTest {
protected:
    /// The round events of the first rounds, each faction in turn: the waves, the distress
    /// calls and the clan's landing (told the base was breached in round 1) bring their units.
    void runRoundEvents() {
        battle->breachRound = 1;
        for (int round = 1; round <= 16; ++round) {
            battle->round = round;
            for (size_t i = 0; i < battle->factions.size(); ++i) {
                battle->currentFactionIndex = static_cast<int>(i);
                battle->currentFaction = battle->factions[i];
                battle->runRoundEvents();
            }
        }
    }

    /// Many draws from each of the mode's spawners, so that every kind they can bring shows.
    void drawSpawners(int mode) {
        constexpr int kDraws = 60;
        for (int i = 0; i < kDraws; ++i) {
            if (mode == GAME_ARRP) spawnAlienARRP(true);
            if (mode == GAME_AREA51)
                for (int group = 0; group < 4; ++group) spawnAlienArea51(true, group, Handle<Entity>());
            if (mode == GAME_EXODUS) {
                for (int group = 0; group < 3; ++group) spawnAlienExodus(true, group);
                spawnCivilianExodus(true, Pos2D(i % 2 ? -1 : -2, 0));
            }
        }
    }

    /// The side the unit fights on: a unit the battle keeps to change sides in play counts on
    /// the side it joins (the ARRP depot's tank and the Area 51 machine join the squad once it
    /// sees them, the captured robots turn to the aliens at the breach); any other on its
    /// faction's.
    Side sideOf(Handle<Entity> unit, const Faction& side) const {
        if (unit == battle->arrpTank || unit == battle->area51Machine) return kSquad;
        if (unit == battle->breachTurncoatA || unit == battle->breachTurncoatB) return kAliens;
        const Faction* squad = battle->getFaction(0).get();
        if (&side == squad) return kSquad;
        const std::string kind = factionNames[side.getKind()];
        if (kind == "Alien") return kAliens;
        if (kind == "Civilian") return kCivilians;
        return squad && squad->isHostileTo(side.getHandle()) ? kHostileHumans : kAllies;
    }

    /// Every unit of the battle, by the tag of its kind, onto the sides it was seen on.
    void record(const std::string& where) {
        for (Handle<Faction> fh : battle->getFactions()) {
            const Faction* side = fh.get();
            if (!side) continue;
            for (Handle<Entity> h : side->getMembers())
                if (const Entity* unit = h.get(); unit && unit->getData()) {
                    sides[unit->getData()->tag].insert(sideOf(h, *side));
                    placedIn[unit->getData()->tag].insert(where);
                }
        }
    }

    std::map<std::string, std::set<Side>> sides;
    std::map<std::string, std::set<std::string>> placedIn;
};

// The civilians, rookies and soldiers used to wear the grays of the Greyl, the Wraithe and the
// alien machines, the guard's tank the Ophid's green: a grey figure could be a townsman to save
// or an alien to shoot.
TEST_F(ShippedSideColoursTest, FriendAndFoeNeverShareAColourFamily) {
    const struct {
        int mode;
        const char* name;
    } modes[] = {{GAME_SANDBOX, "sandbox"},
                 {GAME_ARRP, "arrp"},
                 {GAME_AREA51, "area51"},
                 {GAME_EXODUS, "exodus"},
                 {GAME_CATACLYSM, "cataclysm"}};
    for (const auto& m : modes)
        for (int seed = 1; seed <= 4; ++seed) {
            ASSERT_TRUE(build(m.mode, seed)) << m.name << " seed " << seed;
            runRoundEvents();
            drawSpawners(m.mode);
            record(m.name);
        }
    for (const std::string& mod : modFolders()) {
        // The mods change maps and scripts; a mod of its own units would need its datasets here.
        EXPECT_FALSE(fs::exists(fs::path(VANGUARD_SOURCE_DIR) / "content" / mod / "objects"))
            << mod << " brings datasets of its own: load them to check its units' colours";
        dataFolder = mod;
        for (int seed = 1; seed <= 4; ++seed) {
            ASSERT_TRUE(build(GAME_CATACLYSM, seed)) << mod << " seed " << seed;
            runRoundEvents();
            record(mod);
        }
        dataFolder = "data";
    }

    std::vector<std::string> faults;
    // Kinds placed nowhere: the side the placed kinds of their race share, or the listed one.
    std::map<std::string, std::set<Side>> raceSides;
    for (const auto& record : entityCompendium)
        if (record && record->race && sides.count(record->tag))
            raceSides[record->race->tag].insert(sides[record->tag].begin(), sides[record->tag].end());
    for (const auto& record : entityCompendium) {
        if (!record) continue;
        const std::string& tag = record->tag;
        const auto listed = kUnplacedKinds.find(tag);
        if (sides.count(tag)) {
            if (listed != kUnplacedKinds.end())
                faults.push_back(tag + " is placed in " + *placedIn[tag].begin() + ": take it off the list");
            continue;
        }
        const std::set<Side>& ofRace = raceSides[record->race ? record->race->tag : ""];
        if (ofRace.size() == 1)
            sides[tag] = ofRace;
        else if (listed != kUnplacedKinds.end())
            sides[tag] = {listed->second};
        else
            faults.push_back(tag + " is placed by no mode and has no side: list it with the side it is for");
    }

    struct Kind {
        std::string tag;
        Side side;
        Shade shade;
    };
    std::vector<Kind> kinds;
    for (const auto& record : entityCompendium) {
        if (!record || !sides.count(record->tag)) continue;
        const std::set<Side>& on = sides[record->tag];
        const bool forUs = std::any_of(on.begin(), on.end(), friendly);
        const bool against = std::any_of(on.begin(), on.end(), [](Side s) { return !friendly(s); });
        if (forUs && against)
            faults.push_back(record->tag + " fights for " + kSideNames[*on.begin()] + " and for " +
                             kSideNames[*on.rbegin()] + ": one colour cannot tell both");
        const Shade shade = namedShade(record->color);
        if (shade.family < 0) {
            faults.push_back(record->tag + "'s colour is no named shade: a side is told by its family");
            continue;
        }
        if (contrastOnBlack(record->color) < kMinContrast)
            faults.push_back(record->tag + "'s " + shadeName(shade) + " is too dark to see on black");
        kinds.push_back({record->tag, *on.begin(), shade});
    }
    for (const Kind& a : kinds)
        for (const Kind& b : kinds)
            if (friendly(a.side) && !friendly(b.side) && mistakable(a.shade, b.shade))
                faults.push_back(a.tag + " (" + kSideNames[a.side] + ", " + shadeName(a.shade) +
                                 ") looks like " + b.tag + " (" + kSideNames[b.side] + ", " +
                                 shadeName(b.shade) + ")");
    EXPECT_EQ(faults, std::vector<std::string>{});

    // The sides the battles showed, as a player meets them.
    for (const auto& [tag, side] : std::map<std::string, Side>{{"Rookie", kSquad},
                                                               {"Tank, Tracked", kSquad},
                                                               {"Heavy Tank, Tracked", kSquad},
                                                               {"Area 51 Tank", kAllies},
                                                               {"Nat.Guard Soldier", kAllies},
                                                               {"Onigumo Shogun", kAllies},
                                                               {"Police Officer", kAllies},
                                                               {"Civilian", kCivilians},
                                                               {"Captured Striderbot", kAliens},
                                                               {"Zombie Spawn", kAliens},
                                                               {"Phase Beast", kAliens}})
        EXPECT_TRUE(sides[tag].count(side)) << tag << " on " << kSideNames[side];
}

}  // namespace
