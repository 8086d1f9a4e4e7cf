// The effects that fire a projectile without a weapon: a shot from the actor at the target, or
// a projectile dropped straight down from the top of the map. The effect decides hit or miss
// and where the projectile starts and ends; the particle engine flies it and, on arrival,
// deals its damage and runs the abilities it carries.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abilities/conditions.h"
#include "abilities/effects/effect_families.h"
#include "abilities/special_ability.h"
#include "abilities/trigger_dispatch.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/entity_shoot.h"
#include "world/combat/particle_special_data.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

namespace {

using Outcome = EffectOutcome;

constexpr int kAbilityAttackMode = 6;  ///< an attack of an ability, with its own accuracy
constexpr int kAimAtTarget = 5;

/// Where the projectile is aimed: the event's unit, else its prop, its item, its position.
Pos3D targetCell(const EffectObjects& o) {
    if (const Entity* e = o.entity.get()) return saEntityCentre(*e);
    if (const Prop* p = o.prop.get()) return p->getPos();
    if (const Item* i = o.item.get()) return i->getPos();
    if (o.pos) return *o.pos;
    return Pos3D(0, 0, 0);
}

/// One distance along an axis, 0 .. n, the nearer the likelier (weights n + 1 down to 1).
int drawAxisDistance(int n) {
    // The weights sum to (n + 1)(n + 2) / 2, past 32 bits for a reach in the tens of thousands.
    const int64_t reach = n;
    int64_t r = randomGen.randInt(0, static_cast<float>((reach + 1) * (reach + 2) / 2 - 1));
    int k = 0;
    for (int64_t weight = reach + 1; r >= weight && weight > 1; --weight, ++k) r -= weight;
    return k;
}

/// The distance with a random sign: 1 makes it negative.
int withDrawnSign(int k) {
    return randomGen.randInt(0, 1) == 1 ? -k : k;
}

bool rainOffsetFits(const Pos3D& t, int dx, int dy, int n) {
    // On the map first: only then are the offsets small enough to square.
    return cellMap.inBounds(Pos3D(t.x + dx, t.y + dy, t.z)) && distance2D(0, 0, dx, dy) <= int64_t{n} * n;
}

/// The horizontal offset of a missed rain projectile: never (0, 0), an offset along an axis
/// kept with chance 3 in 5, within reach and on the map. False when no cell around the target
/// passes (a target at or beyond the map's edge with nothing in reach), which would draw for
/// ever.
bool drawRainOffset(const Pos3D& t, int n, int& dx, int& dy) {
    // Only offsets that land on the map can fit: the search stays within it however far the reach.
    bool any = false;
    const int64_t reach = n;
    const int x0 = static_cast<int>(std::max<int64_t>(-reach, -t.x));
    const int x1 = static_cast<int>(std::min<int64_t>(reach, int64_t{cellMap.getSizeX()} - 1 - t.x));
    const int y0 = static_cast<int>(std::max<int64_t>(-reach, -t.y));
    const int y1 = static_cast<int>(std::min<int64_t>(reach, int64_t{cellMap.getSizeY()} - 1 - t.y));
    for (int x = x0; x <= x1 && !any; ++x)
        for (int y = y0; y <= y1 && !any; ++y) any = (x != 0 || y != 0) && rainOffsetFits(t, x, y, n);
    if (!any) return false;
    for (;;) {
        // Both distances are drawn before either sign.
        dx = drawAxisDistance(n);
        dy = drawAxisDistance(n);
        dx = withDrawnSign(dx);
        dy = withDrawnSign(dy);
        if (dx == 0 && dy == 0) continue;
        if ((dx == 0) != (dy == 0) && randomGen.randInt(1, 5) <= 2) continue;
        if (rainOffsetFits(t, dx, dy, n)) return true;
    }
}

/// The abilities the projectile carries: those of the item's definition that its hits trigger.
std::unique_ptr<TriggeredAbilityList> carriedAbilities(const ItemData& item, Handle<Entity> actor) {
    if (item.specialAbilities.empty()) return nullptr;
    SpecialAbilities holder(item.specialAbilities);
    TriggerEvent event;
    event.actor = actor;
    event.messageText = item.name;
    auto list = std::make_unique<TriggeredAbilityList>();
    loadSpecialAbilities(holder,
                         {SA_TRIGGER_PROJ_HIT_ENT, SA_TRIGGER_PROJ_HIT_PROP, SA_TRIGGER_PROJ_HIT_CELL,
                          SA_TRIGGER_PROJ_HIT_OBJECT, SA_TRIGGER_PROJ_KILLS_ENT},
                         event, *list);
    return list->empty() ? nullptr : std::move(list);
}

}  // namespace

EffectOutcome runProjectileEffect(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Entity> actorHandle = run.ability.actor;
    Entity* actor = actorHandle.get();
    if (!actor || !e.item || !run.ability.data) return Outcome::SKIPPED;
    const std::string& name = run.ability.data->name;
    if (randomGen.percent(e.failPercent)) {
        if (e.altText != -1) COMBAT_MSG(e.altText, name, "", "", actor, nullptr, Pos3D());
        return Outcome::SKIPPED;
    }
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, name, "", "", actor, nullptr, Pos3D());

    Pos3D target = targetCell(run.objects);
    Pos3D aim, from, fromPoint;
    if (e.effectType == SA_EFFECT_PROJ_SHOOT) {
        from = actor->getClosestCellTo(target);
        fromPoint = actor->getEyeOffset();
        const float chance =
            battleScape ? battleScape->getHitChance(actorHandle, Handle<Item>(), kAbilityAttackMode, target,
                                                    0, static_cast<float>(e.baseHit) / 100.0f)
                        : 0.0f;
        if (chance >= randomGen.randFloat(0, 1)) {
            if (battleScape) battleScape->getTargetKindAndHeight(actorHandle, target, &aim, kAimAtTarget);
        } else {
            target = scatterAimPoint(from, target, &aim, 0.25f, 0.08f);
        }
    } else {
        aim = Pos3D(4, 4, 0);
        from = Pos3D(target.x, target.y, cellMap.getSizeZ() - 1);
        fromPoint = Pos3D(4, 4, 8);
        int dx = 0, dy = 0;
        if (!randomGen.percent(e.baseHit) && drawRainOffset(target, e.range.max + 1, dx, dy)) {
            target = Pos3D(target.x + dx, target.y + dy, target.z);
            from = Pos3D(from.x + dx, from.y + dy, from.z);
        }
    }

    auto data = std::make_unique<ParticleSpecialData>();
    data->shotData = e.item;
    data->shooter = actorHandle;
    data->attackMode = kAbilityAttackMode;
    data->abilities = carriedAbilities(*e.item, actorHandle);
    actor->faceTowards(Pos2D(target.x, target.y), true, true, true);
    spawnBattleParticle(e.item->projectileParticle, from, fromPoint, &target, &aim, std::move(data));
    if (battleScape && (actor = actorHandle.get())) battleScape->requestViewLevel(*actor);
    return Outcome::PERFORMED;
}
