// The area abilities of a new turn: 50 units of one side at random places on a 60 x 60 x 4 floor,
// each holding an aura of radius 5 in line of sight that acts on every unit around it.
// BM_AreaTriggers times one new-turn pass of the side's area work (ms per pass); the aura's
// effect only counts, so the pass is the area marking, the target tests and the applications.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "abilities/ability_hooks.h"
#include "abilities/effects/effect_dispatch.h"
#include "abilities/special_ability.h"
#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

// Sets up one battle in which all the units share a single ability record, then runs that
// ability's trigger pass over the same units again and again. AreaScene's constructor fills the
// globals (ability list, effect handler, cell map, battleScape) and its destructor empties them,
// so only one scene may live at a time. The handler counts into the scene's own total, which
// BM_AreaTriggers divides by the iterations to report the applications per pass.
constexpr int kSide = 60, kLevels = 4, kUnits = 50;

struct AreaScene {
    // Cells and units are created from the addresses of these records, so the records must outlive
    // both. The destructor's body clears the map and the units before the members go.
    CellData floor;
    RaceData race;
    EntityData kind;
    std::unique_ptr<Battle> battle;
    Handle<Faction> side;
    long applied = 0;

    AreaScene() {
        JLog::setMinLevel(LOG_ERROR);
        installAbilityHooks();
        // A fixed seed puts the units on the same cells in every run, so the times can be
        // compared.
        randomGen.seed(39);
        specialAbilityCompendium.clear();
        auto aura = std::make_unique<SpecialAbilityData>();
        aura->tag = aura->name = "Aura";
        aura->triggerType = SA_TRIGGER_ENT_NEW_TURN_E;
        aura->RADIUS = 5;
        aura->V_RANGE = 1;
        aura->AOE_SHAPE = AOE_SHAPE_LOS;
        aura->AOE_VIS = SA_VIS_ANY;
        aura->effects.push_back(std::make_unique<SpecialAbilityEffect>());
        aura->effects.back()->effectType = SA_EFFECT_FLUFF_ENT;
        specialAbilityCompendium.push_back(std::move(aura));
        // The handler captures this scene's address, so the scene must stay where it is until
        // resetEffectHandlers drops the handler.
        setEffectHandler(SA_EFFECT_FLUFF_ENT, [this](EffectRun&) {
            ++applied;
            return EffectOutcome::PERFORMED;
        });

        floor.tag = floor.name = "Floor";
        floor.passable = floor.transparent = true;
        cellMap.deleteAll();
        cellMap.create(kSide, kSide, kLevels);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kLevels; ++z) {
                    cellMap.at(x, y, z) = std::make_unique<Cell>(&floor);
                    cellMap.at(x, y, z)->setPos(x, y, z);
                }
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        battle->getAreaMarks().create(kSide, kSide, kLevels);
        side = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, false));
        battle->factions.push_back(side);
        battle->alliances.create(1, 1, 2);

        race.tag = race.name = "Walker";
        race.size = 1;
        race.standingHeight = 9;
        kind.tag = kind.name = "Unit";
        kind.race = &race;
        kind.attributes.fill(IntRange(50, 50));
        kind.specialAbilities.push_back(specialAbilityCompendium[0].get());
        for (int i = 0; i < kUnits; ++i) {
            Handle<Entity> h = WorldFactories::createEntity(&kind);
            Pos3D at;
            // Draws again while the cell already holds a unit. With 50 units on the 3,600 cells of
            // level 0, a free one is soon found.
            do {
                at = Pos3D(randomGen.randInt(0, kSide - 1), randomGen.randInt(0, kSide - 1), 0);
            } while (cellMap.at(at)->getEntity().notNull());
            h->changePos(at, false);
            h->setFaction(side);
            side->addMember(h, true);
        }
    }

    ~AreaScene() {
        // The handler goes first because it points into this scene. The ability list goes last
        // because the unit record holds a bare pointer into it.
        resetEffectHandlers();
        battleScape = nullptr;
        battle.reset();
        clearWorldObjects();
        cellMap.deleteAll();
        specialAbilityCompendium.clear();
    }
};

void BM_AreaTriggers(benchmark::State& state) {
    AreaScene scene;
    for (auto _ : state) {
        // Both lists are filled again in each iteration, so every pass starts with the same work
        // whatever the last one left in them.
        scene.battle->entityWorkList = scene.side->getMembers();
        scene.battle->triggerList = {SA_TRIGGER_ENT_NEW_TURN_E};
        benchmark::DoNotOptimize(scene.battle->applyEntityTriggers());
    }
    state.counters["applied"] = static_cast<double>(scene.applied) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AreaTriggers)->Unit(benchmark::kMillisecond);

}  // namespace
