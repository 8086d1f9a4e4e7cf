/*
 * Checks the effects that give and remove abilities, end the mission, add to the score, make units
 * follow the actor, and show particles, sounds and messages. effect() puts a single effect into
 * the fixture's one ability, and run() fires its trigger with Alice as the actor on the objects
 * handed over. The outcome is then read from the holders, the battle's round lists, the mission
 * requests, the scorekeeper, or the hooks that record what would be shown and heard. grant() joins
 * these steps for the give and remove effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "data/entity_data.h"
#include "data/prop_data.h"
#include "run_fixture.h"
#include "toolkit/text.h"
#include "world/ai/entity_ai.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

/// The run fixture on the battle layer's battle: a crate at (3, 3, 0) and a rock at (0, 3, 0).
class TellEffectTest : public RunTest {
protected:
    // The mission end case calls Battle::update(), so the fixture must hold a real Battle; the
    // cast made there relies on it.
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    // The letter for the crate has to be defined before build() reads the map. In the grid the
    // column is x, the row is y and the block is z, which puts the C at (3, 3, 0). The units are
    // placed and the crate is looked up after that, on the finished map.
    void SetUp() override {
        RunTest::SetUp();
        PropData& crate = addTestPropType("Crate", 'C', map_->stone);
        map_->define('C', map_->floor, &crate);
        map_->build({{"....", "....", "....", "...C"}, {"....", "....", "....", "...."}});
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(2, 1, 0), false);
        crateProp = cellMap.at(Pos3D(3, 3, 0))->getProp();
        rock = &layItem("Rock", Pos3D(0, 3, 0));
        ability_ = define("Tell", SA_TRIGGER_PROJ_HIT_OBJECT);
    }

    // Empties the ability first, so a run applies just the effect returned here. Tests that need
    // several effects in one run call addEffect() themselves.
    SpecialAbilityEffect& effect(int type) {
        ability_->effects.clear();
        return addEffect(ability_, type);
    }
    bool run(EffectObjects o) {
        TriggeredAbilityList list = listOf({ability_}, alice);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, o.entity, o.prop, o.item, o.pos);
    }
    /// Runs the effect with the ability to give or take on the object.
    bool grant(int type, const SpecialAbilityData* sa, bool flag, EffectObjects o) {
        SpecialAbilityEffect& e = effect(type);
        e.sa = sa;
        // One flag serves both directions: giving reads it as "a second instance is allowed",
        // removing as "take one instance and leave the rest".
        e.duplicatesOk = e.firstOnly = flag;
        return run(o);
    }
    // True for exactly one entry, so a prop that was listed twice fails as well as one that is
    // missing.
    bool listed(Handle<Prop> p) const {
        const auto& props = battleScape->getSAProps();
        return std::count(props.begin(), props.end(), p) == 1;
    }

    Handle<Prop> crateProp;
    Item* rock = nullptr;
    SpecialAbilityData* ability_ = nullptr;
};

// Taking one of two round abilities from a holder moved it to the end of the round list, so the
// round order of props and items changed with every such effect.
TEST_F(TellEffectTest, TakingAnAbilityLeavesAHolderThatKeepsARoundOneInItsPlace) {
    // Two round abilities for props and two for items, so a holder can lose one and still have a
    // reason to stay on its list.
    SpecialAbilityData* pulse = define("Pulse", SA_TRIGGER_PROP_NEW_ROUND);
    SpecialAbilityData* throb = define("Throb", SA_TRIGGER_PROP_NEW_ROUND);
    SpecialAbilityData* hum = define("Hum", SA_TRIGGER_ITEM_NEW_ROUND);
    SpecialAbilityData* buzz = define("Buzz", SA_TRIGGER_ITEM_NEW_ROUND);
    PropData& barrel = addTestPropType("Barrel", 'B', map_->stone);
    // Three holders are needed to see the order. If the first were taken out and put back, the
    // list would read second, third, first. The barrels stand on no cell and are reached through
    // their handles.
    const std::vector<Handle<Prop>> props = {crateProp, WorldFactories::createProp(&barrel),
                                             WorldFactories::createProp(&barrel)};
    const std::vector<Handle<Item>> items = {rock->getHandle(), layItem("Gem", Pos3D(0, 0, 0)).getHandle(),
                                             layItem("Coin", Pos3D(0, 0, 0)).getHandle()};
    for (Handle<Prop> p : props) {
        ASSERT_TRUE(grant(SA_EFFECT_GIVE_SA_PROP, pulse, true, {{}, p, {}, nullptr}));
        ASSERT_TRUE(grant(SA_EFFECT_GIVE_SA_PROP, throb, true, {{}, p, {}, nullptr}));
    }
    for (Handle<Item> i : items) {
        ASSERT_TRUE(grant(SA_EFFECT_GIVE_SA_ITEM, hum, true, {{}, {}, i, nullptr}));
        ASSERT_TRUE(grant(SA_EFFECT_GIVE_SA_ITEM, buzz, true, {{}, {}, i, nullptr}));
    }
    // The lists follow the order of the grants, and a holder with two round abilities appears
    // once.
    ASSERT_EQ(battleScape->getSAProps(), props);
    ASSERT_EQ(battleScape->getSAItems(), items);
    EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, pulse, true, {{}, props[0], {}, nullptr}));
    EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_ITEM, hum, true, {{}, {}, items[0], nullptr}));
    EXPECT_EQ(battleScape->getSAProps(), props) << "one round ability is left";
    EXPECT_EQ(battleScape->getSAItems(), items) << "one round ability is left";
    // The second holder loses both abilities and must leave the list, while its neighbours keep
    // their order.
    EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, throb, true, {{}, props[1], {}, nullptr}));
    EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, pulse, true, {{}, props[1], {}, nullptr}));
    // With the flag false every instance is removed; the item holds one of each, so the result
    // matches that of the prop.
    EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_ITEM, buzz, false, {{}, {}, items[1], nullptr}));
    EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_ITEM, hum, false, {{}, {}, items[1], nullptr}));
    EXPECT_EQ(battleScape->getSAProps(), (std::vector<Handle<Prop>>{props[0], props[2]})) << "the last went";
    EXPECT_EQ(battleScape->getSAItems(), (std::vector<Handle<Item>>{items[0], items[2]})) << "the last went";
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// The cases share one world and run from top to bottom without a reset. A case that leaves
// something behind which would disturb a later one has to clear it itself.
TEST_F(TellEffectTest, GrantingMissionEndSpecialAndScoreCases) {
    SpecialAbilityData* pulse = define("Pulse", SA_TRIGGER_PROP_NEW_ROUND);
    // Its trigger is not a new round, so holding it must not put a prop on the round list.
    SpecialAbilityData* glow = define("Glow", SA_TRIGGER_PROJ_HIT_PROP);
    SpecialAbilityData* hum = define("Hum", SA_TRIGGER_ITEM_NEW_ROUND);
    const Pos3D crateAt(3, 3, 0);
    const struct {
        const char* name;
        std::function<void()> check;
    } rows[] = {
        {"GIVE_SA_ENT twice, duplicates refused and allowed",
         [&] {
             for (const bool duplicates : {false, true}) {
                 // A new unit for each setting, so that the count starts at zero both times.
                 const Handle<Entity> u = unitHolding(duplicates ? "Twice" : "Once", {}, Pos3D(0, 0, 1));
                 for (int i = 0; i < 2; ++i)
                     EXPECT_TRUE(grant(SA_EFFECT_GIVE_SA_ENT, glow, duplicates, {u, {}, {}, nullptr}));
                 // The refused second grant still returns true; only the number of instances tells
                 // the two settings apart.
                 EXPECT_EQ(u->countSpecialAbility(glow->id), duplicates ? 2 : 1);
             }
         }},
        {"REMOVE_SA_ITEM of three instances, first only and all",
         [&] {
             for (const bool firstOnly : {true, false}) {
                 // Three instances are given directly, so that taking the first leaves 2 and
                 // taking all leaves 0.
                 for (int i = 0; i < 3; ++i) rock->addGrantedAbility(glow, true);
                 EXPECT_TRUE(
                     grant(SA_EFFECT_REMOVE_SA_ITEM, glow, firstOnly, {{}, {}, rock->getHandle(), nullptr}));
                 EXPECT_EQ(rock->countSpecialAbility(glow->id), firstOnly ? 2 : 0);
                 // Clears the two that are left after the first pass; otherwise the second pass
                 // would start with five.
                 rock->removeSpecialAbilities(glow, false);
             }
         }},
        {"the prop's round list: given once, kept while a round ability remains",
         [&] {
             EXPECT_TRUE(grant(SA_EFFECT_GIVE_SA_PROP, glow, false, {{}, crateProp, {}, nullptr}));
             EXPECT_FALSE(listed(crateProp)) << "no round ability yet";
             for (int i = 0; i < 2; ++i)
                 EXPECT_TRUE(grant(SA_EFFECT_GIVE_SA_PROP, pulse, true, {{}, crateProp, {}, nullptr}));
             EXPECT_TRUE(listed(crateProp)) << "listed once";
             // Here the prop is found through its position. Losing an ability that has no round
             // trigger leaves the list as it is.
             EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, glow, false, {{}, {}, {}, &crateAt}));
             EXPECT_TRUE(listed(crateProp)) << "another ability went";
             // Pulse was given twice, so this takes one of two and the prop stays listed. The next
             // removal takes the last.
             EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, pulse, true, {{}, crateProp, {}, nullptr}));
             EXPECT_TRUE(listed(crateProp)) << "one round ability is left";
             EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, pulse, true, {{}, crateProp, {}, nullptr}));
             EXPECT_FALSE(listed(crateProp)) << "the last round ability went";
             EXPECT_TRUE(grant(SA_EFFECT_REMOVE_SA_PROP, pulse, true, {{}, crateProp, {}, nullptr}))
                 << "removing what is not held still counts";
         }},
        {"GIVE_SA_ITEM registers the item once",
         [&] {
             // The second grant adds an instance to the rock but no second entry to the list, or
             // the rock would have two entries per round.
             for (int i = 0; i < 2; ++i)
                 EXPECT_TRUE(grant(SA_EFFECT_GIVE_SA_ITEM, hum, true, {{}, {}, rock->getHandle(), nullptr}));
             const auto& items = battleScape->getSAItems();
             EXPECT_EQ(std::count(items.begin(), items.end(), rock->getHandle()), 1);
         }},
        {"END_MISSION success and failure in one turn: defeat, and the run goes on",
         [&] {
             // Cleared by hand, because effect() would keep just one effect and this case needs
             // four in a fixed order.
             ability_->effects.clear();
             addEffect(ability_, SA_EFFECT_END_MISSION).result = MISSION_RESULT_SUCCESS;
             addEffect(ability_, SA_EFFECT_END_MISSION).result = MISSION_RESULT_FAILURE;
             // This result is neither success nor failure; the checks below expect the two
             // requests and nothing more from it.
             addEffect(ability_, SA_EFFECT_END_MISSION).result = MISSION_RESULT_COUNT;
             // Ending the mission only files a request, so an effect placed after it still runs
             // and its score is recorded.
             SpecialAbilityEffect& after = addEffect(ability_, SA_EFFECT_SCORE);
             after.scoreName = "After the end";
             EXPECT_TRUE(run({{}, {}, {}, &crateAt}));
             EXPECT_TRUE(missionSuccessRequest);
             EXPECT_TRUE(missionFailureRequest);
             EXPECT_EQ(scorekeeper.getStats(SA_SCORE_SCORE).size(), 1u);
             // The requests are acted on in update(). With both filed, failure wins, and both are
             // cleared so that they cannot end a later turn.
             battle().phase = PHASE_FACTION_ACTS;
             static_cast<Battle&>(battle()).update();
             EXPECT_EQ(battle().phase, PHASE_DEFEAT);
             EXPECT_FALSE(missionSuccessRequest || missionFailureRequest);
         }},
        {"END_MISSION at a position off the map still asks for the end",
         [&] {
             effect(SA_EFFECT_END_MISSION).result = MISSION_RESULT_SUCCESS;
             // The map is 4 by 4 cells with two levels, so this position has no cell. The end of
             // the mission does not depend on one.
             const Pos3D offMap(9, 9, 9);
             EXPECT_TRUE(run({{}, {}, {}, &offMap}));
             EXPECT_TRUE(missionSuccessRequest);
             // No update() runs in this case to take the request back.
             missionSuccessRequest = false;
         }},
        {"SCORE twice under one name",
         [&] {
             // Both runs use one name, so they share one entry: the count goes to 2 and the value
             // to 3 + 4 = 7.
             for (const int value : {3, 4}) {
                 SpecialAbilityEffect& e = effect(SA_EFFECT_SCORE);
                 e.scoreType = SA_SCORE_XSTAT;
                 e.scoreName = "Spores spread";
                 e.scoreValue = value;
                 EXPECT_TRUE(run({{}, {}, {}, &crateAt}));
             }
             const auto& stats = scorekeeper.getStats(SA_SCORE_XSTAT);
             ASSERT_EQ(stats.size(), 1u);
             EXPECT_EQ(stats[0]->name, "Spores spread");
             EXPECT_EQ(stats[0]->count, 2);
             EXPECT_EQ(stats[0]->value, 7);
             // The hooks are not cleared between the cases, so this also covers the ones above:
             // none of them gave a combat message or a sound.
             EXPECT_TRUE(hooks.combat.empty() && hooks.sounds.empty());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

TEST_F(TellEffectTest, SpecialMakesUnitsFollowTheActorInTheCataclysmModeOnly) {
    EntityData* dogKind = entity("Dog", "Dog", body_.race);
    // The type's own kind of AI, which a dog must still have after it starts to follow.
    dogKind->ai = AI_SCOUT;
    const struct {
        const char* name;
        int mode;
        bool dog;
        bool following;  ///< already follows someone: the dog Alice, another unit Bob
        // Whether the unit is expected to get a new AI object, and with it a message.
        bool changed;
        int aiType;
    } rows[] = {{"another mode", GAME_SANDBOX, false, false, false, AI_NORM},
                {"a dog keeps its own kind of AI", GAME_CATACLYSM, true, false, true, AI_SCOUT},
                {"another unit turns aggressive", GAME_CATACLYSM, false, false, true, AI_AGG},
                {"a dog that already follows", GAME_CATACLYSM, true, true, false, AI_SCOUT},
                {"a unit that already follows", GAME_CATACLYSM, false, true, false, AI_NORM}};
    // Built once and run again for each row; the mode and the unit are what vary.
    SpecialAbilityEffect& e = effect(SA_EFFECT_SPECIAL);
    e.effectMessage = 77;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gameMode = row.mode;
        // Emptied for each row, since the checks below expect either one message or none.
        hooks.combat.clear();
        const Handle<Entity> u = newUnit(row.dog ? dogKind : entity("Rat", "Rat", body_.race)).getHandle();
        u->changePos(Pos3D(0, 0, 0), false);
        u->setAI(std::make_unique<EntityAI>(u, row.dog ? AI_SCOUT : AI_NORM, true));
        // A dog already behind Alice and another unit behind Bob both count as taken, so the
        // effect leaves them alone.
        if (row.following) u->getAI()->setFollowTarget(row.dog ? alice : bob);
        const EntityAI* before = u->getAI();
        // The effect reports success even in the rows where it changes nothing.
        EXPECT_TRUE(run({u, {}, {}, nullptr}));
        ASSERT_NE(u->getAI(), nullptr);
        // Comparing the pointers tells a replaced AI from one that was left in place. The old
        // pointer is only compared, never read, because its object may be gone.
        EXPECT_EQ(u->getAI() != before, row.changed);
        EXPECT_EQ(u->getAI()->getType(), row.aiType);
        if (row.changed) {
            // The unit follows the actor of the ability, who is Alice in every run of this
            // fixture.
            EXPECT_EQ(u->getAI()->getFollowTarget(), alice);
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].actor1, u.get());
        } else {
            EXPECT_TRUE(hooks.combat.empty());
        }
        // Frees the cell (0, 0, 0) for the unit of the next row.
        u->destroy();
    }
}

// A unit without an AI (the player's) used to have the follow target of its missing AI read.
TEST_F(TellEffectTest, SpecialLeavesAUnitWithoutAIAsItIs) {
    gameMode = GAME_CATACLYSM;
    effect(SA_EFFECT_SPECIAL);
    // The test means something only while Bob has no AI, so this is checked before the effect
    // runs.
    ASSERT_FALSE(bob->hasAI());
    EXPECT_TRUE(run({bob, {}, {}, nullptr}));
    EXPECT_FALSE(bob->hasAI());
}

// The same particle, sound and message are given to each form, and the rows say where they must
// appear and whom or what the message names.
TEST_F(TellEffectTest, FluffFormsShowAndTellByTheEventsObjects) {
    // Only the address is used, as a recognisable pointer that is not null. It points to an int
    // and not to particle data, so nothing may read through it.
    static int mark;
    const auto* puff = reinterpret_cast<const Particle2D::ParticleData*>(&mark);
    SoundData* chime = hooks.addSound("Chime");
    // The general form gets this position along with a unit, prop or item and must prefer the
    // object: with Bob the result is at (2, 1, 0), not here. With no object the cell itself is
    // used.
    const Pos3D spot(2, 2, 1), crateAt(3, 3, 0);
    const std::string none;
    const struct {
        const char* name;
        int type;
        EffectObjects objects;
        Pos3D particleAt;
        std::string particle2DAt;  ///< the column of the 2-D particle; empty: none
        // The message names its subject in one of two ways. The forms for the unit and the actor
        // pass the entity, with an empty text and a default position; the others pass a name and a
        // place, with no entity.
        std::string text;
        Entity* actor;
        Pos3D messageAt;
    } rows[] = {
        {"FLUFF on a unit",
         SA_EFFECT_FLUFF,
         {bob, {}, {}, &spot},
         Pos3D(2, 1, 0),
         "(2,1)",
         "Bob",
         nullptr,
         Pos3D(2, 1, 0)},
        {"FLUFF on a prop",
         SA_EFFECT_FLUFF,
         {{}, crateProp, {}, &spot},
         Pos3D(3, 3, 0),
         "(3,3)",
         "Crate",
         nullptr,
         Pos3D(3, 3, 0)},
        {"FLUFF on an item",
         SA_EFFECT_FLUFF,
         {{}, {}, rock->getHandle(), &spot},
         Pos3D(0, 3, 0),
         "(0,3)",
         "Rock",
         nullptr,
         Pos3D(0, 3, 0)},
        {"FLUFF on a cell", SA_EFFECT_FLUFF, {{}, {}, {}, &spot}, spot, "(2,2)", "Floor", nullptr, spot},
        {"FLUFF_ENT",
         SA_EFFECT_FLUFF_ENT,
         {bob, {}, {}, nullptr},
         Pos3D(2, 1, 0),
         "(2,1)",
         none,
         bob.get(),
         Pos3D()},
        {"FLUFF_ACTOR",
         SA_EFFECT_FLUFF_ACTOR,
         {bob, {}, {}, nullptr},
         Pos3D(1, 1, 0),
         "(1,1)",
         none,
         alice.get(),
         Pos3D()},
        {"FLUFF_PROP",
         SA_EFFECT_FLUFF_PROP,
         {{}, {}, {}, &crateAt},
         Pos3D(3, 3, 0),
         none,
         "Crate",
         nullptr,
         Pos3D(3, 3, 0)},
        {"FLUFF_ITEM",
         SA_EFFECT_FLUFF_ITEM,
         {{}, {}, rock->getHandle(), nullptr},
         Pos3D(0, 3, 0),
         none,
         "Rock",
         nullptr,
         Pos3D(0, 3, 0)},
        {"FLUFF_CELL", SA_EFFECT_FLUFF_CELL, {{}, {}, {}, &spot}, spot, none, "Floor", nullptr, spot},
    };
    // Every row sets a 2-D particle, but the prop, item and cell forms expect none of it. The
    // actor form is handed Bob and still has to show at Alice.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All four records are emptied, so that the checks for exactly one entry count this row
        // alone.
        hooks.combat.clear();
        hooks.spawns.clear();
        hooks.sounds.clear();
        hooks.calls.clear();
        SpecialAbilityEffect& e = effect(row.type);
        e.particle = 4;
        e.particle2D = puff;
        e.sound = chime;
        e.effectMessage = 90;
        EXPECT_TRUE(run(row.objects));
        ASSERT_EQ(hooks.spawns.size(), 1u);
        EXPECT_EQ(hooks.spawns[0].cell, row.particleAt);
        std::vector<std::string> columns;
        // Calls are recorded as text. The name with its space is 23 characters long, so
        // "spawnMapParticle2DFrom (2,1)" leaves "(2,1)".
        for (const std::string& c : hooks.calls)
            if (c.rfind("spawnMapParticle2DFrom ", 0) == 0) columns.push_back(c.substr(23));
        // The whole list is compared, so a particle shown twice fails just like a missing one.
        EXPECT_EQ(columns, row.particle2DAt.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{row.particle2DAt});
        ASSERT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.combat[0].t1, row.text);
        EXPECT_EQ(hooks.combat[0].actor1, row.actor);
        EXPECT_EQ(hooks.combat[0].pos, row.messageAt);
        ASSERT_EQ(hooks.sounds.size(), 1u);
        // The sound must come from the place of the particle, which for the unit and actor forms
        // is not the position in the message.
        EXPECT_EQ(hooks.sounds[0].pos, row.particleAt);
    }
}

TEST_F(TellEffectTest, ReadingAScrollCountsForTheScrollsRead) {
    scoreEnabled[SCORE_SCROLLS_READ].fill(1);
    // Both passes run the same effect on Bob; the name of the ability is the one difference, and
    // just the scroll may count.
    for (const char* tag : {"Potion_of_Haste", "Scroll_of_Fire"}) {
        SCOPED_TRACE(tag);
        // The name is changed on the existing ability. effect() clears its effects but leaves the
        // name alone.
        ability_->tag = tag;
        effect(SA_EFFECT_FLUFF_ENT);
        EXPECT_TRUE(run({bob, {}, {}, nullptr}));
    }
    // Read after both passes: the potion added nothing and the scroll added 1.
    EXPECT_EQ(scorekeeper.getScore(SCORE_SCROLLS_READ), 1);
}

}  // namespace
