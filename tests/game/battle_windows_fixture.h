#pragma once
// The battle's small windows over the map view fixture: their particles added to the window
// fixture's (openings that end after a step, blips that draw a letter), messages and the error
// sound recorded, and ability records made in code.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include "abilities/ability_hooks.h"
#include "abilities/special_ability.h"
#include "game/battle_window_rules.h"
#include "game/battle_windows.h"
#include "map_view_fixture.h"

#include "effects/sound_data.h"
#include "effects/sound_playback.h"
#include "world/traits/special_abilities.h"

/// A rectangle as "x y w h", to compare and print.
inline std::string rectText(const Rect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h);
}

class BattleWindowsTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        installAbilityHooks();  // the world fixture's stand-ins know no ability records of ours
        std::ifstream base(windowParticlesPath());
        std::ostringstream all;
        all << base.rdbuf() << '\n' << kExtraParticles;
        particlesFile_ = std::filesystem::temp_directory_path() /
                         ("vanguard_battle_windows_" + std::to_string(::getpid()) + ".xt");
        std::ofstream(particlesFile_) << all.str();
        loadParticles(particlesFile_.string());
        shown.clear();
        logged.clear();
        sounds.clear();
        battleHooks.showMsg = [this](int index, const std::string& t1, const std::string& t2,
                                     const std::string&, Entity*, Entity*, const Pos3D&) {
            shown.push_back({index, t1, t2});
        };
        battleHooks.combatMsg = [this](int index, const std::string& t1, const std::string& t2,
                                       const std::string&, Entity*, Entity*, const Pos3D&) {
            logged.push_back({index, t1, t2});
        };
        battleWindowSound = [this](int sound) { sounds.push_back(sound); };
    }
    void TearDown() override {
        battleWindowSound = playInternalSound;
        std::error_code ec;
        std::filesystem::remove(particlesFile_, ec);
        MapViewTest::TearDown();
    }

    /// The map, our acting unit at the cell with 60 time units, and the windows installed.
    Entity& start(const std::vector<std::vector<std::string>>& layers, const Pos3D& at) {
        build(layers);
        battle->phase = PHASE_FACTION_ACTS;
        installBattleWindows(*view);
        Entity& u = unitAt(at);
        u.setAttribMax(ATTRIB_TU, 60);
        u.setAttribCurrent(ATTRIB_TU, 60);
        setActing(u);
        return u;
    }

    /// An ability the unit casts at a unit by aiming, with its name, SELECT and costs.
    SpecialAbilityData& ability(const std::string& name, int select = SA_SELECTABLE_ALWAYS, int tu = 0,
                                int en = 0) {
        auto a = std::make_unique<SpecialAbilityData>();
        a->tag = "SA_" + std::to_string(abilities.size());
        a->name = name;
        a->triggerType = SA_TRIGGER_CAST_ON_ENT;
        a->METHOD = SA_METHOD_MANUAL;
        a->SELECT = select;
        a->TU_COST = tu;
        a->TU_TYPE = SA_USE_TIME_ABSOLUTE;
        a->EN_COST = en;
        a->VIS = SA_VIS_ANY;
        a->RANGE = IntRange(0, 9);
        abilities.push_back(std::move(a));
        return *abilities.back();
    }
    static void give(Entity& unit, const std::vector<SpecialAbilityData*>& list) {
        unit.mergeSpecialAbilities(std::make_unique<SpecialAbilities>(list));
    }

    /// A row of a console's cells as text (glyphs below 32 or above 126 as '#').
    static std::string rowOf(const XConsole& c, int y) {
        std::string s;
        for (int x = 0; x < c.getWidth(); ++x) {
            const int g = c.getGlyph(x, y);
            s += g >= 32 && g < 127 ? static_cast<char>(g) : '#';
        }
        return s;
    }
    static void stepUntilGone(XConsole*& global) {
        for (int i = 0; i < 100 && global; ++i) step();
    }

    struct Posted {
        int index;
        std::string t1, t2;
        bool operator==(const Posted&) const = default;
    };
    std::vector<Posted> shown, logged;
    std::vector<int> sounds;
    // Declared after the units' owners are reset: the held instances point at them.
    std::vector<std::unique_ptr<SpecialAbilityData>> abilities;

    // Every window animation ends after a step; the blips draw a letter per level, 'x' where
    // nothing was scannable.
    static constexpr const char* kExtraParticles = R"(
A_CAbilities GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CPrime GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_FlashAppear_ABIL_OK GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_FlashAppear_ABIL_NO GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_HighlightItem GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CAbil_Deselect GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CPrime_Name GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CPrime_Button GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CScanner_Border GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CScanner_Content GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
A_CScanner_Content_Bkg GEN NONE CONST 20 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
T_Blip1 GEN NONE INF 0 0 STATIC - - - CONST a - 1 SET gray9 - - - NONE - - - - SET black - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
T_Blip2 GEN NONE INF 0 0 STATIC - - - CONST b - 1 SET gray9 - - - NONE - - - - SET black - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
T_Blip3 GEN NONE INF 0 0 STATIC - - - CONST c - 1 SET gray9 - - - NONE - - - - SET black - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
T_NoScan GEN NONE INF 0 0 STATIC - - - CONST x - 1 SET gray9 - - - NONE - - - - SET black - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -
)";

private:
    std::filesystem::path particlesFile_;
};
