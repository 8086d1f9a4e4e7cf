#pragma once
// The looping background of the battlefield as one unit hears it: the ambient sounds of the
// props around it and a fire loop that follows the fire at its feet. Audibility is worked out
// once, when a prop is placed: every cell in its sound's range gets an entry with the volume
// heard there. At run time only the list of the focus unit's own cell is read.
//
// Twelve ambient channel groups ("AMB00" to "AMB11", mixer tags 0 to 11) carry one loop each;
// "FIRE" (tag 12) carries the fire loop. Every mixer call goes through soundOutput().

#include <array>
#include <cstdint>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class Prop;
class SoundData;

class AmbientSoundSystem {
public:
    static constexpr int kAmbientGroups = 12;
    /// The fire loop's internal sound group and mixer tag.
    static constexpr int kFireGroup = 12;
    static constexpr int kFadeInMs = 3000;
    /// The fire loop is looked at again after this long while the listener stays put.
    static constexpr uint32_t kFireIntervalMs = 1000;

    /// One loop that plays: its sound and the ambient group it plays in.
    struct Slot {
        const SoundData* sound = nullptr;
        int group = 0;
    };

    /// Halts the ambient and fire groups and forgets every loop, the focus unit and the fire.
    void reset();
    /// The same as reset: silence until a new focus unit is set.
    void stopAll() { reset(); }
    /// The unit heard from from the next update on.
    void setFocusEntity(Handle<Entity> unit) { pendingFocus = unit; }
    /// Once a game step: follows the focus unit and the fire at its feet.
    void update();
    /// Registers the prop's ambient sound on every cell within its range.
    void addAmbientSound(const Prop& prop);
    /// Takes the prop's entries out of the cells again.
    void removeAmbientSound(const Prop& prop);
    /// Every channel was halted: the loops are gone, so they start again at the next update,
    /// for the same focus unit.
    void channelsHalted();

    void updateAmbient();
    void updateFire();

    const std::array<Slot, kAmbientGroups>& getSlots() const { return slots; }
    Handle<Entity> getFocus() const { return focus; }
    int getFireLevel() const { return fireLevel; }

private:
    /// The cell the focus unit hears from.
    Pos3D focusCentre() const;

    std::array<Slot, kAmbientGroups> slots{};
    Handle<Entity> pendingFocus;
    bool updateRequest = false;
    Handle<Entity> focus;
    Pos3D listenerPos;
    int fireLevel = 0;
    uint32_t nextFireTime = 0;
};

extern AmbientSoundSystem ambientSoundSystem;
