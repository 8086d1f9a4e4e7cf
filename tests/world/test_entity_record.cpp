/*
 * Checks what building a unit or item settles: name, gender, rolled attributes, merged traits,
 * abilities, starting equipment, handles and default fields, followed by a few later changes to
 * life, morale, voice and multiturn actions. Definitions have to be complete before the unit is
 * built, since naming, rolling and equipping happen during construction. Random outcomes are
 * pinned by seeding the generator just before the unit is made, by ranges with equal ends, or by
 * name lists with a single entry. The name lists, the used names, the battle pointer and the
 * managers are shared globals that the tests fill, clear or read.
 */
#include "unit_records.h"
#include "world/traits/special_abilities.h"
#include "world/units/multiturn_action.h"

class EntityRecordTest : public UnitTest {};

namespace {

// Gives one of three distinct addresses that stand for sounds and are compared only as pointers in
// these tests. The index must be 0 to 2.
const SoundData* fakeSound(int i) {
    alignas(8) static char storage[3][8];
    return reinterpret_cast<const SoundData*>(storage[i]);
}
// Drops the const because the race and entity records hold pointers to mutable sounds.
SoundData* sound(int i) {
    return const_cast<SoundData*>(fakeSound(i));
}

}  // namespace

TEST_F(EntityRecordTest, OnlyFiveHumanRanksGetAPersonalName) {
    nameset("Set", {"Al"}, {"Bea"}, {"Cole"});
    Biped human = biped("Human");
    RaceData* grey = race("Grey", 1, 9, 0, {});
    // Two conditions must both hold: the race is human and the definition's name is one of the
    // first five. A human Squaddie and a grey Soldier each fail one of them and keep the
    // definition's name.
    const struct {
        const char* name;
        const RaceData* race;
        bool personal;
    } cases[] = {{"Soldier", human.race, true},   {"Rookie", human.race, true},
                 {"Sergeant", human.race, true},  {"Captain", human.race, true},
                 {"Commander", human.race, true}, {"Squaddie", human.race, false},
                 {"Colonel", human.race, false},  {"Soldier", grey, false}};
    for (const auto& c : cases) {
        EntityData* kind = entity("K", c.name, c.race);
        // Starting from no gender shows where the result comes from: a personal name brings its
        // own gender, and a plain name leaves this value alone.
        kind->gender = GENDER_NONE;
        const Entity& unit = newUnit(kind);
        if (c.personal) {
            EXPECT_TRUE(unit.getName() == "Al Cole" || unit.getName() == "Bea Cole") << unit.getName();
            EXPECT_EQ(unit.getGender(), unit.getName() == "Al Cole" ? GENDER_MALE : GENDER_FEMALE);
        } else {
            EXPECT_EQ(unit.getName(), c.name);
            EXPECT_EQ(unit.getGender(), GENDER_NONE) << "the definition's gender";
        }
    }
}

TEST_F(EntityRecordTest, RandomGenderByThePercentRoll) {
    EntityData* civilian = entity("Civ", "Civilian", race("Grey", 1, 9, 0, {}));
    // The count value in a definition asks for a random gender. One roll from 1 to 100 decides it:
    // up to 50 is male, from 51 female.
    civilian->gender = GENDER_TYPE_COUNT;
    const struct {
        int roll, gender;
    } cases[] = {{1, GENDER_MALE}, {50, GENDER_MALE}, {51, GENDER_FEMALE}, {100, GENDER_FEMALE}};
    for (const auto& c : cases) {
        // The seed is set directly before the unit is built, because any other draw in between
        // would take the chosen roll.
        seedForFirstDraw(1, 100, c.roll);
        EXPECT_EQ(newUnit(civilian).getGender(), c.gender) << c.roll;
    }
}

