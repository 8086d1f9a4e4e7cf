// The shipped abilities at work: every effect family and every kind of event used by something
// the datasets field, and the medi-kit, the scanners, the mind probe, the Psi-Amp, the alien
// artillery and the signal beacon used by hand in the shipped sandbox battle as its display
// equips them; and the dead hand's infection as the combat log tells it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "abilities/ability_hooks.h"
#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "battlescape/battle.h"
#include "data/body_data.h"
#include "data/entity_data.h"
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "effects/particle3d_engine.h"
#include "interface/interface_hooks.h"
#include "interface/message_log.h"
#include "missions/mission_hooks.h"
#include "support/shipped_content.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/combat/entity_shoot.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

// ---- Every family used by the shipped content.

/// The kinds of event, each trigger type in exactly one.
const std::map<std::string, std::vector<int>>& triggerFamilies() {
    // Built on the first call and kept for the whole run, so callers may hold references into it.
    // A new trigger type has to be added to exactly one row, or expectPartition() fails.
    static const std::map<std::string, std::vector<int>> families = {
        {"movement",
         {SA_TRIGGER_MOVE, SA_TRIGGER_MOVE_ON_CELL, SA_TRIGGER_E_MOV_BYTHIS_E1, SA_TRIGGER_E_MOV_BYTHIS_E2,
          SA_TRIGGER_E_MOV_BY_E1, SA_TRIGGER_E_MOV_BY_E2, SA_TRIGGER_E_MOV_BYTHIS_P1,
          SA_TRIGGER_E_MOV_BYTHIS_P2, SA_TRIGGER_E_MOV_BY_P1, SA_TRIGGER_E_MOV_BY_P2,
          SA_TRIGGER_E_MOV_ONTHIS_P1, SA_TRIGGER_E_MOV_ONTHIS_P2, SA_TRIGGER_E_MOV_ON_P1,
          SA_TRIGGER_E_MOV_ON_P2, SA_TRIGGER_ENT_FELL, SA_TRIGGER_PROP_FELL, SA_TRIGGER_SPOT_ENT}},
        {"attacks and hits",
         {SA_TRIGGER_ATTACK_ENT, SA_TRIGGER_ENT_ATK_BY_MELE, SA_TRIGGER_ENT_ATK_BY_PROJ,
          SA_TRIGGER_ENT_ATTACKED, SA_TRIGGER_ENT_HIT, SA_TRIGGER_ENT_HIT_BY_MELE, SA_TRIGGER_ENT_HIT_BY_PROJ,
          SA_TRIGGER_PROP_HIT, SA_TRIGGER_PROP_HIT_OKAY}},
        {"carried melee list",
         {SA_TRIGGER_MELEE_ATK_ENT, SA_TRIGGER_MELEE_HIT_ENT, SA_TRIGGER_MELEE_HIT_ENT2,
          SA_TRIGGER_MELEE_HIT_PROP, SA_TRIGGER_MELEE_HIT_CELL, SA_TRIGGER_MELEE_KILLS_ENT,
          SA_TRIGGER_MELEE_KILLS_E2}},
        {"carried projectile list",
         {SA_TRIGGER_ITEM_FIRED, SA_TRIGGER_ITEM_FIRED2, SA_TRIGGER_PROJ_HIT_ENT, SA_TRIGGER_PROJ_HIT_ENT2,
          SA_TRIGGER_PROJ_HIT_PROP, SA_TRIGGER_PROJ_HIT_CELL, SA_TRIGGER_PROJ_HIT_OBJECT,
          SA_TRIGGER_PROJ_KILLS_ENT, SA_TRIGGER_PROJ_KILLS_ENT2}},
        {"explosions",
         {SA_TRIGGER_EXPL_HIT_ENT, SA_TRIGGER_EXPL_HIT_PROP, SA_TRIGGER_EXPL_HIT_ITEM,
          SA_TRIGGER_EXPL_HIT_CELL, SA_TRIGGER_EXPL_KILLS_ENT}},
        {"props", {SA_TRIGGER_PROP_DESTROYED}},
        {"items",
         {SA_TRIGGER_ITEM_DESTROYED, SA_TRIGGER_ITEM_FELL, SA_TRIGGER_ITEM_THROWN, SA_TRIGGER_ITEM_ACQUIRED}},
        {"deaths and kills", {SA_TRIGGER_DEATH, SA_TRIGGER_ENT_KILLS_ENT, SA_TRIGGER_KILL_ENT}},
        {"turns and rounds",
         {SA_TRIGGER_ENT_NEW_TURN, SA_TRIGGER_ENT_NEW_TURN2, SA_TRIGGER_ENT_END_TURN,
          SA_TRIGGER_PROP_NEW_ROUND, SA_TRIGGER_ITEM_NEW_ROUND}},
        {"area triggers",
         {SA_TRIGGER_ENT_NEW_TURN_E, SA_TRIGGER_ENT_NEW_TURN_P, SA_TRIGGER_ENT_NEW_TURN_I,
          SA_TRIGGER_ENT_NEW_TURN_C, SA_TRIGGER_ENT_NEW_TURN2_E, SA_TRIGGER_ENT_END_TURN_E,
          SA_TRIGGER_ENT_END_TURN_P, SA_TRIGGER_ENT_END_TURN_I, SA_TRIGGER_ENT_END_TURN_C,
          SA_TRIGGER_PROP_NEW_RND_E, SA_TRIGGER_PROP_NEW_RND_P, SA_TRIGGER_PROP_NEW_RND_I,
          SA_TRIGGER_PROP_NEW_RND_C, SA_TRIGGER_ITEM_NEW_RND_E, SA_TRIGGER_ITEM_NEW_RND_P,
          SA_TRIGGER_ITEM_NEW_RND_I, SA_TRIGGER_ITEM_NEW_RND_C}},
        {"casts and uses",
         {SA_TRIGGER_ENT_CASTED, SA_TRIGGER_ENT_USED, SA_TRIGGER_CAST_ON_ENT, SA_TRIGGER_CAST_ON_PROP,
          SA_TRIGGER_CAST_ON_ITEM, SA_TRIGGER_CAST_ON_CELL, SA_TRIGGER_USE_ON_ENT, SA_TRIGGER_USE_ON_PROP,
          SA_TRIGGER_USE_ON_ITEM, SA_TRIGGER_USE_ON_CELL}},
        {"manipulation",
         {SA_TRIGGER_ENT_MANIP, SA_TRIGGER_ENT_MANIP2, SA_TRIGGER_PROP_MANIP, SA_TRIGGER_PROP_MANIP2}},
        {"medi-kit", {SA_TRIGGER_USE_MEDKIT, SA_TRIGGER_MEDKIT_FUNCTION}},
    };
    return families;
}

