#pragma once
// How an effect finds what it acts on from its run's objects, how it announces a target, and
// the particle, sound and follow routines the effect families share.

#include <vector>

#include "abilities/conditions.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

class Cell;
class Entity;
class Item;
class Prop;
class SpecialAbilityEffect;
namespace Particle2D {
struct ParticleData;
}

/// The run's entity; else the unit in the cell of the prop, of the item, of the position, of
/// (0, 0, 0). Null when that cell holds no live unit.
Handle<Entity> findEntityTarget(const EffectObjects& objects);
/// The run's prop; else the prop in the cell of the entity's centre, of the item, of the
/// position, of (0, 0, 0). Null when there is none.
Handle<Prop> findPropTarget(const EffectObjects& objects);
/// The cell of the position; else of the entity's centre, the prop, the item, (0, 0, 0). Null
/// only when even that lies off the map.
Cell* findCellTarget(const EffectObjects& objects);
/// The items the effect's conditions picked; else those saGatherItemTargets finds. The effect
/// re-resolves each handle as it goes: acting on one item can destroy another.
std::vector<Handle<Item>> findItemTargets(const EffectObjects& objects, const ConditionItemTargets& picked);

/// Queues the fall of a unit that an effect left standing on nothing (a spawn, a teleport, a
/// mutation).
void queueFallIfNeeded(Handle<Entity> unit);

/// Every cell the unit occupies, origin first; the cells of its bodies while it lies down.
std::vector<Pos3D> entityCells(const Entity& entity);

/// The usual announcements of a target: the effect's message, particle and sound.
void announceEntityTarget(const SpecialAbilityEffect& effect, const Entity& entity);
void announcePropTarget(const SpecialAbilityEffect& effect, const Prop& prop);
void announceItemTarget(const SpecialAbilityEffect& effect, const Item& item);
void announceCellTarget(const SpecialAbilityEffect& effect, const Cell& cell);

/// A battle particle of the 3-D template (-1 none) in the middle of the cell, aimed at the
/// target's middle when given; true when the player sees the cell (the view then shows its
/// level).
bool saSpawnParticle(int particle, const Pos3D& pos, const Pos3D* target);
/// One particle per position, from the last to the first, each aimed at the target moved by
/// its offset from the first position; true when any was seen.
bool saSpawnParticles(int particle, const std::vector<Pos3D>& positions, const Pos3D* target);
/// A 2-D particle of the map view at the position's column; always false.
bool saSpawnParticle2D(const Particle2D::ParticleData* particle, const Pos3D& pos);
/// The effect's sound at the position (or without position when it is not relative); false
/// when the effect has none.
bool saPlaySound(const SpecialAbilityEffect& effect, const Pos3D& pos);
/// Whom the unit's AI follows by the effect's FOLLOW; a unit never follows itself.
void saSetFollowEntity(const SpecialAbilityEffect& effect, Handle<Entity> entity, Handle<Entity> actor);

/// Where a unit of the effect's ENTITY race fits at or near `pos` (the given unit, null for
/// none, stands aside), clearing the spot or refusing by CONSTRICTED; true with the origin in
/// `pos`.
bool saFitEntity(const SpecialAbilityEffect& effect, Handle<Entity> entity, Pos3D& pos);
