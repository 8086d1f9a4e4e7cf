// Props: creation and registration, doors, traits, abilities, type changes, colour, links.

#include <gtest/gtest.h>

#include "data/light_source.h"
#include "world/traits/special_abilities.h"
#include "world_map_fixture.h"

class PropTest : public WorldMapTest {};

TEST_F(PropTest, FactoryHandleResolvesToTheNewProp) {
    Handle<Prop> h = WorldFactories::createProp(map->door);
    ASSERT_NE(h.get(), nullptr);
    EXPECT_EQ(h.get()->getHandle(), h);
    EXPECT_EQ(h.get()->getData(), map->door);
    EXPECT_EQ(h.get()->getPos(), Pos3D(-1, -1, -1));
    EXPECT_EQ(h.get()->getSpecialAbilities(), nullptr);  // a type without abilities gets no holder
}

TEST_F(PropTest, OpenDoorHasNoProfileAndBlocksNothing) {
    // A profile other than 0 on the type lets the 0 of the open door below be told from a default:
    // the prop reports 3 while closed, 0 while open and 3 again once closed.
    map->door->profile = 3;
    map->build({{"+"}});
    Prop* door = TestBattleMap::propAt(0, 0, 0);
    Cell& cell = TestBattleMap::cellAt(0, 0, 0);
    EXPECT_EQ(door->getProfile(), 3);
    EXPECT_TRUE(cell.blocksProjectiles() && cell.blocksExplosions() && cell.blocksGas());
    EXPECT_FALSE(cell.isTransparent());

    // Cleared so that the mark read after the opening can only come from setOpenLook: a door that
    // turns transparent makes the static light out of date.
    battle().staticLightDirty = false;
    door->setOpenLook();
    EXPECT_EQ(door->getProfile(), 0);
    EXPECT_FALSE(door->blocksProjectiles() || door->blocksExplosions() || door->blocksThird());
    EXPECT_FALSE(cell.blocksProjectiles() || cell.blocksExplosions() || cell.blocksGas());
    EXPECT_EQ(door->getAscii(), '/');
    EXPECT_EQ(door->getViewAscii(), '/');
    EXPECT_TRUE(door->isOpenDoor());
    EXPECT_TRUE(cell.isTransparent());
    EXPECT_TRUE(battle().staticLightDirty);

    door->setClosedLook();
    EXPECT_EQ(door->getAscii(), '+');
    EXPECT_EQ(door->getViewAscii(), '+');
    EXPECT_TRUE(door->isClosedDoor());
    EXPECT_EQ(door->getProfile(), 3);
    EXPECT_FALSE(cell.isTransparent());
}

TEST_F(PropTest, MaterialAndTypeTraitsOfOneKindSum) {
    auto hard = std::make_unique<TraitData>(TraitData{0, "Hard"});
    auto soft = std::make_unique<TraitData>(TraitData{1, "Soft"});
    // The records go in with their ids in order, so id 0 is also entry 0. A Trait keeps a plain
    // pointer to its record, which moving the unique_ptr leaves valid.
    traitCompendium.push_back(std::move(hard));
    traitCompendium.push_back(std::move(soft));
    map->stone->traits = {Trait{traitCompendium[0].get(), 2}};
    map->door->traits = {Trait{traitCompendium[0].get(), 3}, Trait{traitCompendium[1].get(), 1}};
    map->floor->traits = map->door->traits;

    // The material gives Hard 2, and the type gives Hard 3 and Soft 1. One kind makes one entry,
    // so the prop holds two: Hard 2 + 3 = 5 and Soft 1. A tag it does not have gives 0.
    Prop prop(map->door);
    ASSERT_EQ(prop.getTraits().size(), 2u);
    EXPECT_EQ(prop.getTraitDegree(0), 5);
    EXPECT_EQ(prop.getTraitDegreeByTag("Soft"), 1);
    EXPECT_EQ(prop.getTraitDegreeByTag("Wet"), 0);
    Cell cell(map->floor);
    EXPECT_EQ(cell.getTraits().size(), 2u);
    EXPECT_EQ(cell.getTraitDegree(0), 5);
    // The type's own list is untouched: the prop holds copies.
    EXPECT_EQ(map->door->traits[0].degree, 3);
}

TEST_F(PropTest, NecrosporeMassCountsAgainWhenChangedIntoItself) {
    gameMode = GAME_CATACLYSM;  // where the growths count
    PropData& spore = addTestPropType("Necrospore Mass", 'n', map->stone);
    spore.specialAbilities = {hooks.addAbility("SPORE_GROWTH", SA_TRIGGER_PROP_NEW_ROUND)};
    map->define('n', map->floor, &spore);
    map->build({{".n."}});
    Prop* prop = TestBattleMap::propAt(1, 0, 0);
    EXPECT_EQ(score(70), 1);
    ASSERT_NE(prop->getSpecialAbilities(), nullptr);
    EXPECT_EQ(prop->countSpecialAbility(0), 1);
    EXPECT_EQ(battle().getSAProps(), std::vector<Handle<Prop>>{prop->getHandle()});

    // A change into the type the prop already has is not skipped: the score goes from 1 to 2, and
    // the prop's position stands once in orientedProps.
    prop->changeType(spore.id);
    EXPECT_EQ(score(70), 2);
    EXPECT_EQ(mapBattle().orientedProps, std::vector<Pos3D>{Pos3D(1, 0, 0)});
    // Leaving the type counts nothing, so the score stays 2. As a door has no abilities here, the
    // holder goes, and with it the prop's entry in the battle's list.
    prop->changeType(map->door->id);
    EXPECT_EQ(score(70), 2);
    EXPECT_EQ(prop->getSpecialAbilities(), nullptr);
    EXPECT_TRUE(battle().getSAProps().empty());
}

