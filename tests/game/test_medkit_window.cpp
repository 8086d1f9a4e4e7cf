// The medi-kit window: the patient's lines, part labels, uses left and codes as tables; the
// opened window as a golden; choosing parts, using functions and when the window closes.

#include <gtest/gtest.h>

#include "abilities/ability_hooks.h"
#include "abilities/effects/effect_dispatch.h"
#include "abilities/special_ability.h"
#include "data/body_data.h"
#include "effects/particle2d.h"
#include "effects/sound_data.h"
#include "game/medkit_rules.h"
#include "game/medkit_window.h"
#include "unit_windows_fixture.h"
#include "world/ai/entity_panic.h"
#include "world/items/item.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"

namespace {

// Drives the medi-kit window the way a player would, by keys typed into an opened window, and
// checks what it shows, plays, charges and heals. A test fills the kit with functions made by
// function() and giveKit(), sets the patient's wounds, and then calls openKit(), because the
// window works out its buttons and their codes while it opens. Sounds are caught in a list by a
// hook that SetUp() installs and TearDown() removes, and posted messages are read from the
// fixture's own record. The text, label and code helpers are also called directly with tables,
// without a window.
class MedkitTest : public UnitWorldTest {
protected:
    void SetUp() override {
        UnitWorldTest::SetUp();
        installAbilityHooks();
        // The hook captures this fixture, so TearDown() has to clear it before the fixture goes,
        // or a later sound would write into a dead object.
        CMedkit::playSound = [this](int s) { sounds.push_back(s); };
        user = &unit("Ann");
        patient = &unit("Bob");
        // Marks all the patient's parts as able to bleed. The body hands out const part data,
        // hence the cast; a part with bleeding 0 would get the particle for parts without critical
        // wounds.
        for (const BodyPartData* p : patient->getBodyParts()) const_cast<BodyPartData*>(p)->bleeding = 1;
        // The starting numbers that later checks count from: 50 time units, 30 of 40 health (so
        // the patient counts as injured), and morale 80, which reads as confident.
        setStat(*user, ATTRIB_TU, 50, 50);
        setStat(*patient, ATTRIB_HP, 30, 40);
        setStat(*patient, ATTRIB_MO, 80, 100);
        kit = &UnitRecords::newItem(UnitRecords::item("Medikit", ITEM_GE));
    }
    void TearDown() override {
        // A test may end with its window still open. It is taken down here, while the user,
        // patient and kit it was opened for still belong to a live world.
        if (medkitConsole) root().removeChild(medkitConsole);
        step();
        CMedkit::playSound = nullptr;
        UnitWorldTest::TearDown();
    }

    /// A function of the kit: its first effect, its time and, unless -1, a COUNT condition.
    static SpecialAbilityData* function(const std::string& name, int effect, int tu = 10, int count = -1,
                                        int countOperator = COMPARISON_LESS) {
        auto a = std::make_unique<SpecialAbilityData>();
        // Taken before the push, so the id equals the function's place in the compendium.
        a->id = static_cast<int>(specialAbilityCompendium.size());
        a->tag = a->name = name;
        a->triggerType = SA_TRIGGER_MEDKIT_FUNCTION;
        a->TU_TYPE = SA_USE_TIME_ABSOLUTE;
        a->TU_COST = tu;
        // A count of 0 is a real condition, not a missing one: with COMPARISON_LESS it asks for 0
        // < 0 and fails from the start.
        if (count >= 0) {
            a->triggerConditions.push_back(
                SpecialAbilityCondition{SA_CONDITION_COUNT, "", countOperator, std::to_string(count)});
            a->triggerGroupEnds.push_back(1);
        }
        a->effects.push_back(std::make_unique<SpecialAbilityEffect>());
        a->effects.back()->effectType = effect;
        // One use of a healing function takes away one wound and gives back two health, which is
        // where results such as 30 to 32 health come from.
        a->effects.back()->healCritical = 1;
        a->effects.back()->healHp = 2;
        specialAbilityCompendium.push_back(std::move(a));
        // The compendium owns the function. The plain pointer stays good while more are added,
        // since the vector moves its unique_ptrs and not the objects they hold.
        return specialAbilityCompendium.back().get();
    }
    // Replaces the kit's whole ability set, so use counts have to be set after this call and
    // instance() asked again.
    void giveKit(std::vector<SpecialAbilityData*> functions) {
        kit->setSpecialAbilities(std::make_unique<SpecialAbilities>(functions));
    }
    // The kit's own copy of state for function i, in the order given to giveKit(); its useCount
    // tells whether a use was really counted.
    SpecialAbility& instance(size_t i) { return *kit->getSpecialAbilities()->getAbilities()[i]; }
    // Opens the window and waits for it to come to rest. It returns a value, so it cannot use the
    // ASSERT macros: null is reported here as a failure, and the caller has to stop on it. The
    // extra wait ends after ten steps, so a window that does not settle cannot hang the run.
    // Sounds of the opening are dropped, leaving a test with those of its own keys.
    CMedkit* openKit() {
        ManualUse use;
        use.openMedikit(user->getHandle(), patient->getHandle(), kit->getHandle());
        CMedkit* w = openMedkit(use, &root());
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w && settle(*w));
        for (int i = 0; i < 10 && w && !w->isSettled(); ++i) step();
        sounds.clear();
        return w;
    }

