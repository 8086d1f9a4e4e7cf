#pragma once
// A unit falling level by level after it lost its floor, until something holds it; it is hurt
// where it lands. The battle runs it as a battle state; Entity::fall does one level.

#include "toolkit/handles.h"
#include "world/battle_state.h"

class Entity;

class SEntityFall : public BattleState {
public:
    /// Posts the combat message that the unit falls; the creator hands it to the battle.
    explicit SEntityFall(Handle<Entity> entity);

    int getType() const override { return STATE_ENTITY_FALL; }
    bool update() override;
    uint32_t fallingObject() const override { return entity.getRaw(); }
    bool isSeen() const override;

    Handle<Entity> entity;
    int32_t levels = 0;  ///< levels fallen so far
};
