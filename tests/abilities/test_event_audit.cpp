// The world's events as the abilities see them, one scene per kind of event: each definition is
// held only by the holder its event should search, so it runs only when that holder is searched;
// the raised call shows the actor and the collection objects, the recorded effect the targets.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "abilities/ability_enums.h"
#include "data/explosion_data.h"
#include "run_fixture.h"
#include "world/battle_hooks.h"
#include "world/combat/entity_shoot.h"
#include "world/terrain/prop.h"
#include "world/units/unit_harm.h"

namespace {

/// What one raised event named.
struct Raised {
    // No expected event uses -1, so an entry left unfilled matches none of them.
    int trigger = -1;
    // Compared by address and not dereferenced, since the holder may be gone by the time check()
    // runs.
    const SpecialAbilities* holder = nullptr;
    Handle<Entity> actor, entity;
    Handle<Prop> prop;
    Handle<Item> item;
    // A copy, because the hook receives a pointer to storage of the caller.
    std::optional<Pos3D> pos;
    std::string text;
};

/// What an event should name; `holder` null stands for the explosion's temporary holder.
struct Expected {
    int trigger;
    // Null turns the holder comparison off in check(), so a test that expects a real holder must
    // make sure its pointer is not null.
    const SpecialAbilities* holder;
    Handle<Entity> actor, entity;
    Handle<Prop> prop;
    Handle<Item> item;
    std::optional<Pos3D> pos;
    std::string text;
    // A position in here is a pointer, so the Pos3D it names has to live until check() returns.
    EffectObjects target;  ///< the one object the effects act on (pos compared by value)
};

// Some events have no actor or unit; a null pointer becomes a null handle, which compares equal to
// the {} in the expected rows.
Handle<Entity> hOf(Entity* e) {
    return e ? e->getHandle() : Handle<Entity>();
}

// Wraps the ability hook to log each raised event and records each effect that runs. A test grants
// abilities, causes one event and hands its expectations to check(), which compares both logs.
class EventAuditTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // Alice stands on a door with another door west of her; (3, 3, 0) holds a door too.
        map_->build({{"....", "++..", "....", "...+"}, {"....", "....", "....", "...."}});
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(2, 1, 0), false);
        // The hook in place is kept before it is replaced, and the wrapper calls it, so that the
        // abilities still run.
        auto real = battleHooks.triggerAbilities;
        battleHooks.triggerAbilities = [this, real](int trigger, Entity* actor, Entity* entity, Prop* prop,
                                                    Item* item, const Pos3D* pos, const std::string* text,
                                                    SpecialAbilities& holder, Entity* te, Prop* tp, Item* ti,
                                                    const Pos3D* tpos) {
            Raised r;
            r.trigger = trigger;
            r.holder = &holder;
            r.actor = hOf(actor);
            r.entity = hOf(entity);
            // Handles are taken before the event is passed on, while the objects are still there;
            // a handle can be compared even after its object is destroyed.
            if (prop) r.prop = prop->getHandle();
            if (item) r.item = item->getHandle();
            if (pos) r.pos = *pos;
            if (text) r.text = *text;
            raised.push_back(r);
            // The four target arguments are passed through unlogged. They are checked by their
            // outcome, as the objects of the effect that ran.
            return real(trigger, actor, entity, prop, item, pos, text, holder, te, tp, ti, tpos);
        };
        // tags and positions grow by one entry for each recorded effect. check() reads them with
        // the index of ran, so the three lists must stay in step.
        record(SA_EFFECT_FLUFF, EffectOutcome::PERFORMED, [this](EffectRun& run) {
            tags.push_back(run.ability.data->tag);
            positions.push_back(run.objects.pos ? std::optional<Pos3D>(*run.objects.pos) : std::nullopt);
        });
    }

    /// A definition named after its trigger with one recorded effect.
    static SpecialAbilityData* recorded(int trigger) {
        // The trigger's name becomes the ability's tag, by which check() later finds the runs that
        // belong to an event.
        SpecialAbilityData* a = define(saTriggerTypeNames[trigger], trigger);
        addEffect(a, SA_EFFECT_FLUFF);
        return a;
    }

    static void grant(Prop& prop, std::vector<SpecialAbilityData*> abilities) {
        // This replaces the prop's whole set of abilities, so all of a prop's abilities have to be
        // given in one call.
        prop.setSpecialAbilities(std::make_unique<SpecialAbilities>(abilities));
    }

    /// Every expected event was raised once on its holder with its actor and objects, and its
    /// ability ran once on its target.
    void check(const std::vector<Expected>& expected) {
        // The check goes by the expected list: an event of a type that is not listed passes
        // unnoticed. A listed type must occur exactly once in the test.
        for (const Expected& e : expected) {
            const std::string name = saTriggerTypeNames[e.trigger];
            SCOPED_TRACE(name);
            int calls = 0;
            for (const Raised& r : raised) {
                if (r.trigger != e.trigger) continue;
                ++calls;
                // An explosion's temporary holder has no address that a test could know
                // beforehand, so there is nothing to compare.
                if (e.holder) {
                    EXPECT_EQ(r.holder, e.holder) << "holder";
                }
                EXPECT_EQ(r.actor, e.actor) << "actor";
                EXPECT_EQ(r.entity, e.entity) << "entity";
                EXPECT_EQ(r.prop, e.prop) << "prop";
                EXPECT_EQ(r.item, e.item) << "item";
                EXPECT_EQ(r.pos, e.pos) << "pos";
                EXPECT_EQ(r.text, e.text) << "text";
            }
            // This also catches an event that was not raised at all, for which the loop above
            // compared nothing.
            EXPECT_EQ(calls, 1) << "raised";
            int runs = 0;
            for (size_t i = 0; i < ran.size(); ++i) {
                if (tags[i] != name) continue;
                ++runs;
                EXPECT_EQ(ran[i].actor, e.actor) << "run's actor";
                EXPECT_EQ(ran[i].objects.entity, e.target.entity) << "target entity";
                EXPECT_EQ(ran[i].objects.prop, e.target.prop) << "target prop";
                EXPECT_EQ(ran[i].objects.item, e.target.item) << "target item";
                // Compares the copy made while the effect ran, by value; the pointer in the run
                // would differ even for equal cells.
                EXPECT_EQ(positions[i], e.target.pos ? std::optional<Pos3D>(*e.target.pos) : std::nullopt)
                    << "target pos";
                EXPECT_EQ(ran[i].messageText, e.text) << "run's text";
            }
            EXPECT_EQ(runs, 1) << "ran";
        }
    }

    static EffectObjects onEntity(Handle<Entity> e) {
        EffectObjects o;
        o.entity = e;
        return o;
    }
    static EffectObjects onProp(Handle<Prop> p) {
        EffectObjects o;
        o.prop = p;
        return o;
    }
    static EffectObjects onItem(Handle<Item> i) {
        EffectObjects o;
        o.item = i;
        return o;
    }
    // Stores the pointer as given, so the argument must not be a temporary.
    static EffectObjects onPos(const Pos3D* p) {
        EffectObjects o;
        o.pos = p;
        return o;
    }

    std::vector<Raised> raised;
    std::vector<std::string> tags;
    std::vector<std::optional<Pos3D>> positions;
};