TEST_F(PropTest, GrantedAbilitiesComeAndGo) {
    map->build({{"+"}});
    Prop& prop = *TestBattleMap::propAt(0, 0, 0);
    prop.removeSpecialAbility(nullptr);
    EXPECT_EQ(lastEntry(), "No special abilities | Prop::removeSpecialAbility()");
    const SpecialAbilityData* ability = hooks.addAbility("GLOW", SA_TRIGGER_PROP_NEW_ROUND);
    // The first grant creates the holder. The same ability granted twice, once with the flag false
    // and once with it true, gives two entries, so each needs its own removal.
    prop.addGrantedAbility(ability, false);
    prop.addGrantedAbility(ability, true);
    ASSERT_NE(prop.getSpecialAbilities(), nullptr);
    EXPECT_EQ(prop.countSpecialAbility(0), 2);
    prop.removeSpecialAbility(prop.getSpecialAbilities()->getAbilities()[0].get());
    EXPECT_EQ(prop.countSpecialAbility(0), 1);
    // Entry 0 again: once the first entry is gone, the other one has moved to the front. Index 1
    // would now lie past the list's end.
    prop.removeSpecialAbility(prop.getSpecialAbilities()->getAbilities()[0].get());
    EXPECT_EQ(prop.getSpecialAbilities(), nullptr) << "the emptied list goes";
}

TEST_F(PropTest, ChangeTypeTakesTheNewTypesLooksAndLight) {
    PropData& lamp = addTestPropType("Lamp", 'l', map->stone);
    lamp.light = std::make_unique<LightSource>(LightSource{200, 5, true});
    map->build({{"+"}});
    Prop* prop = TestBattleMap::propAt(0, 0, 0);
    prop->setOpenLook();
    prop->modFireLevel(4);
    std::vector<Prop*> ambientAdded, ambientRemoved;
    battleHooks.ambientAddSound = [&](Prop* p) { ambientAdded.push_back(p); };
    battleHooks.ambientRemoveSound = [&](Prop* p) { ambientRemoved.push_back(p); };
    // Both marks are cleared here, after the map is built and the fire lit, so that changeType
    // alone can set them again.
    battle().staticLightDirty = battle().entityLightDirty = false;

    prop->changeType(lamp.id);
    EXPECT_EQ(prop->getAscii(), 'l');
    EXPECT_TRUE(prop->isOpen());
    EXPECT_TRUE(TestBattleMap::cellAt(0, 0, 0).isTransparent());
    ASSERT_NE(prop->getLight(), nullptr);
    // Equal by value but at another address: the prop owns a copy of the type's light, so a change
    // to one does not reach the other.
    EXPECT_EQ(*prop->getLight(), *lamp.light);
    EXPECT_NE(prop->getLight(), lamp.light.get());
    EXPECT_TRUE(battle().staticLightDirty && battle().entityLightDirty);
    EXPECT_EQ(prop->getFireLevel(), 4);  // the fire is the prop's, not the type's
    EXPECT_EQ(ambientRemoved, std::vector<Prop*>{prop});
    EXPECT_EQ(ambientAdded, std::vector<Prop*>{prop});

    // A type index outside the compendium changes nothing.
    prop->changeType(99);
    EXPECT_EQ(prop->getData(), &lamp);
    EXPECT_EQ(lastEntry(), "No prop type 99 for \"Lamp\" | Prop::changeType()");
}

TEST_F(PropTest, ColourBurnsTowardsFireRedWithTheFlicker) {
    map->door->color = XColor(0, 0, 200);
    map->build({{"+"}});
    Prop* prop = TestBattleMap::propAt(0, 0, 0);
    // Full noise while nothing burns: without fire the noise has no effect on the colour.
    hooks.noise = 1.0f;
    EXPECT_EQ(prop->getColor(), XColor(0, 0, 200));
    prop->modFireLevel(10);
    EXPECT_EQ(prop->getColor(), colorPalette[5]);  // min(1, 1.15) of the way at full noise
    hooks.noise = -0.5f;                           // the noise's size counts, not its sign
    // The cap comes before the noise: at fire level 10 the share is min(1, 1.15) = 1, and 1 times
    // 0.5 gives 0.5. With the noise taken first it would be 0.575.
    EXPECT_EQ(prop->getColor(), colorLerp(XColor(0, 0, 200), colorPalette[5], 0.5f));
    hooks.noise = 0.0f;
    EXPECT_EQ(prop->getColor(), XColor(0, 0, 200));
}

