#pragma once
// A prop falling level by level after its floor went: the battle runs it as a battle state,
// and Prop::fall does one level.

#include <cstdint>

#include "toolkit/handles.h"
#include "world/battle_state.h"

class Prop;

class SPropFall : public BattleState {
public:
    explicit SPropFall(Handle<Prop> prop);

    int getType() const override { return STATE_PROP_FALL; }
    /// One level every 400 ms while the player sees the prop, every 100 ms when not.
    bool update() override;
    uint32_t fallingObject() const override { return prop.getRaw(); }
    bool isSeen() const override;

    Handle<Prop> prop;
    int32_t levels = 0;  ///< levels fallen so far
};