// Bob is the only unit next to Alice, which is why each neighbour event can be expected exactly
// once.
TEST_F(EventAuditTest, AStepRaisesTheMoversTheNeighboursAndThePropsEvents) {
    const int mine[] = {SA_TRIGGER_MOVE,        SA_TRIGGER_MOVE_ON_CELL, SA_TRIGGER_E_MOV_BY_E1,
                        SA_TRIGGER_E_MOV_BY_E2, SA_TRIGGER_E_MOV_ON_P1,  SA_TRIGGER_E_MOV_ON_P2};
    // Alice holds the events searched on the mover; Bob and the two doors hold those searched on
    // the one being passed or stepped on.
    for (int t : mine) alice->addGrantedAbility(recorded(t), true);
    for (int t : {SA_TRIGGER_E_MOV_BYTHIS_E1, SA_TRIGGER_E_MOV_BYTHIS_E2})
        bob->addGrantedAbility(recorded(t), true);
    // The door under Alice is only walked onto; the one west of her is only passed.
    Prop& under = *TestBattleMap::propAt(1, 1, 0);
    Prop& west = *TestBattleMap::propAt(0, 1, 0);
    grant(under, {recorded(SA_TRIGGER_E_MOV_ONTHIS_P1), recorded(SA_TRIGGER_E_MOV_ONTHIS_P2)});
    grant(west, {recorded(SA_TRIGGER_E_MOV_BYTHIS_P1), recorded(SA_TRIGGER_E_MOV_BYTHIS_P2)});

    // stepTriggers() needs a counter to write to; its value plays no part here.
    int significant = 0;
    ASSERT_TRUE(WorldTestAccess::stepTriggers(*alice.get(), significant));

    // Read after the grants, because an object without abilities has no holder and returns null,
    // which would switch off the holder check.
    const SpecialAbilities* hers = alice->getSpecialAbilities();
    const SpecialAbilities* his = bob->getSpecialAbilities();
    const Handle<Prop> u = under.getHandle(), w = west.getHandle();
    // The events searched on a door itself carry the door's name as text; the ON_P events searched
    // on Alice carry none.
    const std::string door = under.getData()->name;
    const Pos3D cell(1, 1, 0);
    // The paired types differ in their target: the one ending in 1 acts on the mover, the one
    // ending in 2 on the other unit or the prop. With Alice passing Bob, BY_E1 acts on Alice and
    // BY_E2 on Bob.
    check({
        {SA_TRIGGER_MOVE, hers, alice, {}, {}, {}, {}, "", onEntity(alice)},
        {SA_TRIGGER_MOVE_ON_CELL, hers, alice, {}, {}, {}, cell, "", onPos(&cell)},
        {SA_TRIGGER_E_MOV_BY_E1, hers, alice, bob, {}, {}, {}, "", onEntity(alice)},
        {SA_TRIGGER_E_MOV_BY_E2, hers, alice, {}, {}, {}, {}, "", onEntity(bob)},
        {SA_TRIGGER_E_MOV_BYTHIS_E1, his, bob, alice, {}, {}, {}, "", onEntity(alice)},
        {SA_TRIGGER_E_MOV_BYTHIS_E2, his, alice, {}, {}, {}, {}, "", onEntity(bob)},
        {SA_TRIGGER_E_MOV_ON_P1, hers, alice, {}, u, {}, {}, "", onEntity(alice)},
        {SA_TRIGGER_E_MOV_ON_P2, hers, alice, {}, u, {}, {}, "", onProp(u)},
        {SA_TRIGGER_E_MOV_ONTHIS_P1,
         under.getSpecialAbilities(),
         alice,
         {},
         u,
         {},
         {},
         door,
         onEntity(alice)},
        {SA_TRIGGER_E_MOV_ONTHIS_P2, under.getSpecialAbilities(), alice, {}, u, {}, {}, door, onProp(u)},
        {SA_TRIGGER_E_MOV_BYTHIS_P1, west.getSpecialAbilities(), alice, {}, w, {}, {}, door, onEntity(alice)},
        {SA_TRIGGER_E_MOV_BYTHIS_P2, west.getSpecialAbilities(), alice, {}, w, {}, {}, door, onProp(w)},
    });
}