    // Borrowed pointers, set anew by SetUp(). A test that destroys one of these objects must not
    // follow its pointer afterwards.
    Entity* user = nullptr;
    Entity* patient = nullptr;
    Item* kit = nullptr;
    // Sound ids in the order played, since the last clear.
    std::vector<int> sounds;
};

// Wounds hide the injured word, panic replaces the mood word, and an unconscious patient shows no
// mood at all. Stun counts against current health: 35 knocks out a patient with 30, 45 one with
// 40.
TEST_F(MedkitTest, StatusTextNamesConditionWoundsAndMood) {
    struct Case {
        const char* what;
        int hp, stun, wounds, morale, panic;
        const char* expected;
    };
    const Case cases[] = {
        {"healthy and calm", 40, 0, 0, 80, PANIC_NONE, "(Healthy, Confident)"},
        {"uneasy below 75", 40, 0, 0, 74, PANIC_NONE, "(Healthy, Uneasy)"},
        {"75 is confident", 40, 0, 0, 75, PANIC_NONE, "(Healthy, Confident)"},
        {"injured", 30, 0, 0, 80, PANIC_NONE, "(Injured, Confident)"},
        {"wounds first", 30, 0, 2, 50, PANIC_NONE, "(Bleeding, Uneasy)"},
        {"panicking", 40, 0, 0, 20, PANIC_BERSERK, "(Healthy, Berserk)"},
        {"unconscious and bleeding", 30, 35, 1, 80, PANIC_NONE, "(Unconscious, Bleeding)"},
        {"unconscious and injured", 30, 35, 0, 80, PANIC_NONE, "(Unconscious, Injured)"},
        {"unconscious only", 40, 45, 0, 80, PANIC_NONE, "(Unconscious)"},
    };
    // The patient is shared by the cases, so each one sets all five values; one left out would
    // carry over from the case before.
    for (const Case& c : cases) {
        setStat(*patient, ATTRIB_HP, c.hp, 40);
        setStat(*patient, ATTRIB_MO, c.morale, 100);
        patient->setStun(c.stun);
        patient->setWounds(0, c.wounds);
        patient->setPanic(c.panic, false);
        EXPECT_EQ(medkitStatusText(*patient), c.expected) << c.what;
    }
    // Builds on the last case, which left health at 40, morale at 80 and no wounds; lowering stun
    // from 45 to 5 changes just the bracketed number.
    patient->setStun(5);
    EXPECT_EQ(medkitHealthText(*patient), "HP: 40/40 (5 stun)");
    EXPECT_EQ(medkitMoraleText(*patient), "Morale: 80");
}

