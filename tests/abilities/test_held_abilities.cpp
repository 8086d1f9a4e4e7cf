/*
 * Checks the lists of abilities that units, items and props hold: their use counters, the items a
 * use consumes, the limits that remove an ability or destroy its holder, and the saved form.
 * Helpers create a holder from a new kind carrying the wanted definitions, and the tests then act
 * on the instances in the holder's list. Using and limiting are separate steps: markUsed counts
 * and consumes, while applyUseLimits acts on the count afterwards. Either step can destroy the
 * object that owns the instance, so the tests follow holders by handle. The saving tests write a
 * list to bytes, read it back whole, cut or altered, and inspect both the list and the state of
 * the stream.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "abilities/use_limits.h"
#include "ability_world_fixture.h"
#include "data/prop_data.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

using ::testing::ElementsAre;

namespace {

// The helpers make a separate kind for every holder, so abilities given to one do not show up on
// another. The growing size of the compendium is part of the new tag and keeps tags apart.
class HeldAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        body = biped();
    }

    /// A unit whose kind holds the definitions, standing nowhere.
    Entity& unitHolding(const std::vector<SpecialAbilityData*>& list) {
        EntityData* kind = entity("Kind" + std::to_string(entityCompendium.size()), "Kind", body.race);
        kind->specialAbilities = list;
        return newUnit(kind);
    }
    Item& itemHolding(const std::vector<SpecialAbilityData*>& list) {
        ItemData* kind = item("Thing" + std::to_string(itemCompendium.size()), ITEM_GE);
        // The definitions go on the kind before the item is made from it, so that the new item
        // starts out holding them.
        kind->specialAbilities = list;
        return newItem(kind);
    }
    Prop& propHolding(const std::vector<SpecialAbilityData*>& list) {
        PropData& kind = addRecord(propCompendium, "Crate" + std::to_string(propCompendium.size()));
        kind.specialAbilities = list;
        return *WorldFactories::createProp(&kind).get();
    }
    /// An item of its own kind, carried in the slot.
    Item& carried(Entity& unit, const std::string& name, const InvSlotData* slot) {
        // The tag is numbered, so two items called "Kit" can have separate kinds; the name set
        // below stays plain because the consume conditions are written with the plain word.
        ItemData* kind = item(name + std::to_string(itemCompendium.size()), ITEM_GE);
        kind->name = name;
        Item& it = newItem(kind);
        WorldTestAccess::carry(unit, it, slot);
        return it;
    }

    // A null list gives an empty vector, so callers can pass on a holder's list without checking
    // whether it still has one. An instance without a definition shows as "-".
    static std::vector<std::string> tags(const SpecialAbilities* list) {
        std::vector<std::string> out;
        if (list)
            for (const auto& a : list->getAbilities()) out.push_back(a->data ? a->data->tag : "-");
        return out;
    }
    static std::string form(const SpecialAbilities& list) {
        std::ostringstream out;
        list.serialize(out);
        return out.str();
    }

    Biped body;
};

// ---- The edge cases of held abilities, one row each.

enum HolderKind { UNIT, ITEM, PROP };
// REMOVED means that L is gone but its holder lives on; DESTROYED means that the holder itself is
// gone.
enum Outcome { KEPT, REMOVED, DESTROYED };

/// A holder of [L, others...], L with the two limits: uses by events only count; each use by
/// hand counts and then applies the limits.
struct LimitRow {
    const char* name;
    HolderKind holder;
    // Zero switches a limit off: the first row makes five uses by hand with both at zero and keeps
    // its ability.
    int destroyCount, removeCount;
    // How many further instances, all of definition A, follow L in the list.
    int others;
    // The uses by events are made first, then those by hand.
    int eventUses, manualUses;
    Outcome outcome;
    int useCount;  ///< of L, while it is kept
};

// The limits look at the total count. In the last row two events bring it to 2 and one use by hand
// to 3, which reaches the remove limit of 3, so L goes and the one other ability stays. With
// destroy 3 and remove 2, two uses by hand reach only the remove limit, so the item survives. When
// both are reached at once, destruction wins.
const LimitRow kLimitRows[] = {
    {"no limits: uses never destroy", UNIT, 0, 0, 0, 0, 5, KEPT, 5},
    {"destroy 2: events alone leave the holder", UNIT, 2, 0, 0, 3, 0, KEPT, 3},
    {"destroy 2: a use by hand after two events destroys", UNIT, 2, 0, 0, 2, 1, DESTROYED, 0},
    {"destroy 2: one use by hand is not enough", ITEM, 2, 0, 0, 0, 1, KEPT, 1},
    {"destroy 2: the second use by hand destroys an item", ITEM, 2, 0, 0, 0, 2, DESTROYED, 0},
    {"both limits reached: destruction only (unit)", UNIT, 1, 1, 1, 0, 1, DESTROYED, 0},
    {"both limits reached: destruction only (item)", ITEM, 2, 2, 0, 1, 1, DESTROYED, 0},
    {"remove 1: the instance goes, and the list with it", UNIT, 0, 1, 0, 0, 1, REMOVED, 0},
    {"remove 1 among others: the others stay", PROP, 0, 1, 2, 0, 1, REMOVED, 0},
    {"remove 1 on a prop alone: its list goes", PROP, 0, 1, 0, 0, 1, REMOVED, 0},
    {"remove 2 before destroy 3: removed", ITEM, 3, 2, 0, 0, 2, REMOVED, 0},
    {"remove 3: events count towards it", UNIT, 0, 3, 1, 2, 1, REMOVED, 0},
};

// Gathers the handwritten cases and one case per limit row in a single list and only then runs
// them, each under its own trace name. The cases share the definitions A, B and C, so none of them
// may alter these.
TEST_F(HeldAbilityTest, EdgeCases) {
    SpecialAbilityData* A = define("A", SA_TRIGGER_MOVE);
    SpecialAbilityData* B = define("B", SA_TRIGGER_DEATH);
    SpecialAbilityData* C = define("C", SA_TRIGGER_PROP_HIT);
    struct Case {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Case> cases = {
        {"a new instance: no uses, never used, made this round",
         [&] {
             // The round is set before the list is built, because both the instance and the list
             // take their stamp from it at that moment.
             battle().round = 3;
             SpecialAbilities list({A});
             const SpecialAbility& a = *list.getAbilities()[0];
             EXPECT_EQ(a.useCount, 0);
             EXPECT_EQ(a.lastUsedRound, -999);
             EXPECT_EQ(a.createdRound, 3);
             EXPECT_EQ(list.getRoundStamp(), 3);
         }},
        {"counters after a use in round 5",
         [&] {
             SpecialAbilities list({A});
             battle().round = 5;
             list.getAbilities()[0]->markUsed();
             EXPECT_EQ(list.getAbilities()[0]->useCount, 1);
             EXPECT_EQ(list.getAbilities()[0]->lastUsedRound, 5);
             // The running loop sets the round to 0 before each case, so this list was made in
             // round 0; using it in round 5 must leave that stamp alone.
             EXPECT_EQ(list.getAbilities()[0]->createdRound, 0);
         }},
        {"take at the front and at the back",
         [&] {
             for (bool atFront : {true, false}) {
                 SpecialAbilities own({A, B}), other({C});
                 // The count of 4 marks this instance. Finding it again at index 0 or 2 shows that
                 // the instance moved with its counters rather than being made anew from its
                 // definition.
                 other.getAbilities()[0]->useCount = 4;
                 own.takeAbilities(other, atFront);
                 EXPECT_EQ(tags(&own), atFront ? (std::vector<std::string>{"C", "A", "B"})
                                               : (std::vector<std::string>{"A", "B", "C"}));
                 EXPECT_TRUE(other.empty());
                 EXPECT_EQ(own.getAbilities()[atFront ? 0 : 2]->useCount, 4);
                 // What the list knows about its trigger types must take in the abilities it
                 // received, not just those it was built with.
                 EXPECT_TRUE(own.hasTriggerType(SA_TRIGGER_PROP_HIT));
             }
         }},
        {"consumption: both hands match, only the primary hand's item goes",
         [&] {
             SpecialAbilityData* heal = define("Heal", SA_TRIGGER_ENT_MANIP);
             heal->triggerConditions.push_back(
                 {SA_CONDITION_E_HELD_ITEM_CONSUME, "", COMPARISON_EQUAL, "Kit"});
             Entity& medic = unitHolding({heal});
             Item& right = carried(medic, "Kit", body.rightHand);
             Item& left = carried(medic, "Kit", body.leftHand);
             const Handle<Item> r = right.getHandle(), l = left.getHandle();
             // One condition consumes one item. Both hands hold a Kit, the right hand is tried
             // first, and the left one is therefore left alone.
             medic.getSpecialAbilities()->getAbilities()[0]->markUsed(medic.getHandle());
             EXPECT_EQ(r.get(), nullptr);
             EXPECT_EQ(l.get(), &left);
         }},
        {"consumption: the secondary hand when the primary does not match; none without a match",
         [&] {
             SpecialAbilityData* brew = define("Brew", SA_TRIGGER_ENT_MANIP);
             brew->triggerConditions.push_back(
                 {SA_CONDITION_E_HELD_ITEM_CONSUME, "", COMPARISON_EQUAL, "Herb"});
             brew->triggerConditions.push_back(
                 {SA_CONDITION_E_HELD_ITEM_CONSUME, "", COMPARISON_EQUAL, "Salt"});
             Entity& cook = unitHolding({brew});
             const Handle<Item> knife = carried(cook, "Knife", body.rightHand).getHandle();
             const Handle<Item> herb = carried(cook, "Herb", body.leftHand).getHandle();
             const Handle<Item> pack = carried(cook, "Herb", body.belt).getHandle();
             // The Herb condition passes over the knife in the right hand and takes the herb in
             // the left. The Salt condition then finds nothing to take, which neither undoes the
             // use nor logs an error; the use still counts once, not once per condition.
             cook.getSpecialAbilities()->getAbilities()[0]->markUsed(cook.getHandle());
             EXPECT_EQ(herb.get(), nullptr);
             EXPECT_NE(knife.get(), nullptr);
             EXPECT_NE(pack.get(), nullptr);  // not in a hand
             EXPECT_EQ(cook.getSpecialAbilities()->getAbilities()[0]->useCount, 1);
         }},
        {"consumption: a use without a user consumes nothing",
         [&] {
             SpecialAbilityData* eat = define("Eat", SA_TRIGGER_ITEM_NEW_ROUND);
             eat->triggerConditions.push_back(
                 {SA_CONDITION_E_HELD_ITEM_CONSUME, "", COMPARISON_NOT_EQUAL, ""});
             Item& food = itemHolding({eat});
             // No user is given, so there are no hands to search, yet the use is counted all the
             // same.
             food.getSpecialAbilities()->getAbilities()[0]->markUsed();
             EXPECT_EQ(food.getSpecialAbilities()->getAbilities()[0]->useCount, 1);
         }},
    };
    for (const LimitRow& row : kLimitRows) {
        // The case runs after this loop has ended, so the row is copied into it; the fixture and
        // the definitions outlive the run and are captured by reference.
        cases.push_back({row.name, [&, row] {
                             SpecialAbilityData* L = define(std::string("L") + row.name, SA_TRIGGER_ENT_MANIP,
                                                            row.destroyCount, row.removeCount);
                             std::vector<SpecialAbilityData*> list{L};
                             for (int i = 0; i < row.others; ++i) list.push_back(A);
                             // Exactly one of these three pointers is set, according to the row's
                             // holder.
                             Entity* unit = row.holder == UNIT ? &unitHolding(list) : nullptr;
                             Item* it = row.holder == ITEM ? &itemHolding(list) : nullptr;
                             Prop* prop = row.holder == PROP ? &propHolding(list) : nullptr;
                             // The raw pointers above may dangle once a limit destroys the holder,
                             // so everything from here on goes through handles. The two kinds not
                             // in use get empty handles.
                             const Handle<Entity> hu = unit ? unit->getHandle() : Handle<Entity>();
                             const Handle<Item> hi = it ? it->getHandle() : Handle<Item>();
                             const Handle<Prop> hp = prop ? prop->getHandle() : Handle<Prop>();
                             // Looks the list up anew on each call, because removing the last
                             // ability takes the whole list with it. Null can thus mean a holder
                             // without a list or no holder at all.
                             auto listOf = [&]() -> SpecialAbilities* {
                                 if (Entity* u = hu.get()) return u->getSpecialAbilities();
                                 if (Item* i = hi.get()) return i->getSpecialAbilities();
                                 if (Prop* p = hp.get()) return p->getSpecialAbilities();
                                 return nullptr;
                             };
                             // This pointer is good only while L exists. The rows are laid out so
                             // that a limit is first met on the last use by hand; a row with more
                             // uses than that would go on using an instance that is gone.
                             SpecialAbility* instance = listOf()->getAbilities()[0].get();
                             // Limits are not applied here, which is why three events against a
                             // destroy limit of 2 leave the unit alive with a count of 3.
                             for (int i = 0; i < row.eventUses; ++i) instance->markUsed(hu);
                             for (int i = 0; i < row.manualUses; ++i) {
                                 instance->markUsed(hu);
                                 applyUseLimits(*instance, hp, hu, hi);
                             }
                             const bool alive = hu.get() || hi.get() || hp.get();
                             EXPECT_EQ(alive, row.outcome != DESTROYED);
                             // Leaves only this case; the loop goes on with the next one.
                             if (!alive) return;
                             const std::vector<std::string> held = tags(listOf());
                             // The comparison adds 1 when L is kept. With two others, a removed L
                             // leaves 2 + 0 = 2 abilities; with no others, a kept L gives 0 + 1 =
                             // 1.
                             EXPECT_EQ(held.size(), static_cast<size_t>(row.others) + (row.outcome == KEPT));
                             // A holder must have no list at all rather than an empty one, and
                             // must have a list whenever something is left in it.
                             EXPECT_EQ(listOf() == nullptr, held.empty());
                             // For the other outcomes the instance no longer exists, so its
                             // counter must not be read.
                             if (row.outcome == KEPT) {
                                 EXPECT_EQ(instance->useCount, row.useCount);
                             }
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change the shared round, so each one starts again from 0.
        battle().round = 0;
        c.run();
    }
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// A use that consumed the item holding the ability went on reading the freed instance for the
// next condition (seen by the sanitizer build).
TEST_F(HeldAbilityTest, ConsumingTheHolderOfTheAbilityLeavesTheOtherConditionsWorking) {
    SpecialAbilityData* quaff = define("Quaff", SA_TRIGGER_USE_ON_ENT);
    // The order matters: the first condition destroys the potion, and with it the instance being
    // used, before the second condition is handled.
    for (const char* consumed : {"Potion", "Salt"})
        quaff->triggerConditions.push_back(
            {SA_CONDITION_E_HELD_ITEM_CONSUME, "", COMPARISON_EQUAL, consumed});
    // The drinker holds no ability itself; the only one in play belongs to the potion in the right
    // hand.
    Entity& drinker = unitHolding({});
    ItemData* potionKind = item("Potion", ITEM_GE);
    potionKind->specialAbilities = {quaff};
    Item& potion = newItem(potionKind);
    WorldTestAccess::carry(drinker, potion, body.rightHand);
    const Handle<Item> held = potion.getHandle();
    const Handle<Item> salt = carried(drinker, "Salt", body.leftHand).getHandle();
    potion.getSpecialAbilities()->getAbilities()[0]->markUsed(drinker.getHandle());
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(salt.get(), nullptr) << "the second condition still consumes its item";
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// ---- Saved forms.

TEST_F(HeldAbilityTest, RandomListsSaveLoadSaveIdentically) {
    const std::vector<SpecialAbilityData*> kinds = {
        define("Glow", SA_TRIGGER_MOVE), define("Burn", SA_TRIGGER_DEATH),
        define("Hum", SA_TRIGGER_ITEM_NEW_ROUND), define("Ward", SA_TRIGGER_PROP_NEW_RND_E)};
    // Every pass reseeds the generator, so a failing seed named in the trace reproduces its list
    // by itself.
    for (int seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(seed);
        randomGen.seed(seed);
        auto draw = [](int lo, int hi) {
            return randomGen.randInt(static_cast<float>(lo), static_cast<float>(hi));
        };
        // Drawn before the list is built, since the list takes its round stamp from the current
        // round.
        battle().round = draw(0, 40);
        SpecialAbilities list;
        // Zero is among the possible counts, so empty lists are saved and loaded too.
        const int count = draw(0, 6);
        for (int i = 0; i < count; ++i) {
            list.addAbility(kinds[static_cast<size_t>(draw(0, 3))]);
            SpecialAbility& a = *list.getAbilities().back();
            a.createdRound = draw(0, 40);
            a.useCount = draw(0, 9);
            // One branch keeps -999, the mark of an ability that was never used, so negative
            // values pass through the saved form as well.
            a.lastUsedRound = draw(0, 1) ? -999 : draw(0, 40);
        }
        const std::string saved = form(list);
        std::istringstream in(saved);
        SpecialAbilities loaded(in);
        // Has to come before the peek, which sets the end-of-file bit when the input is used up,
        // after which good() would be false.
        ASSERT_TRUE(in.good());
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
        ASSERT_EQ(form(loaded), saved);
        EXPECT_EQ(tags(&loaded), tags(&list));
        EXPECT_EQ(loaded.getRoundStamp(), list.getRoundStamp());
        for (size_t i = 0; i < list.size(); ++i) {
            // Compares pointers: the loaded instance must refer to the very same definition, not
            // to an equal one.
            EXPECT_EQ(loaded.getAbilities()[i]->data, list.getAbilities()[i]->data);
            EXPECT_EQ(loaded.getAbilities()[i]->lastUsedRound, list.getAbilities()[i]->lastUsedRound);
        }
        // Only "Hum" has the item round trigger, so the answer varies with the kinds drawn and has
        // to be right again after loading.
        EXPECT_EQ(loaded.hasItemRoundTrigger(), list.hasItemRoundTrigger());
    }
    EXPECT_TRUE(missingDataObjects.empty());
}

// A saved list names more instances than its bytes hold: the load must fail without reading past
// the form or keeping the instances it did read.
TEST_F(HeldAbilityTest, InstanceCountPastTheDataFailsTheLoadCleanly) {
    SpecialAbilityData* glow = define("Glow", SA_TRIGGER_MOVE);
    battle().round = 2;
    SpecialAbilities list({glow, glow});
    const std::string saved = form(list);
    // Swaps the first four bytes, which hold the count, and leaves the rest of the form as it was.
    auto withCount = [&](uint32_t count) {
        std::ostringstream out;
        writeLE32(out, count);
        return out.str() + saved.substr(4);
    };
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"one more than held", withCount(3)},
        {"a million", withCount(1000000)},
        {"the largest count", withCount(0xFFFFFFFFu)},
        {"nothing after the count", withCount(2).substr(0, 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.bytes);
        SpecialAbilities loaded(in);
        EXPECT_TRUE(in.fail());
        EXPECT_TRUE(loaded.empty());
    }
    // Tries every shorter prefix, from no bytes at all to all but the last. The longest ones
    // contain both instances whole and lack only part of the stamp, and even then the list must
    // come out empty.
    for (size_t length = 0; length < saved.size(); ++length) {
        std::istringstream cut(saved.substr(0, length));
        SpecialAbilities partial(cut);
        EXPECT_TRUE(cut.fail()) << length;
        EXPECT_TRUE(partial.empty()) << length;
    }
    // A tag cut off in the middle must fail the stream and not be noted as a definition that is
    // missing.
    EXPECT_TRUE(missingDataObjects.empty());
}

TEST_F(HeldAbilityTest, UnknownTagFailsTheLoadAfterTheForm) {
    SpecialAbilityData* glow = define("Glow", SA_TRIGGER_MOVE);
    SpecialAbilityData* hum = define("Hum", SA_TRIGGER_ITEM_NEW_ROUND);
    // Writes the form by hand: the count, a flag, the id, the tag, three counters and the list's
    // stamp. The order has to match what the loading constructor reads.
    auto oneInstance = [](uint32_t id, const std::string& tag) {
        std::ostringstream out;
        writeLE32(out, uint32_t{1});
        writeBinary(out, true);
        writeLE32(out, id);
        writeString(out, tag);
        for (int32_t v : {4, 2, 3, 7}) writeLE32(out, v);  // created, uses, last used, stamp
        return out.str();
    };
    // Found by its tag when the id moved; the ids are only a shortcut.
    std::istringstream moved(oneInstance(0, "Hum"));
    SpecialAbilities byTag(moved);
    ASSERT_TRUE(moved.good());
    EXPECT_EQ(byTag.getAbilities()[0]->data, hum);
    EXPECT_TRUE(byTag.hasItemRoundTrigger());
    // True means that nothing is missing. It is asked before "Gone" is loaded, since that tag
    // turns the answer to false.
    EXPECT_TRUE(reportMissingDataObjects());

    // A tag the definitions lack: the form reads to its end, the first definition stands in,
    // and the missing tag fails the load of the save.
    std::istringstream gone(oneInstance(1, "Gone"));
    SpecialAbilities missing(gone);
    ASSERT_TRUE(gone.good());
    EXPECT_EQ(gone.peek(), std::char_traits<char>::eof());
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing.getAbilities()[0]->data, glow);
    // The counters and the stamp come from the bytes even though the definition was not found,
    // which shows that the reader kept its place after the unknown tag.
    EXPECT_EQ(missing.getAbilities()[0]->useCount, 2);
    EXPECT_EQ(missing.getRoundStamp(), 7);
    // Named by a second holder, it is noted once: the load reports a missing record once.
    std::istringstream goneAgain(oneInstance(1, "Gone"));
    SpecialAbilities missingAgain(goneAgain);
    EXPECT_THAT(missingDataObjects, ElementsAre("Gone"));
    EXPECT_FALSE(reportMissingDataObjects());
}

}  // namespace