TEST_F(EventAuditTest, APassedPropRaisesTheMoversByPropEvents) {
    // Without a prop underfoot the only prop the step passes is the door at (3, 3, 0).
    alice->changePos(Pos3D(3, 2, 0), false);
    // From (3, 2, 0) the doors at (0, 1, 0) and (1, 1, 0) are two or more columns away, so they
    // raise nothing.
    alice->addGrantedAbility(recorded(SA_TRIGGER_E_MOV_BY_P1), true);
    alice->addGrantedAbility(recorded(SA_TRIGGER_E_MOV_BY_P2), true);
    Prop& corner = *TestBattleMap::propAt(3, 3, 0);
    const Handle<Prop> w = corner.getHandle();
    int significant = 0;
    ASSERT_TRUE(WorldTestAccess::stepTriggers(*alice.get(), significant));
    const SpecialAbilities* hers = alice->getSpecialAbilities();
    // Here the mover's own events do carry the prop's name, unlike those for a prop underfoot.
    const std::string door = corner.getData()->name;
    check({
        {SA_TRIGGER_E_MOV_BY_P1, hers, alice, {}, w, {}, {}, door, onEntity(alice)},
        {SA_TRIGGER_E_MOV_BY_P2, hers, alice, {}, w, {}, {}, door, onProp(w)},
    });
}

