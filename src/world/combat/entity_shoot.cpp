/*
 * Carries one attack from the turn towards the target to its last shot, through repeated update()
 * calls that return true once the attack is over. Turning leads to firing or throwing. The first
 * firing pass pays and announces, then each shot leaves as a particle carrying the data its
 * arrival needs; between shots the state waits, and the link in that data lets the arrival resume
 * it. Triggers and spent ammunition can remove the shooter, the weapon or the victim, so handles
 * are resolved again after such calls and old pointers are dropped.
 */
#include "world/combat/entity_shoot.h"

#include <algorithm>
#include <memory>
#include <string>

#include "data/item_data.h"
#include "data/links.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/particle_special_data.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"

namespace {

const char* const kPlace = "SEntityShoot::update()";

// Collected when the shot is launched and sent along with its particle, so that they can act on
// what it strikes.
const std::vector<int> kProjectileTriggers = {SA_TRIGGER_PROJ_HIT_ENT,    SA_TRIGGER_PROJ_HIT_ENT2,
                                              SA_TRIGGER_PROJ_HIT_PROP,   SA_TRIGGER_PROJ_HIT_CELL,
                                              SA_TRIGGER_PROJ_HIT_OBJECT, SA_TRIGGER_PROJ_KILLS_ENT,
                                              SA_TRIGGER_PROJ_KILLS_ENT2};
const std::vector<int> kMeleeTriggers = {SA_TRIGGER_MELEE_HIT_ENT,   SA_TRIGGER_MELEE_HIT_ENT2,
                                         SA_TRIGGER_MELEE_HIT_PROP,  SA_TRIGGER_MELEE_HIT_CELL,
                                         SA_TRIGGER_MELEE_KILLS_ENT, SA_TRIGGER_MELEE_KILLS_E2};

// A point without a cell gives a null handle, the same as an empty cell.
Handle<Entity> unitIn(const Pos3D& p) {
    const Cell* cell = mapCellAt(p);
    return cell ? cell->getEntity() : Handle<Entity>();
}

// False without a battle and for a unit of no faction, so neither reaches the score.
bool inPlayersSide(const Entity& unit) {
    return battleScape && unit.getFaction().notNull() && unit.getFaction() == battleScape->getFaction(0);
}

/// Whether the point lies over or under one of the unit's own cells.
bool inOwnColumn(const Entity& unit, const Pos3D& p) {
    const std::vector<Pos3D>& own = unit.getOccupied();
    return std::any_of(own.begin(), own.end(), [&](const Pos3D& c) { return c.x == p.x && c.y == p.y; });
}

/// The first way-point of a path taken off it: p becomes its cell and aim its point inside; p is
/// kept as the path's last way-point when the path does not end there.
void takeFirstWayPoint(std::vector<Cube>& path, Pos3D& p, Pos3D& aim) {
    // With path A, B and p at T, the path becomes B, T and p becomes A. If it already ends at T,
    // nothing is added. Each way-point holds its cell in min and the aim point in max. Call it
    // once per path: a second call would append A, the bend just taken, behind T.
    if (path.empty()) return;
    if (p != path.back().min) path.push_back(Cube(p, aim));
    p = path.front().min;
    aim = path.front().max;
    path.erase(path.begin());
}

Pos3D clampedIntoMap(Pos3D p) {
    // A scattered point may lie off the map: x = 62 on a map 60 wide becomes 59.
    p.clamp(0, cellMap.getSizeX() - 1, 0, cellMap.getSizeY() - 1, 0, cellMap.getSizeZ() - 1);
    return p;
}

/// The data of what the next shot fires: the loaded ammunition's, or the weapon's own.
const ItemData* firedData(const Item& gun) {
    // An empty ammunition list means that the weapon itself is what it fires. A weapon that takes
    // ammunition but has none loaded also falls back to its own data.
    if (gun.getData()->compatibleAmmo.empty()) return gun.getData();
    const Item* clip = gun.getAmmo().get();
    return clip ? clip->getData() : gun.getData();
}

/// The spent shell falling at the shooter's feet: the floor's material decides the sound, or
/// the prop's when items sound on it.
void playShellSound(const Entity& unit, const ItemData& gun, int damageType) {
    const int type = gun.shellImpactSoundType;
    // The range test guards the index into the material's sounds below.
    if (damageType == DAMAGE_LA || type < 0 || type >= SHELL_IMPACT_NONE) return;
    const Pos3D at = unit.getBaseCenter();
    const Cell* cell = mapCellAt(at);
    if (!cell) return;
    const MaterialData* material = cell->getMaterial();
    if (const Prop* prop = cell->getProp().get(); prop && prop->getData() && prop->getData()->noFallDamage)
        material = prop->getData()->material;
    // Null when the cell has no material, or when the prop that replaced it has none: the shell
    // then falls silently.
    if (!material) return;
    if (const SoundData* sound = material->shellImpactSounds[static_cast<size_t>(type)])
        playBattleSound(at, sound, ISG_IMPACT);
}

}  // namespace