TEST_F(MedkitTest, PartLinesUsesAndCodes) {
    // The letter counts up from 'a', so index 2 gives c. A wound count is right-aligned to end one
    // column short of the width, so 3 and 12 both end in column 24 of 25; with no wounds the label
    // is not padded.
    EXPECT_EQ(medkitPartLabel(0, "Head", 0, 25), " a] Head");
    EXPECT_EQ(medkitPartLabel(2, "ArmR", 3, 25), " c] ArmR               3");
    EXPECT_EQ(medkitPartLabel(1, "Torso", 12, 25), " b] Torso             12");
    BodyPartData part;
    part.bleeding = 1;
    const std::pair<int, const char*> colours[] = {{0, ""},
                                                   {1, "A_CMedPart_1Crit"},
                                                   {2, "A_CMedPart_2Crit"},
                                                   {3, "A_CMedPart_3Crit"},
                                                   {7, "A_CMedPart_3Crit"}};
    // The particle follows the wound count up to three and stays there: 7 wounds look like 3.
    for (const auto& [wounds, particle] : colours)
        EXPECT_EQ(medkitPartParticle(part, wounds), particle) << wounds;
    part.bleeding = 0;
    EXPECT_EQ(medkitPartParticle(part, 2), "A_CMedPart_NoCrit");

    EXPECT_EQ(medkitUsesLeft(*function("Tape", SA_EFFECT_MED_HEAL), 5), -1) << "no COUNT: unlimited";
    // Uses left are the limit minus the uses made: 3 - 1 = 2.
    EXPECT_EQ(medkitUsesLeft(*function("Gauze", SA_EFFECT_MED_HEAL, 10, 3), 1), 2);
    // Has to stand before the next check, which logs an error on purpose: 1 - 3 would be -2, and
    // is reported and held at 0.
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    EXPECT_EQ(medkitUsesLeft(*function("Pad", SA_EFFECT_MED_HEAL, 10, 1), 3), 0);
    EXPECT_EQ(lastEntry(), "negative uses remaining | CMedkitFunction::setUsesRemaining()");

    const SpecialAbilityData& heal = *function("Heal", SA_EFFECT_MED_HEAL);
    const SpecialAbilityData& pill = *function("Pill", SA_EFFECT_MED_PAINKILLER);
    struct Case {
        const char* what;
        const SpecialAbilityData* f;
        int time, usesLeft;
        std::vector<int> wounds;
        bool chosen;
        int code;
    };
    // The checks run in order: time, uses left, something to heal, then which part. A time of 60
    // against the user's 50 gives 1 even when there is also nothing to heal. The last two codes
    // concern healing functions, as the painkiller passes with no wounds.
    const Case cases[] = {
        {"no time", &pill, 60, -1, {}, false, 1},
        {"no use left", &pill, 10, 0, {}, false, 2},
        {"time comes first", &heal, 60, 0, {}, false, 1},
        {"nothing to heal", &heal, 10, 3, {}, false, 3},
        {"two wounded, none chosen", &heal, 10, 3, {1, 1}, false, 4},
        {"two wounded, one chosen", &heal, 10, 3, {1, 1}, true, 0},
        {"one wounded", &heal, 10, -1, {0, 2}, false, 0},
        {"a painkiller needs no wound", &pill, 10, -1, {}, false, 0},
    };
    for (const Case& c : cases) {
        // Parts beyond a case's list are set to 0, so no wound survives from the case before. In
        // {0, 2} the two wounds sit on one part, which counts as one wounded part and needs no
        // choice.
        for (size_t i = 0; i < 4; ++i) patient->setWounds(i, i < c.wounds.size() ? c.wounds[i] : 0);
        EXPECT_EQ(medkitFunctionCode(*c.f, *user, c.time, c.usesLeft, *patient, c.chosen), c.code) << c.what;
    }
    // Code 0 means usable and has no message, hence -1.
    const std::pair<int, int> messages[] = {{0, -1}, {1, 5}, {2, 116}, {3, 117}, {4, 118}};
    for (const auto& [code, message] : messages) EXPECT_EQ(medkitCodeMessage(code), message) << code;
}

