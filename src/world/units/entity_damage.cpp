// A unit takes damage: the hit from a weapon or an explosion with its messages, triggers, side
// and height; armour, fire, harm, wear, critical wounds, knock-back and morale; the damage of
// an ability; the blow of something falling on it.
//
// Every call that can run abilities, deaths or crush props may delete the unit: the handle is
// tested again after each, and nothing touches `this` once it no longer resolves.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "toolkit/vectors.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/damage_roll.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/entity_fall.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/units/unit_harm.h"

namespace {

/// Blood candidates drawn at most for one hit.
constexpr int kBloodCandidates = 25;

// The result tells whether an ability acted, which is what takeHit() needs to decide if the unit
// must be looked up again. A missing list or an unset hook counts as nothing having acted.
bool runList(TriggeredAbilityList* list, int type, Entity* target) {
    if (!list || !battleHooks.checkTriggers) return false;
    return battleHooks.checkTriggers(*list, type, target, nullptr, nullptr, nullptr);
}

/// The material a hit strikes: the worn armour's when it names one, else the race's.
const MaterialData* struckMaterial(const Entity& unit) {
    // Worn armour that names no material does not silence the hit: the search goes on to the race.
    if (const Item* worn = unit.getArmor().get())
        if (const ArmorData* armour = worn->getData()->armor; armour && armour->material)
            return armour->material;
    const RaceData* race = unit.getRace();
    return race ? race->material : nullptr;
}

// A null result means there is no sound to play. Melee looks up a table of the struck material by
// the weapon's sound class, while a projectile goes by its impact type and may bring a sound of
// its own.
const SoundData* impactSound(const Entity& unit, const ItemData& weapon, bool melee) {
    const MaterialData* material = struckMaterial(unit);
    if (melee) {
        if (!material || !weapon.soundClass) return nullptr;
        const auto& rows = material->classSounds;
        // The material's table may be shorter than the full set of classes, so both the row and
        // the column are checked before they are read.
        if (rows.size() <= SOUND_CLASS_MELEE_HIT) return nullptr;
        const auto& row = rows[SOUND_CLASS_MELEE_HIT];
        const size_t id = static_cast<size_t>(weapon.soundClass->id);
        return id < row.size() ? row[id] : nullptr;
    }
    const int kind = weapon.projectileImpactSoundType;
    // The weapon's own sound is returned before the material is tested, so it is found even for a
    // unit that has none.
    if (kind == PROJECTILE_IMPACT_OWN) return weapon.projectileImpactSound;
    if (!material || kind < 0 || kind > PROJECTILE_IMPACT_MULTI) return nullptr;
    return material->projectileImpactSounds[static_cast<size_t>(kind)];
}

}  // namespace

// Rows are body orientations and columns are four sides for each of three hit levels, so the
// column is level * 4 + side. The numbers are percentages that criticalLocation() uses up from the
// top row down; the row order must match the orientation values it returns.
const int criticalLocationTable[6][12] = {
    {15, 15, 15, 15, 10, 10, 10, 10, 0, 0, 0, 0},      // TOP
    {45, 35, 35, 45, 50, 40, 40, 50, 20, 35, 35, 20},  // MIDDLE
    {20, 0, 35, 20, 10, 0, 25, 10, 10, 0, 15, 10},     // U_RIGHT
    {20, 35, 0, 20, 10, 25, 0, 10, 10, 15, 0, 10},     // U_LEFT
    {0, 0, 15, 0, 10, 0, 25, 10, 25, 15, 35, 25},      // L_RIGHT
    {0, 15, 0, 0, 10, 25, 0, 10, 25, 35, 15, 25},      // L_LEFT
};

// A reduction of -1 is a marker, not an amount: it selects the lower range and nothing is
// subtracted. With 10 per level and 3 levels it rolls between 20 and 30; with a reduction of 5 it
// rolls between 30 and 40 and takes off 5. The result can be negative when the reduction is large.
int fallDamage(int perLevel, int levels, int reduction) {
    if (reduction == -1)
        return randomGen.randInt(static_cast<float>(perLevel * (levels - 1)),
                                 static_cast<float>(perLevel * levels));
    return randomGen.randInt(static_cast<float>(perLevel * levels),
                             static_cast<float>(perLevel * (levels + 1))) -
           reduction;
}