TEST_F(EntityRecordTest, AttributeRollRules) {
    Biped human = biped("Human");
    RaceData* grey = race("Grey", 1, 9, 0, {});
    // Builds a new unit on each call. Ranges with equal ends leave nothing to chance; the exact
    // case widens only the time units to 30 up to tu, so that taking the upper bound can be told
    // from a random roll.
    auto rolled = [&](const RaceData* r, int bravery, int psiSkill, int tu, int regen, bool exact) {
        EntityData* kind = entity("K", "Civilian", r);
        kind->attributes[ATTRIB_BR] = IntRange(bravery, bravery);
        kind->attributes[ATTRIB_PK] = IntRange(psiSkill, psiSkill);
        kind->attributes[ATTRIB_TU] = exact ? IntRange(30, tu) : IntRange(tu, tu);
        kind->staminaRecovery = regen;
        Entity& unit = newUnit(kind);
        if (exact) unit.rollAttributes(true);
        return &unit;
    };
    // Bravery is rounded down to a multiple of ten, 47 to 40 and 9 to 0, and the rounded value
    // goes into initial, current and maximum alike.
    Entity* brave = rolled(grey, 47, 20, 55, 0, false);
    const Attribute& br = brave->getAttribute(ATTRIB_BR);
    EXPECT_EQ(br.initial, 40);
    EXPECT_EQ(br.current, 40);
    EXPECT_EQ(br.max, 40);
    EXPECT_EQ(rolled(grey, 9, 0, 55, 0, false)->getAttribMax(ATTRIB_BR), 0);
    EXPECT_EQ(brave->getAttribMax(ATTRIB_PK), 20) << "a non-human keeps its rolled PK";
    // A recovery of 0 in the definition means it is derived from the time units: 55 / 3 rounds
    // down to 18. Any other value, such as the 7 below, is taken as it stands.
    EXPECT_EQ(brave->getStaminaRegen(), 18) << "a third of TU 55";
    EXPECT_EQ(rolled(grey, 40, 0, 55, 7, false)->getStaminaRegen(), 7);
    EXPECT_EQ(rolled(human.race, 40, 0, 55, 0, false)->getAttribMax(ATTRIB_PK), 0) << "PK 0 stays 0";
    // Exact takes the upper bound of every range before the bravery and psi rules.
    Entity* exact = rolled(human.race, 47, 20, 70, 0, true);
    EXPECT_EQ(exact->getAttribMax(ATTRIB_TU), 70);
    EXPECT_EQ(exact->getAttribMax(ATTRIB_BR), 40);
    // A human's psi value other than 0 is replaced: 20 goes in, and 50 to 99 comes out. Since the
    // result is random, many seeds are tried to catch a value outside these bounds.
    for (int seed = 1; seed <= 200; ++seed) {
        randomGen.seed(seed);
        const Attribute& pk = rolled(human.race, 40, 20, 55, 0, false)->getAttribute(ATTRIB_PK);
        ASSERT_GE(pk.max, 50) << seed;
        ASSERT_LE(pk.max, 99) << seed;
        ASSERT_EQ(pk.initial, pk.max);
        ASSERT_EQ(pk.current, pk.max);
    }
}

TEST_F(EntityRecordTest, RaceAndDefinitionTraitsMerge) {
    TraitData* tough = trait("Tough");
    TraitData* civ = trait("Civ");
    RaceData* grey = race("Grey", 1, 9, 0, {});
    grey->traits = {Trait{tough, 2}};
    EntityData* kind = entity("K", "Grey", grey);
    kind->traits = {Trait{tough, 3}, Trait{civ, 1}};
    const Entity& unit = newUnit(kind);
    // Tough is listed by both the race and the definition but appears once, with the degrees
    // added: 2 + 3 = 5. Civ comes from the definition alone and keeps degree 1.
    ASSERT_EQ(unit.getTraits().size(), 2u);
    EXPECT_EQ(unit.getTraitDegree(tough->id), 5);
    EXPECT_EQ(unit.getTraitDegreeByTag("Civ"), 1);
    EXPECT_EQ(grey->traits[0].degree, 2) << "the race keeps its own record";
}

TEST_F(EntityRecordTest, AbilitiesOnlyWhenListedRaceFirst) {
    RaceData* grey = race("Grey", 1, 9, 0, {});
    const Entity& none = newUnit(entity("K", "Grey", grey));
    // A unit whose race and definition list no abilities has no ability object at all, so callers
    // must expect null; counting still works and gives 0.
    EXPECT_EQ(none.getSpecialAbilities(), nullptr);
    EXPECT_EQ(none.countSpecialAbility(10), 0);

    grey->specialAbilities = {fakeAbilityMutable(0)};
    EntityData* kind = entity("K", "Grey", grey);
    kind->specialAbilities = {fakeAbilityMutable(1)};
    Entity& both = newUnit(kind);
    ASSERT_NE(both.getSpecialAbilities(), nullptr);
    const auto& held = both.getSpecialAbilities()->getAbilities();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0]->data, fakeAbility(0));
    EXPECT_EQ(held[1]->data, fakeAbility(1));
    // Taking the abilities hands their ownership to the caller and leaves the unit with none, as
    // if it had never listed any.
    std::unique_ptr<SpecialAbilities> taken = both.takeSpecialAbilities();
    EXPECT_EQ(taken->size(), 2u);
    EXPECT_EQ(both.getSpecialAbilities(), nullptr);
}

