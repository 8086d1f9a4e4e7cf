// The game modes' checks at the end of a faction's turn (the Area 51 perimeter breach, the
// evacuation of Exodus and Cataclysm) and the Cataclysm scenario's scores once the battle is
// decided.

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "data/entity_data.h"
#include "toolkit/game_time.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

/// An alien inside it breaches the Area 51 perimeter.
const Cube area51PerimeterBox(20, 31, 1, 59, 59, 3);

}  // namespace

// Returns true only when evacuationCheck() has decided the battle and set phase to defeat or
// victory. A perimeter breach changes sides and starts a banner but lets the battle go on, so that
// branch falls through to false. The mode tests exclude each other, so at most one check runs per
// call.
bool Battle::runEndChecks() {
    const Faction* faction = currentFaction.get();
    // With no current faction the kind becomes -1, which matches neither test below, so nothing is
    // checked.
    const int kind = faction ? faction->getKind() : -1;
    // breachRound is -1 from initialize() until the first breach, which keeps the turncoats from
    // being switched a second time.
    if (gameMode == GAME_AREA51 && kind == 1 && breachRound == -1) area51BreachCheck();
    if ((gameMode == GAME_EXODUS || gameMode == GAME_CATACLYSM) && kind == 0) return evacuationCheck();
    return false;
}

void Battle::area51BreachCheck() {
    const Faction* aliens = getFaction(1).get();
    if (!aliens) return;
    // The scan only sets a flag, and the turncoats change sides after the loop, so no unit
    // switches while the member list is being walked. An empty turncoat handle is skipped, and the
    // breach still counts.
    bool breached = false;
    for (Handle<Entity> h : aliens->getMembers())
        if (const Entity* alien = h.get(); alien && area51PerimeterBox.contains(alien->getOrigin()))
            breached = true;
    if (!breached) return;
    for (Handle<Entity>* turncoat : {&breachTurncoatA, &breachTurncoatB})
        if (Entity* unit = turncoat->get()) unit->changeFaction(getFaction(1), AI_AGG);
    breachRound = round;
    breachBannerTime = gameTime;
}

// Returns true once phase holds the outcome. The order matters: an empty player side loses in any
// round, before the evacuation's own conditions are looked at.
bool Battle::evacuationCheck() {
    const Faction* player = getFaction(0).get();
    if (!player || player->getMembers().empty()) {
        phase = PHASE_DEFEAT;
        return true;
    }
    const bool exodus = gameMode == GAME_EXODUS;
    // Exodus holds the evacuation back until round 15. Cataclysm needs a non-zero evacBTurn that
    // has been reached and the evacuation objective's trigger set.
    if (exodus ? round < 15 : evacBTurn == 0 || round < evacBTurn || !successTriggers[OBJECTIVE_EVACUATE])
        return false;
    // The zone's far edges are inside: 13 (Exodus) or 11 (Cataclysm) cells a side.
    const int side = exodus ? 12 : 10;
    // The area is a block index, not a cell position. In Exodus, area (2, 3) gives x from 24 to 36
    // and y from 36 to 48, over every level of the map.
    const Pos2D area = exodus ? exodusEvacArea : cataclysmEvacArea;
    const Cube zone(area.x * side, area.y * side, 0, area.x * side + side, area.y * side + side,
                    cellMap.getSizeZ() - 1);
    int leftBehind = 0;
    for (Handle<Entity> h : player->getMembers()) {
        const Entity* soldier = h.get();
        if (!soldier) continue;
        // An unconscious soldier doesn't hold up the evacuation. The position of the first body
        // item decides whether he is in the zone, and without such an item he counts as left
        // behind.
        if (soldier->isUnconscious()) {
            const std::vector<Handle<Item>>& body = soldier->getBodyItems();
            const Item* lying = body.empty() ? nullptr : body.front().get();
            if (!lying || !zone.contains(lying->getPos())) ++leftBehind;
        } else if (!zone.contains(soldier->getOrigin())) {
            // One conscious soldier outside calls the whole evacuation off for this turn. Scores
            // are added only after the loop, so this return leaves none half counted.
            return false;
        }
    }
    // With six members and two of them unconscious outside the zone, this adds 2 missing and 4
    // survived.
    scorekeeper.addScore(SCORE_SOLDIERS_MIA, leftBehind, "");
    scorekeeper.addScore(SCORE_SOLDIERS_SURVIVED,
                         static_cast<int32_t>(player->getMembers().size()) - leftBehind, "");
    const Pos3D centre = zone.center();
    if (const Faction* civilians = getFaction(6).get())
        for (Handle<Entity> h : civilians->getMembers()) {
            const Entity* civilian = h.get();
            if (!civilian || civilian->getTraitDegreeByTag("Civ") <= 0) continue;
            const Pos3D at = civilian->getOrigin();
            // Height is ignored, and the reach is a full side from the centre, so it extends past
            // the zone's edge. With the Exodus zone above, centred on (30, 42), a civilian at (42,
            // 42) is saved and one at (43, 42) is abandoned.
            const bool saved = distance(Pos2D(at.x, at.y), Pos2D(centre.x, centre.y)) <= side;
            scorekeeper.addScore(saved ? SCORE_CIVILIANS_SAVED : SCORE_CIVILIANS_ABANDONED, 1, "");
        }
    phase = PHASE_VICTORY;
    return true;
}

void Battle::scoreScenario() {
    if (gameMode != GAME_CATACLYSM) return;
    // Slot k of a tag group feeds score firstScore + k. A unit adds 1 for each tag it carries,
    // whatever the degree, so one with two listed tags counts in two scores.
    const auto countUnits = [](const Faction* side, int group, int firstScore) {
        if (!side) return;
        for (size_t k = 0; k < kDynamicScoresPerGroup; ++k) {
            const std::string& tag = scoreTraitTags[static_cast<size_t>(group)][k];
            // A lone dash marks a slot without a tag.
            if (tag == "-") continue;
            for (Handle<Entity> h : side->getMembers())
                if (const Entity* unit = h.get();
                    unit && !unit->isUnconscious() && unit->getTraitDegreeByTag(tag) > 0)
                    scorekeeper.addScore(firstScore + static_cast<int>(k), 1, "");
        }
    };
    // The group index comes from the distance between the score numbers, so each group's scores
    // must stay in one unbroken block. With 5 scores a group, a gap of 10 would give group 2.
    const int survivedGroup = (SCORE_DYNAMIC_SURVIVED - SCORE_DYNAMIC_VSURVIVED) / kDynamicScoresPerGroup;
    for (size_t i = 0; i < factions.size(); ++i)
        countUnits(factions[i].get(), i == 0 ? 0 : survivedGroup,
                   i == 0 ? SCORE_DYNAMIC_VSURVIVED : SCORE_DYNAMIC_SURVIVED);
    // Props share the tags and the score numbers of the units outside faction 0, so both add to
    // the same totals.
    for (size_t k = 0; k < kDynamicScoresPerGroup; ++k) {
        const std::string& tag = scoreTraitTags[static_cast<size_t>(survivedGroup)][k];
        if (tag == "-") continue;
        for (Handle<Prop> h : saProps)
            if (const Prop* prop = h.get(); prop && prop->getTraitDegreeByTag(tag) > 0)
                scorekeeper.addScore(SCORE_DYNAMIC_SURVIVED + static_cast<int>(k), 1, "");
    }
}