TEST_F(MedkitTest, OpenedWindowGolden) {
    giveKit({function("Bandage", SA_EFFECT_MED_HEAL, 12, 3),
             function("Painkiller", SA_EFFECT_MED_PAINKILLER, 5)});
    patient->setWounds(1, 2);
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 10");
    // Reads 16 rows of 62 columns from two rows below the window's top. The three dots stand for
    // the three uses left of the first function; the second has no COUNT condition and shows
    // Unlim. Its button starts six rows below the first.
    EXPECT_EQ(screenText(Rect(medkitRect.x, medkitRect.y + 2, 62, 16)),
              "│   Bob                                                      │\n"
              "│   (Bleeding, Confident)                                    │\n"
              "│   HP: 30/40 (0 stun)                                       │\n"
              "│   Morale: 80                                               │\n"
              "│                                                            │\n"
              "│  ┌────────Critical─────────┐                               │\n"
              "│  │ a] Head                 │   1  Bandage                  │\n"
              "│  │ b] Torso              2 │   ┬                     TU    │\n"
              "│  │ c] ArmR                 │   └─┤●●●3               12    │\n"
              "│  │ d] ArmL                 │                               │\n"
              "│  │                         │                               │\n"
              "│  │                         │                               │\n"
              "│  │                         │   2  Painkiller               │\n"
              "│  │                         │   ┬                     TU    │\n"
              "│  │                         │   └─┤Unlim.             5     │\n"
              "│  │                         │                               │\n");
}

// The "show_parts" sweep used to spawn each column's particle at (x, 1) with no target, so it
// never ran down the column over the part lines.
TEST_F(MedkitTest, ThePartSweepRunsDownEachColumnToTheLastPartLine) {
    giveKit({function("Bandage", SA_EFFECT_MED_HEAL, 12, 3)});
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    CMedkitBody& body = *w->getBody();
    const int lines = static_cast<int>(body.getPartLines().size());
    ASSERT_EQ(lines, 4);
    // Clears what the opening left behind, so the particles found below come from this trigger.
    body.particles().killAll();
    body.trigger("show_parts");
    std::vector<std::string> sweeps;
    for (size_t i = 0; i < body.particles().activeCount(); ++i) {
        const Particle2D::Particle& p = *body.particles().activeAt(i);
        // Other particles may be alive in the same system; those of the sweep are told apart by
        // their template's tag.
        if (p.getTemplate()->tag != "Type_MED_TYPE_Vert_E") continue;
        sweeps.push_back(std::to_string(p.getPosition().x) + "," + std::to_string(p.getPosition().y) + ">" +
                         std::to_string(p.getTarget().x) + "," + std::to_string(p.getTarget().y));
    }
    std::vector<std::string> expected;
    // One sweep per column inside the frame, left to right, from the first part line to the last.
    // With four lines the first entry is "1,1>1,4". The comparison also holds the sweeps to this
    // order.
    for (int x = 1; x <= body.getWidth() - 2; ++x)
        expected.push_back(std::to_string(x) + ",1>" + std::to_string(x) + "," + std::to_string(lines));
    EXPECT_EQ(sweeps, expected);
}

