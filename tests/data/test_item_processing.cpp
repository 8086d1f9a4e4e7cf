/*
 * Runs small item tables through DataLoaders::processItems and checks the links it makes between
 * records that were loaded separately. The fixture first loads the data that items refer to, then
 * builds each item line from the real Detonator row, so a test spells out just the columns it
 * cares about. process() loads the text and runs the pass, giving back the fatal message, or an
 * empty string when the pass completes. Results are then read from the global compendiums, the
 * captured log, or the effect objects queued in the pending lists before the pass.
 */
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "unit_fixture.h"

namespace {

class ItemProcessingTest : public UnitDataTest {
protected:
    void SetUp() override {
        UnitDataTest::SetUp();
        loadBeforeItems();
        // The split Detonator row is a template that already has valid values in the columns a
        // test leaves alone.
        base = fixtureFields(objects("items.xt"), "Detonator");
    }
    /// An item line of a type with an ammunition root (column 15).
    std::string item(const std::string& tag, const std::string& type, const std::string& root = "-",
                     std::map<int, std::string> more = {}) {
        // These three columns are set last, so they win over entries with the same keys in more.
        more[0] = tag;
        more[2] = type;
        more[15] = root;
        return line(base, more);
    }
    std::vector<int> ammoOf(const std::string& tag) {
        // The index is cast to size_t, so a negative one would become huge and at() would throw
        // instead of reading outside the vector.
        return itemCompendium.at(static_cast<size_t>(getCompendiumIndex(itemCompendium, tag)))
            ->compatibleAmmo;
    }
    std::string process(const std::string& text) {
        load(DataLoaders::loadItems, text);
        // Items must be loaded before this pass, since it matches them against each other. Load
        // errors are not returned here; just a fatal error from processItems is.
        return fatalOf([] { DataLoaders::processItems(); });
    }

    std::vector<std::string> base;
    // Built when the fixture is constructed, before SetUp fills base, so it has to read the row
    // itself. Tests append it because processItems ends in a fatal error when no Detonator item
    // exists.
    const std::string detonator = line(fixtureFields(objects("items.xt"), "Detonator"));
};

TEST_F(ItemProcessingTest, AmmoRootsMatchAmmunitionTagsBySubstring) {
    // The expected lists hold item positions in this text: Gun is 0, clipA 1, Xclip 2, Aclipz 3,
    // CLIP 4, clipGE 5, Any 6, Self_clip 7, Dash 8 and the Detonator 9. Inserting an item in the
    // middle shifts them.
    std::string text = item("Gun", "WE", "clip") + item("clipA", "AM") + item("Xclip", "AM") +
                       item("Aclipz", "AM") + item("CLIP", "AM") + item("clipGE", "GE") +
                       item("Any", "WE", "") + item("Self_clip", "AM", "clip") + item("Dash", "WE", "-x") +
                       detonator;
    ASSERT_EQ(process(text), "");
    // Start, end and middle match; another case and items that are not AM do not.
    EXPECT_EQ(ammoOf("Gun"), (std::vector<int>{1, 2, 3, 7}));
    // An empty root is held by every tag.
    EXPECT_EQ(ammoOf("Any"), (std::vector<int>{1, 2, 3, 4, 7}));
    // An AM item with a root is not left out of its own list: Self_clip is 7 and contains "clip".
    EXPECT_EQ(ammoOf("Self_clip"), (std::vector<int>{1, 2, 3, 7}));
    // The root "-x" gives no ammo and no error either, unlike the unmatched root "shell" in the
    // next test.
    EXPECT_TRUE(ammoOf("Dash").empty());
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(ItemProcessingTest, RootWithoutAmmunitionIsAnError) {
    // An unmatched root is logged but does not stop the pass, so the fatal text stays empty.
    ASSERT_EQ(process(item("Gun", "WE", "shell") + detonator), "");
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{
                  "Gun could not find any ID for ammo with root (shell) | GM::processItems()"}));
}

TEST_F(ItemProcessingTest, ArmableFusesClearTheirExplosionsFlag) {
    // FRAG is named by a PRIME charge and an IMPACT grenade; FLASH only by an IMPACT grenade.
    std::string text = item("Charge", "GR", "-", {{43, "FRAG"}, {44, "PRIME"}}) +
                       item("Pop", "GR", "-", {{43, "FRAG"}, {44, "IMPACT"}}) +
                       item("Bang", "GR", "-", {{43, "FLASH"}, {44, "IMPACT"}}) + detonator;
    ASSERT_EQ(process(text), "");
    // Entry 0 is FRAG and entry 1 is FLASH. One PRIME item is enough to clear the flag, even
    // though Pop names FRAG with IMPACT.
    EXPECT_FALSE(explosionCompendium[0]->noFusedItem);
    EXPECT_TRUE(explosionCompendium[1]->noFusedItem);
}

