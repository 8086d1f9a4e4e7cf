// The trigger data and effect data rules, one fixture line per case.

#include "ability_fixture.h"

using AbilityDataRules = AbilityLoaderTest;

// Runs the table below, one file for each row, and compares the message of the FATAL entry, or an
// empty string when the line loads. Some rows form pairs that mark the edge of a rule:
// tu_cost_without_type is refused and tu_cost_zero_without_type loads; a radius without AOE_VIS is
// refused in the entity fixture and accepted in the prop one.
TEST_F(AbilityDataRules, EachFixtureLoadsOrGivesItsRefusal) {
    struct Case {
        const char* fixture;
        const char* refusal;  // "" when the line loads
    } cases[] = {
        {"trigger_data/cast_without_data.xt",
         "Error in line 1: T trigger (CAST_ON_ENT) missing required data parameter: METHOD"},
        {"trigger_data/manual_without_range.xt",
         "Error in line 1: T failed to provide a required trigger data type: RANGE"},
        {"trigger_data/manual_complete.xt", ""},
        {"trigger_data/reflex_with_range.xt",
         "Error in line 1: T provides inapplicable trigger data type: RANGE"},
        {"trigger_data/reflex_with_v_range.xt", ""},
        {"trigger_data/tu_cost_without_type.xt",
         "Error in line 1: T provides TU_COST but doesn't specify a TU_TYPE"},
        {"trigger_data/tu_cost_zero_without_type.xt", ""},
        {"trigger_data/entity_radius_without_aoe_vis.xt",
         "Error in line 1: T failed to provide a required trigger data type: AOE_VIS"},
        {"trigger_data/prop_radius_without_aoe_vis.xt", ""},
        {"trigger_data/aoe_vis_without_radius.xt",
         "Error in line 1: T provides inapplicable trigger data type: AOE_VIS"},
        {"trigger_data/area_turn_without_radius.xt",
         "Error in line 1: T trigger (ENT_NEW_TURN_E) missing required data parameter: RADIUS"},
        {"trigger_data/manual_on_move.xt",
         "Error in line 1: T failed to provide a required trigger data type: RANGE"},
        {"trigger_data/range_plain.xt", ""},
        {"trigger_data/range_pair.xt", ""},
        {"trigger_data/range_up_to.xt", ""},
        {"trigger_data/range_open_end.xt", "Error in line 1: T trigger data syntax error for range: 5-"},
        {"trigger_data/range_reversed.xt", "Error in line 1: T trigger data syntax error for range: 5-2"},
        {"trigger_data/select_without_name.xt",
         "Error in line 1: T trigger data specifiies SELECT, but does not provide name (required)"},
        {"trigger_data/select_zero_without_name.xt", ""},
        {"trigger_data/particle_not_generic.xt",
         "Error in line 1: T effect data specifies incompatible particle type (PRO), only GEN accepted"},
        {"trigger_data/repeated_key.xt", "Error in line 1: T repeats trigger data type: TU_COST"},
        {"trigger_data/parameter_on_key.xt",
         "Error in line 1: T specifies unknown saTriggerDataType: RANGE(2)"},
        {"trigger_data/parameter_on_value.xt",
         "Error in line 1: T trigger data (RANGE) provides unnecesary additional parameter"},
        {"trigger_data/particle_without_actor.xt", ""},
        {"effect_data/repeated_particle.xt", "Error in line 1: T repeats effect data type: PARTICLE"},
        {"effect_data/range_plain.xt", ""},
        {"effect_data/range_from_zero.xt", "Error in line 1: T effect data RANGE min must be >= 1"},
        {"effect_data/range_adjacent.xt", "Error in line 1: T effect data syntax error for range: ADJ"},
        {"effect_data/value_fraction.xt", ""},
        {"effect_data/stat_parameter_ignored.xt", ""},
        {"effect_data/blip_without_levels.xt",
         "Error in line 1: T trigger effect data (BLIP) does not provide required additional parameter"},
        {"effect_data/blip_too_many_levels.xt",
         "Error in line 1: T effect data specifies unreasonable number of blip levels (21)"},
        {"effect_data/hp_loss_without_damage_type.xt",
         "Error in line 1: T failed to provide an associated damageType for HP that may/will lower HP"},
        {"effect_data/hp_gain_without_damage_type.xt", ""},
        {"effect_data/prop_smoke.xt",
         "Error in line 1: T effect data uses stat type incompatible with props: SMOKE"},
        {"effect_data/cell_smoke.xt", ""},
        {"effect_data/kill_with_2d_particle.xt", ""},
        {"effect_data/controlled_without_vis.xt",
         "Error in line 1: T failed to provide a required effect data type: VIS"},
        {"effect_data/controlled_with_vis.xt", ""},
        {"effect_data/controlled_on_move.xt",
         "Error in line 1: T indicates a controlled effect, which may only be combined with INTRINSIC/USE "
         "triggers"},
        {"effect_data/open_medkit_without_data.xt", ""},
        {"effect_data/alt_text_without_style.xt", ""},
        {"effect_data/first_fault_reported.xt",
         "Error in line 1: T effect data uses stat type incompatible with entities: SMOKE"},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once for the test and will run TearDown after it, so
        // both must stand being called twice in a row. Starting afresh for each row keeps one
        // fixture's ability T out of the next.
        SetUp();
        EXPECT_EQ(loadFixture(c.fixture), c.refusal) << c.fixture;
        TearDown();
    }
}