Pos3D scatterAimPoint(const Pos3D& origin, const Pos3D& aimCell, Pos3D* subPoint, float spread,
                      float verticalSpread) {
    // At distance 20 with spreads 0.25 and 0.08, reach is 6 and vertical 1. The added 1 keeps
    // reach from being 0, with which no offset could pass the tests below; vertical has no such
    // minimum, so near misses stay on the level.
    const int d = distance(origin, aimCell);
    const int reach = static_cast<int>(static_cast<float>(d) * spread + 1);
    const int vertical = static_cast<int>(static_cast<float>(d) * verticalSpread);
    // Offset sizes 0..reach with weights reach + 1, reach, ..., 1.
    auto drawSize = [reach] {
        // The weights add up to (reach + 1)(reach + 2) / 2. For reach 2 they are 3, 2 and 1: k
        // from 0 to 2 gives size 0, 3 and 4 give 1, and 5 gives 2.
        int k = randomGen.randInt(0, static_cast<float>((reach + 1) * (reach + 2) / 2 - 1));
        int size = 0;
        for (int weight = reach + 1; k >= weight; --weight) k -= weight, ++size;
        return size;
    };
    int dx = 0, dy = 0, dz = 0;
    // Draws until an offset passes every test, so a rejected one is replaced as a whole, level
    // included.
    for (;;) {
        dx = drawSize();
        dy = drawSize();
        if (randomGen.randInt(0, 1) == 1) dx = -dx;
        if (randomGen.randInt(0, 1) == 1) dy = -dy;
        dz = randomGen.randInt(static_cast<float>(-vertical), static_cast<float>(vertical));
        // Rejects the aimed cell's whole column, even when the level differs.
        if (dx == 0 && dy == 0) continue;
        // Zero is the likeliest size, so offsets straight along an axis would be too common; two
        // in five of them are drawn again.
        if ((dx == 0 || dy == 0) && randomGen.randInt(1, 5) <= 2) continue;
        // The two sizes are drawn separately and can together exceed the reach.
        if (distance(Pos2D(0, 0), Pos2D(dx, dy)) > reach) continue;
        if (aimCell.x + dx == origin.x && aimCell.y + dy == origin.y) continue;
        break;
    }
    if (subPoint) {
        subPoint->z = randomGen.randInt(0, 8);
        subPoint->y = randomGen.randInt(0, 8);
        subPoint->x = randomGen.randInt(0, 8);
    }
    return Pos3D(aimCell, dx, dy, dz);
}