TEST_F(EventAuditTest, HitsOnUnitsAndPropsRaiseTheirEvents) {
    ItemData* rifle = item("Rifle", ITEM_WE);
    rifle->damageType = DAMAGE_SP;  // the events without the harm
    // A hit reports the projectile's name, not the weapon's, so "Slug" is the text expected below.
    rifle->projectileName = "Slug";
    ItemData* club = item("Club", ITEM_WE);
    club->meleeDamageType = DAMAGE_SP;
    for (int t : {SA_TRIGGER_ENT_HIT, SA_TRIGGER_ENT_HIT_BY_PROJ}) bob->addGrantedAbility(recorded(t), true);
    Prop& west = *TestBattleMap::propAt(0, 1, 0);
    grant(west, {recorded(SA_TRIGGER_PROP_HIT)});
    const SpecialAbilities* doors = west.getSpecialAbilities();
    // Holder and handle are taken before the blow, so that they do not depend on what it does to
    // the door.
    const Handle<Prop> w = west.getHandle();

    // Alice strikes, yet both events name Bob as actor as well as unit. The prop's event, in
    // contrast, names the attacker.
    bob->takeHit(alice, alice->getFaction(), ATTACK_MODE_SNAP, nullptr, rifle, Pos3D(1, 1, 0), nullptr, 0,
                 Handle<Item>());
    // Receives an output of the prop's takeHit() that this test does not look at.
    int unused = 0;
    west.takeHit(alice, false, nullptr, club, nullptr, unused, Handle<Item>());

    // The door has to survive the blow; going on without it would read a destroyed prop.
    ASSERT_EQ(w.get(), &west);
    const SpecialAbilities* his = bob->getSpecialAbilities();
    check({
        {SA_TRIGGER_ENT_HIT, his, bob, bob, {}, {}, {}, "Slug", onEntity(bob)},
        {SA_TRIGGER_ENT_HIT_BY_PROJ, his, bob, bob, {}, {}, {}, "Slug", onEntity(bob)},
        {SA_TRIGGER_PROP_HIT, doors, alice, {}, w, {}, {}, "", onProp(w)},
    });
}

TEST_F(EventAuditTest, AnExplosionRaisesItsEventsFromATemporaryHolder) {
    // Carol, the gem and the door share one cell, so a single hit on that cell reaches a unit, an
    // item, a prop and the cell itself.
    const Handle<Entity> carol = unitHolding("Carol", {}, Pos3D(3, 3, 0));
    Item& gem = layItem("Gem", Pos3D(3, 3, 0));
    Prop& door = *TestBattleMap::propAt(3, 3, 0);
    ExplosionData blast;
    // The damage type without harm again: all three objects are still read after the explosion.
    blast.damageType = DAMAGE_SP;
    for (int t : {SA_TRIGGER_EXPL_HIT_ENT, SA_TRIGGER_EXPL_HIT_PROP, SA_TRIGGER_EXPL_HIT_ITEM,
                  SA_TRIGGER_EXPL_HIT_CELL})
        blast.specialAbilities.push_back(recorded(t));

    // Serves both as the expected position and, through its address, as the target of the cell
    // event.
    const Pos3D at(3, 3, 0);
    // Hitting one cell directly, instead of setting off a whole explosion, keeps each event to a
    // single occurrence.
    TestBattleMap::cellAt(3, 3, 0).takeExplosionHit(alice, alice->getFaction(), &blast, Pos3D(2, 2, 0), 10,
                                                    0);

    // None of the reached objects holds anything: the abilities came with the explosion.
    EXPECT_EQ(carol->getSpecialAbilities(), nullptr);
    EXPECT_EQ(door.getSpecialAbilities(), nullptr);
    EXPECT_EQ(gem.getSpecialAbilities(), nullptr);
    const Handle<Item> g = gem.getHandle();
    const Handle<Prop> d = door.getHandle();
    check({
        {SA_TRIGGER_EXPL_HIT_ENT, nullptr, alice, carol, {}, {}, {}, "", onEntity(carol)},
        {SA_TRIGGER_EXPL_HIT_PROP, nullptr, alice, {}, d, {}, {}, "", onProp(d)},
        {SA_TRIGGER_EXPL_HIT_ITEM, nullptr, alice, {}, {}, g, {}, "", onItem(g)},
        {SA_TRIGGER_EXPL_HIT_CELL, nullptr, alice, {}, {}, {}, at, "", onPos(&at)},
    });
}