TEST_F(EntityRecordTest, NamesetWithoutLastNamesEndsInABlank) {
    nameset("Short", {"Al"}, {}, {});
    EntityData* soldier = entity("S", "Soldier", biped("Human").race);
    const Entity& unit = newUnit(soldier);
    // The blank between first and last name is added even when there is no last name. The only
    // first name is in the male list, which settles the gender.
    EXPECT_EQ(unit.getName(), "Al ");
    EXPECT_EQ(unit.getGender(), GENDER_MALE);
}

TEST_F(EntityRecordTest, TenthDrawOfATakenNameIsUsedAgain) {
    nameset("Short", {"Al"}, {}, {});
    // The nameset can produce nothing but this name, so every draw collides. The search must give
    // up after a limited number of draws, or building the unit would never end.
    usedEntityNames = {"Al "};
    const Entity& unit = newUnit(entity("S", "Soldier", biped("Human").race));
    EXPECT_EQ(unit.getName(), "Al ");
    // The reused name is recorded again, so this list may hold duplicates.
    EXPECT_EQ(usedEntityNames, (std::vector<std::string>{"Al ", "Al "}));
}

// The nameset was drawn from an empty compendium (an index of -1 or 0 into nothing), and a
// unit whose nameset had no first names was left with no defined gender.
TEST_F(EntityRecordTest, NamingWithoutNamesGivesNonameAndTheDefinitionsGender) {
    EntityData* soldier = entity("S", "Soldier", biped("Human").race);
    soldier->gender = GENDER_TYPE_COUNT;
    const struct {
        bool emptyNameset;
        int roll, gender;
    } cases[] = {{false, 50, GENDER_MALE}, {false, 51, GENDER_FEMALE}, {true, 50, GENDER_MALE}};
    for (const auto& c : cases) {
        // The cases share one compendium, so it is emptied each time; a leftover nameset would add
        // a draw and shift the roll.
        namesetCompendium.clear();
        if (c.emptyNameset) nameset("Empty", {}, {}, {"Cole"});
        // With the empty nameset the draw of the nameset comes first.
        if (c.emptyNameset) {
            // Searches for a seed whose second draw is the wanted roll. The draw from 0 to 0
            // stands for picking the only nameset: its result is fixed, but it is made here just
            // as the naming makes it.
            for (int s = 1;; ++s) {
                randomGen.seed(s);
                randomGen.randInt(0, 0);
                if (randomGen.randInt(1, 100) == c.roll) {
                    // Seeding again rewinds the generator, so that building the unit repeats the
                    // two draws just tested.
                    randomGen.seed(s);
                    break;
                }
            }
        } else {
            seedForFirstDraw(1, 100, c.roll);
        }
        const Entity& unit = newUnit(soldier);
        EXPECT_EQ(unit.getName(), "Noname");
        EXPECT_EQ(unit.getGender(), c.gender) << c.roll;
    }
    // A definition with a fixed gender needs no roll and keeps it, even though no name can be
    // drawn.
    soldier->gender = GENDER_FEMALE;
    namesetCompendium.clear();
    EXPECT_EQ(newUnit(soldier).getGender(), GENDER_FEMALE);
}

// A script renaming a unit when no name can be drawn leaves its gender as it was.
TEST_F(EntityRecordTest, RenamingWithoutNamesKeepsTheGender) {
    nameset("Set", {"Al"}, {"Bea"}, {"Cole"});
    Entity& unit = newUnit(entity("S", "Soldier", biped("Human").race));
    const int gender = unit.getGender();
    namesetCompendium.clear();
    // Failure is reported by the return value, yet the name is still replaced by the placeholder.
    // Both ways of having no names are covered: no nameset at all, and a nameset whose lists are
    // empty.
    EXPECT_FALSE(unit.generateName());
    EXPECT_EQ(unit.getName(), "Noname");
    EXPECT_EQ(unit.getGender(), gender);
    nameset("Empty", {}, {}, {});
    EXPECT_FALSE(unit.generateName());
    EXPECT_EQ(unit.getGender(), gender);
}

TEST_F(EntityRecordTest, SecondMultiturnActionIsRefused) {
    Entity& unit = newUnit(entity("K", "Grunt", race("Grey", 1, 9, 0, {})));
    unit.setMultiturnAction(std::make_unique<MultiturnAction>(30, nullptr, "vest", nullptr));
    unit.setMultiturnAction(std::make_unique<MultiturnAction>(10, nullptr, nullptr, nullptr));
    // The first action stays in place with its 30 time units; the second is dropped and only
    // leaves a log entry. A null text is stored as an empty string.
    ASSERT_NE(unit.getMultiturnAction(), nullptr);
    EXPECT_EQ(unit.getMultiturnAction()->remainingTU, 30);
    EXPECT_EQ(unit.getMultiturnAction()->text1, "vest");
    EXPECT_EQ(unit.getMultiturnAction()->text2, "");
    EXPECT_EQ(lastEntry(), "Grunt (" + std::to_string(unit.getHandle().getRaw()) +
                               ") already has a multiturn action in progress | Entity::setMultiturnAction()");
}

