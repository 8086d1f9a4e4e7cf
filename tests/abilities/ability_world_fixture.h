#pragma once
// Ability tests on the battle world: the shared world fixture with the abilities' own entries
// of the battle hooks installed over its fakes, a battle in round 0, the three item places every
// item is compared with, and ability definitions and conditions made in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "abilities/ability_hooks.h"
#include "abilities/special_ability.h"
#include "support/world_fixture.h"
#include "world/unit_records.h"

class AbilityWorldTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        specialAbilityCompendium.clear();
        installAbilityHooks();
        groundSlotRecord = slot("Ground");
        chamberSlotRecord = slot("ITEM_CHAMBER");
        armorSlotRecord = slot("ENTITY_ARMOR");
        newBattle();
    }

    void TearDown() override {
        WorldTest::TearDown();
        specialAbilityCompendium.clear();
    }

    /// A definition in the compendium (its id is its index) with its two use limits.
    static SpecialAbilityData* define(const std::string& tag, int triggerType, int destroyCount = 0,
                                      int removeCount = 0) {
        auto a = std::make_unique<SpecialAbilityData>();
        a->id = static_cast<int>(specialAbilityCompendium.size());
        a->tag = a->name = tag;
        a->triggerType = triggerType;
        a->DESTROY_COUNT = destroyCount;
        a->REMOVE_COUNT = removeCount;
        specialAbilityCompendium.push_back(std::move(a));
        return specialAbilityCompendium.back().get();
    }

    /// Appends a condition to a trigger or effect condition list, a group of its own.
    static void addCondition(std::vector<SpecialAbilityCondition>& list, std::vector<int>& groupEnds,
                             const SpecialAbilityCondition& c) {
        list.push_back(c);
        groupEnds.push_back(static_cast<int>(list.size()));
    }
};
