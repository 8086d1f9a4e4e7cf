/*
 * Creates, saves, restores and redirects the record that steers one unit, and queues the walks and
 * attacks it starts. Queued actions hold pointers to this record's failure flags, so each one is
 * also remembered by a link, and the destructor uses those links to detach the flags. The saved
 * form is a fixed sequence of fields that the writer and the reading constructor must share.
 */
#include "world/ai/entity_ai.h"

#include "data/entity_data.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/combat/entity_shoot.h"
#include "world/factions/faction.h"
#include "world/movement/entity_move.h"
#include "world/saved_numbers.h"
#include "world/units/entity.h"

const int aiTypeRandomThresholds[6] = {0, 50, 80, 100, 100, 100};
const int aiReservationChances[6] = {0, 50, 20, 70, 0, 0};

namespace {

// Picks the first type whose threshold reaches the draw: 50 gives type 1, 51 gives type 2 and 81
// gives type 3. Type 0, with threshold 0, is never drawn, and types 4 and 5 lie behind the first
// 100.
int randomAIType() {
    const int r = randomGen.randInt(1, 100);
    for (int i = 0; i < AI_TYPE_COUNT; ++i)
        if (aiTypeRandomThresholds[i] >= r) return i;
    return AI_NORM;
}

}  // namespace

EntityAI::EntityAI(Handle<Entity> u, int type, bool force) : unit(u) {
    const Entity* entity = unit.get();
    // Without an entity or its data the type counts as unset, so the argument decides.
    const int dataType = entity && entity->getData() ? entity->getData()->ai : AI_TYPE_COUNT;
    if (dataType != AI_TYPE_COUNT && !force)
        aiType = dataType;
    else if (type == AI_TYPE_COUNT)
        aiType = randomAIType();
    else
        aiType = type;
    if (entity) {
        home = entity->getOrigin();
        homeFacing = entity->getFacing();
    }
}

EntityAI::~EntityAI() {
    // The queued walk or attack outlives this record: its fail flag would point into freed
    // memory.
    for (const StateLink& link : flaggedActions) {
        BattleState* action = link.get();
        // Comparing the address makes sure that only a flag pointing into this record is cleared.
        // The cast gives null for other kinds of action.
        if (auto* walk = dynamic_cast<SEntityMove*>(action); walk && walk->failFlag == &moveInterrupted)
            walk->failFlag = nullptr;
        if (auto* attack = dynamic_cast<SEntityShoot*>(action); attack && attack->failFlag == &attackFailed)
            attack->failFlag = nullptr;
    }
}

void EntityAI::queueFlagged(std::unique_ptr<BattleState> action) {
    if (!battleScape) return;
    // Links whose action has ended are dropped first, so the list does not grow over a long
    // battle.
    std::erase_if(flaggedActions, [](const StateLink& link) { return !link; });
    // The link must be taken before the move below, which leaves action empty.
    flaggedActions.push_back(action->link());
    battleScape->addState(std::move(action));
}

EntityAI::EntityAI(std::istream& in) {
    // The fields are read in the order serialize writes them, and the chain stops at the first
    // failed read. A field added to one side must go to the same place in the other.
    const bool read = unit.unserialize(in) && readLE32(in, step) && readLE32(in, aiType) &&
                      readLE32(in, aiState) && readLE32(in, arrivalRound) && goal.read(in) &&
                      target.unserialize(in) && readLE32(in, counter) && readBinary(in, moveInterrupted) &&
                      readBinary(in, attackFailed) && assignedGoal.read(in) && followTarget.unserialize(in) &&
                      goalArea.read(in) && home.read(in) && readLE32(in, homeFacing) && attackedFrom.read(in);
    if (!read) {
        failRead(in);
        return;
    }
    // The type indexes the six-entry tables, and a step or state outside 0-5 would never end
    // the unit's turn.
    // The counter holds a guard's round stamp, or counts turns to wait or shots down from -1;
    // the arrival is a round, -1 before any.
    savedNumberWithin(in, "AI type", aiType, 0, AI_TYPE_COUNT - 1) &&
        savedNumberWithin(in, "AI step", step, 0, kAIStepCount - 1) &&
        savedNumberWithin(in, "AI state", aiState, 0, kAIStateCount - 1) &&
        savedNumberWithin(in, "AI home facing", homeFacing, 0, 7) &&
        savedNumberWithin(in, "AI counter", counter, -kMaxSavedRound, kMaxSavedRound) &&
        savedNumberWithin(in, "AI arrival round", arrivalRound, -1, kMaxSavedRound);
}

void EntityAI::serialize(std::ostream& out) const {
    unit.serialize(out);
    writeLE32(out, step);
    writeLE32(out, aiType);
    writeLE32(out, aiState);
    writeLE32(out, arrivalRound);
    goal.write(out);
    target.serialize(out);
    writeLE32(out, counter);
    writeBinary(out, moveInterrupted);
    writeBinary(out, attackFailed);
    assignedGoal.write(out);
    followTarget.serialize(out);
    goalArea.write(out);
    home.write(out);
    writeLE32(out, homeFacing);
    attackedFrom.write(out);
}

// Sets the orders only; the current goal, step and state stay as they are. The facing uses up one
// draw of randomGen.
void EntityAI::reset(const Pos3D& position) {
    assignedGoal = position;
    home = position;
    homeFacing = randomGen.randInt(0, 7);
}

void EntityAI::setFollowTarget(Handle<Entity> entity) {
    followTarget = entity;
    // An x of -1 marks the goal as absent, so y and z may keep old values.
    goal.x = -1;
}

bool EntityAI::isFollowingPlayerUnit() const {
    const Entity* followed = followTarget.get();
    if (!followed) return false;
    // A followed unit that no longer exists, or one without a faction, counts as not the player's.
    const Faction* faction = followed->getFaction().get();
    return faction && faction->getKind() == 0;
}

std::string EntityAI::getDebugText() const {
    return "AI: TYPE=" + intToString(aiType) + " STATE=" + intToString(aiState) + " GOAL=" + toString(goal) +
           " C=" + intToString(counter);
}