TEST_F(EventAuditTest, AKillRaisesTheKillersAndTheVictimsEvents) {
    for (int t : {SA_TRIGGER_ENT_KILLS_ENT, SA_TRIGGER_KILL_ENT}) alice->addGrantedAbility(recorded(t), true);
    bob->addGrantedAbility(recorded(SA_TRIGGER_DEATH), true);
    // Both holders are fetched before the kill, since Bob can no longer be asked for his
    // afterwards. From then on they serve as addresses only.
    const SpecialAbilities* hers = alice->getSpecialAbilities();
    const SpecialAbilities* his = bob->getSpecialAbilities();
    const Handle<Entity> victim = bob;
    bob->die(DAMAGE_AP, alice, ENTITY_DAMAGE_ABILITY);
    // The handle now yields null but still equals the handles logged during the kill, so it can
    // stand in the rows below.
    ASSERT_EQ(victim.get(), nullptr);
    // The victim rides along as the event's unit; neither kill type collects by it.
    check({
        {SA_TRIGGER_ENT_KILLS_ENT, hers, alice, victim, {}, {}, {}, "", onEntity(alice)},
        {SA_TRIGGER_KILL_ENT, hers, alice, victim, {}, {}, {}, "", onEntity(victim)},
        {SA_TRIGGER_DEATH, his, victim, victim, {}, {}, {}, "", onEntity(victim)},
    });
}

TEST_F(EventAuditTest, AnExplosionsKillRaisesItsEventFromATemporaryHolder) {
    ExplosionData blast;
    blast.damageType = DAMAGE_HE;
    // The ability is granted to nobody; it can be found only through the explosion data passed to
    // die().
    blast.specialAbilities.push_back(recorded(SA_TRIGGER_EXPL_KILLS_ENT));
    const Handle<Entity> victim = bob;
    // The last argument brings the explosion's abilities along. The kill in the test before passes
    // none.
    bob->die(DAMAGE_HE, alice, ENTITY_DAMAGE_EXPLOSION, &blast);
    ASSERT_EQ(victim.get(), nullptr);
    check({{SA_TRIGGER_EXPL_KILLS_ENT, nullptr, alice, victim, {}, {}, {}, "", onEntity(victim)}});
}

TEST_F(EventAuditTest, AFallAndADestructionRaiseTheirEvents) {
    // Alice hangs over open air at (2, 2, 1) above the floor at (2, 2, 0).
    TestBattleMap::cellAt(2, 2, 1).changeType(map_->empty->id);
    alice->changePos(Pos3D(2, 2, 1), false);
    // Falling is searched on the unit that falls, which is at once holder, actor, unit and target.
    alice->addGrantedAbility(recorded(SA_TRIGGER_ENT_FELL), true);
    Prop& door = *TestBattleMap::propAt(3, 3, 0);
    grant(door, {recorded(SA_TRIGGER_PROP_DESTROYED)});
    // Fetched while the door exists; after its destruction only the address and the handle are
    // compared.
    const SpecialAbilities* doors = door.getSpecialAbilities();
    const Handle<Prop> d = door.getHandle();

    // One level down, from z 1 to z 0, as the origin checked below confirms.
    int levels = 1;
    alice->fall(&levels);
    EXPECT_EQ(alice->getOrigin(), Pos3D(2, 2, 0));
    // The damage is meant to destroy the door outright. No attacker is passed, which is why the
    // event's actor is expected to be null.
    EXPECT_TRUE(door.takeDamage(1000, DAMAGE_AP, true, false, 0));
    EXPECT_EQ(d.get(), nullptr);
    check({
        {SA_TRIGGER_ENT_FELL, alice->getSpecialAbilities(), alice, alice, {}, {}, {}, "", onEntity(alice)},
        {SA_TRIGGER_PROP_DESTROYED, doors, {}, {}, d, {}, {}, "", onProp(d)},
    });
}

