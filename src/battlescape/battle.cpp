/*
 * Advances a running battle one step at a time and moves it through rounds and faction turns. Each
 * step first lets the queued states, light and vision settle; only when nothing is busy and no
 * reaction shot was queued does the phase machine get its pass. The phase and the step counters
 * live in the battle, so work that pauses resumes where it stopped on a later pass. The start of a
 * faction's turn also settles whether a side without able members loses, wins or is passed over.
 */
#include "battlescape/battle.h"

#include <algorithm>

#include "data/item_data.h"
#include "data/name_tables.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

bool nameHas(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

void stopAmbientSounds() {
    if (battleHooks.ambientStopAll) battleHooks.ambientStopAll();
}

}  // namespace

Battle::Battle() = default;
Battle::~Battle() = default;

// The cast is unchecked: whatever battleScape points to must be a Battle, or null.
Battle* currentBattle() {
    return static_cast<Battle*>(battleScape);
}

void Battle::update() {
    if (phase == PHASE_SETUP) return;
    // The largest wave of new units (the Exodus wave of round 14) finds its view grids ready.
    Entity::reserveViews(40);
    if (battleHooks.updateParticleEngines) battleHooks.updateParticleEngines();
    runStates();
    refreshLightAndVision(false);
    if (battleHooks.ambientUpdate) battleHooks.ambientUpdate();
    // The order matters: reaction fire is looked at only when the battle is not busy, and a shot
    // it queues holds the phase machine back until a later step.
    if (isBusy() || reactionQueueProcess()) return;
    // A requested level is shown once, after the action has settled; -1 means no request.
    if (viewLevel != -1) {
        if (battleHooks.setZView) battleHooks.setZView(viewLevel);
        viewLevel = -1;
    }
    runPhaseMachine();
}

// Phases that fall through share one pass. A resumable step that returns true leaves the phase as
// it is, so the next pass enters the same case again without repeating the cases before it.
void Battle::runPhaseMachine() {
    Faction* faction = currentFaction.get();
    switch (phase) {
        case PHASE_NEW_ROUND:
            ++round;
            currentFactionIndex = 0;
            currentFaction = getFaction(0);
            // The pointer taken before the switch belongs to the previous faction; the cases below
            // need the first one.
            faction = currentFaction.get();
            runPhaseNewRound();
            phase = PHASE_ROUND_START;
            roundStartStep = 0;
            [[fallthrough]];
        case PHASE_ROUND_START:
            if (runPhaseRoundStart()) return;
            phase = PHASE_FACTION_START;
            [[fallthrough]];
        case PHASE_FACTION_START:
            if (faction && !faction->isAIControlled()) {
                if (battleHooks.setFocusFaction) battleHooks.setFocusFaction(faction);
                panicCandidates = faction->getMembers();
            }
            // Set before the work starts, so a pause resumes in PHASE_FACTION_BEGIN and does not
            // reset the steps or refill the panic candidates.
            phase = PHASE_FACTION_BEGIN;
            factionBeginStep = 0;
            // Every side's timers count down as its turn begins, not only the first side's.
            primedStep = 0;
            [[fallthrough]];
        case PHASE_FACTION_BEGIN:
            if (runPhaseFactionBegin()) return;
            beginFactionTurn();
            return;
        case PHASE_MAP_LABELS:
            if (!runPhaseMapLabels()) phase = PHASE_FACTION_ACTS;
            return;
        case PHASE_FACTION_ACTS:
            if (faction && faction->isAIControlled()) faction->runAITurn();
            if (scenarioSuccessRequest || missionSuccessRequest || missionFailureRequest) {
                // A failure asked for in the same step as a success wins.
                phase = missionFailureRequest ? PHASE_DEFEAT : PHASE_VICTORY;
                clearMissionRequests();
            }
            return;
        case PHASE_END_TURN:
            // A missing faction is treated like one the player runs.
            if (!faction || !faction->isAIControlled()) {
                stopAmbientSounds();
                if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);
            }
            if (faction) faction->endTurn();
            primedStep = 0;
            // Moving on before the resumable work keeps endTurn from running again after a pause.
            phase = PHASE_FACTION_END;
            factionEndStep = 0;
            [[fallthrough]];
        case PHASE_FACTION_END:
            if (runPhaseFactionEnd()) return;
            // When an end check decides, it has already set the phase, which must not be
            // overwritten.
            if (!runEndChecks()) phase = PHASE_NEXT_FACTION;
            return;
        case PHASE_NEXT_FACTION:
            // With 11 factions, index 9 moves on to 10, and at index 10 the test 11 >= 11 starts a
            // new round.
            if (currentFactionIndex + 1 >= static_cast<int>(factions.size())) {
                phase = PHASE_NEW_ROUND;
            } else {
                ++currentFactionIndex;
                currentFaction = getFaction(currentFactionIndex);
                phase = PHASE_FACTION_START;
            }
            return;
        case PHASE_VICTORY:
        case PHASE_DEFEAT:
            stopAmbientSounds();
            scoreScenario();
            if (battleHooks.closeWithRequest) battleHooks.closeWithRequest(phase == PHASE_VICTORY ? 1 : 0);
            return;
        default:
            return;
    }
}

