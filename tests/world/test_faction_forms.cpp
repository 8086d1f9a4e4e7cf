/*
 * Checks that a faction and its AI driver come back from their saved bytes exactly as written, and
 * that bytes breaking the form's rules are refused with a reason. The bytes come either from live
 * objects through savedBytes or from FactionForm, which writes the same layout by hand so that one
 * field can be spoiled. The round-trip test ties the two together by loading the hand-written form
 * and comparing it with its re-saved bytes, so a change to the saved layout must be repeated in
 * FactionForm::bytes.
 */
#include <gmock/gmock.h>

#include <functional>

#include "unit_records.h"
#include "world/ai/faction_ai_driver.h"

/// A faction's saved form written field by field, so that a test can make it inconsistent.
struct FactionForm {
    uint32_t handle = 0x00070001;
    int32_t id = 3, kind = 4;
    bool ignoresMorale = true;
    int32_t killMoraleType = 2;
    // Paired with done by index: two members need exactly two flags, or the form is refused.
    std::vector<uint32_t> members = {0x00020001, 0x00030002};
    std::vector<int32_t> done = {0, 1};
    // An index into members, or -1 for none. With two members -1 to 1 is accepted; with no members
    // 0 still passes, but 1 does not.
    int32_t actor = 1;
    bool explored = true;
    Pos3D exploredSize{2, 3, 1};
    Pos3D viewSize{2, 3, 1};
    // spotted, ages and inSight run in parallel, one entry of each per spotted unit, so a test
    // that resizes one alone makes the form inconsistent.
    std::vector<uint32_t> spotted = {0x00040005};
    std::vector<int32_t> ages = {2};
    std::vector<int32_t> inSight = {0};
    bool driver = true;
    // Has to match handle above, since a faction only accepts a driver that drives itself.
    uint32_t driverFaction = 0x00070001;
    int32_t driverStep = 0;

    // Writes three sizes, then the cells as little-endian numbers of cellBytes bytes that
    // alternate 0 and 1.
    static void grid(std::ostream& out, const Pos3D& size, int cellBytes) {
        writeLE32(out, size.x);
        writeLE32(out, size.y);
        writeLE32(out, size.z);
        const int64_t cells = int64_t(size.x) * size.y * size.z;
        // The cap keeps the oversized case small: a side of 2000 writes 100 cells, so the loader
        // has to refuse the size itself and not the missing cells.
        for (int64_t i = 0; i < cells && i < 100; ++i)
            for (int b = 0; b < cellBytes; ++b) out.put(static_cast<char>(b == 0 ? i % 2 : 0));
    }
    // The order of the writes is the saved layout. The explored grid and the driver follow their
    // flags only when these are true, and explored cells take one byte where view counts take
    // four.
    std::string bytes() const {
        std::ostringstream out;
        writeLE32(out, handle);
        writeLE32(out, id);
        writeLE32(out, kind);
        out.write("\x10\x20\x30", 3);
        writeBinary(out, ignoresMorale);
        writeLE32(out, killMoraleType);
        writeVector(out, members);
        writeVector(out, done);
        writeLE32(out, actor);
        writeBinary(out, explored);
        if (explored) grid(out, exploredSize, 1);
        grid(out, viewSize, 4);
        writeVector(out, spotted);
        writeVector(out, ages);
        writeVector(out, inSight);
        writeBinary(out, driver);
        if (driver) {
            writeLE32(out, driverFaction);
            writeLE32(out, driverStep);
        }
        return out.str();
    }
};

class FactionFormTest : public UnitTest {};