// Works out from one source point everything takeDamage() needs to know about direction: the side
// relative to the unit's facing, the height of the hit and the way a push would go. It changes
// nothing on the unit.
HitGeometry hitGeometry(const Entity& unit, const Pos3D& from, bool explosion) {
    HitGeometry g;
    const Pos3D origin = unit.getOrigin();
    const int size = std::max(unit.getRaceSize(), 1);
    // Doubled coordinates put the centre of an even footprint on a cell corner exactly.
    const int cx2 = 2 * origin.x + size - 1;
    // A unit of size 2 with its origin at 4 gets 9 here, which is twice 4.5, the middle of its two
    // cells. The source is doubled as well, so the bearing is unaffected.
    const int cy2 = 2 * origin.y + size - 1;
    g.bearing = bearingDegrees(cx2, cy2, 2 * from.x, 2 * from.y);
    // The facing counts in steps of 45 degrees. A source at bearing 10 seen by a unit facing 7
    // gives 10 - 315 = -305, which becomes 55 and so lies on the right. The exact diagonals belong
    // to the front and the rear, not to the flanks.
    int a = static_cast<int>(g.bearing) - unit.getFacing() * 45;
    if (a < 0) a += 360;
    if (a <= 45 || a >= 315)
        g.side = HIT_SIDE_FRONT;
    else if (a < 135)
        g.side = HIT_SIDE_RIGHT;
    else if (a <= 225)
        g.side = HIT_SIDE_REAR;
    else
        g.side = HIT_SIDE_LEFT;
    const bool ownColumn =
        from.x >= origin.x && from.x < origin.x + size && from.y >= origin.y && from.y < origin.y + size;
    // A source straight above, below or inside the footprint has no useful bearing, so such a hit
    // counts as coming from behind.
    if (ownColumn) g.side = HIT_SIDE_REAR;

    g.level = from.z == origin.z ? HIT_LEVEL_MIDDLE : from.z > origin.z ? HIT_LEVEL_HIGH : HIT_LEVEL_LOW;
    // A blast within one cell horizontally of an occupied cell strikes low, whatever its height;
    // this overrides the level found by comparing heights.
    if (explosion)
        for (const Pos3D& p : unit.getOccupied())
            if (std::abs(from.x - p.x) <= 1 && std::abs(from.y - p.y) <= 1) g.level = HIT_LEVEL_LOW;

    // The table turns each of the eight directions into its opposite. Bearing 90 gives (4 + 1) /
    // 2, cut to 2, and so direction 6: a unit hit from one side is pushed to the other.
    static const int awayFrom[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    g.knockbackDir =
        g.bearing >= 337.5f ? 4 : awayFrom[static_cast<int>((g.bearing / 22.5f + 1.0f) / 2.0f) & 7];
    return g;
}

namespace {

constexpr const char* kTakeDamagePlace = "Entity::takeDamage()";

/// The body orientation a critical hit strikes, drawn from its column of the location table.
int criticalLocation(int column) {
    // The roll is reduced by each row it passes. In column 0 a roll of 50 passes the 15 of the
    // first row, leaving 35, which the 45 of the second row covers, so the middle is struck.
    int roll = randomGen.randInt(1, 100);
    for (int loc = 0; loc < BODYPART_ORIENTATION_TYPE_COUNT; ++loc) {
        const int pct = criticalLocationTable[loc][column];
        if (pct >= roll) return loc;
        roll -= pct;
    }
    logWarning("unable to determine critical hit orientation", kTakeDamagePlace);
    return BODYPART_MIDDLE;
}

/// The combat message of a death by its cause: the weapon's or explosion's kill text, else
/// the plain one.
void announceDeath(Entity& unit, int cause, const ItemData* weapon, const ExplosionData* explosion) {
    switch (cause) {
        case ENTITY_DAMAGE_ABILITY:
            COMBAT_MSG(kCombatMsgDies, "", "", "", &unit);
            break;
        case ENTITY_DAMAGE_MELEE:
        case ENTITY_DAMAGE_PROJECTILE:
        case ENTITY_DAMAGE_EXPLOSION: {
            const std::string* text = nullptr;
            if (cause == ENTITY_DAMAGE_MELEE && weapon) text = &weapon->meleeKillText;
            if (cause == ENTITY_DAMAGE_PROJECTILE && weapon) text = &weapon->rangedKillText;
            if (cause == ENTITY_DAMAGE_EXPLOSION && explosion) text = &explosion->combatText3;
            // Without its weapon or explosion record the death goes unannounced, and only the log
            // tells of it.
            if (!text) {
                logError("NULL particle ptr", kTakeDamagePlace);
                break;
            }
            const int byCause = cause == ENTITY_DAMAGE_MELEE        ? kCombatMsgKilledMelee
                                : cause == ENTITY_DAMAGE_PROJECTILE ? kCombatMsgKilledShot
                                                                    : kCombatMsgKilledBlast;
            if (text->empty())
                COMBAT_MSG(kCombatMsgDies, "", "", "", &unit);
            else
                COMBAT_MSG(byCause, *text, "", "", &unit);
            break;
        }
        // These causes post nothing here.
        case ENTITY_DAMAGE_NONE:
        case ENTITY_DAMAGE_OWN_FALL:
        case ENTITY_DAMAGE_STRUCK_BY_FALL:
            break;
        default:
            logError("Unknown entityDamageCauseType (" + intToString(cause) + ")", kTakeDamagePlace);
            break;
    }
}

}  // namespace

// The order is fixed: armour absorbs, fire may catch, health or stun changes, armour wears, a
// critical wound and a push follow, and only then is the life state judged. Returns 0 when the
// unit stays up, 1 when it is knocked out and 2 when it is dead or gone; callers go on with the
// unit only after a 0.
int Entity::takeDamage(int cause, const ItemData* weapon, const ExplosionData* explosion, int amount,
                       int damageType, int side, int level, bool ignoreArmor,
                       TriggeredAbilityList* weaponAbilities, Handle<Entity> attacker, bool mayTurn,
                       int knockbackBonus, int knockbackDir) {
    // Bad values fall back to a frontal hit at middle height instead of reading outside the armour
    // values or the location table.
    if (side < HIT_SIDE_FRONT || side > 4) side = HIT_SIDE_FRONT;
    if (level < HIT_LEVEL_HIGH || level > HIT_LEVEL_LOW) level = HIT_LEVEL_MIDDLE;
    const size_t s = static_cast<size_t>(side);

    if (!ignoreArmor) amount -= getArmorValues()[s];
    if (amount <= 0) {
        // The messages for the causes stand in a row, with cause 1 at kCombatMsgNoHarmAbility. A
        // hit that armour swallows whole still makes the unit turn, but does not wear the armour.
        if (cause != ENTITY_DAMAGE_NONE) COMBAT_MSG(kCombatMsgNoHarmAbility - 1 + cause, "", "", "", this);
        turnToAttacker(attacker, mayTurn);
        return 0;
    }

    // The score counts what got through the armour, stun damage included, and is not limited to
    // the health the unit had left.
    if (const Entity* by = attacker.get())
        if (const Faction* side0 = by->getFaction().get(); side0 && side0->getId() == 0)
            scorekeeper.addScore(SCORE_DAMAGE_INFLICTED, amount, "");

    if (damageType == DAMAGE_IN) catchFire(ignoreArmor);

    int32_t& hp = attributes[ATTRIB_HP].current;
    // Stun leaves health alone and piles up separately. Whether the unit drops from it is decided
    // by getLifeState() further down.
    if (damageType == DAMAGE_ST)
        stun += amount;
    else
        hp = std::max(hp - amount, 0);

    if (!ignoreArmor) {
        int32_t& value = getArmorValues()[s];
        // Wear follows the damage that got through, not the force of the hit: 30 against an armour
        // value of 12 leaves 18, which costs the armour 18 / 10 + 1 = 2 and leaves it at 10.
        value = std::max(value - (amount / 10 + 1), 0);
    }

    // This must follow the loss of health and the wear: a unit at zero health takes no critical
    // wound, and armour just worn down to 0 on this side no longer blocks one.
    const int severity = criticalWound(amount, damageType, side, level, ignoreArmor);
    // An empty result lets the hit run on. A value is the final result, and after a push that
    // removed the unit nothing more of it may be read.
    if (const std::optional<int> ended = knockBack(attacker, damageType, knockbackBonus, knockbackDir))
        return *ended;

    switch (getLifeState()) {
        case 0:
            feelWound(attacker, mayTurn, severity);
            return 0;
        case 1:
            // A unit lying as its bodies already is hurt where it lies; it falls no second time.
            if (liesDown()) return 1;
            COMBAT_MSG(kCombatMsgKnockedOut, "", "", "", this);
            fallUnconscious();
            return 1;
        default:
            break;
    }
    // The message names the unit, so it has to be posted before die(), which can delete it.
    announceDeath(*this, cause, weapon, explosion);
    die(damageType, attacker, cause, explosion, weaponAbilities);
    return 2;
}

void Entity::catchFire(bool ignoreArmor) {
    // With armour ignored the unit's own susceptibility is ignored too, leaving an even chance.
    // Otherwise the chance scales with it: 60 percent gives 50 * 60 / 100 = 30.
    const int p = ignoreArmor ? 100 : getDamagePercent(DAMAGE_IN);
    if (randomGen.percent(50 * p / 100)) {
        COMBAT_MSG(fireLevel > 0 ? kCombatMsgFireGrows : kCombatMsgCatchesFire, "", "", "", this);
        // New fire adds to what already burns.
        fireLevel += randomGen.randInt(1, 5);
    }
}

// Returns the severity from 1 to 3, or 0 when there is no wound. The chance grows by 9 rolls in 99
// for each point of damage, so from 11 points on the roll no longer stops it.
int Entity::criticalWound(int amount, int damageType, int side, int level, bool ignoreArmor) {
    const Item* worn = armor.get();
    const ArmorData* armourData = worn ? worn->getData()->armor : nullptr;
    const bool protectedSide = worn && !ignoreArmor && getArmorValues()[static_cast<size_t>(side)] > 0 &&
                               armourData && armourData->blocksCriticals;
    if (damageType == DAMAGE_ST || attributes[ATTRIB_HP].current <= 0 || protectedSide ||
        randomGen.randInt(1, 99) > amount * 9)
        return 0;
    // Side 4 has no column of its own and shares that of side 3.
    const int location = criticalLocation(level * 4 + std::min(side, 3));
    int severity = 0;
    std::vector<size_t> parts;
    // Only parts at the struck place that can bleed are eligible. If there are none the severity
    // stays 0, though blood is still spilled below.
    for (size_t i = 0; i < bodyParts.size() && i < wounds.size(); ++i)
        if (bodyParts[i]->orientation == location && bodyParts[i]->bleeding != 0) parts.push_back(i);
    if (!parts.empty()) {
        severity = randomGen.randInt(1, 3);
        wounds[randomElement(parts)] += severity;
        COMBAT_MSG(kCombatMsgWoundLight - 1 + severity, "", "", "", this);
    }
    if (const Faction* own = faction.get(); own && own->getId() == 0)
        scorekeeper.addScore(SCORE_WOUNDS_SUSTAINED, severity, "");
    if (!occupied.empty()) spillWoundBlood(severity);
    return severity;
}

// One stain is certain; more are sought around the unit until severity plus race size is reached,
// so severity 2 on a unit of size 1 aims at three. The limit on tries keeps a unit in a tight spot
// from looping forever.
void Entity::spillWoundBlood(int severity) {
    std::vector<Pos3D> stains{randomElement(occupied)};
    const size_t want = static_cast<size_t>(severity + getRaceSize());
    for (int tries = 0; tries < kBloodCandidates && stains.size() < want; ++tries) {
        const Pos3D base = randomElement(occupied);
        const int dx = randomGen.randInt(-1, 1);
        const int dy = randomGen.randInt(-1, 1);
        const Pos3D c(base, dx, dy, 0);
        const Cell* cell = mapCellAt(c);
        if (cell && cell->isPassable() && std::find(stains.begin(), stains.end(), c) == stains.end())
            stains.push_back(c);
    }
    for (Pos3D at : stains) {
        // Blood runs down through empty cells to the first one that is not empty, or to the bottom
        // level. The position is a copy, as it is lowered along the way.
        Cell* cell = mapCellAt(at);
        while (cell && cell->isEmpty() && at.z > 0) cell = mapCellAt(Pos3D(at, 0, 0, -1)), --at.z;
        if (cell && cell->isPassable()) cell->setBlood(getRace());
    }
}

std::optional<int> Entity::knockBack(Handle<Entity> attacker, int damageType, int knockbackBonus,
                                     int knockbackDir) {
    // Only bludgeoning damage from an attacker that still exists pushes, only in a battle with
    // knock-back switched on, and only units of a single cell.
    Entity* by = attacker.get();
    if (damageType != DAMAGE_MB || !battleScape || !battleScape->isKnockbackOn() || !by || getRaceSize() != 1)
        return std::nullopt;
    if (knockbackDir == kNoKnockbackDir) {
        logFatal("knockbackDir not set for DAMAGE_BLUDGEONING", kTakeDamagePlace);
        return 0;
    }
    const int chance = knockbackBonus + 50 + getAttribCurrent(ATTRIB_ST) - by->getAttribCurrent(ATTRIB_ST);
    if (!randomGen.percent(chance)) return std::nullopt;
    const Pos3D target(getOrigin(), facingVectors[knockbackDir & 7]);
    const bool wasSmashing = smashing;
    // Smashing is switched on so that the push can go through props. The flag saved above is put
    // back at the end.
    if (!cellMap.inBounds(target) || !setSmashing(true)) return std::nullopt;
    const Handle<Entity> self = handle;
    const int strength = getAttribCurrent(ATTRIB_ST);
    // The unit borrows the attacker's strength for the move, so its own has to be saved first and
    // restored even when the target cell turns out to be blocked.
    setAttribCurrent(ATTRIB_ST, by->getAttribCurrent(ATTRIB_ST));
    if (!isOccupiedAt(target) && !isBlockedAt(target)) {
        COMBAT_MSG(kCombatMsgKnockedBack, "", "", "", this);
        // Props crushed on the way may set off abilities that remove the unit.
        changePos(target, true);
        if (self.get() == this) {
            seeFromNewPlace();
            if (shouldFall(false, false)) battleScape->addState(new SEntityFall(self));
        }
    }
    // The borrowed strength and the smashing flag live in the unit, so they can be restored only
    // if it survived; if not, the caller is told it is gone.
    if (self.get() != this) return 2;
    setAttribCurrent(ATTRIB_ST, strength);
    smashing = wasSmashing;
    return std::nullopt;
}

void Entity::feelWound(Handle<Entity> attacker, bool mayTurn, int severity) {
    const Faction* own = faction.get();
    const int bravery = getAttribCurrent(ATTRIB_BR);
    // Bravery 60 loses (100 - 60) / 10 = 4, scaled by the faction, plus 1 that is never scaled.
    // Bravery 100 still loses that 1, and above 100 nothing is lost.
    if (!(own && own->ignoresMorale()) && bravery <= 100) {
        const int loss = (100 - bravery) / 10;
        reduceMorale((own ? own->scaleMoraleLoss(loss) : loss) + 1);
    }
    turnToAttacker(attacker, mayTurn);
    Pos3D centre;
    getCenter(centre);
    playBattleSound(centre, getVoiceSound(severity > 0 ? ENTITY_SOUND_CRITICAL : ENTITY_SOUND_HURT),
                    ISG_INJURY);
}

// Carries a hit by a weapon (shot set) or by a blast (explosion set) from message to damage roll,
// triggers and takeDamage(). The triggers run before any harm is done and may end the hit by
// removing the unit.
void Entity::takeHit(Handle<Entity> attacker, Handle<Faction> attackerSide, int attackMode,
                     TriggeredAbilityList* weaponAbilities, const ItemData* shot, const Pos3D& from,
                     const ExplosionData* explosion, int explosionDamage, Handle<Item> meleeItem) {
    const Handle<Entity> self = handle;
    const bool melee = attackMode == ATTACK_MODE_MELEE;
    int damageType = DAMAGE_NA;
    if (shot)
        damageType = melee ? shot->meleeDamageType : shot->damageType;
    else if (explosion)
        damageType = explosion->damageType;
    // This damage type only puts out fire; it leaves before the messages, the triggers and the
    // damage.
    if (damageType == DAMAGE_SM) {
        if (fireLevel > 0) {
            COMBAT_MSG(kCombatMsgFireOut, "", "", "", this);
            fireLevel = 0;
        }
        return;
    }
    if (damageType == DAMAGE_NA || damageType < 0 || damageType >= DAMAGE_TYPE_COUNT) return;

    // The alliance value is added to a message number to pick the wording, so each group of
    // messages must follow its order. Without an attacking side it is taken as 1.
    const int relation =
        attackerSide.get() && battleScape ? battleScape->getAlliance(faction, attackerSide) : 1;
    if (shot && melee) {
        if (shot->meleeHitText.empty())
            COMBAT_MSG(kCombatMsgMeleeHit + relation, shot->name, "", "", this);
        else
            COMBAT_MSG(kCombatMsgMeleeHitT + relation, shot->meleeHitText, "", "", this);
    } else if (shot) {
        if (shot->rangedHitText.empty())
            COMBAT_MSG(kCombatMsgShotHit + relation, shot->projectileName, "", "", this);
        else
            COMBAT_MSG(kCombatMsgShotHitT + relation, shot->rangedHitText, "", "", this);
    } else if (explosion && !explosion->combatText1.empty()) {
        COMBAT_MSG(kCombatMsgBlastHit + relation, explosion->combatText1, "", "", this);
    }

    int amount = 0;
    if (damageType != DAMAGE_SP) {
        const int base = shot ? getItemDamage(*shot, attacker, !melee) : explosionDamage;
        amount = rollDamage(base, damageType, DAMAGE_ROLL_UNIT, getDamagePercent(damageType));
    }
    // The abilities run below can read the type and amount from this shared context, so it must be
    // filled before the first trigger. The damage dealt later comes from the local amount, not
    // from here.
    saTriggerContext.DMG_TYPE = damageTypeNames[damageType];
    saTriggerContext.DMG_AMT = amount;

    // Each trigger run may remove the unit (a kill or destroy effect): the hit ends there.
    auto gone = [&](bool acted) { return acted && self.get() != this; };
    if (weaponAbilities) {
        if (melee) {
            if (gone(runList(weaponAbilities, SA_TRIGGER_MELEE_HIT_ENT, this))) return;
            // The attacker is looked up anew because the run before may have removed it.
            if (Entity* a = attacker.get())
                if (gone(runList(weaponAbilities, SA_TRIGGER_MELEE_HIT_ENT2, a))) return;
        } else {
            if (gone(runList(weaponAbilities, SA_TRIGGER_PROJ_HIT_ENT, this))) return;
            if (Entity* a = attacker.get())
                if (gone(runList(weaponAbilities, SA_TRIGGER_PROJ_HIT_ENT2, a))) return;
            if (gone(runList(weaponAbilities, SA_TRIGGER_PROJ_HIT_OBJECT, this))) return;
        }
    } else if (explosion && !explosion->specialAbilities.empty()) {
        // The explosion holds only a list of abilities, so a temporary set is built from it and
        // lasts just for this run.
        SpecialAbilities carried(explosion->specialAbilities);
        if (gone(triggerAbilities(SA_TRIGGER_EXPL_HIT_ENT, attacker.get(), this, nullptr, nullptr, nullptr,
                                  nullptr, &carried, this, nullptr, nullptr, nullptr)))
            return;
    }
    if (specialAbilities) {
        const std::string extra = shot ? (melee ? shot->name : shot->projectileName) : std::string();
        const std::string* text = shot ? &extra : nullptr;
        if (gone(triggerAbilities(SA_TRIGGER_ENT_HIT, this, this, nullptr, nullptr, nullptr, text,
                                  specialAbilities.get(), this, nullptr, nullptr, nullptr)))
            return;
        const int byKind = melee ? SA_TRIGGER_ENT_HIT_BY_MELE : SA_TRIGGER_ENT_HIT_BY_PROJ;
        if (gone(triggerAbilities(byKind, this, this, nullptr, nullptr, nullptr, text, specialAbilities.get(),
                                  this, nullptr, nullptr, nullptr)))
            return;
    }
    // For this type the triggers were the whole effect; its amount was left at 0 above.
    if (damageType == DAMAGE_SP) return;

    // Measured only now because the triggers may have moved or turned the unit.
    const HitGeometry g = hitGeometry(*this, from, !shot);
    if (melee)
        if (Item* struck = meleeItem.get(); struck && struck->getGrenadeUseType() == GRENADE_USE_VOLAT) {
            // A volatile grenade used as a club goes off in the blow. If the unit outlasts the
            // blast, the blow itself still lands.
            struck->explodeThrown();
            if (self.get() != this) return;
        }

    const int cause = !shot   ? ENTITY_DAMAGE_EXPLOSION
                      : melee ? ENTITY_DAMAGE_MELEE
                              : ENTITY_DAMAGE_PROJECTILE;
    // A weapon hit always lets the unit turn to its attacker; a blast does so only when
    // noFusedItem is set.
    const bool mayTurn = shot ? true : explosion && explosion->noFusedItem;
    const int result =
        takeDamage(cause, shot, explosion, amount, damageType, g.side, g.level, false, weaponAbilities,
                   attacker, mayTurn, shot ? shot->weight : 0, g.knockbackDir);
    // The impact sound is for weapon hits on a unit that is still up, including those its armour
    // stopped.
    if (result != 0 || !shot || self.get() != this) return;
    Pos3D centre;
    getCenter(centre);
    playBattleSound(centre, impactSound(*this, *shot, melee), ISG_IMPACT);
}

void Entity::takeExplosionDamage(Handle<Entity> attacker, Handle<Faction> attackerSide,
                                 const ExplosionData* explosion, const Pos3D& centre, int damage) {
    takeHit(attacker, attackerSide, ATTACK_MODE_NA, nullptr, nullptr, centre, explosion, damage,
            Handle<Item>());
}

void Entity::takeAbilityDamage(int amount, int damageType, bool ignoreArmor) {
    // Ignoring armour also skips the unit's percentage for the damage type, so the amount then
    // arrives unscaled.
    if (!ignoreArmor) amount = maxDamage(amount, damageType, DAMAGE_ROLL_FIXED, getDamagePercent(damageType));
    takeDamage(ENTITY_DAMAGE_ABILITY, nullptr, nullptr, amount, damageType, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE,
               ignoreArmor, nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
}

// Returns true in two cases: the unit has nowhere to go but outweighs the impact, or the falling
// prop was destroyed while the unit was being pushed aside, which propDestroyed also reports. In
// all other cases it returns false.
bool Entity::takeFallingImpact(int impactPerLevel, int levels, bool mayBePushed,
                               const std::vector<Pos3D>* avoid, Handle<Prop> fallingProp,
                               bool& propDestroyed) {
    const Handle<Entity> self = handle;
    const RaceData* race = getRace();
    const int weight = race ? race->weight : 0;
    // The unit's weight is the reduction: an impact of 10 over 2 levels on weight 8 rolls between
    // 20 and 30 and leaves 12 to 22 before the percentage. A result of 0 or less is handled by
    // takeDamage() as a hit without harm.
    const int damage = fallDamage(impactPerLevel, levels, weight) * getDamagePercent(DAMAGE_IM) / 100;
    const int result =
        takeDamage(ENTITY_DAMAGE_STRUCK_BY_FALL, nullptr, nullptr, damage, DAMAGE_IM, HIT_SIDE_REAR,
                   HIT_LEVEL_HIGH, false, nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
    // Only a unit that is still present and on its feet is pushed aside.
    if (result != 0 || !mayBePushed || self.get() != this) return false;

    std::vector<Pos3D> candidates;
    std::vector<Pos3D> cells;
    for (int d = 0; d < 8; ++d) {
        const Pos3D at(getOrigin(), facingVectors[d]);
        if (!fitsInMap(at)) continue;
        cells.clear();
        footprintAt(at, cells);
        // The whole footprint has to fit, not just the origin, and none of its cells may be among
        // those the caller wants kept clear.
        const bool free = std::all_of(cells.begin(), cells.end(), [&](const Pos3D& c) {
            const Cell* cell = mapCellAt(c);
            if (!cell || !cell->isFreeFor(self)) return false;
            return !avoid || std::find(avoid->begin(), avoid->end(), c) == avoid->end();
        });
        if (free) candidates.push_back(at);
    }
    if (candidates.empty()) {
        // With no way out the heavier side wins: a unit heavier than the impact per level stays
        // put. Otherwise it is knocked out, or dies if its race cannot be stunned.
        if (impactPerLevel < weight) return true;
        if (race && race->immuneToStun) {
            COMBAT_MSG(kCombatMsgDies, "", "", "", this);
            die(DAMAGE_IM);
        } else {
            COMBAT_MSG(kCombatMsgKnockedOut, "", "", "", this);
            fallUnconscious();
        }
        return false;
    }
    changePos(randomElement(candidates), true);
    if (self.get() != this) return false;
    if (battleScape) {
        seeFromNewPlace();
        if (self.get() == this && shouldFall(false, false)) battleScape->addState(new SEntityFall(self));
    }
    // A handle that was set but no longer resolves means the prop was destroyed; an empty one
    // means that no prop was falling at all.
    if (fallingProp.notNull() && !fallingProp.get()) {
        propDestroyed = true;
        return true;
    }
    return false;
}