/// The effect types of each dispatch row.
const std::map<std::string, std::vector<int>>& effectFamilies() {
    // The rows matter as groups: the test below asks for one shipped use per row, not one per
    // effect type. Moving a type to another row therefore changes what is demanded of the
    // datasets.
    static const std::map<std::string, std::vector<int>> families = {
        {"stat changes", {SA_EFFECT_MOD_ENT, SA_EFFECT_MOD_PROP, SA_EFFECT_MOD_ITEM, SA_EFFECT_MOD_CELL}},
        {"explosion, damage, kill, destruction, reveal",
         {SA_EFFECT_EXPLODE, SA_EFFECT_DAMAGE_CELL, SA_EFFECT_DAMAGE_PROP, SA_EFFECT_KILL_ENT,
          SA_EFFECT_DESTROY_ENT, SA_EFFECT_DESTROY_PROP, SA_EFFECT_DESTROY_ITEM, SA_EFFECT_DESTROY_CELL,
          SA_EFFECT_REVEAL_CELL}},
        {"mutation, conversion, faction switch",
         {SA_EFFECT_MUTATE, SA_EFFECT_MUTATE_DELAYED, SA_EFFECT_CONVERT_PROP, SA_EFFECT_CONVERT_ITEM,
          SA_EFFECT_CONVERT_CELL, SA_EFFECT_SWITCH_FACTION}},
        {"spawns", {SA_EFFECT_SPAWN_ENT, SA_EFFECT_SPAWN_PROP, SA_EFFECT_SPAWN_ITEM}},
        {"teleports", {SA_EFFECT_TELEPORT_ENT, SA_EFFECT_TELEPORT_PROP, SA_EFFECT_TELEPORT_ITEM}},
        {"scanner, probe, medical, panic",
         {SA_EFFECT_SCANNER, SA_EFFECT_MIND_PROBE, SA_EFFECT_OPEN_MEDKIT, SA_EFFECT_MED_PAINKILLER,
          SA_EFFECT_MED_STIMULANT, SA_EFFECT_MED_HEAL, SA_EFFECT_PANIC_ATTACK}},
        {"projectiles", {SA_EFFECT_PROJ_SHOOT, SA_EFFECT_PROJ_RAIN}},
        {"granting, fluff, mission end, special, score",
         {SA_EFFECT_GIVE_SA_ENT, SA_EFFECT_GIVE_SA_PROP, SA_EFFECT_GIVE_SA_ITEM, SA_EFFECT_REMOVE_SA_ENT,
          SA_EFFECT_REMOVE_SA_PROP, SA_EFFECT_REMOVE_SA_ITEM, SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ENT,
          SA_EFFECT_FLUFF_ACTOR, SA_EFFECT_FLUFF_PROP, SA_EFFECT_FLUFF_ITEM, SA_EFFECT_FLUFF_CELL,
          SA_EFFECT_END_MISSION, SA_EFFECT_SPECIAL, SA_EFFECT_SCORE}},
    };
    return families;
}

