// The game modes' round events at the start of a faction's turn: units that change sides once
// spotted, alien waves teleporting in, the clan landing, civilians calling for help, the
// evacuation zones and the nuclear strike.

#include <cstdlib>
#include <memory>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "battlescape/unit_creation.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/links.h"
#include "toolkit/compendium.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/combat/particle_special_data.h"
#include "world/factions/faction.h"
#include "world/message_ids.h"
#include "world/settings.h"
#include "world/units/entity.h"

// Runs the scripted events of four game modes for the faction whose turn it is. The mode and the
// faction's kind select a handler; handlers create or convert units, largely through battle hooks
// that may be unset, mark places with particles and stamp banner times with the game time.
// Latches, counters and cleared handles keep an event from repeating when a pass runs again. In
// the Cataclysm mode, choosing an evacuation zone resets its announcement flag, the announcement
// follows in the same pass, and the zone marks can be drawn again later from the stored area.
const Cube clanGoalBox(21, 32, 1, 58, 58, 1);

namespace {

const char* const kUpdatePlace = "BS::update()";
/// Where the clan squad lands, and where its AI is sent.
const Cube clanLandingBox(35, 37, 1, 45, 47, 1);
/// Positions tried for each landing clan unit.
constexpr int kClanPlacementTries = 101;
/// The clan leader's entity type.
const char* const kClanLeader = "Onigumo Shogun";
// Areas per side of the map and cells per side of an area: 5 by 12 here and 6 by 10 below both
// span 60 columns. An area index times its side gives the area's first column.
constexpr int kExodusAreas = 5, kExodusAreaSide = 12;
constexpr int kCataclysmAreas = 6, kCataclysmAreaSide = 10;

// Gives -1 outside the grid, which callers accept as an ordinary type: it is neither 3 nor 4 for
// the distress calls and not above 6 for the evacuation zones.
int areaType(const Matrix2D<int32_t>& types, int x, int y) {
    return types.inBounds(x, y) ? types.at(x, y) : -1;
}

/// A "Teleport" particle on every cell the unit occupies, or at its origin only.
void teleportParticles(const Entity& unit, bool originOnly) {
    // A negative index means the particle was not found; the unit then appears without any effect.
    const int particle = findParticle3D("Teleport");
    if (particle < 0) return;
    const Pos3D eye = unit.getEyeOffset();
    if (originOnly) {
        spawnBattleParticle(particle, unit.getOrigin(), eye, nullptr, nullptr, nullptr);
        return;
    }
    for (const Pos3D& cell : unit.getOccupied())
        spawnBattleParticle(particle, cell, eye, nullptr, nullptr, nullptr);
}

void mapParticle(const char* name, int x, int y) {
    if (battleHooks.spawnMapParticle2D) battleHooks.spawnMapParticle2D(name, Pos2D(x, y), XColor());
}

/// The particle on every column of the square area of that side whose corner is (x0, y0).
void areaParticles(const char* name, int x0, int y0, int side) {
    // The far bounds are exclusive, so a side of 12 marks 144 columns, from x0 to x0 + 11 and from
    // y0 to y0 + 11.
    for (int x = x0; x < x0 + side; ++x)
        for (int y = y0; y < y0 + side; ++y) mapParticle(name, x, y);
}

void viewLevelOf(const Entity& unit) {
    if (battleHooks.setZView) battleHooks.setZView(unit.getTopLevel());
}

/// The unit joins the side, its AI picking its own kind.
void changeSides(Handle<Entity>& unit, Handle<Faction> side, int aiType) {
    // A handle whose unit no longer exists is left alone. The handle itself is not cleared here;
    // the callers do that to end their event.
    if (Entity* turned = unit.get()) turned->changeFaction(side, aiType);
}

}  // namespace

// True comes back only from a pass that teleported aliens in or started the nuclear strike; both
// handlers keep a flag so that the pass after it returns false.
bool Battle::runRoundEvents() {
    const Faction* faction = currentFaction.get();
    if (!faction) return false;
    const int kind = faction->getKind();
    switch (gameMode) {
        case GAME_ARRP:
            // The comma discards the tank's result, so kind 0 yields false; kind 1 yields what the
            // teleport returns, and other kinds yield false without running anything.
            return kind == 0 ? (arrpTankJoins(), false) : kind == 1 && arrpTeleport();
        case GAME_AREA51:
            if (kind == 0) area51MachineJoins();
            if (kind == 1 && round == 12) area51Wave(randomGen.randInt(3, 5), false);
            // A breachRound of -1 means no breach has happened. A breach in round 7 brings the
            // clan in round 11, in the turn of the faction of kind 5.
            if (kind == 5 && breachRound != -1 && round == breachRound + 4) clanLands();
            return false;
        case GAME_EXODUS:
            if (kind == 0) exodusPlayerTurn();
            if (kind == 1 && round == 14) exodusWave();
            return false;
        case GAME_CATACLYSM:
            return kind == 0 && cataclysmPlayerTurn();
        default:
            return false;
    }
}