TEST_F(MedkitTest, OneWoundedPartHealsWithoutChoosingAndAUseIsCounted) {
    giveKit({function("Bandage", SA_EFFECT_MED_HEAL, 12, 3)});
    patient->setWounds(1, 2);
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->getFunctions().size(), 1u);
    EXPECT_EQ(w->getFunctions()[0]->getUsesLeft(), 3);
    // With one wounded part the window chooses it by itself, which gives the click before the
    // medi-kit sound. The use then costs 12 of 50 time units, turns two wounds into one, adds two
    // health to 30 and leaves two of three uses.
    type('1');
    EXPECT_EQ(user->getAttribCurrent(ATTRIB_TU), 38);
    EXPECT_EQ(instance(0).useCount, 1);
    EXPECT_EQ(sounds, (std::vector<int>{IS_CLICK, IS_MEDKIT}));
    EXPECT_EQ(patient->getWounds()[1], 1);
    EXPECT_EQ(patient->getAttribCurrent(ATTRIB_HP), 32);
    ASSERT_NE(w->getSelectedPart(), nullptr);
    EXPECT_EQ(w->getSelectedPart()->getLetter(), 'b');
    EXPECT_EQ(w->getFunctions()[0]->getUsesLeft(), 2);
    // The uses line of the first button: one dot for each use left, then the number. The offsets
    // are the button's place in the window, 32 across and 7 down, plus the line's place within the
    // button.
    EXPECT_EQ(screenText(Rect(medkitRect.x + 32 + 1, medkitRect.y + 7 + 3, 8, 1)), "└─┤●●2  \n");
    EXPECT_EQ(w->getText(2)->getText(), "HP: 32/40 (0 stun)");
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN);

    // The last wound healed: the part is let go without a sound.
    sounds.clear();
    // Part b is still chosen, so no click is heard this time. Health remains below 40, so the
    // status falls back from bleeding to injured, and with no wounds left the function's code
    // becomes 3.
    type('1');
    EXPECT_EQ(patient->getWoundCount(), 0);
    EXPECT_EQ(w->getSelectedPart(), nullptr);
    EXPECT_EQ(sounds, std::vector<int>{IS_MEDKIT});
    EXPECT_EQ(w->getText(1)->getText(), "(Injured, Confident)");
    EXPECT_EQ(w->getFunctions()[0]->getCode(), 3);
}

TEST_F(MedkitTest, TwoWoundedPartsWantAChoice) {
    giveKit({function("Bandage", SA_EFFECT_MED_HEAL, 12)});
    patient->setWounds(1, 1);
    patient->setWounds(2, 1);
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    // No part is chosen yet, so the function has code 4 and the key posts message 118. A refusal
    // costs neither time nor a use.
    type('1');
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].index, 118);
    EXPECT_EQ(shown[0].t1, "Medikit");
    EXPECT_EQ(shown[0].actor1, user->getHandle());
    EXPECT_EQ(shown[0].actor2, patient->getHandle());
    EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});
    EXPECT_EQ(user->getAttribCurrent(ATTRIB_TU), 50);
    EXPECT_EQ(instance(0).useCount, 0);

    struct Choice {
        char letter;
        char selected;  ///< the chosen part after it, '-' for none
        std::vector<int> sounds;
    };
    // The order matters, as each row starts from the part the row before left chosen.
    const Choice choices[] = {
        {'a', '-', {}},          // no wounds: not chosen
        {'b', 'b', {IS_CLICK}},  //
        {'b', 'b', {}},          // the same part again: nothing
        {'c', 'c', {IS_CLICK}},  // another: the old one is let go silently
        {'z', 'c', {}},
    };
    for (const Choice& c : choices) {
        sounds.clear();
        type(c.letter);
        EXPECT_EQ(w->getSelectedPart() ? static_cast<char>(w->getSelectedPart()->getLetter()) : '-',
                  c.selected)
            << c.letter;
        EXPECT_EQ(sounds, c.sounds) << c.letter;
    }
    EXPECT_EQ(w->getFunctions()[0]->getCode(), 0);
    // Heals the chosen part c, index 2, and leaves the equally wounded b, index 1, alone.
    type('1');
    EXPECT_EQ(patient->getWounds()[2], 0);
    EXPECT_EQ(patient->getWounds()[1], 1);
}