/// Each listed value once, and every value below `count` listed.
template <class Families>
void expectPartition(const Families& families, int count, const char* what) {
    // One counter per value. With a count of 3 and the rows {0,2} and {2}, the counters end as 1,
    // 0, 2: value 1 is reported as missing and value 2 as listed twice. A member at or above the
    // count makes at() throw instead of writing outside the vector.
    std::vector<int> seen(static_cast<size_t>(count), 0);
    for (const auto& [name, members] : families)
        for (const int m : members) ++seen.at(static_cast<size_t>(m));
    // Walks from 0 up to count - 1, so the check relies on the enumerators being numbered without
    // gaps and on the COUNT value following the last of them.
    for (int i = 0; i < count; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << what << " " << i;
}

using ShippedFamiliesTest = ShippedContentTest;

// First proves that the two tables are complete, then collects the abilities the compendiums hold
// and looks for at least one of them in each row. Without the first step, a type left out of the
// tables would go unnoticed.
TEST_F(ShippedFamiliesTest, EveryEffectAndTriggerFamilyIsUsedByWhatTheDatasetsHold) {
    expectPartition(triggerFamilies(), SA_TRIGGER_COUNT, "trigger type");
    expectPartition(effectFamilies(), SA_EFFECT_COUNT, "effect type");

    // The abilities held by the shipped units (and their races), items, props and explosions,
    // each with the first holder that shows it.
    std::map<const SpecialAbilityData*, std::string> held;
    // Null entries in a list are skipped. emplace() does nothing when the ability is already
    // present, so one shared by several holders keeps the holder met first.
    const auto hold = [&held](const std::vector<SpecialAbilityData*>& list, const std::string& holder) {
        for (const SpecialAbilityData* a : list)
            if (a) held.emplace(a, holder);
    };
    // Only abilities listed directly by a holder are collected. One that is reached solely through
    // another ability's granting effect is not followed and does not count as used.
    for (const auto& e : entityCompendium) {
        hold(e->specialAbilities, "unit " + e->tag);
        if (e->race) hold(e->race->specialAbilities, "unit " + e->tag + " (race)");
    }
    for (const auto& i : itemCompendium) hold(i->specialAbilities, "item " + i->tag);
    for (const auto& p : propCompendium) hold(p->specialAbilities, "prop " + p->tag);
    for (const auto& x : explosionCompendium) hold(x->specialAbilities, "explosion " + x->tag);

    // The map is ordered by pointer and each match overwrites the last, so the holder left in the
    // text is arbitrary. Only its being empty or not decides the result.
    for (const auto& [family, types] : triggerFamilies()) {
        std::string by;
        for (const auto& [a, holder] : held)
            if (std::find(types.begin(), types.end(), a->triggerType) != types.end())
                by = holder + " " + a->tag;
        EXPECT_FALSE(by.empty()) << "no shipped holder fires on " << family;
    }
    // An ability has one trigger but a list of effects, so here each effect is compared and a
    // single match anywhere in the list is enough for the row.
    for (const auto& [family, types] : effectFamilies()) {
        std::string by;
        for (const auto& [a, holder] : held)
            for (const auto& e : a->effects)
                if (std::find(types.begin(), types.end(), e->effectType) != types.end())
                    by = holder + " " + a->tag;
        EXPECT_FALSE(by.empty()) << "no shipped holder uses " << family;
    }
}

// ---- The shipped abilities used by hand in the shipped sandbox battle.

class ShippedAbilityUseTest : public ShippedContentTest {
protected:
    // Builds a repeatable sandbox battle: the scanner and profile windows are replaced by
    // recorders, and the first member of faction 1 serves as the alien.
    void SetUp() override {
        ShippedContentTest::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function only, so it has to be
        // asked about here before a battle is built on content that did not load.
        if (HasFatalFailure()) return;
        // Copied before the entries below are replaced, so that TearDown() can put the earlier
        // hooks back.
        saved_ = battleHooks;
        // The abilities' own entries, whatever an earlier test left installed.
        installAbilityHooks();
        installMissionHooks();
        gameMode = GAME_SANDBOX;
        // The clock's seed and the generator are both fixed, so random choices in building the
        // battle and in the rolls do not vary through the seed from run to run.
        clockSeedSource = [] { return 17; };
        randomGen.seed(17);
        // Set after the installers so that these recorders are the entries in force. They capture
        // this and write to its vector, so they must be gone from battleHooks before the fixture
        // is destroyed.
        battleHooks.openScanner = [this](const Pos3D& at, const SpecialAbilityEffect&, Handle<Entity> actor,
                                         const Rect& frame) {
            opened.push_back("scanner " + toString(at) + " " + std::to_string(frame.w) + "x" +
                             std::to_string(frame.h) + " by " + (actor.get() ? actor->getName() : "-"));
        };
        battleHooks.openProfile = [this](Handle<Entity> unit) {
            opened.push_back("profile " + (unit.get() ? unit->getName() : "-"));
        };
        battle = std::make_unique<Battle>();
        // The global only observes the battle, which the fixture owns. It is set before
        // initialize(), so code reached from there already finds the current battle through it.
        battleScape = battle.get();
        const Pos3D size = battleMapSize(GAME_SANDBOX);
        ASSERT_TRUE(battle->initialize(size.x, size.y, size.z));
        alien = battle->getFaction(1)->getMembers().front();
        ASSERT_NE(alien.get(), nullptr);
    }
    // The order matters: world objects are cleared while the battle still exists, then the global
    // pointer is emptied before the battle it points to is destroyed.
    void TearDown() override {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        battleHooks = saved_;
        // Mission requests and scores are globals. The beacon test raises a success request and a
        // count, which would otherwise carry over into the next test.
        missionSuccessRequest = missionFailureRequest = false;
        scorekeeper.reset();
        ShippedContentTest::TearDown();
    }

    /// The display's soldier holding the item in hand, and the item.
    std::pair<Handle<Entity>, Handle<Item>> holding(const std::string& tag) const {
        // Looks only at hand 1 of each squad member and returns the first match, so an item
        // carried in the other hand or in a pack is not found.
        for (Handle<Entity> h : battle->getFaction(0)->getMembers()) {
            const Handle<Item> item = h->getHeldItem(1);
            if (item.get() && item->getData()->tag == tag) return {h, item};
        }
        // ADD_FAILURE() is used because ASSERT macros need a function returning void. The caller
        // gets two null handles and must test them before use.
        ADD_FAILURE() << "nobody holds " << tag;
        return {};
    }
    /// The alien waits in its UFO, out of the squad's sight: it steps out onto the grass south of
    /// the UFO's door, in view of the squad.
    void alienStepsOut() {
        // Moving the unit is not enough: vision is worked out again from the new cell, and then
        // the squad's list of spotted units is brought up to date from it. Units a test moves
        // itself should be moved before this call.
        alien->changePos(Pos3D(6, 13, 0), true);
        battle->recomputeVision();
        battle->getFaction(0)->updateSpotted(false);
        ASSERT_TRUE(battle->getFaction(0)->seesEntity(alien));
    }
    static int tu(Handle<Entity> u) { return u->getAttribCurrent(ATTRIB_TU); }
    // Costs are a share of the maximum, not of what is left, and integer division drops the
    // fraction: 35 percent of 53 is 1855 / 100 = 18.
    static int percentOfTu(Handle<Entity> u, int percent) {
        return u->getAttribMax(ATTRIB_TU) * percent / 100;
    }

    // Sole owner of the battle; battleScape points to the same object.
    std::unique_ptr<Battle> battle;
    Handle<Entity> alien;
    // One line per window opened, in order of the calls. It grows until a test clears it.
    std::vector<std::string> opened;
    // Carries one manual use from the offer through choosing and aiming to the confirmation, so
    // the calls on it must follow that order.
    ManualUse use;

private:
    BattleHooks saved_;
};

// Scanners need no target: the offer alone must finish the use, open the window and take the time
// units, with no aim or confirm step.
TEST_F(ShippedAbilityUseTest, ScannersOpenTheirFrameAroundTheirUserAtOnce) {
    const struct {
        const char* item;
        int side, tuPercent;
    } rows[] = {{"Motion Scanner", 21, 20}, {"LR Motion Scanner", 35, 35}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        const auto [user, scanner] = holding(row.item);
        ASSERT_NE(user.get(), nullptr);
        // Both rows share the recorder, so the first scanner's line has to go before the second is
        // checked.
        opened.clear();
        const int before = tu(user);
        EXPECT_TRUE(use.offer(user, scanner)) << use.message().index << " " << use.message().text;
        EXPECT_EQ(use.stage(), ManualUse::Stage::DONE);
        const std::string side = std::to_string(row.side);
        // Comparing the whole list also proves that the window opened once only. For the first row
        // the frame must read 21x21, centred in name on the user's own cell.
        EXPECT_EQ(opened, std::vector<std::string>{"scanner " + toString(user->getOrigin()) + " " + side +
                                                   "x" + side + " by " + user->getName()});
        EXPECT_EQ(before - tu(user), percentOfTu(user, row.tuPercent));
    }
}

TEST_F(ShippedAbilityUseTest, MindProbeReadsTheAlienItIsAimedAtOnly) {
    const auto [prober, probe] = holding("Mind Probe");
    ASSERT_NE(prober.get(), nullptr);
    // Done before the alien steps out, because that call recomputes vision and so takes the
    // prober's new cell into account. The alien will then be 4 cells away on one axis and 5 on the
    // other.
    prober->changePos(Pos3D(10, 18, 0), true);
    alienStepsOut();
    EXPECT_TRUE(use.offer(prober, probe));
    EXPECT_EQ(use.stage(), ManualUse::Stage::AIMING);
    const auto [friendOf, unused] = holding("Pistol");
    // aim() answers -1 for an accepted target and another value for a refused one. The refusal
    // leaves the use in its aiming stage, so the next line can aim again without a new offer.
    EXPECT_NE(use.aim(friendOf->getOrigin()), -1) << "a friend is no target";
    EXPECT_EQ(use.aim(alien->getOrigin()), -1);
    EXPECT_TRUE(use.confirm());
    EXPECT_EQ(opened, std::vector<std::string>{"profile " + alien->getName()});
    (void)unused;
}

// An item with two powers leads to a choice before aiming, so the sequence here is offer, pick,
// aim, confirm.
TEST_F(ShippedAbilityUseTest, PsiAmpOffersBothPowersAndItsPanicCostsTheAlienMorale) {
    const auto [psion, amp] = holding("Psi-Amp");
    ASSERT_NE(psion.get(), nullptr);
    alienStepsOut();
    EXPECT_TRUE(use.offer(psion, amp));
    EXPECT_EQ(use.window(), ManualUse::Window::ABILITIES);
    // An ASSERT, because the next checks index both lines and would read past the end of a shorter
    // list.
    ASSERT_EQ(use.lines().size(), 2u);
    EXPECT_EQ(use.lines()[0].data->tag, "SA_PSI_AMP_PANIC");
    EXPECT_EQ(use.lines()[1].data->tag, "SA_PSI_AMP_CONTROL");
    EXPECT_TRUE(use.pick(0));
    EXPECT_EQ(use.aim(alien->getOrigin()), -1);
    // Read just before confirming, so the difference is what confirming takes and not something
    // picking or aiming took.
    const int before = tu(psion);
    const int morale = alien->getAttribCurrent(ATTRIB_MO);
    EXPECT_TRUE(use.confirm());
    EXPECT_EQ(before - tu(psion), percentOfTu(psion, 25));
    EXPECT_NE(std::find(appliedEffectTypes.begin(), appliedEffectTypes.end(), SA_EFFECT_PANIC_ATTACK),
              appliedEffectTypes.end())
        << "the panic counts, whether or not the roll succeeds";
    // Less or equal, because the roll may fail and leave morale as it was; what must not happen is
    // a rise.
    EXPECT_LE(alien->getAttribCurrent(ATTRIB_MO), morale);
}

// The three functions are tried in a fixed order on one patient, and later numbers build on
// earlier ones: 20 health lacking, 12 after the treatment, and those 12 are then what the
// painkiller gives in morale.
TEST_F(ShippedAbilityUseTest, MediKitTreatsThePatientInFrontWithEachOfItsFunctions) {
    const auto [medic, kit] = holding("Medi-Kit");
    ASSERT_NE(medic.get(), nullptr);
    // Facing north at nobody.
    EXPECT_FALSE(use.offer(medic, kit));
    EXPECT_EQ(use.message().index, 97);

    const auto [patient, pistol] = holding("Pistol");
    // One step down in y is the cell north of the medic, the one he faces. The same use object is
    // offered the kit again, so the refusal above must leave it ready for a new offer.
    patient->changePos(medic->getOrigin() + Pos3D(0, -1, 0), true);
    const int maxHp = patient->getAttribMax(ATTRIB_HP);
    patient->setAttribCurrent(ATTRIB_HP, maxHp - 20);
    ASSERT_FALSE(patient->getBodyParts().empty());
    const BodyPartData* part = patient->getBodyParts().front();
    // Two wounds on body part 0, the part fetched just above. Treating one must leave one, which
    // tells a single healing apart from clearing the part.
    patient->setWounds(0, 2);
    EXPECT_TRUE(use.offer(medic, kit)) << use.message().index << " " << use.message().text;
    EXPECT_EQ(use.window(), ManualUse::Window::MEDKIT);
    EXPECT_EQ(use.patient(), patient);
    EXPECT_EQ(opened, std::vector<std::string>{}) << "opening the kit only announces it";

    // Treat Wounds: 8 health and one wound of the part.
    int before = tu(medic);
    // Only this function is given a body part; the other two act on the whole patient and get
    // null.
    EXPECT_TRUE(use.useMedikitFunction(0, part));
    EXPECT_EQ(patient->getAttribCurrent(ATTRIB_HP), maxHp - 12);
    EXPECT_EQ(patient->getWounds()[0], 1);
    EXPECT_EQ(before - tu(medic), percentOfTu(medic, 15));

    // Stimulant: a knocked-out patient with less stun than the dose wakes up.
    const int stun = patient->getAttribCurrent(ATTRIB_HP) + 10;
    patient->setStun(stun);
    patient->fallUnconscious();
    ASSERT_TRUE(patient->isUnconscious());
    EXPECT_TRUE(use.useMedikitFunction(1, nullptr));
    EXPECT_FALSE(patient->isUnconscious());
    EXPECT_EQ(patient->getStun(), stun - 30);

    // Painkiller: morale up by the health lacking.
    patient->setAttribCurrent(ATTRIB_MO, 50);
    // Morale was set to a known 50, so the gain can be read exactly: 50 + 12 = 62. Treating wounds
    // again before this step would change the 12.
    EXPECT_TRUE(use.useMedikitFunction(2, nullptr));
    EXPECT_EQ(patient->getAttribCurrent(ATTRIB_MO), 50 + 12);
    // The amount given is also kept on the patient, separately from the morale it raised.
    EXPECT_EQ(patient->getPainkillers(), 12);
    (void)pistol;
}

TEST_F(ShippedAbilityUseTest, OphidLeaderCallsAnArtilleryStrikeOnASoldierItSees) {
    const Pos3D at(6, 20, 0);
    const Handle<Entity> leader =
        battle->spawnEntity(battle->getFaction(1), false, "Ophid Leader", &at, 4, "", "", "", "", "", "", 0);
    ASSERT_NE(leader.get(), nullptr);
    const auto [target, pistol] = holding("Pistol");
    // The empty item handle means that no item is used: the abilities offered are the unit's own.
    EXPECT_TRUE(use.offer(leader, Handle<Item>()));
    EXPECT_EQ(use.window(), ManualUse::Window::ABILITIES);
    ASSERT_EQ(use.lines().size(), 1u);
    EXPECT_EQ(use.lines()[0].data->tag, "SA_ARTILLERY");
    EXPECT_TRUE(use.pick(0));
    EXPECT_EQ(use.aim(target->getOrigin()), -1);
    const int before = tu(leader);
    EXPECT_TRUE(use.confirm());
    EXPECT_EQ(before - tu(leader), percentOfTu(leader, 40));
    // Checked before the battle is advanced, so the rain of projectiles must have been applied by
    // confirming and not by a later update.
    const bool fired = std::find(appliedEffectTypes.begin(), appliedEffectTypes.end(), SA_EFFECT_PROJ_RAIN) !=
                       appliedEffectTypes.end();
    EXPECT_TRUE(fired);
    // The shell flies and lands: the battle settles without a fault.
    for (int step = 0; step < 5000 && battle->isBusy(); ++step) {
        // The test moves the clock itself, 14 units a step. The limit of 5000 steps, or 70000
        // units, turns a battle that would stay busy forever into a failed check below the loop.
        gameTime += 14;
        battle->update();
    }
    EXPECT_FALSE(battle->isBusy());
    // The flight and impact run through much code whose results are not checked one by one; an
    // empty ERROR list is the test that none of it complained.
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    (void)pistol;
}

TEST_F(ShippedAbilityUseTest, TearingOutABeaconsPowerCellEndsTheMissionAndCountsTheBeacon) {
    const auto [worker, pistol] = holding("Pistol");
    // The cell north of the worker, which he is turned to further down. It must hold no prop
    // beforehand, since the beacon is placed there by hand.
    const Pos3D cell = worker->getOrigin() + Pos3D(0, -1, 0);
    ASSERT_TRUE(cellMap.at(cell)->getProp().isNull());
    const PropData* beaconType = nullptr;
    for (const auto& p : propCompendium)
        if (p->tag == "Signal Beacon") beaconType = p.get();
    ASSERT_NE(beaconType, nullptr);
    // A prop made by the factory has no place yet. The cell is told of the prop and the prop of
    // its position; both are needed for the two to agree.
    const Handle<Prop> beacon = WorldFactories::createProp(beaconType);
    cellMap.at(cell)->setProp(beacon);
    beacon->setPos(cell.x, cell.y, cell.z);
    worker->setFacing(0);
    // The pistol leaves one hand free: the two-handed work asks for both.
    pistol->destroy();
    const int before = tu(worker);
    // Manipulation has no aiming stage: the single call finds the prop in front, applies its
    // effects and takes the time units.
    EXPECT_TRUE(use.offerManipulation(worker)) << use.message().index << " " << use.message().text;
    EXPECT_EQ(before - tu(worker), percentOfTu(worker, 40));
    // A handle gives null once its object is gone, so the beacon can still be asked about after
    // its destruction.
    EXPECT_EQ(beacon.get(), nullptr) << "the beacon is gone";
    EXPECT_TRUE(missionSuccessRequest);
    EXPECT_FALSE(missionFailureRequest);
    const auto& stats = scorekeeper.getStats(1);
    // Statistics are found by name, so renaming the entry in the datasets fails the ASSERT below,
    // which also keeps the end iterator from being dereferenced.
    const auto silenced =
        std::find_if(stats.begin(), stats.end(), [](const auto& s) { return s->name == "Beacons silenced"; });
    ASSERT_NE(silenced, stats.end());
    EXPECT_EQ((*silenced)->count, 1);
}

// ---- The dead hand's infection (the Husker's grasp) in the shipped sandbox battle.

class HuskerInfectionTest : public ShippedAbilityUseTest {
protected:
    // Adds the real message log and particles to the parent's battle, because these tests judge an
    // attack by the lines it leaves in the combat log.
    void SetUp() override {
        ShippedAbilityUseTest::SetUp();
        if (HasFatalFailure()) return;
        // The game's message hooks and log, and its particles: the blow lands as the game's
        // particle arrives.
        installInterfaceHooks();
        // Empties the logs so that messages from setting up, or from an earlier test, cannot
        // satisfy a search made by this one.
        deleteMessageLogs();
        createParticleEngines();
        installParticleEngineHooks();
        // frameStep is a global, so its value is kept for TearDown(). The new step is also what
        // graspFrom() adds to the clock, which keeps game time and frame step in agreement.
        savedFrameStep_ = frameStep;
        frameStep = 14;
        // The squad sees only itself: the Husker strikes from the dark.
        battleHooks.isEntityVisible = [this](const Entity& unit) {
            // With the striker out of sight, the log lines the tests look for must appear for the
            // victim's sake alone. The parent's TearDown() removes this entry with the other
            // hooks.
            return unit.getFaction() == battle->getFaction(0);
        };
        // Each test strikes once, so a miss would leave nothing to examine. The flag belongs to
        // the battle and goes with it.
        battle->perfectAccuracy = true;
    }
    // Undoes this class's part first; the parent then destroys the battle and restores the hooks.
    void TearDown() override {
        deleteParticleEngines();
        deleteMessageLogs();
        frameStep = savedFrameStep_;
        ShippedAbilityUseTest::TearDown();
    }

    /// A Husker of the alien side, spawned at `from`, strikes the unit in `victimCell` once with
    /// its grasp, as its attack does, and the battle settles.
    void graspFrom(const Pos3D& from, const Pos3D& victimCell) {
        const Handle<Entity> husker =
            battle->spawnEntity(battle->getFaction(1), false, "Husker", &from, 6, "", "", "", "", "", "", 0);
        ASSERT_NE(husker.get(), nullptr);
        ASSERT_TRUE(husker->hasAI()) << "the infection needs the Husker's AI";
        Handle<Item> grasp;
        // The grasp is found among the items the unit was spawned with, so the test uses the
        // shipped weapon and fails if the Husker no longer carries it.
        for (Handle<Item> h : husker->getItems())
            if (h.get() && h->getData()->tag == "Husker Grasp") grasp = h;
        ASSERT_NE(grasp.get(), nullptr);
        // This only queues the strike and hands the state to the battle; nothing lands until the
        // updates below run. The target is a cell, not a unit, which lets the tank test strike any
        // cell the tank covers.
        battle->addState(std::make_unique<SEntityShoot>(husker, grasp, ATTACK_MODE_MELEE, victimCell,
                                                        Pos3D(4, 4, 4), std::vector<Cube>{}, 0, nullptr, 3));
        for (int step = 0; step < 5000 && battle->isBusy(); ++step) {
            gameTime += frameStep;
            battle->update();
        }
        // An ASSERT here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test as well.
        ASSERT_FALSE(battle->isBusy());
    }
    /// The combat log's messages, each whole (its wrapped lines joined again).
    static std::vector<std::string> logged() {
        std::vector<std::string> messages;
        for (size_t i = 0; i < combatLog.size(); ++i) {
            const Message& line = combatLog.at(i);
            // Lines with the same sequence number belong to one message. A continuation loses its
            // first two characters, the indent: "He is" and "  hit" become "He is hit". Testing i
            // first guards the look at the previous line and ensures that there is a message to
            // add to.
            if (i > 0 && line.sequence == combatLog.at(i - 1).sequence)
                messages.back() += " " + line.text.substr(2);
            else
                messages.push_back(line.text);
        }
        return messages;
    }
    // All parts must occur in one and the same message, in any order. Two messages that each hold
    // one part do not count, so a line naming only the victim cannot pass for one naming both.
    static bool anyLogged(const std::vector<std::string>& parts) {
        const std::vector<std::string> log = logged();
        return std::any_of(log.begin(), log.end(), [&](const std::string& m) {
            return std::all_of(parts.begin(), parts.end(),
                               [&](const std::string& p) { return m.find(p) != std::string::npos; });
        });
    }
    static bool pendingFor(Handle<Entity> unit) {
        // Entries in the list can be null and are skipped. The comparison is by target only, so
        // any kind of pending mutation on the unit counts.
        return std::any_of(saPendingMutations.begin(), saPendingMutations.end(),
                           [&](const auto& r) { return r && r->mutationTarget == unit; });
    }

private:
    int32_t savedFrameStep_ = 0;
};

// A soldier the infection killed left the battle without a line of the log, though the record
// counted him, and the Zombie Spawn he rose as stood there from nowhere: the mutation had no
// message.
TEST_F(HuskerInfectionTest, ASoldierKilledByTheInfectionIsNamedWithTheZombieSpawnHeRisesAs) {
    const auto [soldier, pistol] = holding("Pistol");
    ASSERT_NE(soldier.get(), nullptr);
    const Pos3D at(20, 20, 0);
    soldier->changePos(at, true);
    // The blow must not kill him: he dies of the infection, at the end of the Husker's turn.
    soldier->setAttribMax(ATTRIB_HP, 500);
    // Raised after the maximum, so current health does not stand above it at any point.
    soldier->setAttribCurrent(ATTRIB_HP, 500);
    // Kept as a copy, because the soldier's handle gives null after his death and the name is
    // still needed for the last search.
    const std::string name = soldier->getName();
    ASSERT_NO_FATAL_FAILURE(graspFrom(at + Pos3D(1, 0, 0), at));
    ASSERT_NE(soldier.get(), nullptr);
    // This must hold before the death is staged: without a pending mutation he would simply die,
    // and the later checks would fail for a misleading reason.
    ASSERT_TRUE(pendingFor(soldier)) << "the grasp marks him";
    ASSERT_TRUE(anyLogged({name, "dead hand"}));

    // What the end of the Husker's turn does to the unit its grasp marked.
    const Pos3D fell = soldier->getOrigin();
    // Killing him directly stands in for playing the turn to its end, so the test depends on the
    // death and its mutation and not on turn handling.
    soldier->die(DAMAGE_NA);
    ASSERT_EQ(soldier.get(), nullptr);
    // The newcomer is looked up through the cell where the soldier fell, which also checks that he
    // rises on that spot.
    const Entity* risen = cellMap.at(fell)->getEntity().get();
    ASSERT_NE(risen, nullptr);
    EXPECT_EQ(risen->getData()->tag, "Zombie Spawn");
    EXPECT_EQ(risen->getFaction(), battle->getFaction(1));
    // Both names must share one message. On failure the whole joined log is printed, since the
    // missing line cannot show itself.
    EXPECT_TRUE(anyLogged({name, "Zombie Spawn"})) << "no line names " << name << " and the Zombie Spawn:\n"
                                                   << ::testing::PrintToString(logged());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    (void)pistol;
}

// The grasp marked the 2x2 tank as it marks a soldier, and the tank's death then refused the
// mutation with ERROR "Mutation to entity of different size/z-height not currently supported" on
// the player's screen: the grasp sets up no mutation the death must refuse.
TEST_F(HuskerInfectionTest, TheGraspSetsUpNoMutationOnATankThatItsDeathWouldRefuse) {
    const Pos3D at(20, 33, 0);
    const Handle<Entity> tank =
        battle->spawnEntity(battle->getFaction(0), false, "Tank, Tracked", &at, 2, "", "", "", "", "", "", 0);
    ASSERT_NE(tank.get(), nullptr);
    // The case depends on the tank being larger than one cell; if the datasets made it size 1, the
    // test would no longer cover a mismatch of sizes.
    ASSERT_EQ(tank->getRace()->size, 2);
    // The tank covers x 20 and 21, the Husker stands at x 22 and strikes x 21. The blow therefore
    // lands beside the Husker, on a cell other than the tank's origin.
    ASSERT_NO_FATAL_FAILURE(graspFrom(at + Pos3D(2, 0, 0), at + Pos3D(1, 0, 0)));
    ASSERT_NE(tank.get(), nullptr);
    // Proves that the blow landed, so the absence of a mutation below cannot be explained by a
    // miss.
    ASSERT_TRUE(anyLogged({"Tank, Tracked", "dead hand"})) << "the grasp struck the tank";
    EXPECT_FALSE(pendingFor(tank));

    // Death is where a pending mutation would be carried out, so an empty ERROR list afterwards
    // confirms that there was nothing to refuse.
    tank->die(DAMAGE_NA);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

}  // namespace