void Battle::arrpTankJoins() {
    // The handle is empty once the tank has joined, and gives null if the tank is gone, so the
    // event happens at most once.
    if (!arrpTank.get()) return;
    const Faction* player = getFaction(0).get();
    if (!player || !player->hasSpotted(arrpTank)) return;
    changeSides(arrpTank, getFaction(0), AI_TYPE_COUNT);
    tankBannerTime = gameTime;
    arrpTank = Handle<Entity>();
}

// The latch separates two passes. A successful teleport returns true with the latch still set; the
// next pass finds it set, clears it and returns false without rolling again.
bool Battle::arrpTeleport() {
    // The pass after a teleport goes on: the aliens have landed and their particles ended.
    if (arrpTeleportLatch) {
        arrpTeleportLatch = false;
        return false;
    }
    arrpTeleportLatch = true;
    // With 30 or more members no random number is drawn. Otherwise two aliens are asked for with a
    // chance of 10% (0.40 times 0.25) and one with 30%.
    if (currentFaction->getMembers().size() < 30 && randomGen.percent(40)) {
        const int count = randomGen.percent(25) ? 2 : 1;
        Handle<Entity> last;
        for (int i = 0; i < count; ++i) {
            Handle<Entity> made;
            if (battleHooks.spawnAlienARRP) battleHooks.spawnAlienARRP(made);
            if (const Entity* alien = made.get()) {
                teleportParticles(*alien, false);
                last = made;
            }
        }
        // The view moves only to the last alien made, and only if it is visible, so an unseen
        // landing does not give its floor away.
        if (const Entity* alien = last.get(); alien && isEntityVisibleInView(*alien)) viewLevelOf(*alien);
        teleportBannerTime = gameTime;
        return true;
    }
    // No teleport took place, so the latch is released at once; left set, it would make the next
    // pass skip its roll.
    arrpTeleportLatch = false;
    return false;
}

void Battle::area51MachineJoins() {
    if (!area51Machine.get()) return;
    const Faction* player = getFaction(0).get();
    if (!player || !player->hasSpotted(area51Machine)) return;
    changeSides(area51Machine, getFaction(0), AI_TYPE_COUNT);
    linkBannerTime = gameTime;
    // Clearing the handle ends the event: the check at the top then returns before another leader
    // and wave can be made.
    area51Machine = Handle<Entity>();

    // The aliens answer: their leader with two handlers, terror units and soldiers.
    Handle<Entity> leader;
    if (battleHooks.spawnAlienArea51) battleHooks.spawnAlienArea51(leader, 2, Handle<Entity>());
    if (const Entity* unit = leader.get()) teleportParticles(*unit, false);
    for (int i = 0; i < 2; ++i) {
        Handle<Entity> handler;
        // The handlers are given the leader's handle, so the leader has to be created first. If
        // that failed, they are still asked for with an empty handle.
        if (battleHooks.spawnAlienArea51) battleHooks.spawnAlienArea51(handler, 3, leader);
        if (const Entity* unit = handler.get()) teleportParticles(*unit, true);
    }
    area51Wave(randomGen.randInt(4, 7), true);
}

// Asks for the terror units first, then the soldiers. With the callers' ranges the first wave is
// 18 to 25 units and that of round 12 is 13 to 23; a spawn that yields no unit is not retried.
void Battle::area51Wave(int terrorUnits, bool firstWave) {
    const auto spawn = [](int unitClass, int count) {
        for (int i = 0; i < count; ++i) {
            Handle<Entity> made;
            if (battleHooks.spawnAlienArea51) battleHooks.spawnAlienArea51(made, unitClass, Handle<Entity>());
            if (const Entity* unit = made.get()) teleportParticles(*unit, false);
        }
    };
    spawn(1, terrorUnits);
    // The first wave brings 14 to 18 soldiers, the one of round 12 10 to 18.
    spawn(0, firstWave ? randomGen.randInt(14, 18) : randomGen.randInt(10, 18));
}