// A heal with no part chosen and no single wounded part (the wounds changed since the function
// was evaluated) used to go on with a null part after its error.
TEST_F(MedkitTest, AHealWithNoPartToHealStopsAfterItsError) {
    giveKit({function("Bandage", SA_EFFECT_MED_HEAL, 12, 3)});
    patient->setWounds(1, 1);
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getFunctions()[0]->getCode(), 0);
    patient->setWounds(2, 1);  // a second wounded part, unseen by the window
    // The key goes by the code 0 worked out at opening, so it is not turned away with code 4; the
    // search for a single wounded part then finds two. The checks below hold that time, use count
    // and sound come after that search.
    type('1');
    EXPECT_EQ(lastEntry(), "no single wounded part | CMedkit::inputAscii()");
    EXPECT_EQ(user->getAttribCurrent(ATTRIB_TU), 50);
    EXPECT_EQ(instance(0).useCount, 0);
    EXPECT_EQ(patient->getWoundCount(), 2);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MedkitTest, AnUnusableFunctionTellsWhyWithItsMessage) {
    struct Case {
        const char* what;
        int tu, count, countOperator, used, wounds;
        int message;
        const char* t1;
        const char* t2;
        bool patientActor;
    };
    // The second case needs COMPARISON_LESS_EQUAL. After one use the condition reads 1 <= 1 and
    // still holds, so the function gets a button, while uses left are 1 - 1 = 0 and the key is
    // refused. With COMPARISON_LESS the function would not be listed at all.
    const Case cases[] = {
        {"no time", 5, -1, COMPARISON_LESS, 0, 1, 5, "", "", false},
        {"no use left", 50, 1, COMPARISON_LESS_EQUAL, 1, 1, 116, "Medikit", "Bandage", false},
        {"nothing to heal", 50, -1, COMPARISON_LESS, 0, 0, 117, "Medikit", "", true},
    };
    for (const Case& c : cases) {
        shown.clear();
        sounds.clear();
        setStat(*user, ATTRIB_TU, c.tu, 50);
        patient->setWounds(1, c.wounds);
        giveKit({function("Bandage", SA_EFFECT_MED_HEAL, 12, c.count, c.countOperator)});
        // Set between giveKit(), which brings new instances, and openKit(), which reads the count.
        instance(0).useCount = c.used;
        CMedkit* w = openKit();
        ASSERT_NE(w, nullptr) << c.what;
        type('1');
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].index, c.message) << c.what;
        EXPECT_EQ(shown[0].t1, c.t1) << c.what;
        EXPECT_EQ(shown[0].t2, c.t2) << c.what;
        EXPECT_EQ(shown[0].actor1, user->getHandle()) << c.what;
        // The patient is the second actor just in the message about having nothing to heal.
        EXPECT_EQ(shown[0].actor2 == patient->getHandle(), c.patientActor) << c.what;
        EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X}) << c.what;
        EXPECT_EQ(user->getAttribCurrent(ATTRIB_TU), c.tu) << c.what;
        // The next case opens a window of its own, so this one has to go first.
        root().removeChild(w);
        step();
    }
}

TEST_F(MedkitTest, ASpentFunctionSaysSoAndTheOthersKeepTheirDigits) {
    giveKit(
        {function("Shot", SA_EFFECT_MED_PAINKILLER, 5, 1), function("Pill", SA_EFFECT_MED_PAINKILLER, 5)});
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    // Uses up the single allowed use: 1 - 1 = 0, code 2. The button stays in the open window
    // although its condition, 1 < 1, now fails.
    type('1');
    EXPECT_EQ(instance(0).useCount, 1);
    EXPECT_EQ(w->getFunctions()[0]->getUsesLeft(), 0);
    EXPECT_EQ(w->getFunctions()[0]->getCode(), 2);
    EXPECT_EQ(screenText(Rect(medkitRect.x + 32 + 4, medkitRect.y + 7 + 3, 4, 1)), "0   \n");
    type('1');
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].index, 116);
    EXPECT_EQ(shown[0].t2, "Shot");
    // The spent function no longer passes its conditions; the second digit still names the pill.
    type('2');
    EXPECT_EQ(instance(1).useCount, 1);
    // Two uses at 5 each take 50 to 40; the refused press between them was free.
    EXPECT_EQ(user->getAttribCurrent(ATTRIB_TU), 40);
}

