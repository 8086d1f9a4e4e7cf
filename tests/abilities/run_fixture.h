#pragma once
// Ability runs on a small battlefield: effects recorded instead of done, abilities and effects
// made in code, two soldiers and a few items.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "abilities/ability_run.h"
#include "abilities/effects/effect_dispatch.h"
#include "abilities/trigger_dispatch.h"
#include "ability_world_fixture.h"
#include "support/battle_map.h"
#include "world/items/item.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

/// One effect that a recorder saw run.
struct RanEffect {
    int type;
    Handle<Entity> actor;
    EffectObjects objects;
    std::vector<Handle<Item>> pickedItems;  ///< what the effect's own conditions picked
    std::string messageText;
};

/// A 4 x 4 x 2 floor: Alice (primary hand: a potion) at (1, 1, 0), Bob at (2, 1, 0).
class RunTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        map_ = std::make_unique<TestBattleMap>();
        map_->build({{"....", "....", "....", "...."}, {"....", "....", "....", "...."}});
        body_ = biped("Human", 9, 6);
        alice = newUnit(entity("Alice", "Alice", body_.race)).getHandle();
        bob = newUnit(entity("Bob", "Bob", body_.race)).getHandle();
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(2, 1, 0), false);
    }

    void TearDown() override {
        resetEffectHandlers();
        AbilityWorldTest::TearDown();
    }

    /// Records every run of the type and answers `outcome`; `then` runs after the record.
    void record(int type, EffectOutcome outcome = EffectOutcome::PERFORMED,
                std::function<void(EffectRun&)> then = nullptr) {
        setEffectHandler(type, [this, outcome, then](EffectRun& run) {
            ran.push_back({run.effect.effectType, run.ability.actor, run.objects, run.itemTargets.items,
                           run.ability.messageText});
            if (then) then(run);
            return outcome;
        });
    }

    /// The types the recorders saw, in order.
    std::vector<int> ranTypes() const {
        std::vector<int> types;
        for (const RanEffect& r : ran) types.push_back(r.type);
        return types;
    }

    static SpecialAbilityEffect& addEffect(SpecialAbilityData* a, int type,
                                           int contingency = SA_CONTINGENCY_NONE, int weight = 0) {
        a->effects.push_back(std::make_unique<SpecialAbilityEffect>());
        SpecialAbilityEffect& e = *a->effects.back();
        e.effectType = type;
        e.contingency = contingency;
        e.weight = weight;
        return e;
    }

    /// A condition on the unit the effect runs on that passes for Alice's kind and no other.
    static void passOnAlice(SpecialAbilityEffect& e, bool passes) {
        addCondition(
            e.conditions, e.groupEnds,
            SpecialAbilityCondition{SA_CONDITION_E_TAG, "", COMPARISON_EQUAL, passes ? "Alice" : "Nobody"});
    }

    static void addItemCondition(SpecialAbilityEffect& e, const std::string& name) {
        addCondition(e.conditions, e.groupEnds,
                     SpecialAbilityCondition{SA_CONDITION_I_NAME, "", COMPARISON_EQUAL, name});
    }

    /// A list of one record per definition, with the actor.
    static TriggeredAbilityList listOf(std::vector<const SpecialAbilityData*> abilities,
                                       Handle<Entity> actor) {
        TriggeredAbilityList list;
        for (const SpecialAbilityData* a : abilities) {
            auto r = std::make_unique<TriggeredAbility>();
            r->data = a;
            r->actor = actor;
            list.push_back(std::move(r));
        }
        return list;
    }

    /// Runs the abilities as Alice's MOVE abilities on Alice.
    bool runOnAlice(std::vector<const SpecialAbilityData*> abilities, int quiet = 0) {
        TriggeredAbilityList list = listOf(abilities, alice);
        return checkTriggers(list, SA_TRIGGER_MOVE, alice, Handle<Prop>(), Handle<Item>(), nullptr, quiet);
    }

    static TriggerEvent byActor(Handle<Entity> actor) {
        TriggerEvent e;
        e.actor = actor;
        return e;
    }

    /// A unit of its own kind holding the abilities, standing at `at`.
    Handle<Entity> unitHolding(const std::string& tag, std::vector<SpecialAbilityData*> abilities,
                               const Pos3D& at) {
        EntityData* kind = entity(tag, tag, body_.race);
        kind->specialAbilities = std::move(abilities);
        const Handle<Entity> h = newUnit(kind).getHandle();
        h->changePos(at, false);
        return h;
    }

    Item& holdItem(Handle<Entity> unit, const std::string& name, const InvSlotData* slot) {
        Item& it = newItem(item(name, ITEM_GE));
        WorldTestAccess::carry(*unit.get(), it, slot);
        return it;
    }

    Item& layItem(const std::string& name, const Pos3D& at) {
        Item& it = newItem(item(name, ITEM_GE));
        EXPECT_TRUE(it.moveToCell(at, 0, -1));
        return it;
    }

    std::unique_ptr<TestBattleMap> map_;
    Biped body_{};
    Handle<Entity> alice, bob;
    std::vector<RanEffect> ran;
};