// Each member is created without a side, armoured, placed, and only then added to the faction and
// given its goal. A member that finds no place is destroyed before it has joined anyone.
void Battle::clanLands() {
    static const struct {
        const char* type;
        const char* rightHand;
        const char* leftHand;
        const char* armour;
    } squad[] = {
        {"Onigumo Soldier", "Laser Rifle", "Throwing Knives", "Onigumo Armor"},
        {"Onigumo Soldier", "Laser Rifle", "Throwing Knives", "Onigumo Armor"},
        {"Onigumo Soldier", "Throwing Knives", "Laser Rifle", "Onigumo Armor"},
        {"Onigumo Soldier", "Throwing Knives", "Laser Rifle", "Onigumo Armor"},
        {kClanLeader, "Light Sabre", "", "Onigumo Suit"},
    };
    const int flash = findParticle3D("OG_Flash");
    Handle<Entity> lastPlaced;
    for (const auto& member : squad) {
        const Handle<Entity> made =
            spawnEntity(Handle<Faction>(), false, member.type, nullptr, randomGen.randInt(0, 7),
                        member.rightHand, "", "R.Hand", member.leftHand, "", "L.Hand", AI_TYPE_COUNT);
        Entity* unit = made.get();
        if (!unit) continue;
        unit->equipArmor(member.armour);
        Pos3D at;
        bool placed = false;
        // The loop ends at the first free position. A false flag afterwards means that all 101
        // random picks were blocked or occupied, though a free cell may still exist in the box.
        for (int tries = 0; tries < kClanPlacementTries && !placed; ++tries) {
            clanLandingBox.randomPos(at);
            placed = !unit->isBlockedAt(at) && !unit->isOccupiedAt(at);
        }
        if (!placed) {
            // Standing nowhere and on no side, it could only confuse whoever looks for it.
            logWarning("No free place for " + unit->getName() + " of the landing clan; it does not land",
                       kUpdatePlace);
            unit->destroy();
            continue;
        }
        // The position must be set before the flash below, which is spawned at the unit's origin.
        unit->changePos(at, false);
        addToFaction(made, getFaction(4), false, AI_TYPE_COUNT);
        if (!noAI)
            if (EntityAI* ai = unit->getAI()) ai->setGoal(clanGoalBox);
        if (flash >= 0)
            spawnBattleParticle(flash, unit->getOrigin(), unit->getEyeOffset(), nullptr, nullptr, nullptr);
        lastPlaced = made;
    }
    if (const Entity* last = lastPlaced.get()) viewLevelOf(*last);
    clanBannerTime = gameTime;
}

void Battle::exodusPlayerTurn() {
    // Integer division sets the earliest rounds: 6 / 6 = 1 exceeds 0 calls sent, and 12 / 6 = 2
    // exceeds 1. In round 7 the quotient is still 1, so a call sent in round 6 is not repeated.
    if (distressCallsSent < 2 && round / 6 > distressCallsSent) {
        std::vector<Pos2D> candidates;
        for (int x = 0; x < kExodusAreas; ++x)
            for (int y = 0; y < kExodusAreas; ++y) {
                // Excludes the evacuation area and its neighbours, diagonals included: an
                // evacuation area at (0, 0) rules out four areas, one in the middle of the grid
                // nine.
                const bool nearEvac =
                    std::abs(x - exodusEvacArea.x) <= 1 && std::abs(y - exodusEvacArea.y) <= 1;
                const int type = areaType(exodusAreaTypes, x, y);
                if (!nearEvac && type != 3 && type != 4) candidates.emplace_back(x, y);
            }
        // Areas the soldiers watch make a poor place to be found in: their four corners tell.
        std::vector<Pos2D> unseen = candidates;
        // Walking from the back lets an entry be erased without shifting those not yet visited.
        if (const Faction* player = getFaction(0).get())
            for (size_t i = unseen.size(); i-- > 0;) {
                // Area (2, 3) starts at (24, 36) and its far corner is (35, 47). One seen corner
                // on floor 0 is enough to drop the area.
                const int x0 = unseen[i].x * kExodusAreaSide, y0 = unseen[i].y * kExodusAreaSide;
                const int far = kExodusAreaSide - 1;
                if (player->wasSeenAtPos(Pos3D(x0, y0, 0)) || player->wasSeenAtPos(Pos3D(x0 + far, y0, 0)) ||
                    player->wasSeenAtPos(Pos3D(x0, y0 + far, 0)) ||
                    player->wasSeenAtPos(Pos3D(x0 + far, y0 + far, 0)))
                    unseen.erase(unseen.begin() + static_cast<long>(i));
            }
        // If every candidate is watched, the full list stays in use, since a watched area is
        // better than no call at all.
        if (!unseen.empty()) candidates = std::move(unseen);
        if (candidates.empty()) {
            logError("Somehow absolutely no okay areas...", kUpdatePlace);
            // The counter is not raised on this path, so the call stays due and is tried again in
            // the next pass.
            return;
        }
        const Pos2D area = randomElement(candidates);
        for (int i = 0; i < 10; ++i)
            if (battleHooks.spawnCivilianExodus) battleHooks.spawnCivilianExodus(area);
        areaParticles("Distress_Call", area.x * kExodusAreaSide, area.y * kExodusAreaSide, kExodusAreaSide);
        distressBannerTime = gameTime;
        ++distressCallsSent;
    } else if (round == 15) {
        areaParticles("Distress_Call", exodusEvacArea.x * kExodusAreaSide, exodusEvacArea.y * kExodusAreaSide,
                      kExodusAreaSide);
        retreatBannerTime = gameTime;
    }
}

