#include "effects/effects_hooks.h"

#include <memory>
#include <vector>

#include "data/item_data.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/explosion.h"
#include "world/item.h"
#include "world/particle_special_data.h"
#include "world/prop.h"

// The battlefield's particle engines come with the 3-D particles. Until then a projectile
// arrives at once at the end of its flight and strikes what stands there: the unit, else a prop
// that stops shots, else a cell that does; a shot whose data names an explosion goes off there,
// and a thrown item lands. Nothing flies on past its end and nothing is drawn. The attack waiting
// for its projectile hears of the arrival in the next step, as from a real engine: an attack
// sets itself waiting only after its projectile has started.
namespace {
std::vector<StateLink> arrivals;
}  // namespace

void installBattleParticlesPending() {
    arrivals.clear();
    battleHooks.updateParticleEngines = [] {
        std::vector<StateLink> now;
        now.swap(arrivals);
        for (const StateLink& link : now) link.resume(kProjectileArrivedStep);
    };
    battleHooks.battleParticlesAlive = [] { return !arrivals.empty(); };
    battleHooks.spawnBattleParticle = [](int, const Pos3D& cell, const Pos3D&, const Pos3D* endCell,
                                         const Pos3D*, std::unique_ptr<ParticleSpecialData> data) {
        if (!data) return false;
        if (!endCell || !cellMap.inBounds(*endCell) || !battleScape) {
            arrivals.push_back(data->resume);
            return false;
        }
        Cell& target = *cellMap.at(*endCell);
        if (!data->shotData) {
            if (Item* thrown = data->thrownItem.get())
                thrown->moveToCell(battleScape->findItemLandingPos(*endCell), 3, -1);
            arrivals.push_back(data->resume);
            return false;
        }
        const bool ranged = data->meleeWeapon.isNull();
        if (Entity* unit = target.getEntity().get()) {
            unit->takeHit(data->shooter, data->attackMode, data->abilities.get(), data->shotData, cell,
                          nullptr, 0, data->meleeWeapon);
        } else if (Prop* prop = target.getProp().get(); prop && prop->blocksProjectiles()) {
            int damage = 0;
            prop->takeHit(data->shooter, ranged, data->abilities.get(), data->shotData, nullptr, damage,
                          data->meleeWeapon);
        } else if (target.blocksProjectiles()) {
            target.takeHit(data->shooter, ranged, data->abilities.get(), data->shotData, data->meleeWeapon);
        }
        const ExplosionData* explosion = data->shotData->explosion;
        if (explosion && ranged) {
            battleScape->addState(
                std::make_unique<SExplosionExpand>(data->shooter, explosion, *endCell, data->resume.get()));
        } else {
            arrivals.push_back(data->resume);
        }
        return false;
    };
}
