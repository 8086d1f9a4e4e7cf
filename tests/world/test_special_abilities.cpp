/*
 * Checks a list of held ability instances: moving them between lists, giving some back, removing
 * them, answering trigger queries and saving them. The fixture registers four definitions, and the
 * tests build short lists from them and compare the order of tags, the counters and the trigger
 * answers. The save tests write, read and write again, so that two equal texts show the reading
 * lost nothing that is written. The last test does the same with the global queue
 * saPendingMutations, which it fills, clears and reloads itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/world_fixture.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

using ::testing::ElementsAre;

namespace {

// The four definitions have four different trigger types, so asking a list for one type tells
// whether that one ability is held.
class HeldAbilitiesTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        X = hooks.addAbility("X", SA_TRIGGER_MOVE);
        Y = hooks.addAbility("Y", SA_TRIGGER_DEATH);
        A = hooks.addAbility("A", SA_TRIGGER_PROP_HIT);
        B = hooks.addAbility("B", SA_TRIGGER_ITEM_FELL);
    }

    /// The definitions' tags in holding order.
    std::vector<std::string> tags(const SpecialAbilities& list) const {
        std::vector<std::string> out;
        for (const auto& a : list.getAbilities()) out.push_back(hooks.fact(a->data)->tag);
        return out;
    }

    // The saved text compares two lists by everything a save holds, counters included, where
    // tags() shows only definitions and order.
    static std::string form(const SpecialAbilities& list) {
        std::ostringstream out;
        list.serialize(out);
        return out.str();
    }

    SpecialAbilityData *X, *Y, *A, *B;
};

TEST_F(HeldAbilitiesTest, TakeMovesEveryInstanceWithItsCounts) {
    for (bool atFront : {true, false}) {
        SpecialAbilities own({A, B}), other({X});
        // The count marks this instance, so the last check can tell a moved instance from a fresh
        // one made from X.
        other.getAbilities()[0]->useCount = 3;
        own.takeAbilities(other, atFront);
        EXPECT_EQ(tags(own), atFront ? (std::vector<std::string>{"X", "A", "B"})
                                     : (std::vector<std::string>{"A", "B", "X"}));
        EXPECT_TRUE(other.empty());
        // The trigger answers must follow the instances: the emptied list loses the type and the
        // receiver gains it.
        EXPECT_FALSE(other.hasTriggerType(SA_TRIGGER_MOVE));
        EXPECT_TRUE(own.hasTriggerType(SA_TRIGGER_MOVE));
        // With A and B already held, X lands at index 0 in front or at index 2 behind them.
        EXPECT_EQ(own.getAbilities()[atFront ? 0 : 2]->useCount, 3);
    }
}

// Taking armour off gives back as many instances of each ability as the armour brought, the
// first held with their counts; the wearer keeps the rest, which its race or an effect gave it.
// (Every instance used to go, and the limited transfer logged under another function's place.)
TEST_F(HeldAbilitiesTest, TransferGivesBackNoMoreThanTheArmourBrought) {
    // Of the three X the first two go, at indexes 0 and 2, which leaves Y and the last X. The
    // count of 2 set on the second X must turn up at index 1 of the armour.
    SpecialAbilities wearer({X, Y, X, X});
    wearer.getAbilities()[2]->useCount = 2;
    std::unique_ptr<SpecialAbilities> armour;
    // The result tells whether the wearer is left with nothing, not whether the transfer worked:
    // it is false here with Y and X left, and true only for the last call below, which takes the
    // final X.
    EXPECT_FALSE(wearer.transferAbilities({X, X}, armour));
    EXPECT_THAT(tags(wearer), ElementsAre("Y", "X"));
    ASSERT_TRUE(armour);
    EXPECT_THAT(tags(*armour), ElementsAre("X", "X"));
    EXPECT_EQ(armour->getAbilities()[1]->useCount, 2);

    // An armour that holds some already takes nothing.
    EXPECT_FALSE(wearer.transferAbilities({Y}, armour));
    EXPECT_THAT(tags(wearer), ElementsAre("Y", "X"));
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre("returning SA to an armor that already has some (expected NULL) | "
                            "SpecialAbilities::transferAbilities()"));
    // Each call gets an empty pointer of its own, since one that already holds abilities is
    // refused.
    std::unique_ptr<SpecialAbilities> second, third;
    EXPECT_FALSE(wearer.transferAbilities({Y}, second));
    EXPECT_TRUE(wearer.transferAbilities({X}, third));
}

TEST_F(HeldAbilitiesTest, RemoveTheFirstOrEveryInstance) {
    SpecialAbilities list({A, X, X, B, X});
    // With true only the first X goes, from index 1; with false all the remaining ones go,
    // wherever they stand.
    list.removeAbilities(X, true);
    EXPECT_THAT(tags(list), ElementsAre("A", "X", "B", "X"));
    list.removeAbilities(X, false);
    EXPECT_THAT(tags(list), ElementsAre("A", "B"));
    EXPECT_FALSE(list.hasTriggerType(SA_TRIGGER_MOVE));

    const SpecialAbility* first = list.getAbilities()[0].get();
    // False although the instance is removed, because B is still held; removing B below returns
    // true, as the list is then empty.
    EXPECT_FALSE(list.removeAbility(first));
    // The list no longer holds this instance. The result is false as before, so only the logged
    // error tells this case from a removal that left others behind.
    EXPECT_FALSE(list.removeAbility(first));
    EXPECT_THAT(entriesAt(LOG_ERROR), ElementsAre("Ability not found | SpecialAbilities::removeAbility()"));
    EXPECT_TRUE(list.removeAbility(list.getAbilities()[0].get()));
    EXPECT_TRUE(list.empty());
}

TEST_F(HeldAbilitiesTest, RoundTriggerQueriesNameTheirFamilies) {
    struct Row {
        int trigger;
        bool prop, item;
    };
    // The last two rows belong to neither family: one is a unit's trigger, the other a prop's
    // trigger that has nothing to do with rounds.
    const Row rows[] = {
        {SA_TRIGGER_PROP_NEW_ROUND, true, false},  {SA_TRIGGER_PROP_NEW_RND_E, true, false},
        {SA_TRIGGER_PROP_NEW_RND_P, true, false},  {SA_TRIGGER_PROP_NEW_RND_I, true, false},
        {SA_TRIGGER_PROP_NEW_RND_C, true, false},  {SA_TRIGGER_ITEM_NEW_ROUND, false, true},
        {SA_TRIGGER_ITEM_NEW_RND_E, false, true},  {SA_TRIGGER_ITEM_NEW_RND_P, false, true},
        {SA_TRIGGER_ITEM_NEW_RND_I, false, true},  {SA_TRIGGER_ITEM_NEW_RND_C, false, true},
        {SA_TRIGGER_ENT_END_TURN_C, false, false}, {SA_TRIGGER_PROP_FELL, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trigger);
        // A has a prop trigger that is no round trigger, so holding it must not make the prop
        // answer true in the item rows.
        SpecialAbilities list({A, hooks.addAbility("R", row.trigger)});
        EXPECT_EQ(list.hasPropRoundTrigger(), row.prop);
        EXPECT_EQ(list.hasItemRoundTrigger(), row.item);
        EXPECT_TRUE(list.hasTriggerType(row.trigger));
        EXPECT_EQ(list.countAbility(hooks.fact(A)->id), 1);
    }
}

TEST_F(HeldAbilitiesTest, SaveLoadSaveIsIdentical) {
    // The list is made in round 3 and A is added in round 5, so the list's own stamp and A's
    // creation round differ and a mix-up of the two would show after loading.
    newBattle().round = 3;
    SpecialAbilities list({Y, X});
    battle().round = 5;
    list.addAbility(A);
    list.getAbilities()[1]->markUsed();
    list.getAbilities()[1]->markUsed();
    EXPECT_EQ(list.getAbilities()[1]->useCount, 2);
    EXPECT_EQ(list.getAbilities()[1]->lastUsedRound, 5);
    // A was never used, and -999 stands for that.
    EXPECT_EQ(list.getAbilities()[2]->lastUsedRound, -999);
    const std::string saved = form(list);

    std::istringstream in(saved);
    SpecialAbilities loaded(in);
    // Checked before the peek below, which sets the end-of-file flag; the peek then shows that the
    // reader consumed the whole text.
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    EXPECT_EQ(form(loaded), saved);
    EXPECT_THAT(tags(loaded), ElementsAre("Y", "X", "A"));
    EXPECT_EQ(loaded.getRoundStamp(), 3);
    EXPECT_EQ(loaded.getAbilities()[2]->createdRound, 5);
    EXPECT_TRUE(loaded.hasTriggerType(SA_TRIGGER_PROP_HIT));
    EXPECT_TRUE(missingDataObjects.empty());

    // Every shorter text, the empty one included, must fail the stream and leave no instances, not
    // even those read whole before the cut.
    for (size_t length = 0; length < saved.size(); ++length) {
        SCOPED_TRACE(length);
        std::istringstream cut(saved.substr(0, length));
        SpecialAbilities partial(cut);
        EXPECT_TRUE(cut.fail());
        EXPECT_TRUE(partial.empty());
    }
}

// An instance whose definition was missing wrote its presence byte alone, without its
// counters, so the next load of the save failed.
TEST_F(HeldAbilitiesTest, InstanceWithoutDefinitionKeepsItsSavedForm) {
    SpecialAbilities list({X});
    // The instance without a definition stands between two others, so if its counters were missing
    // or misread, Y would be read from the wrong place.
    list.addAbility(nullptr);
    list.addAbility(Y);
    list.getAbilities()[1]->useCount = 4;
    const std::string saved = form(list);
    std::istringstream in(saved);
    SpecialAbilities loaded(in);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded.getAbilities()[1]->data, nullptr);
    EXPECT_EQ(loaded.getAbilities()[1]->useCount, 4);
    EXPECT_EQ(loaded.getAbilities()[2]->data, Y);
    EXPECT_EQ(form(loaded), saved);
}

TEST_F(HeldAbilitiesTest, PendingMutationsSaveLoadSaveIsIdentical) {
    const Handle<Entity> actor = addUnit();
    const Handle<Entity> target = addUnit();
    const std::string text = "not kept";
    for (SpecialAbilityData* data : {X, B}) {
        auto m = std::make_unique<TriggeredAbility>();
        m->data = data;
        m->actor = actor;
        m->mutationTarget = target;
        m->messageText = text;
        saPendingMutations.push_back(std::move(m));
    }
    std::ostringstream out;
    writePendingMutations(out);
    const std::string saved = out.str();

    // Emptied first, so that the two records checked below can only come from the read.
    saPendingMutations.clear();
    std::istringstream in(saved);
    ASSERT_TRUE(readPendingMutations(in));
    ASSERT_EQ(saPendingMutations.size(), 2u);
    EXPECT_EQ(saPendingMutations[1]->data, B);
    EXPECT_EQ(saPendingMutations[1]->actor, actor);
    EXPECT_EQ(saPendingMutations[1]->mutationTarget, target);
    // The message text is not part of the save and comes back empty, though it was set above.
    EXPECT_EQ(saPendingMutations[1]->messageText, "");
    std::ostringstream again;
    writePendingMutations(again);
    EXPECT_EQ(again.str(), saved);

    // One character short, the read must report failure, and the queue still holds two records:
    // the complete first record of the cut text is not added to it.
    std::istringstream cut(saved.substr(0, saved.size() - 1));
    EXPECT_FALSE(readPendingMutations(cut));
    EXPECT_EQ(saPendingMutations.size(), 2u);
}

}  // namespace