// Pins the bounds stored for the trigger's RANGE: the plain form gives 0 to 5, the pair 2 to 5 and
// the up-to form 1 to 3. The complete manual fixture stores -1 at both ends instead of a distance.
TEST_F(AbilityDataRules, TriggerRangeForms) {
    struct Case {
        const char* fixture;
        int min, max;
    } cases[] = {
        {"trigger_data/range_plain.xt", 0, 5},
        {"trigger_data/range_pair.xt", 2, 5},
        {"trigger_data/range_up_to.xt", 1, 3},
        {"trigger_data/manual_complete.xt", -1, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        // Without a loaded line there is no T to look up, so a refusal ends the test here; the
        // framework's TearDown still cleans up.
        ASSERT_EQ(loadFixture(c.fixture), "") << c.fixture;
        EXPECT_EQ(ability("T").RANGE.min, c.min) << c.fixture;
        EXPECT_EQ(ability("T").RANGE.max, c.max) << c.fixture;
        TearDown();
    }
}

// A parameter that does not apply need not be fatal: V_RANGE brings a warning, PARTICLE and
// PARTICLE_2D an error, and the line loads in those cases.
TEST_F(AbilityDataRules, WarningsAndErrorsThatLetTheLineLoad) {
    ASSERT_EQ(loadFixture("trigger_data/reflex_with_v_range.xt"), "");
    ASSERT_EQ(entries(LOG_WARNING).size(), 1u);
    EXPECT_EQ(
        entries(LOG_WARNING)[0],
        "Warning in line 1: T provides inapplicable trigger data type: V_RANGE | " + dataPath_.string());

    // SetUp alone is enough between the parts. The comparisons below expect exactly one error
    // each, so it also has to leave the log empty.
    SetUp();
    ASSERT_EQ(loadFixture("trigger_data/particle_without_actor.xt"), "");
    EXPECT_EQ(
        entries(LOG_ERROR),
        std::vector<std::string>{"Error in line 1: T provides inapplicable trigger data type: PARTICLE | " +
                                 dataPath_.string()});
    EXPECT_EQ(ability("T").PARTICLE, 0);  // the value stays

    SetUp();
    ASSERT_EQ(loadFixture("effect_data/kill_with_2d_particle.xt"), "");
    EXPECT_EQ(
        entries(LOG_ERROR),
        std::vector<std::string>{"Error in line 1: T provides inapplicable effect data type: PARTICLE_2D | " +
                                 dataPath_.string()});
    // Not null means the template was found and kept in spite of the error; the address is that of
    // a plain int, so its contents say nothing.
    EXPECT_NE(ability("T").effects[0]->particle2D, nullptr);

    SetUp();
    // Two faults in one line: the inapplicable METHOD is logged as an error and checking goes on,
    // then the absent RANGE refuses the line. The refusal has its own level and is not among the
    // errors below.
    EXPECT_EQ(loadFixture("trigger_data/manual_on_move.xt"),
              "Error in line 1: T failed to provide a required trigger data type: RANGE");
    EXPECT_EQ(
        entries(LOG_ERROR),
        std::vector<std::string>{"Error in line 1: T provides inapplicable trigger data type: METHOD | " +
                                 dataPath_.string()});
}

TEST_F(AbilityDataRules, EffectValues) {
    ASSERT_EQ(loadFixture("effect_data/range_plain.xt"), "");
    // A plain effect range starts at 1, where the plain trigger range in TriggerRangeForms starts
    // at 0.
    EXPECT_EQ(ability("T").effects[0]->range.min, 1);
    EXPECT_EQ(ability("T").effects[0]->range.max, 5);
    // The item is still only a name after loading. Its effect and ability sit at the same index of
    // two companion lists; both are held by unique_ptr, so these pointers survive growth of the
    // vectors.
    ASSERT_EQ(pendingEffectItemNames, std::vector<std::string>{"gun"});
    EXPECT_EQ(pendingEffectItemEffects[0], ability("T").effects[0].get());
    EXPECT_EQ(pendingEffectItemAbilities[0], &ability("T"));

    SetUp();
    ASSERT_EQ(loadFixture("effect_data/value_fraction.xt"), "");
    EXPECT_EQ(ability("T").effects[0]->value.min, 2.0f);
    EXPECT_EQ(ability("T").effects[0]->value.max, 2.0f);

    SetUp();
    ASSERT_EQ(loadFixture("effect_data/stat_parameter_ignored.xt"), "");
    EXPECT_EQ(ability("T").effects[0]->stat, SA_STAT_HP);
    // -1 means no trait; ids start at 0, so 0 would name t0.
    EXPECT_EQ(ability("T").effects[0]->trait, -1);

    SetUp();
    ASSERT_EQ(loadFixture("effect_data/alt_text_without_style.xt"), "");
    EXPECT_EQ(pendingAltTexts, std::vector<std::string>{"flips"});
    EXPECT_EQ(pendingAltTextStyles, std::vector<std::string>{""});
}

TEST_F(AbilityDataRules, BlipLevelsNameTheirTemplates) {
    // In b0(3) the number is a count of levels, and the last character of the name is replaced by
    // the level: b0, b1 and b2.
    ASSERT_EQ(load("T - MOVE - - - - - FLUFF - BLIP=b0(3) - - -\n"), "");
    EXPECT_EQ(ability("T").effects[0]->blip.size(), 3u);
    SetUp();
    ASSERT_EQ(load("T - MOVE - - - - - FLUFF - BLIP=blip(2) - - -\n"), "");  // blip, bli1
    EXPECT_EQ(ability("T").effects[0]->blip.size(), 2u);
    SetUp();
    // Four levels reach b3, which the 2-D table does not hold, so one absent level refuses the
    // whole line.
    EXPECT_EQ(load("T - MOVE - - - - - FLUFF - BLIP=b0(4) - - -\n"),
              "Error in line 1: T effect data specifies unknown blip particle (b3)");
    SetUp();
    // The template exists but has type 1, named MOV by the fixture, so this fails on the type and
    // not on the lookup.
    EXPECT_EQ(load("T - MOVE - - - - - FLUFF - BLIP=arc(1) - - -\n"),
              "Error in line 1: T effect data specifies incompatible particle type (MOV), only GEN accepted");
}

TEST_F(AbilityDataRules, TraitsOfStatAndScan) {
    ASSERT_EQ(load("T - MOVE - - - - - MOD_ENT - STAT=TRAIT(Camo)|OPERATOR=ADD|VALUE=1 - - -\n"), "");
    EXPECT_EQ(ability("T").effects[0]->trait, 7);
    SetUp();
    // TRAIT without a parameter looks up an empty tag. The refusal therefore ends in a space, and
    // the lookup has already logged an error of its own.
    EXPECT_EQ(load("T - MOVE - - - - - MOD_ENT - STAT=TRAIT|OPERATOR=ADD|VALUE=1 - - -\n"),
              "Error in line 1: T effect data specifies unknown trait: ");
    EXPECT_EQ(entries(LOG_ERROR)[0], "Object not found:  | getCompendiumObject()");
    SetUp();
    EXPECT_EQ(load("T - MOVE - - - - - MOD_ENT - STAT=TRAIT(Camo)|OPERATOR=MAX|VALUE=1 - - -\n"),
              "Error in line 1: T provides inapplicable operator for TRAIT");
}

TEST_F(AbilityDataRules, EffectAndTriggerPairs) {
    // Fills the fourth to eighth of the line's fourteen fields; the trigger data is the fifth. The
    // scanner string below fills the rest, with the effect type as the ninth field and its data as
    // the eleventh.
    const std::string manual = " - METHOD=MANUAL|RANGE=5|RADIUS=0|VIS=ANY - - - ";
    const std::string scanner = "SCANNER - RANGE=5|SCAN=MOTION|V_RANGE=1|INTERVAL=1|BLIP=b0(2) - - -";
    EXPECT_EQ(load("T - CAST_ON_CELL" + manual + scanner + "\n"), "");
    SetUp();
    EXPECT_EQ(
        load("T - CAST_ON_ENT" + manual + scanner + "\n"),
        "Error in line 1: T combines SCANNER effect with a trigger other than CAST_ON_CELL or USE_ON_CELL");
    SetUp();
    EXPECT_EQ(
        load("T - MOVE - - - - - MIND_PROBE - PARTICLE=spark - - -\n"),
        "Error in line 1: T combines MIND_PROBE effect with a trigger other than CAST_ON_ENT or USE_ON_ENT");
    SetUp();
    // Here the trigger limits the effect: USE_MEDKIT goes with OPEN_MEDKIT and nothing else.
    EXPECT_EQ(load("T - USE_MEDKIT - - - - - FLUFF - PARTICLE=spark - - -\n"),
              "Error in line 1: T combines USE_MEDKIT effect with an effect other than OPEN_MEDKIT");
    SetUp();
    EXPECT_EQ(
        load("T Kit MOVE - - - - - MED_HEAL - HEAL_CRITICAL=1|HEAL_HP=5 - - -\n"),
        "Error in line 1: T combines medkit-only effect MED_HEAL with a trigger other than MEDKIT_FUNCTION");
    SetUp();
    // A prop's destruction has no actor, and SWITCH%=-1 needs one. The same effect with SWITCH%=1
    // on MOVE gets past this rule further down and is stopped by its style.
    EXPECT_EQ(load("T - PROP_DESTROYED - - - - - SWITCH_FACTION - "
                   "FACTION=ALIEN|TU=DEFAULT|SWITCH%=-1|DURATION=1 - - -\n"),
              "Error in line 1: T effect data SWITCH% specifies VANGUARD psi-mechanics but is combined with "
              "an actorless "
              "trigger (PROP_DESTROYED)");
    SetUp();
    EXPECT_EQ(load("T - PROP_DESTROYED - - - - - FLUFF - AOE_VIS=KNOWN - - -\n"),
              "Error in line 1: T effect data specifies an AOE visibility type (KNOWN) that can only be "
              "combined with a "
              "trigger which provides an actor");
    SetUp();
    EXPECT_EQ(load("T - MOVE - - - - - SWITCH_FACTION - "
                   "FACTION=ALIEN|TU=DEFAULT|SWITCH%=1|DURATION=1|ALT_TEXT_STYLE=DEBUG - - -\n"),
              "Error in line 1: T provides ALT_TEXT_STYLE but has no ALT_TEXT");
    SetUp();
    // The operator check is per stat: WOUNDS refuses SET as TRAIT refuses MAX.
    EXPECT_EQ(load("T - MOVE - - - - - MOD_ENT - STAT=WOUNDS|OPERATOR=SET|VALUE=1 - - -\n"),
              "Error in line 1: T provides inapplicable operator for WOUNDS");
}