TEST_F(FactionFormTest, SavedFormsRoundTrip) {
    newBattle();
    // Three different sides, so that a mix-up of axes in a saved grid shows.
    cellMap.resize(4, 3, 2);
    const Handle<Faction> side =
        WorldFactories::registerFaction(std::make_unique<Faction>(2, 3, colorPalette[125], true, 1, true));
    const Handle<Faction> player = addFaction(0);
    battle().factions.push_back(side);
    Entity& a = newUnit(entity("Grunt", "Grunt", race("Grey", 1, 9, 0, {})));
    Entity& c = newUnit(entity("Grunt", "Grunt", race("Grey", 1, 9, 0, {})));
    side->addMember(a.getHandle(), true);
    side->addMember(c.getHandle(), true);
    side->getExploredMap()->at(3, 2, 1) = 1;
    side->setAIDriver(std::make_unique<FactionAIDriver>(side));
    // An enemy seen once, then out of sight for a turn.
    Entity& seen = newUnit(entity("Grunt", "Grunt", race("Grey", 1, 9, 0, {})));
    WorldTestAccess::place(seen, Pos3D(1, 1, 0));
    player->addMember(seen.getHandle(), true);
    battle().alliances.create(2, 2, 0);
    battle().lightMap.create(4, 3, 2);
    battle().lightMap.at(1, 1, 0) = 255;
    // The count puts the enemy's cell in view for updateSpotted. Clearing it before newTurn leaves
    // the enemy out of sight, which gives the saved list an age other than 0.
    side->getViewCounts().at(1, 1, 0) = 7;
    side->updateSpotted(false);
    side->getViewCounts().at(1, 1, 0) = 0;
    side->getViewCounts().at(2, 2, 1) = 7;
    side->newTurn();
    // Makes c the actor and then finishes it, which leaves c done and a as the actor.
    side->setActor(c.getHandle());
    side->selectNextActor(true);
    // Guards the setup: with only zeros in these lists, a loader that dropped them could still
    // pass.
    ASSERT_EQ(side->getSpottedCounters(), (std::vector<int32_t>{1, 0, 0}));
    ASSERT_EQ(side->getDoneFlags(), (std::vector<int32_t>{0, 1}));

    // Covers a faction with a driver, one without, and the hand-written form.
    for (const std::string& form : {savedBytes(*side), savedBytes(*player), FactionForm().bytes()}) {
        const std::unique_ptr<Faction> loaded = loadedFrom<Faction>(form);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(savedBytes(*loaded), form);
    }
    const std::unique_ptr<Faction> loaded = loadedFrom<Faction>(savedBytes(*side));
    EXPECT_EQ(loaded->getHandle(), side);
    EXPECT_EQ(loaded->getActor(), a.getHandle());
    EXPECT_EQ(loaded->getSpotted(), side->getSpotted());
    EXPECT_EQ(loaded->getSpottedCounters(), side->getSpottedCounters());
    // (3,2,1) is the last cell of the 4x3x2 map and the only one set by hand; the cell below it
    // must stay unexplored.
    EXPECT_TRUE(loaded->canSee(3, 2, 1));
    EXPECT_FALSE(loaded->canSee(3, 2, 0));
    EXPECT_EQ(loaded->getViewCounts().at(2, 2, 1), 7);
    ASSERT_TRUE(loaded->isAIControlled());
    EXPECT_EQ(loaded->getAIDriver()->getFaction(), side);
}

