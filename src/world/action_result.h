#pragma once
// What a unit's elementary action reports: the walk, the attack, the panic, the unit AI and the
// map view's orders switch on it. 0-3 a turn, 4-12 a step, 14-18 kneeling and standing; no
// action returns 13.

enum actionResultType : int {
    TURN_OK = 0,
    /// Not enough time units for the next 45-degree step; kMsgNoTu was posted.
    TURN_FAIL_TU = 1,
    /// Not enough stamina for the next step; kMsgNoStamina was posted.
    TURN_FAIL_STAMINA = 2,
    /// The turn stopped part way: the unit's side spotted a new hostile.
    TURN_STOP_SPOTTED = 3,
    /// The step was made and nothing stopped it (also when the unit ceased to exist in it).
    MOVE_OK = 4,
    /// The step was made and the unit lost its support: a fall was queued.
    MOVE_STOP_FALL = 5,
    MOVE_STOP_REACTION = 6,
    MOVE_STOP_PROXIMITY = 7,
    MOVE_STOP_SPOTTED = 8,
    /// The step was made and an ability it set off did something that matters.
    MOVE_STOP_ABILITY = 9,
    /// No step: the target is not adjacent or the movement rules refuse the step.
    MOVE_FAIL_IMPOSSIBLE = 10,
    MOVE_FAIL_TU = 11,
    MOVE_FAIL_STAMINA = 12,
    KNEEL_OK = 14,
    KNEEL_STOP_REACTION = 15,
    /// Done, and the unit's side spotted a new hostile (kMsgHostileSpotted was posted).
    KNEEL_STOP_SPOTTED = 16,
    /// Nothing changed: not enough time units (or a race that cannot kneel).
    KNEEL_FAIL_TU = 17,
    /// Nothing changed: a kneeling unit has no room to stand up.
    KNEEL_FAIL_ROOM = 18,
};
