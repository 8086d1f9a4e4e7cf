#pragma once
// One attack as a battle state: a snap, burst or aimed shot, a melee blow or a throw. It turns
// the attacker towards its target, pays the time units once, announces the attack and fires
// its shots one at a time as projectiles of the battle's particle engine, each rolled against
// the hit chance: a hit flies to the aim point, a miss to a point scattered near it. It waits
// for each projectile to arrive before the next shot and finally registers the attacker for
// reaction fire.

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battle_state.h"

class Entity;
class Item;

/// A cell near aimCell for a missed shot, drawn with small offsets likelier, never aimCell itself
/// nor a cell of the origin's column; a random point inside it goes to subPoint. The reach
/// grows with the distance by the spreads.
Pos3D scatterAimPoint(const Pos3D& origin, const Pos3D& aimCell, Pos3D* subPoint, float spread,
                      float verticalSpread);

class SEntityShoot : public BattleState {
public:
    enum Step { STEP_NEW = 0, STEP_TURNING = 4, STEP_WAITING = 5, STEP_FIRING = 6, STEP_THROWING = 7 };

    /// The target, aim point, way-points and apex come from the path or line of fire the
    /// creator found. failFlag, when given, becomes true when the attack cannot be carried out;
    /// announceKind 3 announces by attack mode, 0 and 1 are a panicking unit's burst and snap.
    /// Time units short of the attack's price are FATAL: the creators test them.
    SEntityShoot(Handle<Entity> shooter, Handle<Item> weapon, int attackMode, const Pos3D& target,
                 const Pos3D& aim, const std::vector<Cube>& segments, int apexOffset, bool* failFlag,
                 int announceKind);

    int getType() const override { return STATE_ENTITY_SHOOT; }
    bool update() override;
    /// The shooter or the cell it fires at is in the player's view.
    bool isSeen() const override;

    Handle<Entity> shooter;
    Handle<Item> weapon;  ///< for a throw, the thrown item
    int32_t attackMode = 0;
    /// The cell the attack is aimed at, its last way-point: the unit there is the one attacked,
    /// and its distance is the one the hit chance is rolled for, as the aim panel shows it.
    Pos3D aimedCell;
    Pos3D target;  ///< the cell the next projectile flies to
    Pos3D aim;     ///< the point inside it, in sub-cells
    /// The way-points still ahead, in flight order; the last is the real target.
    std::vector<Cube> segments;
    int32_t apexOffset = 0;
    bool* failFlag = nullptr;
    int32_t announceKind = 3;
    float hitChance = -1.0f;
    int32_t shotsFired = 0;
    int32_t shotsLeft = 0;

private:
    /// The point becomes the first way-point (p is kept as the last one when it is not).
    void nextSegment(Pos3D& p);
    /// Where the unit turns to before the attack: the first point of the flight outside its
    /// own column, else the aimed cell.
    Pos2D facingPoint(const Entity& unit) const;
    /// Sets the creator's flag; ends the attack.
    bool fail();
    bool updateFiring(Entity& unit);
    bool updateThrowing(Entity& unit);
    /// Pays and announces the attack at its first shot; false when it cannot go on.
    bool beginAttack(Entity& unit, Item& gun);
    void announce(Entity& unit, const Item& gun) const;
    void fireOne(Entity& unit, bool last);
    /// The triggers after the shots of a pass.
    void triggersAfterShots(bool last, const std::string& shotName);
};