// A saved faction used to be trusted: done flags, spotted lists or grids of other counts than
// their companions, an actor outside the members or a driver saved mid-turn indexed past lists.
// Each refusal names the field and its value (it used to give no reason, and the manager took the
// whole record for a short one).
TEST_F(FactionFormTest, DamagedFormsAreRefused) {
    // Each row holds a name, whether the form loads, the change made to a fresh form, and a part
    // of the expected reason. An empty reason matches any text, so accepted rows check only that
    // loading works.
    const std::vector<std::tuple<const char*, bool, std::function<void(FactionForm&)>, const char*>> cases = {
        {"as written", true, [](FactionForm&) {}, ""},
        {"no actor", true, [](FactionForm& f) { f.actor = -1; }, ""},
        {"no members, actor 0 (a faction later in the turn order)", true,
         [](FactionForm& f) { f.members.clear(), f.done.clear(), f.actor = 0; }, ""},
        {"no explored cells and no driver", true, [](FactionForm& f) { f.explored = f.driver = false; }, ""},
        {"a done flag missing", false, [](FactionForm& f) { f.done.pop_back(); },
         "1 done flags for 2 members, must be one for each"},
        {"a done flag too many", false, [](FactionForm& f) { f.done.push_back(0); },
         "3 done flags for 2 members, must be one for each"},
        {"the actor past the members", false, [](FactionForm& f) { f.actor = 2; },
         "actor 2, must be -1 to 1"},
        {"an actor below -1", false, [](FactionForm& f) { f.actor = -2; }, "actor -2, must be -1 to 1"},
        {"actor 1 with no members", false, [](FactionForm& f) { f.members.clear(), f.done.clear(); },
         "actor 1, must be -1 to 0"},
        {"explored cells of another size than the counts", false,
         [](FactionForm& f) { f.exploredSize = Pos3D(3, 3, 1); },
         "explored map of (3,3,1), must be the view counts' "},
        {"grids larger than any map", false,
         [](FactionForm& f) { f.exploredSize = f.viewSize = Pos3D(2000, 1, 1); },
         "a grid side of 2000, must be 0 to 1024"},
        {"a spotted age missing", false, [](FactionForm& f) { f.ages.clear(); }, " ages and "},
        {"an in-sight flag too many", false, [](FactionForm& f) { f.inSight.push_back(1); },
         " sight flags for "},
        {"a driver in the middle of a turn", false, [](FactionForm& f) { f.driverStep = 2; },
         "faction AI step 2, must be 0"},
        {"a driver of another faction", false, [](FactionForm& f) { f.driverFaction = 0x00080002; },
         "its computer player drives faction handle 524290, must be its own, "},
        {"a kind without a name", false, [](FactionForm& f) { f.kind = 11; }, "kind 11, must be 0 to 10"},
        {"a negative kind", false, [](FactionForm& f) { f.kind = -1; }, "kind -1, must be 0 to 10"},
        {"a kill morale type that does not exist", false, [](FactionForm& f) { f.killMoraleType = 3; },
         "kill morale type 3, must be 0 to 2"},
    };
    for (const auto& [name, accepted, damage, reason] : cases) {
        SCOPED_TRACE(name);
        FactionForm form;
        damage(form);
        // Drops a reason left by an earlier load, so the check below sees only this row's.
        takeSavedFault();
        EXPECT_EQ(loadedFrom<Faction>(form.bytes()) != nullptr, accepted);
        EXPECT_THAT(takeSavedFault(), ::testing::HasSubstr(reason));
    }
}

TEST_F(FactionFormTest, CutFormsAreRefused) {
    const std::string form = FactionForm().bytes();
    // Tries each shorter length, from no bytes to all but the last. The whole form loads
    // afterwards, which shows that the cut caused the refusals.
    for (size_t n = 0; n < form.size(); ++n) ASSERT_EQ(loadedFrom<Faction>(form.substr(0, n)), nullptr) << n;
    EXPECT_NE(loadedFrom<Faction>(form), nullptr);
}

// A driver read back at a later step would index its order, which is never saved.
TEST_F(FactionFormTest, DriverFormRoundTripsOnlyBetweenTurns) {
    FactionAIDriver driver(Handle<Faction>{});
    const std::string form = savedBytes(driver);
    // Four bytes of faction handle and four of step; the order is not among them.
    EXPECT_EQ(form.size(), 8u);
    const std::unique_ptr<FactionAIDriver> loaded = loadedFrom<FactionAIDriver>(form);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(savedBytes(*loaded), form);
    EXPECT_THAT(loaded->getOrder(), ::testing::IsEmpty());
    std::string midTurn = form;
    // Byte 4 is the low byte of the step, so this saves step 3.
    midTurn[4] = 3;
    EXPECT_EQ(loadedFrom<FactionAIDriver>(midTurn), nullptr);
    EXPECT_EQ(loadedFrom<FactionAIDriver>(form.substr(0, 7)), nullptr);
}
