// The events the world raises today reach the abilities through the installed entries of the
// battle hooks: a recording ability sees the holder, the actor, the collection objects and the
// targets each event names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "world/battle_hooks.h"

using ::testing::ElementsAre;

namespace {

TEST_F(RunTest, ItemEventsReachTheItemsAbilities) {
    record(SA_EFFECT_FLUFF);
    const struct {
        int trigger;
        const char* name;
    } rows[] = {{SA_TRIGGER_ITEM_ACQUIRED, "acquired"},
                {SA_TRIGGER_ITEM_THROWN, "thrown"},
                {SA_TRIGGER_ITEM_FELL, "fell"},
                {SA_TRIGGER_ITEM_DESTROYED, "destroyed"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SpecialAbilityData* a = define(row.name, row.trigger);
        addEffect(a, SA_EFFECT_FLUFF);
        Item& gem = layItem("Gem", Pos3D(1, 1, 0));
        gem.addGrantedAbility(a, true);
        const Handle<Item> h = gem.getHandle();
        ran.clear();
        switch (row.trigger) {
            case SA_TRIGGER_ITEM_ACQUIRED:
                EXPECT_TRUE(gem.moveToSlot(alice, body_.rightHand, true));
                break;
            case SA_TRIGGER_ITEM_THROWN:
                gem.moveToCell(Pos3D(2, 2, 0), ITEM_MOVE_THROWN, -1);
                break;
            case SA_TRIGGER_ITEM_FELL:
                gem.moveToCell(Pos3D(2, 2, 0), ITEM_MOVE_FELL, 1);
                break;
            default:
                // What a destroying hit raises before the item goes.
                gem.triggerDestroyed(2);
        }
        ASSERT_EQ(ran.size(), 1u);
        // The new holder acts when it takes the item, nobody otherwise; the effects act on the item.
        EXPECT_EQ(ran[0].actor, row.trigger == SA_TRIGGER_ITEM_ACQUIRED ? alice : Handle<Entity>());
        EXPECT_EQ(ran[0].objects.item, h);
        EXPECT_TRUE(ran[0].objects.entity.isNull());
        EXPECT_EQ(ran[0].messageText, row.trigger == SA_TRIGGER_ITEM_ACQUIRED ? "Gem" : "");
        if (h.get()) h->destroy();
    }
}

TEST_F(RunTest, TwoInstancesOfOneDefinitionBothRunThroughTheHooks) {
    record(SA_EFFECT_FLUFF);
    SpecialAbilityData* step = define("Step", SA_TRIGGER_MOVE);
    addEffect(step, SA_EFFECT_FLUFF);
    const Handle<Entity> carol = unitHolding("Carol", {step, step}, Pos3D(3, 3, 0));
    Entity* unit = carol.get();
    EXPECT_TRUE(triggerAbilities(SA_TRIGGER_MOVE, unit, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 unit->getSpecialAbilities(), unit, nullptr, nullptr, nullptr));
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_THAT(appliedEffectTypes, ElementsAre(SA_EFFECT_FLUFF, SA_EFFECT_FLUFF));
    for (const auto& a : unit->getSpecialAbilities()->getAbilities()) EXPECT_EQ(a->useCount, 1);
}

}  // namespace