void Battle::beginFactionTurn() {
    // The phase is still PHASE_FACTION_BEGIN here, so the next free pass runs that phase's work
    // and then the events again.
    if (runRoundEvents()) return;
    if (autoRun && currentFactionIndex == 0) {
        // Its turns end at once, without a new turn; once nobody of the player's organisation
        // is left on his feet, the battle is lost, as at the start of a turn played (without a
        // new turn an unconscious soldier never wakes).
        const Faction* first = currentFaction.get();
        // An empty member list, or one whose handles no longer resolve, also counts as nobody
        // standing.
        const bool nobodyStands = first && std::none_of(first->getMembers().begin(),
                                                        first->getMembers().end(), [](Handle<Entity> h) {
                                                            const Entity* unit = h.get();
                                                            return unit && !unit->isUnconscious();
                                                        });
        phase = first && first->getKind() == 0 && nobodyStands ? PHASE_DEFEAT : PHASE_END_TURN;
        return;
    }
    Faction* faction = currentFaction.get();
    if (faction && faction->newTurn()) {
        phase = PHASE_MAP_LABELS;
        mapLabelsStep = 0;
        return;
    }
    // Nobody of the faction can act: the player's organisation has lost, the aliens are beaten,
    // anyone else sits the turn out.
    const int kind = faction ? faction->getKind() : -1;
    if (kind == 0) {
        // In Cataclysm, kind 1 having nobody able to act is not enough: until the
        // OBJECTIVE_ALIENS_DEAD trigger is set, the turn just ends.
        phase = PHASE_DEFEAT;
    } else if (kind == 1 && !(gameMode == GAME_CATACLYSM && !successTriggers[OBJECTIVE_ALIENS_DEAD])) {
        phase = PHASE_VICTORY;
    } else {
        phase = PHASE_END_TURN;
    }
    if (phase == PHASE_VICTORY && gameMode == GAME_CATACLYSM) {
        // One prop with a BLOCK_SUCCESS degree above 0 turns the victory back into an ordinary end
        // of turn, before anything is scored.
        for (Handle<Prop> h : saProps) {
            const Prop* prop = h.get();
            if (prop && prop->getTraitDegreeByTag("BLOCK_SUCCESS") > 0) {
                phase = PHASE_END_TURN;
                return;
            }
        }
    }
    if (phase != PHASE_VICTORY) return;
    countRecovered();
    if (gameMode == GAME_EXODUS) {
        const Faction* civilians = getFaction(6).get();
        scorekeeper.addScore(SCORE_CIVILIANS_SAVED,
                             civilians ? static_cast<int32_t>(civilians->getMembers().size()) : 0, "");
    }
}

// Scores each matching item entry once, whatever its count. Only items lying in cells are looked
// at.
void Battle::countRecovered() const {
    const int sx = cellMap.getSizeX(), sy = cellMap.getSizeY(), sz = cellMap.getSizeZ();
    for (int x = 0; x < sx; ++x)
        for (int y = 0; y < sy; ++y)
            for (int z = 0; z < sz; ++z) {
                const Cell* cell = cellMap.at(x, y, z).get();
                if (!cell) continue;
                for (Handle<Item> h : cell->getItems()) {
                    const Item* item = h.get();
                    if (!item) continue;
                    const std::string name = item->getName();
                    // A body that fails this test, such as one named "Human", still goes through
                    // the artefact names below. Names match by case-sensitive substring, so
                    // "Plasma Rifle" scores one artefact.
                    if (item->getItemType() == ITEM_BO && item->getCount() != 0 && !nameHas(name, "Human") &&
                        !nameHas(name, "Tank"))
                        scorekeeper.addScore(SCORE_SPECIMENS_RECOVERED, 1, "");
                    else if (nameHas(name, "Plasma") || nameHas(name, "Blaster") ||
                             nameHas(name, "Stun Bomb") || nameHas(name, "Small Launcher"))
                        scorekeeper.addScore(SCORE_ARTIFACTS_RECOVERED, 1, "");
                }
            }
}
