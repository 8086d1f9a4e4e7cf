#pragma once
// The internal sound groups by name: the world plays its sounds into them through the battle
// hooks, and the sound layer resolves each to its channel group of the same name after loading.

/// An internal sound group's index: the ambient loops come first, then the battle's own groups.
enum internalSoundGroupType {
    ISG_AMB00 = 0,  ///< AMB00 to AMB11: the ambient loops, 0 to 11
    ISG_FIRE = 12,
    ISG_STEP,    ///< footsteps
    ISG_INJURY,  ///< a unit's voice: hurt, critical, dying
    ISG_DEST,    ///< destruction, and a falling object landing
    ISG_IMPACT,  ///< hits, items landing, spent shells
    ISG_DOORS,
    INTERNAL_SOUND_GROUP_COUNT
};