SEntityShoot::SEntityShoot(Handle<Entity> shooterHandle, Handle<Item> weaponHandle, int mode,
                           const Pos3D& targetCell, const Pos3D& aimPoint, const std::vector<Cube>& path,
                           int apex, bool* flag, int announce)
    : shooter(shooterHandle),
      weapon(weaponHandle),
      attackMode(mode),
      aimedCell(targetCell),
      target(targetCell),
      aim(aimPoint),
      segments(path),
      apexOffset(apex),
      failFlag(flag),
      announceKind(announce) {
    // With way-points ahead, target becomes the first bend, while aimedCell keeps the cell the
    // attack is meant for.
    nextSegment(target);
    Entity* unit = shooter.get();
    if (!unit) return;
    // Nothing is paid here: the firing or throwing step deducts the time and tests it again first.
    const int tu = unit->getAttribCurrent(ATTRIB_TU);
    if (attackMode == ATTACK_MODE_THROW) {
        if (tu < unit->getThrowCost()) logFatal("Insufficient TU (throw)", kPlace);
    } else if (const Item* gun = weapon.get();
               gun && tu < unit->getPercentOfMaxTU(gun->getAttackModeCost(mode))) {
        logFatal("Insufficient TU", kPlace);
    }
    // Aimed at, not at the first bend of an arc: that is mostly open air, or a bystander.
    if (Entity* victim = unitIn(aimedCell).get(); victim && victim->getAI())
        victim->getAI()->setAttackedFrom(unit->getClosestCellTo(aimedCell));
    if (battleScape) battleScape->requestViewLevel(*unit);
}

void SEntityShoot::nextSegment(Pos3D& p) {
    takeFirstWayPoint(segments, p, aim);
}

// Returns true so that update() can end the state and raise the flag in one statement. The flag is
// optional.
bool SEntityShoot::fail() {
    if (failFlag) *failFlag = true;
    return true;
}

// When the shooter is gone, the target cell alone decides; on a bent path that is the first bend,
// not the aimed cell.
bool SEntityShoot::isSeen() const {
    const Entity* unit = shooter.get();
    return (unit && isEntityVisibleInView(*unit)) || isPosVisibleInView(target);
}

bool SEntityShoot::update() {
    Entity* unit = shooter.get();
    // A shooter lost between two shots counts as a failed attack, even though earlier shots have
    // left.
    if (!unit) return fail();
    elapsed += frameStep;
    switch (state) {
        case STEP_NEW:
            state = STEP_TURNING;
            [[fallthrough]];
        case STEP_TURNING:
            // The turn is settled in one call, before any time is paid for the attack: every
            // result but TURN_OK fails it.
            if (!unit->firesWithoutTurning() &&
                unit->faceTowards(facingPoint(*unit), false, false, false) != TURN_OK)
                return fail();
            // The first shot or the throw comes with the next update.
            state = attackMode == ATTACK_MODE_THROW ? STEP_THROWING : STEP_FIRING;
            return false;
        // Nothing here ends the wait: the state has to be moved on from outside, through the link
        // its projectile carries.
        case STEP_WAITING:
            return false;
        case STEP_FIRING:
            return updateFiring(*unit);
        case STEP_THROWING:
            return updateThrowing(*unit);
        default:
            logError("Unknown state (" + intToString(state) + ")", kPlace);
            return true;
    }
}

Pos2D SEntityShoot::facingPoint(const Entity& unit) const {
    // An arc to a level above may rise in the unit's own column first: the unit turns to where
    // the path first leaves it.
    Pos3D towards = aimedCell;
    // For a unit at (5, 5, 0) whose path rises to (5, 5, 1) and then goes to (6, 5, 1), the first
    // point lies in its own column, so it turns to (6, 5). A path that never leaves the column
    // leaves the aimed cell.
    if (!inOwnColumn(unit, target))
        towards = target;
    else if (const auto out = std::find_if(segments.begin(), segments.end(),
                                           [&](const Cube& s) { return !inOwnColumn(unit, s.min); });
             out != segments.end())
        towards = out->min;
    return Pos2D(towards.x, towards.y);
}

