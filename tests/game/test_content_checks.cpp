// The interface content checked against the code: each check finds every fault of a table of
// small bad particle sets, and the shipped content has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "effects/particle2d_data.h"
#include "effects/particle_keywords.h"
#include "engine/color.h"
#include "game/content_checks.h"
#include "game/dataset_registration.h"
#include "interface/message_data.h"
#include "support/log_capture.h"
#include "support/shipped_content.h"

namespace {

using Particle2D::ParticleData;

// Drives the fault functions of the content checks over particle sets built in memory. Each row of
// a case table starts from empty global lists, builds its particles, runs one check and joins the
// returned faults into one text, one per line. A row that expects a fault looks for a fragment of
// that text, so other faults beside it don't fail the row, while a row that expects none needs the
// text empty. The last test runs the same functions over the loaded shipped content and accepts no
// fault at all.
std::string faultText(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    return text;
}

class ContentCheckFixtures : public ::testing::Test {
protected:
    // The compendium and the styles are globals, so whatever a test left in them would still be
    // there for the next one. A style points at its open particle without owning it.
    void TearDown() override {
        combatMessageStyles.clear();
        Particle2D::clearParticles();
    }
    /// A particle of `life` ms (CONST) with TIME triggers at the given times.
    static ParticleData& particle(const std::string& tag, int life = 1000,
                                  std::vector<std::pair<int, std::string>> triggers = {}) {
        auto p = std::make_unique<ParticleData>();
        // The id is the index the particle is about to take, so it has to be read before the
        // push_back below.
        p->id = static_cast<int>(particle2DCompendium.size());
        p->tag = tag;
        p->lifeType = Particle2D::LIFE_CONST;
        p->lifeBase = life;
        // A negative time is kept as it stands: the tables use it for a repeating trigger, with
        // -100 as a period of 100 ms.
        for (auto& [time, name] : triggers) p->triggers.push_back({Particle2D::TRIGGER_TIME, time, name});
        particle2DCompendium.push_back(std::move(p));
        // The list holds pointers, so this reference stays good when later particles make the list
        // grow; tests keep several at once.
        return *particle2DCompendium.back();
    }
    static ParticleData& find(const std::string& tag) {
        for (auto& p : particle2DCompendium)
            if (p->tag == tag) return *p;
        // Throwing makes a mistyped tag in a table fail the test with its name, instead of handing
        // a row a null to write through.
        throw std::runtime_error("no fixture particle " + tag);
    }
    // The line keeps a plain pointer to the child, so both particles must stay in the compendium
    // while the check runs. The defaults, location 0 and count 1, give a child spawned exactly
    // once; the table passes location 1 for one spawned on every cell.
    static void addChild(ParticleData& parent, ParticleData& child, int location = 0, int count = 1) {
        Particle2D::ChildSpawn line;
        line.child = &child;
        line.event = SPAWN_BIRTH;
        line.count = count;
        line.location = location;
        parent.children.push_back(line);
    }
};

// A window that opens with two particles, handles "a" and "b" once and "bar" twice, and builds
// "a" before "b".
TEST_F(ContentCheckFixtures, WindowTriggersFindEveryBadOpening) {
    // Read in order: the class, its openings as sets of particles shown together, how often each
    // name must be sent, and the order of the rebuild. "bar" is counted but has no place in that
    // order.
    const std::vector<WindowTriggerRules> rules = {
        {"CWin", {{"W_Open", "W_Scale"}}, {{"a", 1}, {"b", 1}, {"bar", 2}}, {"a", "b"}}};
    struct Case {
        const char* name;
        // Runs after the good pair of particles is built and changes only the globals, so one
        // row's change can't reach another.
        std::function<void()> spoil;
        const char* fault;  ///< "" for none
    };
    const Case cases[] = {
        {"as the window needs it", [] {}, ""},
        {"a trigger never sent", [] { find("W_Open").triggers.pop_back(); },
         "CWin (opening W_Open + W_Scale): \"b\" is sent never, CWin needs it once"},
        {"a trigger sent twice",
         [] {
             // W_Open already sends "a" once. The counts are summed over both particles of the
             // opening, so this one makes two.
             find("W_Scale").triggers.push_back({Particle2D::TRIGGER_TIME, 300, "a"});
         },
         "\"a\" is sent 2 times, CWin needs it once"},
        {"one reference line too few", [] { find("W_Scale").triggers.pop_back(); },
         "\"bar\" is sent once, CWin needs it 2 times"},
        {"a name the class does not handle",
         [] {
             find("W_Open").triggers.push_back({Particle2D::TRIGGER_DEATH, 0, "c"});
         },
         "W_Open sends \"c\", which CWin does not handle"},
        {"a repeating trigger", [] { find("W_Scale").triggers[0].time = -100; },
         "W_Scale sends \"bar\" an unfixed number of times"},
        {"a trigger on a child spawned on every cell",
         [] {
             // The parent's own "b" goes first, leaving the child as its only sender; the fault is
             // then about the uncertain count and not a second "b".
             find("W_Open").triggers.pop_back();
             addChild(find("W_Open"), particle("W_Cell", 500, {{100, "b"}}), 1);
         },
         "W_Cell sends \"b\" an unfixed number of times"},
        {"a trigger on a child spawned once counts once",
         [] {
             // The child's "b" takes the place of the removed one. At 300 it still comes after the
             // "a" at 100, so both count and order hold.
             find("W_Open").triggers.pop_back();
             addChild(find("W_Open"), particle("W_Once", 500, {{300, "b"}}));
         },
         ""},
        {"rows in another order", [] { find("W_Open").triggers[0].time = 300; },
         "sends \"b\" where the rebuild makes \"a\" (place 1 of its order)"},
        {"rows due in one update in reversed lines",
         [] {
             // After the swap "b" is the first line, at 200, and "a" the second, at 190. By time
             // "a" still leads, but 10 ms can fall within one update, where the order of the lines
             // decides.
             auto& t = find("W_Open").triggers;
             std::swap(t[0], t[1]);
             t[0].time = 200;
             t[1].time = 190;
         },
         "\"b\" stands before \"a\" in the lines of W_Open"},
        {"an opening particle missing", [] { find("W_Scale").tag = "W_Other"; }, "no particle \"W_Scale\""},
        {"triggers on a particle no console opens with",
         [] {
             particle("Hover", 500, {{100, "x"}});
         },
         "Hover sends \"x\" but opens no console that handles triggers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle2D::clearParticles();
        particle("W_Open", 1000, {{100, "a"}, {200, "b"}});
        particle("W_Scale", 600, {{100, "bar"}, {200, "bar"}});
        c.spoil();
        const std::string faults = faultText(windowTriggerFaults(rules));
        if (*c.fault == 0) {
            EXPECT_EQ(faults, "");
        } else {
            EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
        }
    }
}

TEST_F(ContentCheckFixtures, TriggerTimesMustComeWithinTheShortestLife) {
    struct Case {
        const char* name;
        // The unit of lifeBase follows lifeType: milliseconds for LIFE_CONST, cells of travel for
        // LIFE_F_ORIG. In the travel rows three cells at a base move of 100 would last 300 ms, yet
        // 230 is already too late, because the move factor of 20 allows a faster particle.
        int lifeType, lifeBase, lifeRandom, moveBase, moveFactor, time;
        bool fault;
    };
    const Case cases[] = {
        {"fixed life, time well inside", Particle2D::LIFE_CONST, 500, 0, 0, 0, 480, false},
        {"fixed life, time within an update of the end", Particle2D::LIFE_CONST, 500, 0, 0, 0, 481, true},
        {"spread life, shortest draw too short", Particle2D::LIFE_CONST, 500, 100, 0, 0, 390, true},
        {"repeating period beyond the life", Particle2D::LIFE_CONST, 500, 0, 0, 0, -600, true},
        {"cells of travel at the fastest move", Particle2D::LIFE_F_ORIG, 3, 0, 100, 20, 230, true},
        {"cells of travel, time inside", Particle2D::LIFE_F_ORIG, 3, 0, 100, 20, 200, false},
        {"life to the target: the target may be the next cell", Particle2D::LIFE_F_TARG, 0, 0, 50, 0, 40,
         true},
        {"endless life", Particle2D::LIFE_INF, 0, 0, 0, 0, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle2D::clearParticles();
        ParticleData& p = particle("T", c.lifeBase, {{c.time, "go"}});
        // Replaces the LIFE_CONST that particle() sets, so this must come after the call.
        p.lifeType = c.lifeType;
        p.lifeRandom = c.lifeRandom;
        p.moveRate = c.moveBase ? MOVE_CONST : MOVE_STATIC;
        p.moveBase = c.moveBase;
        p.moveFactor = static_cast<float>(c.moveFactor);
        const std::string faults = faultText(triggerTimeFaults());
        // Rows 480 and 481 pin the limit for a life of 500: a trigger may come 20 ms before the
        // end, but not 19.
        EXPECT_EQ(!faults.empty(), c.fault) << faults;
        if (c.fault) {
            EXPECT_NE(faults.find("T: trigger \"go\""), std::string::npos) << faults;
        }
    }
}

TEST_F(ContentCheckFixtures, CombatStylesNeedTheChainTheirColourComesFrom) {
    struct Case {
        const char* name;
        int depth;      ///< generations below the open particle; -1: no open particle
        int colourSet;  ///< foreBlend type of the last generation
        const char* fault;
    };
    const Case cases[] = {
        {"open particle, child, grandchild setting a colour", 2, COLOR_SET, ""},
        {"a colour by an effect that reads one", 2, COLOR_LERP, ""},
        {"no open particle", -1, COLOR_SET, "combat style S: no open particle"},
        {"an open particle without children", 0, COLOR_SET, "its open particle Gen0 has no child line"},
        {"a child without children", 1, COLOR_SET, "the first child Gen1 of Gen0 has no child line"},
        {"a grandchild that sets no colour", 2, COLOR_NONE,
         "Gen2, the child of Gen1 of Gen0, sets no fore colour"},
        {"a grandchild that only scales", 2, COLOR_SCALE, "sets no fore colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle2D::clearParticles();
        combatMessageStyles.clear();
        auto style = std::make_unique<MessageStyle>();
        style->tag = "S";
        if (c.depth >= 0) {
            std::vector<ParticleData*> gens;
            // Depth counts links, so there is one particle more than that: depth 2 makes Gen0,
            // Gen1 and Gen2, linked 0 to 1 and 1 to 2. Depth 0 makes Gen0 alone, which is then
            // both first and last.
            for (int i = 0; i <= c.depth; ++i) gens.push_back(&particle("Gen" + std::to_string(i)));
            for (int i = 0; i < c.depth; ++i)
                addChild(*gens[static_cast<size_t>(i)], *gens[static_cast<size_t>(i) + 1]);
            gens.back()->foreBlend.type = c.colourSet;
            // The style knows only the head of the chain; the check has to reach the colour
            // through the child lines.
            style->openParticle = gens.front();
        }
        combatMessageStyles.push_back(std::move(style));
        const std::string faults = faultText(combatStyleChainFaults());
        if (*c.fault == 0) {
            EXPECT_EQ(faults, "");
        } else {
            EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
        }
    }
}

class ShippedInterfaceContent : public ShippedContentTest {};

TEST_F(ShippedInterfaceContent, FitsTheWindowsTriggersTimesAndStyleColours) {
    // With nothing loaded, the checks that walk these lists would have nothing to report and would
    // pass, so both must hold something first.
    ASSERT_FALSE(particle2DCompendium.empty());
    ASSERT_FALSE(combatMessageStyles.empty());
    const std::vector<WindowTriggerRules> consoles = gameWindowTriggers();
    // Pins the number of consoles with trigger rules: one that drops out of the list would
    // otherwise go unchecked without a sign. Adding a console means raising this number.
    EXPECT_EQ(consoles.size(), 8u);
    EXPECT_EQ(faultText(windowTriggerFaults(consoles)), "");
    EXPECT_EQ(faultText(triggerTimeFaults()), "");
    EXPECT_EQ(faultText(combatStyleChainFaults()), "");
}

}  // namespace