// Asks for 36 aliens: 12 of class 0, 8 of class 1 and 16 of class 2. Particles come only after the
// whole wave is made, and handles without a unit are skipped then.
void Battle::exodusWave() {
    std::vector<Handle<Entity>> wave;
    for (const auto& [unitClass, count] : {std::pair(0, 12), std::pair(1, 8), std::pair(2, 16)})
        for (int i = 0; i < count; ++i) {
            Handle<Entity> made;
            if (battleHooks.spawnAlienExodus) battleHooks.spawnAlienExodus(made, unitClass);
            wave.push_back(made);
        }
    for (Handle<Entity> h : wave)
        if (const Entity* unit = h.get()) teleportParticles(*unit, false);
}

bool Battle::cataclysmPlayerTurn() {
    // A pass after the strike runs the events again: the round's messages are posted once.
    if (scenarioMessagesRound != round) {
        // The round is stored before the messages are posted, and a second pass in the same round
        // then skips the whole block.
        scenarioMessagesRound = round;
        for (const ScenarioMessage& message : scenarioMessages) {
            if (message.round != round) continue;
            COMBAT_MSG(kCombatMsgScenarioNews, message.text);
            if (message.flash) messageBannerTime = gameTime;
        }
    }
    // A turn of 0 means that the evacuation is not scheduled, hence the extra test beside the
    // comparison with the round.
    const bool roundA = evacATurn != 0 && round == evacATurn;
    const bool roundB = evacBTurn != 0 && round == evacBTurn;
    // The evacuation is tested first, so a strike set for the same round as a zone does not start.
    if (roundA || roundB) {
        chooseEvacuationArea(roundB);
    } else if (nukeTurn != 0 && round == nukeTurn && !nukeLaunched) {
        // Set before the item lookup, so a missing item does not cause another attempt. The pass
        // still returns true, and the next one goes past this branch to the announcement.
        nukeLaunched = true;
        const ItemData* nuke = nullptr;
        if (getCompendiumObject(itemCompendium, "Tactical Nuke", nuke)) {
            if (Faction* side = currentFaction.get()) side->resetVision();
            auto data = std::make_unique<ParticleSpecialData>();
            data->attackMode = ATTACK_MODE_AIMED;
            const Pos3D point(4, 4, 4), target(30, 30, 0);
            spawnBattleParticle(nuke->projectileParticle, Pos3D(59, 30, 3), point, &target, &point,
                                std::move(data));
        }
        return true;
    }
    announceEvacuation();
    return false;
}

