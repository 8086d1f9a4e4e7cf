// The shipped abilities of the medi-kit, the scanners, the psionics, the artillery and the
// signal beacon as the shipped datasets define them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "abilities/special_ability.h"
#include "data/data_loaders.h"
#include "data/item_data.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "support/log_capture.h"
#include "support/shipped_content.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/world_objects.h"

namespace {

// Reads ability and item records from the compendiums and compares them with expected tags and
// effect types. ability() finds a record by tag and effectTypes() reduces its effects to a plain
// list of numbers, so a whole ability can be checked with one comparison. The tests change no
// record.
class ShippedEffectsTest : public ShippedContentTest {
protected:
    void TearDown() override {
        scorekeeper.reset();
        ShippedContentTest::TearDown();
    }
    // Returns the first record with the tag, still owned by the compendium, or null when there is
    // none, so a caller has to check before using it.
    static const SpecialAbilityData* ability(const std::string& tag) {
        for (const auto& a : specialAbilityCompendium)
            if (a->tag == tag) return a.get();
        return nullptr;
    }
    // Order and duplicates are kept, so comparing with an expected list also fixes how many
    // effects there are and in which sequence.
    static std::vector<int> effectTypes(const SpecialAbilityData& a) {
        std::vector<int> types;
        for (const auto& e : a.effects) types.push_back(e->effectType);
        return types;
    }
};

TEST_F(ShippedEffectsTest, AbilitiesUseTheirEffectFamilies) {
    const struct {
        const char* tag;
        std::vector<int> effects;
    } rows[] = {{"SA_MEDKIT", {SA_EFFECT_OPEN_MEDKIT}},
                {"SA_MED_HEAL", {SA_EFFECT_MED_HEAL}},
                {"SA_MED_STIM", {SA_EFFECT_MED_STIMULANT}},
                {"SA_MED_PAIN", {SA_EFFECT_MED_PAINKILLER}},
                {"SA_SCANNER", {SA_EFFECT_SCANNER}},
                {"SA_SCANNER_LR", {SA_EFFECT_SCANNER}},
                {"SA_MIND_PROBE", {SA_EFFECT_MIND_PROBE}},
                {"SA_PSI_PANIC", {SA_EFFECT_PANIC_ATTACK}},
                {"SA_ARTILLERY", {SA_EFFECT_PROJ_RAIN}},
                {"SA_BEACON_DOWN", {SA_EFFECT_END_MISSION, SA_EFFECT_SCORE}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        const SpecialAbilityData* a = ability(row.tag);
        // Ends the test on a missing tag, since the next line dereferences the pointer. The
        // lookups after the loop rely on this too.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(effectTypes(*a), row.effects);
    }
    const SpecialAbilityData* scan = ability("SA_SCANNER");
    EXPECT_EQ(scan->effects[0]->range.max, 9) << "a frame of 21 cells";
    const SpecialAbilityEffect& rain = *ability("SA_ARTILLERY")->effects[0];
    ASSERT_NE(rain.item, nullptr);
    EXPECT_EQ(rain.item->tag, "Artillery Shell");
    EXPECT_GE(rain.item->projectileParticle, 0);
}

// The shipped syringe's ability was tagged without "Syringe" as the score spells it, so
// "Syringes Tested" could never be reached.
TEST_F(ShippedEffectsTest, TheShippedSyringesAbilityCountsAsATestedSyringe) {
    const ItemData* syringe = nullptr;
    // The search runs to the end without a break, so of two items with this tag the later one
    // would be tested.
    for (const auto& it : itemCompendium)
        if (it->tag == "Adrenal Syringe") syringe = it.get();
    ASSERT_NE(syringe, nullptr);
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(syringe->specialAbilities.empty());
    for (const SpecialAbilityData* a : syringe->specialAbilities) {
        EXPECT_NE(a->tag.find("Syringe"), std::string::npos) << a->tag;
        for (int type : effectTypes(*a)) EXPECT_EQ(type, SA_EFFECT_MOD_ENT) << "the score counts MOD effects";
    }
}

}  // namespace