TEST_F(EventAuditTest, AMeleeAttackRaisesTheAttackersTheWeaponsAndTheTargetsEvents) {
    ItemData* knife = item("Knife", ITEM_WE, -1);
    knife->accuracy = {50, 0, 0, 0};
    knife->tuCost = {10, 0, 0, 0};
    knife->meleeDamageType = DAMAGE_SP;
    Item& k = newItem(knife);
    WorldTestAccess::carry(*alice.get(), k, body_.rightHand);
    // Enough time units for the knife's cost of 10.
    alice->setAttribCurrent(ATTRIB_TU, 100);
    alice->setAttribCurrent(ATTRIB_ME, 0);  // a miss: the attack's events without the hit's
    alice->addGrantedAbility(recorded(SA_TRIGGER_ATTACK_ENT), true);
    // These are searched on the weapon, so the knife holds them, not Alice.
    for (int t : {SA_TRIGGER_ITEM_FIRED, SA_TRIGGER_ITEM_FIRED2, SA_TRIGGER_MELEE_ATK_ENT})
        k.addGrantedAbility(recorded(t), true);
    for (int t : {SA_TRIGGER_ENT_ATK_BY_MELE, SA_TRIGGER_ENT_ATTACKED})
        bob->addGrantedAbility(recorded(t), true);

    battle().addState(std::make_unique<SEntityShoot>(alice, k.getHandle(), ATTACK_MODE_MELEE, Pos3D(2, 1, 0),
                                                     Pos3D(4, 4, 4), std::vector<Cube>{}, 0, nullptr, 3));
    // Runs the attack until no state is left. The limit of 50 rounds keeps a state that does not
    // end from hanging the test.
    for (int updates = 0; battle().getStateCount() > 0 && updates < 50; ++updates) {
        battle().runStates();
        hooks.releaseParticles();
    }

    const SpecialAbilities* knives = k.getSpecialAbilities();
    const SpecialAbilities* his = bob->getSpecialAbilities();
    const Handle<Item> h = k.getHandle();
    // Events searched on the knife or on Bob carry the knife's name; the one searched on Alice has
    // no text. ITEM_FIRED acts on the weapon and ITEM_FIRED2 on its user, while Bob's two events
    // name him as actor instead of the attacker.
    check({
        {SA_TRIGGER_ATTACK_ENT, alice->getSpecialAbilities(), alice, bob, {}, {}, {}, "", onEntity(bob)},
        {SA_TRIGGER_ITEM_FIRED, knives, alice, {}, {}, h, {}, "Knife", onItem(h)},
        {SA_TRIGGER_ITEM_FIRED2, knives, alice, {}, {}, h, {}, "Knife", onEntity(alice)},
        {SA_TRIGGER_MELEE_ATK_ENT, knives, alice, {}, {}, {}, {}, "Knife", onEntity(bob)},
        {SA_TRIGGER_ENT_ATK_BY_MELE, his, bob, {}, {}, {}, {}, "Knife", onEntity(bob)},
        {SA_TRIGGER_ENT_ATTACKED, his, bob, {}, {}, {}, {}, "Knife", onEntity(bob)},
    });
}

// A blow also collected the weapon's projectile abilities: each counted a use (and consumed held
// items) on every melee attack, though no projectile flew.
TEST_F(EventAuditTest, AMeleeAttackCollectsTheWeaponsMeleeAbilitiesOnly) {
    ItemData* knife = item("Knife", ITEM_WE, -1);
    knife->accuracy = {50, 0, 0, 0};
    knife->tuCost = {10, 0, 0, 0};
    knife->meleeDamageType = DAMAGE_SP;
    Item& k = newItem(knife);
    WorldTestAccess::carry(*alice.get(), k, body_.rightHand);
    alice->setAttribCurrent(ATTRIB_TU, 100);
    alice->setAttribCurrent(ATTRIB_ME, 0);  // a miss: collected all the same
    // The order matters: the melee ability is granted first and is read back below as held[0], the
    // projectile ability as held[1].
    for (int t : {SA_TRIGGER_MELEE_HIT_ENT, SA_TRIGGER_PROJ_HIT_ENT}) k.addGrantedAbility(recorded(t), true);
    battle().addState(std::make_unique<SEntityShoot>(alice, k.getHandle(), ATTACK_MODE_MELEE, Pos3D(2, 1, 0),
                                                     Pos3D(4, 4, 4), std::vector<Cube>{}, 0, nullptr, 3));
    for (int updates = 0; battle().getStateCount() > 0 && updates < 50; ++updates) {
        battle().runStates();
        hooks.releaseParticles();
    }
    const auto& held = k.getSpecialAbilities()->getAbilities();
    // Stops the test before the two entries are indexed if either grant did not take.
    ASSERT_EQ(held.size(), 2u);
    // The blow misses and the count is still 1, so a use is counted when the ability is collected,
    // not when the hit lands.
    EXPECT_EQ(held[0]->useCount, 1) << "the melee ability goes with the blow";
    EXPECT_EQ(held[1]->useCount, 0) << "the projectile ability stays behind";
}

}  // namespace