TEST_F(EntityRecordTest, StartingEquipmentIsRegisteredAfterTheUnitInOrder) {
    BattleScape battle;
    battleScape = &battle;
    ItemData* clip = item("Clip", ITEM_AM, 10);
    ItemData* rifle = item("Rifle", ITEM_WE);
    // The rifle accepts the clip by its id, so equipping the unit also makes a clip for it. The
    // pistol lists no ammunition and gets none.
    rifle->compatibleAmmo = {clip->id};
    ItemData* pistol = item("Pistol", ITEM_WE, -1);
    ItemData* vest = item("Vest", ITEM_AR);
    const Biped b = biped();
    armour(vest, {1, 1, 1, 1, 1})->compatibleAnatomies = {b.race->anatomy};
    ItemData* spare = item("Spare", ITEM_WE, -1);
    // Each lists a round ability, so the battle lists the items as they are registered.
    for (ItemData* d : {clip, rifle, pistol, vest, spare}) d->specialAbilities = {fakeAbilityMutable(2)};
    EntityData* kind = entity("K", "Trooper", b.race);
    kind->autoArmor = vest;
    kind->autoWeapons = {rifle, pistol, spare};
    const Entity& unit = newUnit(kind);
    std::vector<const ItemData*> made;
    for (Handle<Item> h : battle.getSAItems()) {
        made.push_back(h->getData());
        // A higher generation means a later registration. Comparing item handles with the unit's
        // handle works because both draw on one rising count.
        EXPECT_GT(h.getGeneration(), unit.getHandle().getGeneration());
    }
    // Armour comes first, then each weapon followed directly by its ammunition. The third weapon
    // is not made at all, since both hands are taken.
    EXPECT_EQ(made, (std::vector<const ItemData*>{vest, rifle, clip, pistol}))
        << "no hand for a third weapon";
    // The battle ends with this test, so the global pointer is cleared before it goes.
    battleScape = nullptr;
}