// False means that the attack stops here, but not that it failed: only the returns through fail()
// raise the creator's flag. The refusals for a lack of shots or time come before the payment,
// those after the trigger come with the time already spent.
bool SEntityShoot::beginAttack(Entity& unit, Item& gun) {
    unit.setLastWeapon(weapon);
    int shots = 1;
    if (attackMode == ATTACK_MODE_BURST) {
        shots = gun.getData()->burstCount.random();
        // A count of -1 sets no limit and must not reach min(), which would turn it into the
        // number of shots. A burst of 5 with 3 rounds left fires 3.
        if (const int rounds = gun.getAmmoCount(); rounds != -1) shots = std::min(shots, rounds);
    }
    // A burst that draws no shot is no attack: nothing is paid and nothing fires.
    if (shots < 1) return fail(), false;
    shotsLeft = shots;
    // One price for the whole attack: a burst does not pay per shot.
    const int cost = unit.getPercentOfMaxTU(gun.getAttackModeCost(attackMode));
    if (!unit.hasEnoughTime(cost)) {
        SHOW_MSG(kMsgNoTu, "", "", "", &unit);
        return fail(), false;
    }
    unit.deductTime(cost);
    // Worked out once, so each shot of a burst is rolled against the same chance. Without a battle
    // it is 1, a certain hit.
    hitChance =
        battleScape ? battleScape->getAttackChance(shooter, weapon, attackMode, aimedCell, apexOffset) : 1.0f;
    if (Entity* victim = unitIn(aimedCell).get()) {
        triggerAbilities(SA_TRIGGER_ATTACK_ENT, &unit, victim, nullptr, nullptr, nullptr, nullptr,
                         unit.getSpecialAbilities(), victim, nullptr, nullptr, nullptr);
        // The trigger may have removed the attacker, which would leave the reference to it
        // dangling for the announcement.
        if (!shooter.get()) return fail(), false;
    }
    // The trigger may have destroyed the weapon: the attack ends there, paid but not failed.
    const Item* stillThere = weapon.get();
    if (!stillThere) return false;
    announce(unit, *stillThere);
    if (inPlayersSide(unit)) scorekeeper.addScore(SCORE_WEAPONS_USED, 1, stillThere->getData()->name);
    return true;
}

void SEntityShoot::announce(Entity& unit, const Item& gun) const {
    // Attack modes use the numbers 0 to 3, the two panic kinds 4 and 5.
    const int j = announceKind == 3 ? attackMode : 4 + announceKind;
    int relation = 0;
    if (const Faction* focus = getFocusFaction(); focus && battleScape)
        relation = battleScape->getAlliance(focus->getHandle(), unit.getFaction());
    const ItemData& data = *gun.getData();
    std::string text;
    if (j >= 0 && j < kItemAttackModes)
        text = data.attackTexts[static_cast<size_t>(j)];
    else if (j >= 4 && j < 6)
        text = data.berserkTexts[static_cast<size_t>(j - 4)];
    // The messages lie in groups of three per number, one for each relation, and must stay in that
    // order: number 5 with relation 2 is the first id plus 17. An item's own text selects the
    // other group and goes before the name.
    if (text.empty())
        COMBAT_MSG(kCombatMsgMeleeFoe + 3 * j + relation, data.name, "", "", &unit);
    else
        COMBAT_MSG(kCombatMsgMeleeTFoe + 3 * j + relation, text, data.name, "", &unit);
}