TEST_F(ItemProcessingTest, MissingDetonatorIsFatal) {
    EXPECT_EQ(process(item("Gun", "WE")), "Could not find \"Detonator\" item | GM::processItems()");
    // Two messages come from one failure: the lookup logs its own error, then processItems raises
    // the fatal one.
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{"Object not found: Detonator | getCompendiumObject()"}));
}

struct EffectCase {
    const char* name;
    const char* itemName;  // "" for no ITEM value
    const char* effectType;
    const char* ammoName;  // "" for no AMMO value
    std::string fatal;
};

TEST_F(ItemProcessingTest, EffectItemsAndAmmo) {
    // Gun has root "clip", so clipA passes as its ammo and shell does not. The PROJ_ types demand
    // an SA item: Gun is WE and fails, Rain is SA and passes.
    const EffectCase cases[] = {
        {"item and compatible ammo", "Gun", "", "clipA", ""},
        {"unknown item", "Nope", "", "", "Zap specifies unknown effect item (Nope) | GM::processItems()"},
        {"shooting effect needs SA", "Gun", "PROJ_SHOOT", "",
         "Zap specifies effect item of incompatible type: Gun is WE, should be SA | GM::processItems()"},
        {"raining effect with SA", "Rain", "PROJ_RAIN", "", ""},
        {"unknown ammo", "Gun", "", "Nope", "Zap specifies unknown effect ammo (Nope) | GM::processItems()"},
        {"incompatible ammo", "Gun", "", "shell",
         "Zap specifies ammo incompatible with effect item (Gun) | GM::processItems()"},
    };
    for (const EffectCase& c : cases) {
        DataLoaders::clearDatasets();
        // The queues hold pointers to an effect local to one loop pass, so they are emptied before
        // the next case queues its own.
        clearPendingEffects();
        loadBeforeItems();
        SpecialAbilityData* zap = world.addAbility("Zap", SA_HOLDER_ITEM);
        SpecialAbilityEffect effect;
        effect.type = c.effectType;
        if (*c.itemName) {
            // The three vectors run in parallel: the same index must give the name, the ability
            // and the effect of one request, so they are pushed together.
            pendingEffectItemNames.push_back(c.itemName);
            pendingEffectItemAbilities.push_back(zap);
            pendingEffectItemEffects.push_back(&effect);
        }
        if (*c.ammoName) {
            pendingEffectAmmoNames.push_back(c.ammoName);
            pendingEffectAmmoAbilities.push_back(zap);
            pendingEffectAmmoEffects.push_back(&effect);
        }
        std::string text = item("Gun", "WE", "clip") + item("clipA", "AM") + item("shell", "AM") +
                           item("Rain", "SA") + detonator;
        EXPECT_EQ(process(text), c.fatal) << c.name;
        if (c.fatal.empty()) {
            // Cases that succeed here all name an item, so a null pointer means the request was
            // not resolved.
            ASSERT_NE(effect.item, nullptr) << c.name;
            EXPECT_EQ(effect.item->tag, c.itemName);
            if (*c.ammoName) {
                EXPECT_EQ(effect.ammo->tag, c.ammoName);
            }
        }
    }
}

// An AMMO effect value without an ITEM value used to leave a null effect item that the
// compatibility check then read through.
TEST_F(ItemProcessingTest, AmmoEffectWithoutItemIsFatal) {
    SpecialAbilityData* zap = world.addAbility("Zap", SA_HOLDER_ITEM);
    SpecialAbilityEffect effect;
    pendingEffectAmmoNames.push_back("clipA");
    pendingEffectAmmoAbilities.push_back(zap);
    pendingEffectAmmoEffects.push_back(&effect);
    // clipA does exist as an AM item, so the fatal error comes from the absent effect item and not
    // from a failed ammo lookup.
    EXPECT_EQ(process(item("clipA", "AM") + detonator),
              "Zap specifies effect ammo (clipA) without an effect item | GM::processItems()");
}

}  // namespace