// Level 0: a post west of the tested prop; level 1: posts above it, north, south and west of the
// cell above, and at a corner (not a support direction); east of the cell above holds no prop.
TEST_F(PropTest, SupportLinksFollowTheKindsAndTheSideFlag) {
    PropData& post = addTestPropType("Post", 'p', map->stone);
    PropData& pillar = addTestPropType("Pillar", 'V', map->stone);
    map->define('p', map->floor, &post);
    map->define('V', map->floor, &pillar);
    struct Case {
        int vertical, side;
        std::vector<int32_t> links;
    };
    // Direction 3 is the west neighbour, 4 the cell above, and 5 to 8 the cells beside that one,
    // where 6, the east, stays out because it holds no prop. Vertical support 1 gives direction 4
    // alone and 2 adds its neighbours; side support 1 adds direction 3. So vertical 2 with side 1
    // gives 3, 4, 5, 7 and 8.
    const Case cases[] = {
        {0, 0, {}}, {0, 1, {3}}, {1, 0, {4}}, {2, 0, {4, 5, 7, 8}}, {2, 1, {3, 4, 5, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << ", side " << c.side);
        pillar.verticalSupport = c.vertical;
        pillar.sideSupport = c.side;
        map->build({{"...", "pV.", "..."}, {"pp.", "pp.", ".p."}});
        TestBattleMap::linkSupport();
        Prop* tested = TestBattleMap::propAt(1, 1, 0);
        EXPECT_EQ(tested->getLinks(), c.links);
        const Prop* above = TestBattleMap::propAt(1, 1, 1);
        EXPECT_EQ(above->getLinkedCount(), c.vertical != 0 ? 1 : 0);
        EXPECT_EQ(above->isLinkedFromBelow(), c.vertical != 0);
        const Prop* west = TestBattleMap::propAt(0, 1, 0);
        EXPECT_EQ(west->getLinks(), std::vector<int32_t>{});
        // Held from the side, the west post counts a link but is not linked from below. Having no
        // support kind itself, it links to nothing.
        EXPECT_EQ(west->getLinkedCount(), c.side);
        EXPECT_FALSE(west->isLinkedFromBelow());
        EXPECT_EQ(TestBattleMap::propAt(0, 0, 1)->getLinkedCount(), 0);
        clearWorldObjects();
    }
}

TEST_F(PropTest, AnimationAndViewUpdatesFollowTheType) {
    PropData& torch = addTestPropType("Torch", 't', map->stone);
    torch.animationType = OBJECT_ANIMATION_GROUND;
    torch.animationParticle = 3;
    torch.viewAttenuation = 2;
    map->define('t', map->floor, &torch);
    map->build({{".t"}});
    Prop* prop = TestBattleMap::propAt(1, 0, 0);
    const std::string raw = std::to_string(prop->getHandle().getRaw());
    EXPECT_EQ(hooks.calls,
              (std::vector<std::string>{"ambientAddSound", "startPropParticle 3 (1,0,0) " + raw}));

    battle().staticLightDirty = battle().fireLightDirty = false;
    prop->requestViewUpdates();
    EXPECT_TRUE(battle().staticLightDirty);
    EXPECT_FALSE(battle().fireLightDirty);
    prop->modFireLevel(1);
    prop->requestViewUpdates();
    EXPECT_TRUE(battle().fireLightDirty);

    hooks.calls.clear();
    prop->changeType(map->door->id);  // a door has no animation to start
    EXPECT_EQ(hooks.calls,
              (std::vector<std::string>{"ambientRemoveSound", "killPropParticle " + raw, "ambientAddSound"}));
    // Back to the torch, so that the prop has a running particle when the world is cleared. That
    // clearing kills the particle but reports no ambient removal.
    prop->changeType(torch.id);
    hooks.calls.clear();
    clearWorldObjects();
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"killPropParticle " + raw});
}

// Used to read its record in the destructor: at the program's end, after a FATAL entry, the
// records were freed first and the prop read freed memory to decide whether to stop its particle.
TEST_F(PropTest, PropEndsItsParticleWithoutItsRecord) {
    // The record is held by the test and not put in a compendium, so that it can be freed while
    // the prop still exists.
    auto torch = std::make_unique<PropData>();
    torch->tag = torch->name = "Torch";
    torch->animationType = OBJECT_ANIMATION_GROUND;
    Handle<Prop> h = WorldFactories::createProp(torch.get());
    ASSERT_NE(h.get(), nullptr);
    h.get()->startAnimation();
    hooks.calls.clear();
    // Set to none and then freed: a prop that asked its record now would find no animation to
    // stop. It has to know by itself that startAnimation ran.
    torch->animationType = OBJECT_ANIMATION_NONE;
    torch.reset();
    propManager.remove(h, true);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"killPropParticle " + std::to_string(h.getRaw())});
}
