#include <gtest/gtest.h>

#include <sstream>

#include "support/world_fixture.h"
#include "unit_records.h"
#include "world/battle_hooks.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

class BattleHooksTest : public WorldTest {};

// With no layer above installed (a tool, a world test), every call through the table does
// nothing and answers false, null or the neutral value, and the record's work that uses them
// goes on.
TEST_F(BattleHooksTest, UninstalledCallsDoNothing) {
    SpecialAbilityData* definition = hooks.addAbility("Glow", 5);
    resetBattleHooks();

    SpecialAbilities holder;
    EXPECT_FALSE(triggerAbilities(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &holder, nullptr,
                                  nullptr, nullptr, nullptr));
    EXPECT_FALSE(triggerAbilities(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr));
    SHOW_MSG(3, "a");
    COMBAT_MSG(4, "b", "c", "d");
    showMsgDirect(27);
    EXPECT_FALSE(playBattleSound(Pos3D(1, 1, 1), nullptr, ISG_INJURY));
    EXPECT_FALSE(playBattleSoundAtPos(Pos3D(1, 1, 1), nullptr, -1));
    EXPECT_EQ(getFocusFaction(), nullptr);
    Entity& unit = *addUnit().get();
    WorldTestAccess::place(unit, Pos3D(0, 0, 0));
    EXPECT_TRUE(isEntityVisibleInView(unit));
    EXPECT_TRUE(isPosVisibleInView(Pos3D(0, 0, 0)));
    EXPECT_EQ(flickerNoise(Pos2D(3, 4)), 0.0f);

    // Facts of a definition: none to read.
    holder.addAbility(definition);
    EXPECT_EQ(holder.countAbility(0), 0);
    EXPECT_FALSE(holder.hasTriggerType(5));
    EXPECT_FALSE(holder.hasPropRoundTrigger());
    EXPECT_FALSE(holder.getAbilities()[0]->isDestroyCountReached());

    // The record: no particles make it busy, a walk is interrupted without a message strip,
    // the view has no focus to follow, and the battle ends without logs to delete.
    BattleScape& record = newBattle();
    EXPECT_FALSE(record.isBusy());
    record.addState(std::make_unique<BattleState>());
    struct Walk : BattleState {
        int getType() const override { return STATE_ENTITY_MOVE; }
    };
    record.addState(std::make_unique<Walk>());
    EXPECT_TRUE(record.interruptMove());
    record.requestViewLevel(unit);
    EXPECT_EQ(record.viewLevel, unit.getTopLevel());
    battle_.reset();
    battleScape = nullptr;

    // An instance saved without facts reads back without its definition, noted as missing.
    // Two holders naming it note it once (it was noted once a reference).
    std::stringstream form;
    holder.serialize(form);
    holder.serialize(form);
    SpecialAbilities read(form), again(form);
    EXPECT_TRUE(form.good());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.getAbilities()[0]->data, nullptr);
    EXPECT_EQ(missingDataObjects, std::vector<std::string>{""});

    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_TRUE(hooks.shown.empty() && hooks.direct.empty() && hooks.combat.empty());
}

}  // namespace