bool SEntityShoot::updateFiring(Entity& unit) {
    // Holds fire while any particle is still alive, so a shot starts after the effects of the one
    // before have ended.
    if (battleParticlesAlive()) return false;
    Item* gun = weapon.get();
    if (!gun) {
        // Used up or destroyed after its earlier shots: the attack was carried out.
        if (shotsFired > 0) return true;
        logError("Weapon missing", kPlace);
        return fail();
    }
    // Runs for the first shot alone. When it refuses, the flag is already set if it was a failure,
    // so the state simply ends.
    if (shotsFired == 0 && !beginAttack(unit, *gun)) return true;
    if (!shooter.get()) return fail();
    // Resolved again: the pointer from before the attack's triggers is not trusted.
    if (!(gun = weapon.get())) return true;

    ++shotsFired;
    const ItemData* gunData = gun->getData();
    // Such a weapon fires all its shots within this one pass. Each then counts as last: none
    // waits, refreshes the view or carries a resume link.
    const bool volley = gun->skipsViewRefresh();
    const bool last = shotsLeft == 1 || volley;
    // The next shot sees the world as this one leaves it.
    if (!last && battleScape) battleScape->refreshLightAndVision(true);

    // Waiting is set before the shot leaves: a projectile that cannot fly (no template, no
    // engine) reports its arrival from inside the launch, and that must not be overwritten.
    if (!last) state = STEP_WAITING;
    std::string shotName = gunData->name;
    bool fired = false;
    // Runs once for an ordinary shot. In a volley each round looks the weapon up again, as the
    // round before may have used it up.
    do {
        if (!weapon.get()) break;
        // Read before the shot leaves, since firing may spend the ammunition. The triggers
        // afterwards get the name of the last round fired; a blow uses the weapon's own.
        const ItemData* shot = attackMode == ATTACK_MODE_MELEE ? gunData : firedData(*weapon.get());
        shotName = shot->name;
        fireOne(unit, last);
        fired = true;
        --shotsLeft;
    } while (volley && shotsLeft > 0 && shooter.get());
    // Nothing left to wait for: a weapon gone before its shot ends the attack.
    if (!fired) return true;

    triggersAfterShots(last, shotName);
    // Registered for reaction once per attack, after its last shot, and only if the shooter is
    // still there.
    if (last) {
        if (shooter.get() && battleScape) battleScape->addPendingTriggerer(shooter);
        return true;
    }
    return false;
}