// Picks one area on the rim of the 6 by 6 grid at random, records its outer edge cells and marks
// it. The area found on failure is the one from before, because it is assigned only after the
// empty check.
void Battle::chooseEvacuationArea(bool secondZone) {
    std::vector<Pos2D> candidates;
    const auto consider = [&](int x, int y) {
        if (areaType(cataclysmAreaTypes, x, y) > 6) return;
        // The second zone must differ from the first, which is still stored in cataclysmEvacArea
        // at this point.
        if (secondZone && cataclysmEvacArea == Pos2D(x, y)) return;
        candidates.emplace_back(x, y);
    };
    for (int x = 0; x < kCataclysmAreas; ++x) {
        consider(x, 0);
        consider(x, kCataclysmAreas - 1);
    }
    // Starts at 1 and stops before the last row because the corners were taken above. That gives
    // 12 + 8 = 20 areas, each considered once, so no corner has a double chance.
    for (int y = 1; y < kCataclysmAreas - 1; ++y) {
        consider(0, y);
        consider(kCataclysmAreas - 1, y);
    }
    if (candidates.empty()) {
        // No zone, no particles, no sergeant's goal; a second zone keeps the first.
        logError("No edge area is left for the evacuation zone in round " + std::to_string(round),
                 kUpdatePlace);
        return;
    }
    cataclysmEvacArea = randomElement(candidates);
    const int x0 = cataclysmEvacArea.x * kCataclysmAreaSide, y0 = cataclysmEvacArea.y * kCataclysmAreaSide;
    const int far = kCataclysmAreaSide - 1;
    // Adds the ten cells on the map's border, not the whole area. Area (2, 5) gives (20, 59) to
    // (29, 59). A corner area gets one side only, by the order of the tests: (5, 0) gives (50, 0)
    // to (59, 0). Nothing is cleared here, so the second zone's cells join the first's.
    for (int i = 0; i < kCataclysmAreaSide; ++i) {
        if (cataclysmEvacArea.x == 0)
            cataclysmEvacCells.emplace_back(x0, y0 + i, 0);
        else if (cataclysmEvacArea.y == 0)
            cataclysmEvacCells.emplace_back(x0 + i, y0, 0);
        else if (cataclysmEvacArea.x == kCataclysmAreas - 1)
            cataclysmEvacCells.emplace_back(x0 + far, y0 + i, 0);
        else
            cataclysmEvacCells.emplace_back(x0 + i, y0 + far, 0);
    }
    areaParticles("Distress_Call", x0, y0, kCataclysmAreaSide);
    // Lets announceEvacuation run once more for the new zone.
    evacAnnounced = false;
    if (!secondZone || noAI) return;
    const Faction* police = findFaction(10).get();
    if (!police) return;
    // Only the first member bearing the sergeant's name gets the new AI, whose goal is the full
    // ten by ten area on floor 0.
    for (Handle<Entity> h : police->getMembers()) {
        Entity* sergeant = h.get();
        if (!sergeant || sergeant->getName() != scenarioSergeantName) continue;
        auto ai = std::make_unique<EntityAI>(h, AI_AGG, true);
        ai->setGoal(Cube(x0, y0, 0, x0 + far, y0 + far, 0));
        sergeant->replaceAI(std::move(ai));
        break;
    }
}

bool Battle::evacuationDue() const {
    // Stays true from the scheduled round onwards, not just in it, so later redraws still find the
    // zone due.
    const bool due = (evacATurn != 0 && round >= evacATurn) || (evacBTurn != 0 && round >= evacBTurn);
    // With no zone ever chosen there is nothing to show.
    return gameMode == GAME_CATACLYSM && due && cataclysmEvacArea.x >= 0;
}

void Battle::announceEvacuation() {
    if (!evacuationDue() || evacAnnounced) return;
    evacAnnounced = true;
    // The old marks must go before the new corners are drawn; in the other order the new ones
    // would be removed with them.
    if (round == evacBTurn && battleHooks.killMapParticleGroup) battleHooks.killMapParticleGroup("evac");
    evacuationCorners();
}

void Battle::evacuationCorners() const {
    const int x0 = cataclysmEvacArea.x * kCataclysmAreaSide, y0 = cataclysmEvacArea.y * kCataclysmAreaSide;
    // Offsets within the ten by ten area, three cells to a corner in an L shape. For area (5, 2)
    // the first three are (50, 20), (51, 20) and (50, 21).
    static const int corners[12][2] = {{0, 0}, {1, 0}, {0, 1}, {8, 0}, {9, 0}, {9, 1},
                                       {0, 8}, {0, 9}, {1, 9}, {8, 9}, {9, 9}, {9, 8}};
    for (const auto& corner : corners) mapParticle("Evac_Highlight", x0 + corner[0], y0 + corner[1]);
}

// Draws from the stored areas and rounds without changing any of them, so it can be called
// repeatedly without affecting the announcement.
void Battle::drawZoneMarks() const {
    if (gameMode == GAME_EXODUS && round >= 15 && exodusEvacArea.x >= 0)
        areaParticles("Distress_Call", exodusEvacArea.x * kExodusAreaSide, exodusEvacArea.y * kExodusAreaSide,
                      kExodusAreaSide);
    if (!evacuationDue()) return;
    // The second zone's announcement ended the marks drawn before its corners, its own fill
    // among them: from its round on only the corners show.
    if (evacBTurn == 0 || round < evacBTurn)
        areaParticles("Distress_Call", cataclysmEvacArea.x * kCataclysmAreaSide,
                      cataclysmEvacArea.y * kCataclysmAreaSide, kCataclysmAreaSide);
    evacuationCorners();
}