TEST_F(EntityRecordTest, AutoWeaponWithoutItsHandIsSkipped) {
    // The only hand is a primary one. The rifle takes it, and the pistol, which needs the second
    // slot, finds none.
    InvSlotData* hand = slot("Claw", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
    EntityData* kind = entity("K", "Crab", race("Crab", 1, 9, 0, {bodyPart("Pincer", {hand})}));
    kind->autoWeapons = {item("Rifle", ITEM_WE, -1), item("Pistol", ITEM_WE, -1)};
    newUnit(kind);
    // A single item slot shows that the pistol was never created, rather than created and then
    // dropped.
    EXPECT_EQ(itemManager.getSlotCount(), 1u);
    EXPECT_EQ(lastEntry(), "No manipulable slot 2 found for autoWeapon: Pistol | Entity()");
}

TEST_F(EntityRecordTest, FactoryHandleResolvesToTheObjectHoldingIt) {
    const Handle<Entity> unit = WorldFactories::createEntity(entity("K", "Grey", race("Grey", 1, 9, 0, {})));
    ASSERT_NE(unit.get(), nullptr);
    EXPECT_EQ(unit->getHandle(), unit);
    const Handle<Item> rock = WorldFactories::createItem(item("Rock", ITEM_GE));
    ASSERT_NE(rock.get(), nullptr);
    EXPECT_EQ(rock->getHandle(), rock);
    // A removed object's slot goes to the next one with a new generation.
    itemManager.remove(rock, true);
    const Handle<Item> next = WorldFactories::createItem(item("Stone", ITEM_GE));
    // The new item sits in the old slot, so only the generation tells the two apart. The old
    // handle must resolve to null and not to the stone.
    EXPECT_EQ(next.getSlot(), rock.getSlot());
    EXPECT_EQ(rock.get(), nullptr);
    EXPECT_EQ(next->getHandle(), next);

    // Missing data gives a null handle instead of a crash, so callers have to check the result.
    EXPECT_TRUE(WorldFactories::createItem(nullptr).isNull());
    EXPECT_EQ(lastEntry(), "No item data given | GM::createItem()");
    EXPECT_TRUE(WorldFactories::createEntity(nullptr).isNull());
}

TEST_F(EntityRecordTest, ConstructionDefaults) {
    // The map is sized before the unit is built, because the view grid takes its dimensions from
    // the map at construction.
    cellMap.resize(6, 7, 2);
    RaceData* crawler = race("Crawler", 2, 9, 0, {bodyPart("Body", {}), bodyPart("Tail", {})});
    crawler->flies = true;
    EntityData* kind = entity("K", "Crawler", crawler);
    kind->rank = RANK_CAPTAIN;
    kind->naturalArmor = {5, 4, 3, 2, 1};
    kind->light = std::make_unique<LightSource>(LightSource{20, 4, true});
    const Entity& unit = newUnit(kind);
    EXPECT_EQ(unit.getRank(), RANK_CAPTAIN);
    // Until it is placed, the unit holds two entries far off the map, not one for each cell of its
    // 2 by 2 footprint.
    EXPECT_EQ(unit.getOccupied(), (std::vector<Pos3D>(2, Pos3D(-100, -100, -100))));
    EXPECT_EQ(unit.getFOVGrid().getSizeX(), 6);
    EXPECT_EQ(unit.getFOVGrid().getSizeY(), 7);
    EXPECT_EQ(unit.getFOVGrid().getSizeZ(), 2);
    // The stamp starts at 1, so the cells of a new grid do not match it and do not count as seen.
    EXPECT_EQ(unit.getFOVStamp(), 1);
    EXPECT_FALSE(unit.isInFOV(0, 0, 0));
    EXPECT_TRUE(unit.isFlying());
    // There is one wound counter for each body part, here the body and the tail.
    EXPECT_EQ(unit.getWounds(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(unit.getArmorValues(), (std::array<int32_t, 5>{5, 4, 3, 2, 1}));
    EXPECT_EQ(unit.getArmorName(), "NONE");
    ASSERT_NE(unit.getLight(), nullptr);
    // The unit has a light object of its own and does not share the definition's, which other
    // units may be built from.
    EXPECT_NE(unit.getLight(), kind->light.get());
    EXPECT_FALSE(unit.hasAI());
}

TEST_F(EntityRecordTest, AccessorsOfLifeAndMorale) {
    RaceData* grey = race("Grey", 1, 9, 0, {});
    Entity& unit = newUnit(entity("K", "Grey", grey, 60));
    unit.modHealth(10);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_HP), 60) << "never past the maximum";
    // The loss of 70 is more than the morale there is and stops at 0. The later gain of 25
    // therefore gives exactly 25, with no debt to work off.
    unit.reduceMorale(70);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 0);
    unit.modMorale(25);
    EXPECT_EQ(unit.getAttribCurrent(ATTRIB_MO), 25);
    EXPECT_EQ(unit.getLifeState(), 0);
    // Stun that reaches the current health of 60 changes the state from 0 to 1. Immunity in the
    // race brings it back to 0 without touching the stun, but health 0 gives state 2 whatever the
    // immunity.
    unit.setStun(60);
    EXPECT_EQ(unit.getLifeState(), 1);
    grey->immuneToStun = true;
    EXPECT_EQ(unit.getLifeState(), 0);
    unit.setAttribCurrent(ATTRIB_HP, 0);
    EXPECT_EQ(unit.getLifeState(), 2);
    // A quarter of the maximum of 60 time units is 15.
    EXPECT_EQ(unit.getPercentOfMaxTU(25), 15);
}

TEST_F(EntityRecordTest, FemaleVoiceFallsBackToThePlainOne) {
    RaceData* grey = race("Grey", 1, 9, 0, {});
    grey->sounds[ENTITY_SOUND_HURT] = sound(0);
    grey->sounds[ENTITY_SOUND_DEATH] = sound(2);
    EntityData* kind = entity("K", "Grey", grey);
    // Sizes the definition's table so that it can be indexed; entries left null fall through to
    // the race's sounds.
    kind->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
    kind->sounds[ENTITY_SOUND_HURT_F] = sound(1);
    Entity& unit = newUnit(kind);
    WorldTestAccess::setGender(unit, GENDER_FEMALE);
    // A female unit gets the definition's female hurt sound. For death there is no female sound,
    // so the race's plain one is used. A male unit ignores the female entry and takes the race's
    // plain hurt sound.
    EXPECT_EQ(unit.getVoiceSound(ENTITY_SOUND_HURT), fakeSound(1));
    EXPECT_EQ(unit.getVoiceSound(ENTITY_SOUND_DEATH), fakeSound(2));
    WorldTestAccess::setGender(unit, GENDER_MALE);
    EXPECT_EQ(unit.getVoiceSound(ENTITY_SOUND_HURT), fakeSound(0));
}