// The weapon must exist: it is dereferenced untested, right after the caller's check.
void SEntityShoot::fireOne(Entity& unit, bool last) {
    Item& gun = *weapon.get();
    const ItemData& gunData = *gun.getData();
    const bool melee = attackMode == ATTACK_MODE_MELEE;

    // Gathered before the round is spent, while the ammunition and its abilities are still at
    // hand.
    auto abilities = std::make_unique<TriggeredAbilityList>();
    if (!melee && !gunData.compatibleAmmo.empty())
        if (Item* clip = gun.getAmmo().get(); clip && clip->getSpecialAbilities())
            collectAbilities(kProjectileTriggers, &unit, &clip->getData()->name, clip->getSpecialAbilities(),
                             *abilities);
    // A blow carries the weapon's melee abilities only: its projectile ones would count uses and
    // consume held items on every blow.
    collectAbilities(melee ? kMeleeTriggers : kProjectileTriggers, &unit, &gunData.name,
                     gun.getSpecialAbilities(), *abilities);

    const ItemData* shot = melee ? &gunData : firedData(gun);
    // Counted round by round: a volley's rounds all leave in one pass, and each may hit.
    if (inPlayersSide(unit)) scorekeeper.addScore(SCORE_SHOTS_FIRED, 1, "");
    // Spending the round may use the weapon up: it is not touched again below.
    if (!melee) gun.decrementAmmo();
    playShellSound(unit, gunData, shot->damageType);

    // One draw per shot: with a chance of 0.6, 0.45 hits and 0.75 misses.
    const bool hit = hitChance >= randomGen.randFloat(0, 1);
    const Pos3D from = unit.getClosestCellTo(target);
    const Pos3D eye = unit.getEyeOffset();
    // Moves the abilities out, so only the first call would carry them; each way through the rest
    // of the method calls it at most once.
    auto specialData = [&] {
        auto data = std::make_unique<ParticleSpecialData>();
        data->shotData = shot;
        data->shooter = shooter;
        data->attackMode = attackMode;
        if (melee) data->meleeWeapon = weapon;
        // The last projectile gets no link, because the state ends without waiting for it.
        if (!last) data->resume = link();
        data->waypoints = segments;
        data->lobbed = !melee && gunData.targetingValue == -1;
        data->abilities = std::move(abilities);
        return data;
    };

    if (hit) {
        if (inPlayersSide(unit)) scorekeeper.addScore(SCORE_SHOTS_HIT, 1, "");
        spawnBattleParticle(melee ? shot->meleeParticle : shot->projectileParticle, from, eye, &target, &aim,
                            specialData());
        // A hit is recorded with the same cell as intended and reached, and an offset of zero.
        addRecentShot(ShotRecord{unit.getName(), {target, target, aim, Pos3D(0, 0, 0)}});
        return;
    }
    // A missed blow is only shown at the target: it carries no data and thus no abilities. It
    // needs no link either, since a melee attack has a single shot.
    if (melee) {
        spawnBattleParticle(findParticle3D("MELEE_MISS"), target, eye, nullptr, nullptr, nullptr);
        return;
    }
    if (gunData.targetingValue != -1) {
        Pos3D sub;
        const Pos3D scattered = scatterAimPoint(from, target, &sub, 0.25f, 0.08f);
        aim = sub;
        spawnBattleParticle(shot->projectileParticle, from, eye, &scattered, &aim, specialData());
        addRecentShot(ShotRecord{unit.getName(), {target, scattered, aim, scattered - target}});
        return;
    }
    // A lobbed round that misses gets a path of its own to where it goes; the attack's own path
    // and aim stay for the rounds after it.
    Pos3D sub;
    // Scattered around the aimed cell, because target may be just the first bend of the arc.
    Pos3D scattered = clampedIntoMap(scatterAimPoint(from, aimedCell, &sub, 0.25f, 0.08f));
    std::vector<Cube> path;
    if (battleScape) {
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        battleScape->getPOF(shooter, scattered, cells, blockers, steps, &sub, path, nullptr, false);
    }
    // Without a battle the path is empty and this changes nothing: the round flies straight to the
    // scattered cell.
    takeFirstWayPoint(path, scattered, sub);
    auto data = specialData();
    // Replaces the attack's own way-points, which specialData() has just copied in.
    data->waypoints = std::move(path);
    spawnBattleParticle(shot->projectileParticle, from, eye, &scattered, &sub, std::move(data));
}

void SEntityShoot::triggersAfterShots(bool last, const std::string& shotName) {
    // The weapon's own triggers wait for the last shot, while those of the unit in the aimed cell
    // follow each pass.
    if (last) {
        saTriggerContext.ATTACK_MODE = attackModeShortNames[attackMode];
        if (Item* gun = weapon.get()) {
            // A copy, because the first trigger may destroy the weapon and the second still needs
            // the name.
            const std::string name = gun->getData()->name;
            triggerAbilities(SA_TRIGGER_ITEM_FIRED, shooter.get(), nullptr, nullptr, gun, nullptr, &name,
                             gun->getSpecialAbilities(), nullptr, nullptr, gun, nullptr);
            Entity* unit = shooter.get();
            if (unit && (gun = weapon.get()))
                triggerAbilities(SA_TRIGGER_ITEM_FIRED2, unit, nullptr, nullptr, gun, nullptr, &name,
                                 gun->getSpecialAbilities(), unit, nullptr, nullptr, nullptr);
        }
    }
    // The unit standing there now, which may differ from the one first aimed at. Its triggers do
    // not ask whether the shot hit: being fired at is enough.
    const Handle<Entity> victimHandle = unitIn(aimedCell);
    if (victimHandle.isNull()) return;
    if (attackMode == ATTACK_MODE_MELEE) {
        Entity* unit = shooter.get();
        Item* gun = weapon.get();
        if (unit && gun && victimHandle.get())
            triggerAbilities(SA_TRIGGER_MELEE_ATK_ENT, unit, nullptr, nullptr, nullptr, nullptr, &shotName,
                             gun->getSpecialAbilities(), victimHandle.get(), nullptr, nullptr, nullptr);
        // Looked up again after each trigger, since the one before may have removed the victim. It
        // does not depend on the attacker still being there.
        if (Entity* victim = victimHandle.get())
            triggerAbilities(SA_TRIGGER_ENT_ATK_BY_MELE, victim, nullptr, nullptr, nullptr, nullptr,
                             &shotName, victim->getSpecialAbilities(), victim, nullptr, nullptr, nullptr);
    } else if (Entity* victim = victimHandle.get()) {
        triggerAbilities(SA_TRIGGER_ENT_ATK_BY_PROJ, victim, nullptr, nullptr, nullptr, nullptr, &shotName,
                         victim->getSpecialAbilities(), victim, nullptr, nullptr, nullptr);
    }
    if (Entity* victim = victimHandle.get())
        triggerAbilities(SA_TRIGGER_ENT_ATTACKED, victim, nullptr, nullptr, nullptr, nullptr, &shotName,
                         victim->getSpecialAbilities(), victim, nullptr, nullptr, nullptr);
}