TEST_F(MedkitTest, AtMostFourFunctionsAndAButtonWhenNoneIsUsable) {
    giveKit({function("A", SA_EFFECT_MED_PAINKILLER), function("B", SA_EFFECT_MED_PAINKILLER),
             function("C", SA_EFFECT_MED_PAINKILLER), function("D", SA_EFFECT_MED_PAINKILLER),
             function("E", SA_EFFECT_MED_PAINKILLER)});
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getFunctions().size(), 4u);
    EXPECT_EQ(
        entriesAt(LOG_ERROR),
        std::vector<std::string>{"# medkit functions (5) exceeded console space limit (4), ignoring extras | "
                                 "CMedkit::trigger(\"open_buttons\")"});
    type('5');  // beyond the last button: nothing
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(w->getNoFunctionButton(), nullptr);
    // The four-button window has to be gone before the kit is refilled and opened again.
    root().removeChild(w);
    step();

    // The one function's conditions fail now: none is usable.
    giveKit({function("Spent", SA_EFFECT_MED_PAINKILLER, 10, 0)});
    w = openKit();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->getFunctions().empty());
    ASSERT_NE(w->getNoFunctionButton(), nullptr);
    EXPECT_EQ(static_cast<CTextButton*>(w->getNoFunctionButton())->getText(), "No usable functions");
    EXPECT_EQ(w->getNoFunctionButton()->getAbsPos(), Pos2D(medkitRect.x + 32, medkitRect.y + 21));
}

TEST_F(MedkitTest, TheWindowClosesWhenAnUnconsciousPatientWakes) {
    SpecialAbilityData* stim = function("Stim", SA_EFFECT_MED_STIMULANT);
    // function() fills in healing values alone, so the stun recovery is set by hand; 50 is more
    // than the 40 stun given below, enough to wake the patient in one use.
    stim->effects.front()->recoverStun = 50;
    giveKit({stim, function("Pill", SA_EFFECT_MED_PAINKILLER)});
    patient->setStun(40);  // 30 health: out
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getText(1)->getText(), "(Unconscious, Injured)");
    // The pill goes first to show that a use by itself does not close the window; the patient
    // waking does.
    type('2');
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN) << "still out";
    type('1');
    EXPECT_FALSE(patient->isUnconscious());
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
    // Closing takes a fade, during which the window still exists; the two global pointers are null
    // once it has ended.
    stepPastFade();
    EXPECT_EQ(medkitConsole, nullptr);
    EXPECT_EQ(medkitBodyConsole, nullptr);
}

TEST_F(MedkitTest, TheWindowClosesWhenThePatientIsGone) {
    giveKit({function("Last rites", SA_EFFECT_DESTROY_ENT)});
    CMedkit* w = openKit();
    ASSERT_NE(w, nullptr);
    // Taken before the use, because the patient pointer must not be followed once the entity is
    // destroyed; the handle then gives null.
    const Handle<Entity> bob = patient->getHandle();
    type('1');
    EXPECT_EQ(bob.get(), nullptr);
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
}

// The user or the kit gone by a use closes the window as well; once its body is gone, a late
// trigger or choice finds nothing to act on.
TEST_F(MedkitTest, TheWindowClosesWhenTheUserOrTheKitIsGoneAndIgnoresLateChoices) {
    for (const bool userGoes : {true, false}) {
        SCOPED_TRACE(userGoes ? "the user" : "the kit");
        // Stands in for an effect that removes the user or the kit in the middle of a use. The
        // handler refers to this pass's loop variable, so it has to be reset before the pass ends.
        setEffectHandler(SA_EFFECT_FLUFF, [&](EffectRun&) {
            if (userGoes)
                user->destroy();
            else
                kit->destroy();
            return EffectOutcome::PERFORMED;
        });
        giveKit({function("Vanish", SA_EFFECT_FLUFF)});
        patient->setWounds(1, 1);
        CMedkit* w = openKit();
        ASSERT_NE(w, nullptr);
        type('1');
        EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
        EXPECT_EQ(w->getBody(), nullptr);
        // The torso still has its one wound, so b would be a valid choice in a live window.
        // Without a body the late calls must find no part, choose none and stay silent.
        w->trigger("open_body");
        EXPECT_EQ(w->getSingleWoundedPart(), nullptr);
        sounds.clear();
        w->choose('b', 0);
        EXPECT_EQ(w->getSelectedPart(), nullptr);
        EXPECT_TRUE(sounds.empty());
        resetEffectHandlers();
        // The pass destroyed the user or the kit, so the next one needs a fresh world. Ending on
        // SetUp() also leaves the framework's own TearDown() a complete fixture to take down.
        TearDown();
        SetUp();
    }
}

}  // namespace