// Finishes in one call: every way out returns true, and only the missing item and the missing time
// raise the flag.
bool SEntityShoot::updateThrowing(Entity& unit) {
    Item* thrown = weapon.get();
    if (!thrown) {
        logError("Thrown item missing", kPlace);
        return fail();
    }
    const int cost = unit.getThrowCost();
    if (!unit.hasEnoughTime(cost)) {
        SHOW_MSG(kMsgNoTu, "", "", "", &unit);
        return fail();
    }
    // Paid before the target is looked at, so dropping the item at the unit's own feet costs as
    // much as a throw.
    unit.deductTime(cost);
    const std::string name = thrown->getName();
    // A drop needs no roll and no projectile, and it does not register the unit for reaction.
    if (unit.occupies(target)) {
        SHOW_MSG(kMsgDropped, name, "", "", &unit);
        COMBAT_MSG(kCombatMsgDrops, name, "", "", &unit);
        const Pos3D landing = battleScape ? battleScape->findItemLandingPos(target) : target;
        thrown->moveToCell(landing, ITEM_MOVE_THROWN, -1, 0);
        return true;
    }
    // Asked while the item is still in play.
    hitChance = battleScape
                    ? battleScape->getAttackChance(shooter, weapon, ATTACK_MODE_THROW, aimedCell, apexOffset)
                    : 1.0f;
    COMBAT_MSG(kCombatMsgThrows, name, "", "", &unit);
    // Taken out of play but not gone: its data is read below and its handle travels with the
    // projectile that brings it down.
    thrown->removeFromPlay();
    const bool hit = hitChance >= randomGen.randFloat(0, 1);
    const Pos3D from = unit.getClosestCellTo(target);
    const Pos3D eye = unit.getEyeOffset();
    Pos3D end = target;
    if (!hit) {
        // Throws scatter less than shots: at distance 20 the reach is 3 and the level does not
        // change.
        end = clampedIntoMap(scatterAimPoint(from, aimedCell, &aim, 0.1f, 0.03f));
        // The path and apex to the new place overwrite the attack's own, unlike for a lobbed shot,
        // as no further round needs them.
        segments.clear();
        if (battleScape) {
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            battleScape->getPOF(shooter, end, cells, blockers, steps, &aim, segments, &apexOffset, true);
        }
        // Takes the first bend of the new path as the end of the first flight; with an empty path
        // the item flies straight to the scattered cell.
        nextSegment(end);
    }
    // Carries no resume link, since the state ends as soon as the item is in the air.
    auto data = std::make_unique<ParticleSpecialData>();
    data->shooter = shooter;
    data->attackMode = attackMode;
    data->thrownItem = weapon;
    data->waypoints = segments;
    spawnBattleParticle(thrown->getData()->throwingParticle, from, eye, &end, &aim, std::move(data));
    if (battleScape) battleScape->addPendingTriggerer(shooter);
    return true;
}
