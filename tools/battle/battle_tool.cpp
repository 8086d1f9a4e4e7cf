// The headless battle: a battle of one game mode (the sandbox unless --mode names another) on the
// shipped content without a window or audio, played to its end as a player plays it: no cheats
// unless --cheat turns on what the game's -cheat does (unlimited time units, ammunition and
// accuracy for every side). The player's side is played by a plain routine (every soldier that
// sees an alien fires a snap shot at the nearest one; when none does, the nearest soldier walks
// towards it), whose orders pass the checks of the map view's own orders, or with --squad ai by
// the computer's unit AI. Before its first shot the routine uses gear by hand through the
// manual-use controller (a motion scan, a psionic panic on the nearest alien, a medi-kit treatment
// of a soldier brought in front of the medic), and a fuel barrel beside the alien and a row of
// alien pods wait on the map for the battle's own events. Sounds and messages become lines of an
// event log, together with the phases, the hits and the deaths, so that two runs of one seed can
// be compared. Exit code 0 on victory or at the round cap (no fault), 1 on defeat or a fault (an
// ERROR entry not allowed by --allow-error among them, named on standard error), 2 on bad usage.
//
// A sweep (--sweep A-B) plays each seed in a process of its own and prints a line a seed and a
// summary; it exits 0 only when no battle hung, crashed, logged FATAL or an unexpected ERROR, or
// failed a round trip of --save-every-turn (which saves, clears and loads the battle at the start
// of every player turn, with either squad, and counts the round trips in each seed's line). A
// side's turn that runs 20,000 update steps without any unit standing where it had not stood
// before in that turn, or past 500 reaction shots, is a hang: the battle stops there and what it
// holds is printed. (A long turn of paced walks in view, under unlimited time units, keeps
// getting somewhere; an endless exchange or a walk in circles does not.)
//
//   battle [--mode sandbox|arrp|area51|exodus|cataclysm] [--seed N] [--root DIR] [--record]
//          [--save-every-turn] [--events FILE] [--corrupt-saves N] [--max-rounds N]
//          [--sweep A-B] [--squad ai|script] [--mod NAME] [--cheat] [--time-limit S]
//          [--allow-error TEXT] [--save FILE] [--load FILE]
//
// --save and --load press F8 and F9 at the first player turn, through the game manager's own
// save and load: a save of another game mode or data folder is refused as the game refuses it.
// A sweep takes none of --seed, --events, --record, --corrupt-saves, --save and --load, and
// --squad ai neither --save nor --load: the tool names the two options and prints its usage
// (exit 2). So it does for --time-limit without --sweep, and for a mod's name the game refuses.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "../tool_numbers.h"
#include "abilities/manual_controller.h"
#include "battlescape/battle.h"
#include "battlescape/saved_game.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "effects/particle3d_engine.h"
#include "effects/sound_data.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "game/gm.h"
#include "game/map_orders.h"
#include "interface/message_log.h"
#include "interface/mission_record.h"
#include "tool_hooks.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/ai/faction_ai_driver.h"
#include "world/battle_hooks.h"
#include "world/combat/entity_shoot.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/movement/entity_move.h"
#include "world/movement/reach_map.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace fs = std::filesystem;

namespace {

using battletool::closeRequest;
using battletool::event;
using battletool::eventLog;
using battletool::focusFaction;
using battletool::installToolHooks;
using battletool::lastDirectMessage;
using battletool::recentEvents;
using battletool::unitName;

const char* const kBattleModes[] = {"sandbox", "arrp", "area51", "exodus", "cataclysm"};

struct Options {
    int mode = GAME_SANDBOX;
    int seed = 1;
    bool seedGiven = false;
    std::string root = VANGUARD_STAGE_DIR;
    bool record = false;
    bool saveEveryTurn = false;
    std::string events;
    int corruptSaves = 0;
    int maxRounds = 200;
    bool maxRoundsGiven = false;
    int sweepFirst = 0, sweepLast = -1;
    bool squadAI = false;
    bool cheat = false;
    std::string mod;
    int timeLimit = 600;  ///< seconds of one battle of a sweep before it counts as hung
    bool timeLimitGiven = false;
    /// Files written as F8 writes the save and read as F9 reads it, at the first player turn.
    std::string save, load;
};

/// Game time advances by this much each update step, as the main loop's fixed step.
constexpr int kStepMs = 14;
/// A battle that is not over after this many steps stops at the cap, whatever its round.
constexpr long kMaxSteps = 2000000;
/// A side's turn that runs this many update steps without progress, or past this many reaction
/// shots, is hung.
constexpr long kHangSteps = 20000;
/// Progress is looked for every this many update steps (a paced walk's step takes 22).
constexpr long kProgressEvery = 8;
constexpr int kHangReactionShots = 500;
/// The largest values the command line takes for these: more damaged saves, rounds or seconds
/// than a run could use.
constexpr long long kMaxCorruptSaves = 100000;
constexpr long long kMaxRoundsCap = 10000;
constexpr long long kMaxTimeLimit = 86400;

int fatalEntries = 0;
int errorEntries = 0, unexpectedErrors = 0;
std::string firstFault;
/// The first FATAL entry and the last ERROR entry: the entries after them only close the log's
/// blocks, so the log's last entry says nothing of what went wrong.
std::string firstFatal, lastError;

/// ERROR entries accepted by --allow-error for one run; any other ERROR is a fault of the battle.
std::vector<std::string> allowedErrors;
/// While damaged saves are loaded on purpose, the ERROR entries that refuse them are asked for.
bool errorsAskedFor = false;

void onLogEntry(int level) {
    if (level == LOG_FATAL) {
        ++fatalEntries;
        if (firstFault.empty()) firstFault = JLog::get(-1);
        if (firstFatal.empty()) firstFatal = JLog::get(-1);
    } else if (level == LOG_ERROR) {
        ++errorEntries;
        const std::string text = JLog::get(-1);
        lastError = text;
        bool expected = errorsAskedFor;
        for (const std::string& known : allowedErrors)
            if (text.find(known) != std::string::npos) expected = true;
        if (!expected) {
            ++unexpectedErrors;
            if (firstFault.empty()) firstFault = text;
        }
    }
}

/// What went wrong, for standard error: the first FATAL entry, else the last ERROR entry.
std::string faultText() {
    return !firstFatal.empty() ? firstFatal : !lastError.empty() ? lastError : JLog::get(-1);
}

// ---- What the player's side does.

Battle* battle() {
    return currentBattle();
}

/// The weapon in the primary hand when it can fire a snap shot now; null otherwise.
Item* snapWeapon(const Entity& soldier) {
    Item* weapon = soldier.getHeldItem(1).get();
    if (!weapon || !weapon->getData()) return nullptr;
    if (weapon->getData()->accuracy[ATTACK_MODE_SNAP] <= 0 || !weapon->hasEnoughAmmo(ATTACK_MODE_SNAP))
        return nullptr;
    return weapon;
}

bool canAct(const Entity* unit) {
    return unit && !unit->isDead() && !unit->isUnconscious() && !unit->liesDown();
}

/// The horizontal distance as the map view measures it for a range.
int horizontalDistance(const Pos3D& a, const Pos3D& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.9999);
}

std::vector<Entity*> livingAliens() {
    std::vector<Entity*> out;
    for (Handle<Faction> h : battle()->getFactions()) {
        const Faction* side = h.get();
        if (!side || side->getId() == 0) continue;
        for (Handle<Entity> m : side->getMembers())
            if (Entity* unit = m.get(); canAct(unit)) out.push_back(unit);
    }
    return out;
}

Entity* nearest(const Entity& from, const std::vector<Entity*>& units, bool seenOnly) {
    Entity* best = nullptr;
    int bestDistance = 0;
    for (Entity* unit : units) {
        if (seenOnly && !from.canSee(unit->getHandle())) continue;
        const int d = horizontalDistance(from.getOrigin(), unit->getOrigin()) +
                      std::abs(from.getOrigin().z - unit->getOrigin().z);
        if (!best || d < bestDistance) best = unit, bestDistance = d;
    }
    return best;
}

/// Queues a snap shot of the soldier at the target as the map view does: the attack order's
/// checks (hand, weapon, ammunition, time units), then the weapon's range and a line of fire;
/// false when the soldier cannot shoot at it.
bool fireAt(Entity& soldier, Entity& target) {
    if (!snapWeapon(soldier)) return false;
    const Handle<Item> weapon = attackOrder(soldier, SLOT_MANIPULABLE_PRIMARY, ATTACK_MODE_SNAP);
    if (!weapon.get()) return false;
    Pos3D aimCell;
    target.getCenter(aimCell);
    const int range = weapon->getRange();
    const Pos3D origin = soldier.getClosestCellTo(aimCell);
    if (range < 0 ? !soldier.isAdjacentTo(aimCell) : horizontalDistance(origin, aimCell) > range)
        return false;
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    Pos3D aim;
    if (!battle()->getLOF(soldier.getHandle(), aimCell, cells, blockers, steps, &aim,
                          LineOfFireOptions::lenientEnds()))
        return false;
    event("ORDER fire " + unitName(&soldier) + " at " + unitName(&target));
    battle()->addState(std::make_unique<SEntityShoot>(soldier.getHandle(), weapon, ATTACK_MODE_SNAP, aimCell,
                                                      aim, std::vector<Cube>(), 0, nullptr, 3));
    return true;
}

/// Queues a walk of the soldier to a free cell next to the target; false when none is reachable.
bool walkTowards(Entity& soldier, const Entity& target) {
    const Pos3D goal = target.getOrigin();
    for (int d = 0; d < 8; ++d) {
        const Pos3D to(goal.x + facingVectors[d].x, goal.y + facingVectors[d].y, goal.z);
        auto path = std::make_unique<std::vector<Pos3D>>();
        int tu = 0, stamina = 0;
        if (!battle()->findPath(soldier.getOrigin(), to, &soldier, *path, tu, stamina)) continue;
        event("ORDER walk " + unitName(&soldier) + " to " + toString(to));
        battle()->addState(
            std::make_unique<SEntityMove>(soldier.getHandle(), to, std::move(path), nullptr, false));
        return true;
    }
    return false;
}

/// The player's soldier holding the item tagged so in the primary hand, and the item.
std::pair<Entity*, Item*> holderOf(const std::string& tag) {
    for (Handle<Entity> h : battle()->getFaction(0).get()->getMembers()) {
        Entity* soldier = h.get();
        if (!canAct(soldier)) continue;
        Item* item = soldier->getHeldItem(1).get();
        if (item && item->getData() && item->getData()->tag == tag) return {soldier, item};
    }
    return {nullptr, nullptr};
}

/// What a step of manual use answered, as one event line.
void noteUse(const std::string& what, const ManualUse& use, bool done) {
    event("USE " + what + (done ? " done" : " refused") + " message " + std::to_string(use.message().index) +
          (use.message().text.empty() ? std::string() : " [" + use.message().text + "]"));
}

/// The gear used by hand on the first turn, one step an order; false once every step is done.
class GearDrill {
public:
    bool next() {
        while (step < 4)
            if (run(step++)) return true;
        return false;
    }

private:
    bool run(int which) {
        switch (which) {
            case 0: {  // a motion scan around the scanner's holder
                const auto [user, scanner] = holderOf("Motion Scanner");
                if (!user) return false;
                event("ORDER scan " + unitName(user));
                const bool done = use.offer(user->getHandle(), scanner->getHandle());
                noteUse("scan", use, done);
                return true;
            }
            case 1: {  // a psionic panic on the nearest alien through the Psi-Amp's window
                const auto [user, amp] = holderOf("Psi-Amp");
                const std::vector<Entity*> aliens = livingAliens();
                Entity* target = user ? nearest(*user, aliens, false) : nullptr;
                if (!target) return false;
                event("ORDER psi panic " + unitName(user) + " at " + unitName(target));
                bool done = use.offer(user->getHandle(), amp->getHandle()) && use.pick(0);
                const int code = done ? use.aim(target->getOrigin()) : -1;
                done = done && code == -1 && use.confirm();
                noteUse("psi panic code " + std::to_string(code), use, done);
                return true;
            }
            case 2: {  // a patient steps in front of the medic
                const auto [medic, kit] = holderOf("Medi-Kit");
                const auto [patient, flare] = holderOf("Electro-flare");
                if (!medic || !patient) return false;
                const Pos3D front = medic->getOrigin() + facingVectors[medic->getFacing()];
                auto path = std::make_unique<std::vector<Pos3D>>();
                int tu = 0, stamina = 0;
                if (!battle()->findPath(patient->getOrigin(), front, patient, *path, tu, stamina))
                    return false;
                event("ORDER walk " + unitName(patient) + " to " + toString(front));
                battle()->addState(std::make_unique<SEntityMove>(patient->getHandle(), front, std::move(path),
                                                                 nullptr, false));
                return true;
            }
            case 3: {  // the medic dresses the patient's wounds
                const auto [medic, kit] = holderOf("Medi-Kit");
                if (!medic) return false;
                event("ORDER medi-kit " + unitName(medic));
                bool done = use.offer(medic->getHandle(), kit->getHandle());
                const Entity* patient = use.patient().get();
                done = done && use.window() == ManualUse::Window::MEDKIT && patient &&
                       !patient->getBodyParts().empty() &&
                       use.useMedikitFunction(0, patient->getBodyParts().front());
                noteUse("treat " + unitName(patient), use, done);
                return true;
            }
            default:
                return false;
        }
    }

    int step = 0;
    ManualUse use;
};

/// Puts a prop of the tag on a free cell and registers it for its round abilities.
void placeProp(const std::string& tag, const Pos3D& at) {
    const PropData* type = nullptr;
    for (const auto& record : propCompendium)
        if (record && record->tag == tag) type = record.get();
    Cell* cell = cellMap.inBounds(at) ? cellMap.at(at).get() : nullptr;
    if (!type || !cell || cell->getProp().get() || cell->getEntity().get()) return;
    const Handle<Prop> made = WorldFactories::createProp(type);
    Prop* prop = made.get();
    if (!prop) return;
    cell->setProp(made);
    prop->setPos(at.x, at.y, at.z);
    prop->startEffects();
    battle()->addSAProp(prop);
    event("PLACE " + tag + " " + toString(at));
}

/// A fuel barrel beside the first alien and a row of alien pods on the open ground.
void placeHazards() {
    const std::vector<Entity*> aliens = livingAliens();
    if (!aliens.empty()) placeProp("Fuel Barrel", aliens.front()->getOrigin() + Pos3D(1, 0, 0));
    for (int x = 18; x <= 32; x += 2) placeProp("Alien Pod", Pos3D(x, 14, 0));
}

/// The player's turn, one order at a time: called whenever the battle takes orders.
class PlayerTurn {
public:
    void begin() {
        queue.clear();
        for (Handle<Entity> h : battle()->getFaction(0).get()->getMembers()) queue.push_back(h);
        fired = walked = false;
        walker = Handle<Entity>();
    }

    /// Gives the next order; false when the turn is over (the turn is then ended).
    bool next() {
        const std::vector<Entity*> aliens = livingAliens();
        if (aliens.empty()) return false;
        if (drill.next()) return true;
        // A walker that has arrived, or stopped on seeing its target, fires when it can.
        if (Entity* w = walker.get(); w && canAct(w)) {
            walker = Handle<Entity>();
            if (Entity* target = nearest(*w, aliens, true); target && fireAt(*w, *target)) return true;
        }
        while (!queue.empty()) {
            Entity* soldier = queue.front().get();
            queue.erase(queue.begin());
            if (!canAct(soldier) || !snapWeapon(*soldier)) continue;
            Entity* target = nearest(*soldier, aliens, true);
            if (target && fireAt(*soldier, *target)) {
                fired = true;
                return true;
            }
        }
        if (fired || walked) return false;
        walked = true;
        // Nobody saw an alien: the nearest soldier able to shoot walks towards the nearest one.
        Entity* best = nullptr;
        Entity* bestTarget = nullptr;
        int bestDistance = 0;
        for (Handle<Entity> h : battle()->getFaction(0).get()->getMembers()) {
            Entity* soldier = h.get();
            if (!canAct(soldier) || !snapWeapon(*soldier)) continue;
            Entity* target = nearest(*soldier, aliens, false);
            if (!target) continue;
            const int d = horizontalDistance(soldier->getOrigin(), target->getOrigin());
            if (!best || d < bestDistance) best = soldier, bestTarget = target, bestDistance = d;
        }
        if (!best || !walkTowards(*best, *bestTarget)) return false;
        walker = best->getHandle();
        return true;
    }

private:
    std::vector<Handle<Entity>> queue;
    GearDrill drill;
    Handle<Entity> walker;
    bool fired = false, walked = false;
};

// ---- Saving, loading and damaged saves.

std::string saveToMemory() {
    std::ostringstream out(std::ios::binary);
    serializeBattleGame(out);
    return out.str();
}

/// Ends the battle in progress and clears the world, as the game manager does.
void clearGame() {
    deleteParticleEngines();
    if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
    clearWorldObjects();
    delete battleScape;
    battleScape = nullptr;
    focusFaction = nullptr;
}

bool loadFromMemory(const std::string& bytes) {
    createParticleEngines();
    std::istringstream in(bytes, std::ios::binary);
    return unserializeBattleGame(in);
}

/// The ERROR entries logged since the entry of that number, joined for standard error.
std::string errorsSince(int firstEntry) {
    std::string text;
    for (int e = firstEntry; e < JLog::entryCount(); ++e)
        if (JLog::entry(e).level == LOG_ERROR) text += (text.empty() ? "" : "; ") + JLog::entry(e).text;
    return text.empty() ? "no reason logged" : text;
}

/// Saves, clears, loads and saves again; what went wrong when the load failed (with the game's
/// reason) or the two saves differ, else nothing.
std::string roundTrip() {
    const std::string first = saveToMemory();
    clearGame();
    const int firstEntry = JLog::entryCount();
    if (!loadFromMemory(first)) return "the saved battle did not load again: " + errorsSince(firstEntry);
    const std::string second = saveToMemory();
    if (first != second) {
        size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
        return "the save after loading differs at byte " + std::to_string(at) + " of " +
               std::to_string(first.size()) + " / " + std::to_string(second.size());
    }
    return "";
}

/// Damaged copies of a save, cut short or with a byte flipped at seeded places: each must load
/// or fail cleanly, with no FATAL entry. The battle goes on from the undamaged save.
bool corruptedSaves(int count, int seed) {
    const std::string good = saveToMemory();
    std::mt19937 pick(static_cast<unsigned>(seed));
    int refused = 0, loaded = 0;
    for (int i = 0; i < count; ++i) {
        std::string copy = good;
        const size_t at = std::uniform_int_distribution<size_t>(0, good.size() - 1)(pick);
        if (i % 2 == 0)
            copy.resize(at);
        else
            copy[at] = static_cast<char>(copy[at] ^ (1 + std::uniform_int_distribution<int>(0, 254)(pick)));
        clearGame();
        const int errorsBefore = JLog::entryCount();
        const int fatalBefore = fatalEntries;
        errorsAskedFor = true;
        const bool loadedCopy = loadFromMemory(copy);
        errorsAskedFor = false;
        if (loadedCopy) {
            ++loaded;
        } else {
            ++refused;
            bool named = false;
            for (int e = errorsBefore; e < JLog::entryCount(); ++e)
                if (JLog::entry(e).level == LOG_ERROR) named = true;
            if (!named) {
                std::cerr << "battle: damaged save " << i << " refused without an ERROR\n";
                return false;
            }
        }
        if (fatalEntries != fatalBefore) {
            std::cerr << "battle: damaged save " << i << " gave a FATAL entry: " << faultText() << "\n";
            return false;
        }
    }
    clearGame();
    if (!loadFromMemory(good)) return false;
    std::cout << "damaged saves: " << count << " tried, " << refused << " refused, " << loaded << " loaded\n";
    return true;
}

// ---- Events that the world does not report by itself: phases, hits and deaths.

struct UnitState {
    uint32_t handle;
    int hp;
    bool alive;
};
std::vector<UnitState> lastUnits;
int lastPhase = -1, lastFaction = -1, lastBurning = 0;

/// The cells on fire, counted at each change of phase.
int burningCells() {
    int burning = 0;
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z)
                if (const Cell* cell = cellMap.at(x, y, z).get(); cell && cell->getFireLevel() > 0) ++burning;
    return burning;
}

void noteChanges() {
    const Battle* b = battle();
    if (b->getPhase() != lastPhase || b->getCurrentFactionIndex() != lastFaction) {
        lastPhase = b->getPhase();
        lastFaction = b->getCurrentFactionIndex();
        event("PHASE " + std::to_string(lastPhase) + " round " + std::to_string(b->getRound()) + " faction " +
              std::to_string(lastFaction));
        if (const int burning = burningCells(); burning != lastBurning) {
            lastBurning = burning;
            event("FIRE " + std::to_string(burning) + " cells");
        }
    }
    std::vector<UnitState> now;
    for (Handle<Faction> f : b->getFactions())
        if (const Faction* side = f.get())
            for (Handle<Entity> m : side->getMembers())
                if (const Entity* unit = m.get())
                    now.push_back({m.getRaw(), unit->getAttribCurrent(ATTRIB_HP), !unit->isDead()});
    for (const UnitState& was : lastUnits) {
        const UnitState* is = nullptr;
        for (const UnitState& s : now)
            if (s.handle == was.handle) is = &s;
        if (!is || (was.alive && !is->alive))
            event("DEATH " + std::to_string(was.handle));
        else if (is->hp < was.hp)
            event("HIT " + std::to_string(was.handle) + " hp " + std::to_string(was.hp) + " -> " +
                  std::to_string(is->hp));
    }
    lastUnits = std::move(now);
}

// ---- F8 and F9 at the first player turn.

/// The messages F8 and F9 end with when they did what was asked.
constexpr int kMsgGameSaved = 128;
constexpr int kMsgGameLoaded = 130;

/// Writes the battle to the file as F8 writes the save; false, with the reason, when it did not.
bool saveAsF8(const std::string& path) {
    if (!gm) gm = new GM();
    const int firstEntry = JLog::entryCount();
    lastDirectMessage = -1;
    event("ORDER save");
    gm->serialize(path);
    if (lastDirectMessage == kMsgGameSaved) return true;
    std::cerr << "battle: the battle was not saved: " << errorsSince(firstEntry) << "\n";
    return false;
}

/// The working folder for as long as it lives, the earlier one after.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : earlier(fs::current_path()) { fs::current_path(folder, ec); }
    ~InFolder() { fs::current_path(earlier, ec); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path earlier;
    std::error_code ec;
};

/// Ends the game the game manager holds, if F8 or F9 made one, and the manager with it.
void endManagedGame(const fs::path& workFolder) {
    if (!gm) return;
    // Ending a game writes the help history into the working folder: the tool's, not the
    // content's, which the game and other runs read.
    const InFolder work(workFolder);
    delete gm;
    gm = nullptr;
}

/// Reads the file as F9 reads the save, in place of the running battle; false, with the game's
/// refusal, when the game kept the running battle (or was left with none).
bool loadAsF9(const std::string& path, const fs::path& workFolder) {
    if (!gm) gm = new GM();
    const int firstEntry = JLog::entryCount();
    lastDirectMessage = -1;
    event("ORDER load");
    bool running = false;
    {
        // The running game ends first, writing the help history: see endManagedGame.
        const InFolder work(workFolder);
        running = gm->loadGame(path);
    }
    if (running && lastDirectMessage == kMsgGameLoaded && battle()) {
        // The units noted so far were the running battle's: the loaded ones start afresh.
        lastUnits.clear();
        focusFaction = battle()->getFaction(0).get();
        return true;
    }
    std::cerr << "battle: the save was refused: " << errorsSince(firstEntry) << "\n";
    return false;
}

/// How far around the cell he heads for a soldier's roaming goals are drawn.
constexpr int kHuntReach = 2;
/// The Exodus squad falls back to the evacuation zone from this round on: the retreat is judged
/// from round 15, and the alien wave lands in round 14.
constexpr int kExodusFallBackRound = 12;

/// What the side's nearest-hostile search reports when its unit sees none.
constexpr int kNothingInSight = 9999;
/// The cell nearest to `target` that the soldier can walk to: a walk goes only through cells his
/// side has seen, so an alien beyond them is sought at the edge of what the squad knows, and
/// each walk there shows more of the map. The target itself when he reaches nothing.
Pos3D nearestReachedCell(Entity& soldier, const Pos3D& target) {
    ReachMap reach;
    reach.flood(soldier);
    Pos3D best = target;
    int bestDistance = -1;
    for (int z = 0; z < cellMap.getSizeZ(); ++z)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x) {
                const Pos3D p(x, y, z);
                const int d = distance(p, target);
                if ((bestDistance < 0 || d < bestDistance) && reach.reaches(p)) {
                    best = p;
                    bestDistance = d;
                }
            }
    return best;
}

/// The AIs of the soldiers resting this turn, given back at the squad's next turn.
std::vector<std::pair<Handle<Entity>, std::unique_ptr<EntityAI>>> restingAIs;

/// The squad becomes the computer's: the faction's driver and, for every member that has none, a
/// unit AI of the aggressive type (units joining later get theirs at their side's turn; a unit
/// whose data names its own type keeps that). The aggressive type attacks what it sees until it
/// is down and never falls back to hide, as a squad sent to clear the ground is ordered to.
void giveSquadAI() {
    Faction* squad = battle()->getFaction(0).get();
    if (!squad) return;
    if (!squad->isAIControlled()) squad->setAIDriver(std::make_unique<FactionAIDriver>(squad->getHandle()));
    for (Handle<Entity> h : squad->getMembers()) {
        const bool resting = std::any_of(restingAIs.begin(), restingAIs.end(),
                                         [&](const auto& entry) { return entry.first == h; });
        if (Entity* unit = h.get(); unit && !unit->hasAI() && !resting)
            unit->setAI(std::make_unique<EntityAI>(h, AI_AGG));
    }
}

/// The nearest alien still on its feet (the battle is won when none is), or null.
const Entity* nearestAlien(const Pos3D& from) {
    const Entity* nearest = nullptr;
    for (Handle<Faction> f : battle()->getFactions()) {
        const Faction* side = f.get();
        if (!side || side->getKind() != 1) continue;
        for (Handle<Entity> h : side->getMembers()) {
            const Entity* alien = h.get();
            if (!alien || alien->isDead() || alien->isUnconscious()) continue;
            if (!nearest || distance(from, alien->getOrigin()) < distance(from, nearest->getOrigin()))
                nearest = alien;
        }
    }
    return nearest;
}

/// At the start of each of its turns the squad is told where to go, as a commander tells it: in
/// Exodus from the fall-back round on, into the evacuation zone (the battle is won when every
/// soldier on his feet stands in it); elsewhere, towards the nearest alien still on its feet,
/// which each soldier first turns to face. Each member's roaming goals are drawn from that box, and
/// last turn's goal is dropped: one on a cell a unit now holds would never be reached. The box
/// reaches from the ground to the level of the cell he heads for. With no alien left to seek the members roam
/// the whole map. A soldier below half his stamina who sees no hostile rests for the turn (his AI is set
/// aside): a walk spends stamina faster than a turn gives it back, and without it he could neither close in
/// nor turn to fire.
void aimSquadAI() {
    for (auto& [who, resting] : restingAIs)
        if (Entity* unit = who.get(); unit && !unit->hasAI()) unit->setAI(std::move(resting));
    restingAIs.clear();
    const Faction* squad = battle()->getFaction(0).get();
    if (!squad) return;
    const int top = cellMap.getSizeZ() - 1;
    for (Handle<Entity> h : squad->getMembers()) {
        Entity* unit = h.get();
        EntityAI* ai = unit ? unit->getAI() : nullptr;
        if (!ai) continue;
        if (2 * unit->getAttribCurrent(ATTRIB_EN) < unit->getAttribMax(ATTRIB_EN) &&
            squad->getNearestVisibleHostile(*unit, nullptr) == kNothingInSight) {
            restingAIs.emplace_back(h, unit->takeAI());
            continue;
        }
        Cube box(-1, -1, -1, -1, -1, -1);
        const auto around = [](const Pos3D& p) {
            return Cube(std::max(p.x - kHuntReach, 0), std::max(p.y - kHuntReach, 0), 0,
                        std::min(p.x + kHuntReach, cellMap.getSizeX() - 1),
                        std::min(p.y + kHuntReach, cellMap.getSizeY() - 1), p.z);
        };
        if (gameMode == GAME_EXODUS && battle()->getRound() >= kExodusFallBackRound) {
            const Pos2D area = battle()->exodusEvacArea;
            box = Cube(area.x * 12, area.y * 12, 0, area.x * 12 + 11, area.y * 12 + 11, top);
            if (!box.contains(unit->getOrigin())) box = around(nearestReachedCell(*unit, box.center()));
        } else if (const Entity* alien = nearestAlien(unit->getOrigin())) {
            box = around(nearestReachedCell(*unit, alien->getOrigin()));
            ai->setAttackedFrom(alien->getOrigin());
        }
        ai->setGoal(box);
        if (box.min.x != -1) ai->setFollowTarget(Handle<Entity>());
    }
}

const char* const kStateNames[] = {"base", "move", "fall", "shoot", "panic", "prop fall", "explosion"};

/// What the battle holds when its side's turn hung: phase, side, the queued states, the
/// reactors and triggerers with their time units and the last events (names escaped, as events).
void dumpHang(const std::string& why) {
    Battle* b = battle();
    std::cout << "hang: " << why << "\n  phase " << b->getPhase() << ", round " << b->getRound() << ", side "
              << b->getCurrentFactionIndex() << ", " << b->getStateCount() << " states queued\n";
    for (const auto& state : b->states) {
        const int type = state->getType();
        std::cout << "  state "
                  << (type >= 0 && type < static_cast<int>(std::size(kStateNames)) ? kStateNames[type] : "?")
                  << " step " << state->state;
        if (const auto* move = dynamic_cast<const SEntityMove*>(state.get()))
            std::cout << " " << printableUtf8Text(unitName(move->entity.get())) << " to "
                      << toString(move->target);
        if (const auto* shot = dynamic_cast<const SEntityShoot*>(state.get()))
            std::cout << " " << printableUtf8Text(unitName(shot->shooter.get())) << " at "
                      << toString(shot->target);
        std::cout << "\n";
    }
    const auto units = [](const char* what, const std::vector<Handle<Entity>>& list) {
        std::cout << "  " << what << ":";
        for (Handle<Entity> h : list)
            if (const Entity* unit = h.get())
                std::cout << " " << printableUtf8Text(unitName(unit)) << " (side "
                          << unit->getFaction()->getId() << ", TU " << unit->getAttribCurrent(ATTRIB_TU)
                          << ")";
        std::cout << "\n";
    };
    units("reactors", b->reactors);
    units("triggerers", b->triggerers);
    for (const std::string& line : recentEvents) std::cout << "  | " << line << "\n";
}

/// Progress in a side's turn: the places each unit stood in during it. A unit that stands
/// somewhere new has got somewhere.
class TurnProgress {
public:
    void clear() { places.clear(); }
    /// True when some unit stands where it had not stood before in this turn.
    bool advanced(const Battle& b) {
        bool any = false;
        for (Handle<Faction> side : b.getFactions()) {
            const Faction* faction = side.get();
            if (!faction) continue;
            for (Handle<Entity> h : faction->getMembers())
                if (const Entity* unit = h.get()) {
                    const Pos3D at = unit->getOrigin();
                    const uint64_t key =
                        static_cast<uint64_t>(h.getRaw()) << 32 |
                        static_cast<uint64_t>((at.x & 0x3FF) << 20 | (at.y & 0x3FF) << 10 | (at.z & 0x3FF));
                    any |= places.insert(key).second;
                }
        }
        return any;
    }

private:
    std::unordered_set<uint64_t> places;
};

/// Who still stands when a battle hit the round cap, and the hour (night or day): a line a side with its kind
/// and living members, each with its place, time units, stamina, AI and what it holds ready in hand.
void listSurvivors() {
    std::cout << "hour of day " << battle()->getHourOfDay() << "\n";
    for (Handle<Faction> f : battle()->getFactions()) {
        const Faction* side = f.get();
        if (!side) continue;
        std::vector<const Entity*> alive;
        for (Handle<Entity> m : side->getMembers())
            if (const Entity* unit = m.get(); unit && !unit->isDead()) alive.push_back(unit);
        if (alive.empty()) continue;
        std::cout << "side " << side->getId() << " (kind " << side->getKind() << "): " << alive.size()
                  << " standing\n";
        for (const Entity* unit : alive) {
            std::ostringstream line;
            line << "  " << unitName(unit) << " at " << toString(unit->getOrigin()) << ", TU "
                 << unit->getAttribCurrent(ATTRIB_TU) << ", stamina " << unit->getAttribCurrent(ATTRIB_EN)
                 << "/" << unit->getAttribMax(ATTRIB_EN) << (unit->isUnconscious() ? ", unconscious" : "");
            if (const EntityAI* ai = unit->getAI()) line << ", " << ai->getDebugText();
            for (Handle<Item> h : unit->getItems())
                if (const Item* item = h.get(); item && item->isReadyInHand())
                    line << ", " << item->getName() << " (" << item->getAmmoCount() << ")";
            // A loaded save's names go to the terminal escaped.
            std::cout << printableUtf8Text(line.str()) << "\n";
        }
    }
}

/// What one battle came to.
struct Result {
    std::string outcome;  ///< victory, defeat, cap, hang, FATAL, save (a round trip failed)
    int round = 0;
    int turns = 0;
    /// Saves cleared and loaded again by --save-every-turn, each at a player turn's start.
    int roundTrips = 0;
    long cpuMs = 0;
    double worstStepMs = 0;
    int errors = 0, unexpected = 0;
    std::string fault;
};

long cpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

/// Plays the battle of the options' seed to its end; the exit code of the single battle, 2 when it
/// could not be set up.
int playBattle(const Options& o, const fs::path& workFolder, Result& r) {
    std::error_code ec;
    fs::current_path(o.root, ec);
    if (ec) {
        std::cerr << "battle: cannot enter " << o.root << ": " << ec.message() << "\n";
        return 2;
    }

    const std::string logName = o.sweepLast >= o.sweepFirst ? "battle-" + std::string(kBattleModes[o.mode]) +
                                                                  (o.mod.empty() ? "" : "-" + o.mod) + "-" +
                                                                  std::to_string(o.seed) + ".log"
                                                            : "battle-" + std::to_string(o.seed) + ".log";
    JLog::setFileName((workFolder / logName).string());
    JLog::setFirstLine("Quarrow battle tool, seed " + std::to_string(o.seed));
    JLog::setMinLevel(LOG_INFO);
    JLog::setCallback(onLogEntry);

    dataFolder = o.mod.empty() ? std::string("data") : "data-" + o.mod;
    gameMode = o.mode;
    cheatMode = o.cheat;
    randomGen.seed(o.seed);
    clockSeedSource = [seed = o.seed] { return seed; };
    buildNamedColors();
    installToolHooks();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset() || fatalEntries) {
        std::cerr << "battle: the datasets did not load: " << faultText() << "\n";
        r.outcome = "FATAL";
        r.fault = faultText();
        return 1;
    }
    const long cpuStart = cpuMillis();

    createParticleEngines();
    auto* fresh = new Battle();
    battleScape = fresh;
    const Pos3D size = battleMapSize(o.mode);
    if (!fresh->initialize(size.x, size.y, size.z) || fatalEntries) {
        std::cerr << "battle: the battle could not be set up: " << faultText() << "\n";
        r.outcome = "FATAL";
        r.fault = faultText();
        return 1;
    }
    focusFaction = fresh->getFaction(0).get();
    if (o.squadAI)
        giveSquadAI();
    else
        placeHazards();

    PlayerTurn turn;
    bool inTurn = false, corruptDone = false, firstTurnKeys = false;
    int turnsSeen = 0, ordersGiven = 0, roundTrips = 0;
    std::string roundTripFault;
    int roundTripFaultRound = -1;
    // The start of each player turn, whoever plays the squad; with --save-every-turn the battle
    // is saved, cleared and loaded again there, as F8 then F9 would, and plays on from what was
    // loaded.
    const auto beginPlayerTurn = [&] {
        inTurn = true;
        ++turnsSeen;
        if (!o.saveEveryTurn) return true;
        roundTripFaultRound = battle()->getRound();
        roundTripFault = roundTrip();
        if (!roundTripFault.empty()) return false;
        ++roundTrips;
        focusFaction = battle()->getFaction(0).get();
        return true;
    };
    const char* outcome = nullptr;
    int turnRound = -1, turnSide = -1;
    long turnSteps = 0, stepsWithoutProgress = 0;
    TurnProgress progress;
    int turnReactions = 0;
    int aimedRound = -1;
    double worstStep = 0;
    frameStep = kStepMs;
    for (long step = 0; step < kMaxSteps; ++step) {
        gameTime += frameStep;
        // The step's own processor time: a busy machine preempting the tool does not count.
        timespec c0{}, c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        battle()->update();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        worstStep = std::max(worstStep, static_cast<double>(c1.tv_sec - c0.tv_sec) * 1e3 +
                                            static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e6);
        noteChanges();
        if (fatalEntries) {
            std::cerr << "battle: FATAL entry at step " << step << ": " << faultText() << "\n";
            outcome = "FATAL";
            break;
        }
        // Once decided, the battle's end phase scores the scenario and asks to close.
        if (closeRequest == 1) {
            outcome = "victory";
            break;
        }
        if (closeRequest == 0) {
            outcome = "defeat";
            break;
        }
        const int phase = battle()->getPhase();
        if (battle()->getRound() > o.maxRounds) {
            outcome = "cap";
            break;
        }
        // The hang detector: a side's turn of too many steps without progress, or of too many
        // reaction shots.
        if (battle()->getRound() != turnRound || battle()->getCurrentFactionIndex() != turnSide) {
            turnRound = battle()->getRound();
            turnSide = battle()->getCurrentFactionIndex();
            turnSteps = 0;
            stepsWithoutProgress = 0;
            progress.clear();
            turnReactions = 0;
        }
        ++turnSteps;
        ++stepsWithoutProgress;
        if (turnSteps % kProgressEvery == 0 && progress.advanced(*battle())) stepsWithoutProgress = 0;
        for (const auto& state : battle()->states)
            if (const auto* shot = dynamic_cast<const SEntityShoot*>(state.get());
                shot && shot->failFlag == &battle()->reactionShotFailed &&
                shot->state == SEntityShoot::STEP_NEW && shot->elapsed == 0)
                ++turnReactions;
        if (stepsWithoutProgress > kHangSteps || turnReactions > kHangReactionShots) {
            dumpHang(stepsWithoutProgress > kHangSteps
                         ? "over " + std::to_string(kHangSteps) +
                               " update steps in the turn without a unit getting anywhere new (" +
                               std::to_string(turnSteps) + " in all)"
                         : "over " + std::to_string(kHangReactionShots) + " reaction shots in the turn");
            outcome = "hang";
            break;
        }
        if (phase == PHASE_VICTORY || phase == PHASE_DEFEAT) continue;
        if (battle()->getCurrentFactionIndex() != 0 || phase != PHASE_FACTION_ACTS) {
            if (o.squadAI && battle()->getCurrentFactionIndex() == 0 && phase < PHASE_FACTION_ACTS) {
                giveSquadAI();
                if (phase == PHASE_MAP_LABELS && aimedRound != battle()->getRound()) {
                    aimedRound = battle()->getRound();
                    aimSquadAI();
                }
            }
            inTurn = false;
            continue;
        }
        if (o.squadAI) {
            // The squad's AI acts from the next update step on: the turn's start is now.
            if (inTurn) continue;
            if (!beginPlayerTurn()) {
                outcome = "save";
                break;
            }
            // The computer's squad gives the tool no order to follow: the damaged copies are of
            // the save its first turn begins with.
            if (o.corruptSaves > 0 && !corruptDone) {
                corruptDone = true;
                if (!corruptedSaves(o.corruptSaves, o.seed)) return 1;
                focusFaction = battle()->getFaction(0).get();
            }
            continue;
        }
        if (battle()->isInputBlocked()) continue;
        // The keys of the first player turn, before its first order: F8, then F9; the battle
        // plays on from what F9 read.
        if (!firstTurnKeys) {
            firstTurnKeys = true;
            if (!o.save.empty() && !saveAsF8(o.save)) return 1;
            if (!o.load.empty()) {
                if (!loadAsF9(o.load, workFolder)) return 1;
                continue;
            }
        }
        if (!inTurn) {
            if (!beginPlayerTurn()) {
                outcome = "save";
                break;
            }
            focusFaction = battle()->getFaction(0).get();
            turn.begin();
        }
        // Mid-battle, once the first order has been carried out: damaged copies of the save.
        if (o.corruptSaves > 0 && !corruptDone && ordersGiven > 0) {
            corruptDone = true;
            if (!corruptedSaves(o.corruptSaves, o.seed)) return 1;
            focusFaction = battle()->getFaction(0).get();
        }
        ++ordersGiven;
        if (!turn.next()) {
            event("ORDER end turn");
            battle()->endTurn();
            inTurn = false;
        }
    }
    if (!outcome) outcome = "cap";
    const Battle* b = battle();
    r.outcome = outcome;
    r.round = b ? b->getRound() : -1;
    r.turns = turnsSeen;
    r.roundTrips = roundTrips;
    r.cpuMs = cpuMillis() - cpuStart;
    r.worstStepMs = worstStep;
    r.errors = errorEntries;
    r.unexpected = unexpectedErrors;
    r.fault = firstFault;
    if (r.outcome == "FATAL") return 1;
    // The battle and its world end; what a load started beside the battle (the game's own data)
    // ends with the manager.
    const auto endGame = [&] {
        restingAIs.clear();
        clearGame();
        endManagedGame(workFolder);
        clearDatasetRecords();
    };
    if (r.outcome == "save") {
        // A refused load leaves no battle to ask.
        r.round = roundTripFaultRound;
        r.fault = roundTripFault;
        if (o.sweepLast < o.sweepFirst)
            std::cerr << "battle: round trip " << roundTrips + 1 << " failed in round " << r.round << ": "
                      << roundTripFault << "\n";
        endGame();
        return 1;
    }
    if (r.outcome == "cap" && b && o.sweepLast < o.sweepFirst)
        std::cout << "at the cap in phase " << b->getPhase() << " of faction " << b->getCurrentFactionIndex()
                  << " with " << b->getStateCount() << " states queued" << (b->isBusy() ? ", busy" : "")
                  << (b->hasPendingReactions() ? ", reactions pending" : "") << "\n";
    if (r.outcome == "cap" && b && o.sweepLast < o.sweepFirst) listSurvivors();
    if (o.sweepLast < o.sweepFirst)
        std::cout << "seed " << o.seed << ": " << outcome << " in round " << r.round << " (" << turnsSeen
                  << " player turns"
                  << (o.saveEveryTurn ? ", " + std::to_string(roundTrips) + " round trips" : std::string())
                  << ")\n";
    // An ERROR entry that nobody expected is a fault whatever the outcome, as it is in a sweep.
    if (unexpectedErrors && o.sweepLast < o.sweepFirst)
        std::cerr << "battle: " << errorEntries << " ERROR (" << unexpectedErrors
                  << " unexpected), the first unexpected: " << firstFault << "\n";
    if ((!o.save.empty() || !o.load.empty()) && !firstTurnKeys) {
        std::cerr << "battle: the battle ended before the player's first turn, nothing was saved or loaded\n";
        return 1;
    }
    if (o.corruptSaves > 0 && !corruptDone) {
        std::cerr << "battle: the battle ended before "
                  << (o.squadAI ? "the squad's first turn" : "its first order was carried out")
                  << ", no damaged save was tried\n";
        return 1;
    }
    if (o.record) {
        fs::current_path(workFolder, ec);
        const std::string path = writeMissionRecord(r.outcome == "victory");
        if (path.empty()) return 1;
        std::cout << "record: " << path << "\n";
    }
    endGame();
    // A round cap is no fault: the battle played every round it was given.
    return (r.outcome == "victory" || r.outcome == "cap") && !unexpectedErrors ? 0 : 1;
}

int usage() {
    std::cerr
        << "usage: battle [--mode sandbox|arrp|area51|exodus|cataclysm] [--seed N] [--root DIR] [--record]\n"
           "              [--save-every-turn] [--events FILE] [--corrupt-saves N] [--max-rounds N]\n"
           "              [--sweep A-B] [--squad ai|script] [--mod NAME] [--cheat] [--time-limit S]\n"
           "              [--allow-error TEXT] [--save FILE] [--load FILE]\n"
           "  --mode NAME        the game mode of the battle, default sandbox (cataclysm with --mod)\n"
           "  --seed N           the battle's seed (map, squads and course), 1 to 2147483647, default 1\n"
           "  --root DIR         folder holding core/ and data/ (default: the staged content)\n"
           "  --record           write the mission record into records/ of the working folder\n"
           "  --save-every-turn  save, clear, load and save again at each player turn (either squad); the\n"
           "                     saves agree; a failed round trip fails the battle; the round trips are\n"
           "                     counted in the battle's line\n"
           "  --events FILE      write the event log (messages, sounds, phases, hits, deaths)\n"
           "  --corrupt-saves N  load N damaged copies of a save after the first order (with --squad ai\n"
           "                     at the squad's first turn), 1 to 100000; none may be FATAL\n"
           "  --max-rounds N     rounds before the battle stops at its cap (outcome cap, exit 0), 1 to\n"
           "                     10000, default 200 (100 in a sweep)\n"
           "  --sweep A-B        play seeds A to B (at most 10000 seeds), a line a seed and a summary;\n"
           "                     exit 0 only with no hang, crash, FATAL or unexpected ERROR\n"
           "  --squad ai|script  the player's side played by the computer's unit AI or by the scripted\n"
           "                     routine (default)\n"
           "  --mod NAME         read the data folder \"data-NAME\" (a folder's name: no '/', '\\' or '..')\n"
           "  --cheat            the game's -cheat: unlimited time units, ammunition and accuracy\n"
           "  --time-limit S     seconds a battle of a sweep may run before it counts as hung, 1 to 86400,\n"
           "                     default 600 (with --sweep only)\n"
           "  --allow-error TEXT an ERROR entry holding the text is expected, not a fault (repeatable)\n"
           "  --save FILE        at the first player turn, save the battle to FILE as F8 saves it\n"
           "  --load FILE        at the first player turn (after --save), load FILE as F9 loads the save\n"
           "                     and play on; a refused load prints the refusal and exits 1\n"
           "  Not together: --sweep with --seed, --events, --record, --corrupt-saves, --save or --load;\n"
           "  --squad ai with --save or --load. --time-limit only with --sweep.\n";
    return 2;
}

/// One battle of the sweep in a process of its own, so that nothing of one battle reaches the
/// next; a battle past the time limit is killed and counts as hung.
Result sweepOne(const Options& o, const fs::path& workFolder) {
    Result r;
    int fds[2];
    if (pipe(fds) != 0) {
        r.outcome = "crash";
        r.fault = "no pipe";
        return r;
    }
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Result mine;
        playBattle(o, workFolder, mine);
        std::cout.flush();
        // A battle that never started has no outcome: a word of the line must stand for it.
        if (mine.outcome.empty()) mine.outcome = "crash", mine.fault = "the battle did not start";
        std::ostringstream line;
        line << mine.outcome << ' ' << mine.round << ' ' << mine.turns << ' ' << mine.roundTrips << ' '
             << mine.cpuMs << ' ' << mine.worstStepMs << ' ' << mine.errors << ' ' << mine.unexpected << ' '
             << mine.fault << '\n';
        const std::string text = line.str();
        if (write(fds[1], text.data(), text.size()) < 0) _exit(3);
        close(fds[1]);
        // A normal exit, so that the leak checker of a sanitizer build looks at the battle too.
        std::exit(0);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        r.outcome = "crash";
        r.fault = "no process";
        return r;
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeLimit);
    bool timedOut = false;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timedOut) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (timedOut) {
        r.outcome = "hang";
        r.fault = "over " + std::to_string(o.timeLimit) + " s";
        return r;
    }
    std::istringstream in(text);
    in >> r.outcome >> r.round >> r.turns >> r.roundTrips >> r.cpuMs >> r.worstStepMs >> r.errors >>
        r.unexpected;
    std::getline(in >> std::ws, r.fault);
    if (r.outcome.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.outcome = "crash";
        r.fault = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "no result";
    }
    return r;
}

int runSweep(Options o, const fs::path& workFolder) {
    if (!o.maxRoundsGiven) o.maxRounds = 100;
    const std::string name = std::string(kBattleModes[o.mode]) + (o.mod.empty() ? "" : " mod " + o.mod);
    const std::string how = std::string("squad ") + (o.squadAI ? "ai" : "script") +
                            (o.cheat ? ", cheats" : ", no cheats") +
                            (o.saveEveryTurn ? ", saved every turn" : "");
    int victories = 0, defeats = 0, caps = 0, hangs = 0, fatals = 0, crashes = 0, unexpected = 0, errors = 0;
    int failedTrips = 0;
    long roundTrips = 0;
    std::vector<long> cpu;
    double worstStep = 0;
    int worstSeed = 0;
    // Counted wider than a seed: a range ending at the largest seed has no int past its end.
    for (long long next = o.sweepFirst; next <= o.sweepLast; ++next) {
        const int seed = static_cast<int>(next);
        o.seed = seed;
        const Result r = sweepOne(o, workFolder);
        char worst[32];
        std::snprintf(worst, sizeof worst, "%.1f", r.worstStepMs);
        std::cout << name << " seed " << seed << ": " << r.outcome << " round " << r.round << ", " << r.turns
                  << " player turns, ";
        if (o.saveEveryTurn) std::cout << r.roundTrips << " round trips, ";
        std::cout << r.cpuMs << " ms CPU, worst step " << worst << " ms";
        if (r.errors) std::cout << ", " << r.errors << " ERROR (" << r.unexpected << " unexpected)";
        if (!r.fault.empty()) std::cout << " | " << r.fault;
        std::cout << std::endl;
        if (r.outcome == "victory")
            ++victories;
        else if (r.outcome == "defeat")
            ++defeats;
        else if (r.outcome == "cap")
            ++caps;
        else if (r.outcome == "hang")
            ++hangs;
        else if (r.outcome == "FATAL")
            ++fatals;
        else if (r.outcome == "save")
            ++failedTrips;
        else
            ++crashes;
        errors += r.errors;
        roundTrips += r.roundTrips;
        if (r.unexpected) ++unexpected;
        cpu.push_back(r.cpuMs);
        if (r.worstStepMs > worstStep) worstStep = r.worstStepMs, worstSeed = seed;
    }
    std::sort(cpu.begin(), cpu.end());
    char worst[32];
    std::snprintf(worst, sizeof worst, "%.1f", worstStep);
    const long median = cpu.empty() ? 0 : cpu[cpu.size() / 2];
    std::cout << "sweep " << name << " " << o.sweepFirst << "-" << o.sweepLast << " (" << how
              << "): " << cpu.size() << " battles, " << victories << " victories, " << defeats << " defeats, "
              << caps << " round caps, " << hangs << " hangs, " << fatals << " FATAL, " << crashes
              << " crashes, ";
    if (o.saveEveryTurn) std::cout << failedTrips << " failed round trips, ";
    std::cout << unexpected << " with unexpected ERROR (" << errors << " ERROR entries); ";
    if (o.saveEveryTurn) std::cout << roundTrips << " round trips; ";
    std::cout << "CPU per battle median " << median << " ms, max " << (cpu.empty() ? 0 : cpu.back())
              << " ms; worst step " << worst << " ms (seed " << worstSeed << ")" << std::endl;
    return hangs == 0 && fatals == 0 && crashes == 0 && failedTrips == 0 && unexpected == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool modeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mode" && hasValue) {
            const std::string name = argv[++i];
            o.mode = -1;
            for (int m = 0; m < kGameModeCount; ++m)
                if (name == kBattleModes[m]) o.mode = m;
            if (o.mode < 0) return usage();
            modeGiven = true;
        } else if (arg == "--seed" && hasValue) {
            if (!readToolNumber(argv[++i], 1, kToolMaxSeed, o.seed)) return usage();
            o.seedGiven = true;
        } else if (arg == "--root" && hasValue) {
            if (!readToolText(argv[++i], o.root)) return usage();
        } else if (arg == "--record")
            o.record = true;
        else if (arg == "--save-every-turn")
            o.saveEveryTurn = true;
        else if (arg == "--events" && hasValue) {
            if (!readToolPath(argv[++i], o.events)) return usage();
        } else if (arg == "--save" && hasValue) {
            if (!readToolPath(argv[++i], o.save)) return usage();
        } else if (arg == "--load" && hasValue) {
            if (!readToolPath(argv[++i], o.load)) return usage();
        } else if (arg == "--corrupt-saves" && hasValue) {
            if (!readToolNumber(argv[++i], 1, kMaxCorruptSaves, o.corruptSaves)) return usage();
        } else if (arg == "--max-rounds" && hasValue) {
            if (!readToolNumber(argv[++i], 1, kMaxRoundsCap, o.maxRounds)) return usage();
            o.maxRoundsGiven = true;
        } else if (arg == "--sweep" && hasValue) {
            if (!readSweepRange(argv[++i], kBattleMaxSweepSeeds, o.sweepFirst, o.sweepLast)) return usage();
        } else if (arg == "--squad" && hasValue) {
            const std::string squad = argv[++i];
            if (squad != "ai" && squad != "script") return usage();
            o.squadAI = squad == "ai";
        } else if (arg == "--mod" && hasValue) {
            std::string refusal;
            if (!readToolModName(argv[++i], o.mod, refusal)) {
                if (!refusal.empty()) std::cerr << "battle: " << refusal << "\n";
                return usage();
            }
        } else if (arg == "--cheat")
            o.cheat = true;
        else if (arg == "--allow-error" && hasValue) {
            // An empty text would let every ERROR entry pass.
            std::string text;
            if (!readToolText(argv[++i], text)) return usage();
            allowedErrors.push_back(text);
        } else if (arg == "--time-limit" && hasValue) {
            if (!readToolNumber(argv[++i], 1, kMaxTimeLimit, o.timeLimit)) return usage();
            o.timeLimitGiven = true;
        } else
            return usage();
    }
    if (!o.mod.empty() && !modeGiven) o.mode = GAME_CATACLYSM;
    // Options that cannot go together, refused by name: a sweep plays the seeds of its range, each
    // battle in a process of its own, and writes no event log, record, damaged saves or save of
    // one battle; the computer's squad holds the keys of no turn, and F8 and F9 wait for a
    // player's. The time limit is a sweep's: a single battle runs in the tool's own process.
    const bool sweep = o.sweepLast >= o.sweepFirst;
    if (!sweep && o.timeLimitGiven) {
        std::cerr << "battle: --time-limit goes only with --sweep\n";
        return usage();
    }
    const struct {
        bool given;
        const char* first;
        const char* second;
    } exclusions[] = {
        {sweep && o.seedGiven, "--sweep", "--seed"},
        {sweep && !o.events.empty(), "--sweep", "--events"},
        {sweep && o.record, "--sweep", "--record"},
        {sweep && o.corruptSaves > 0, "--sweep", "--corrupt-saves"},
        {sweep && !o.save.empty(), "--sweep", "--save"},
        {sweep && !o.load.empty(), "--sweep", "--load"},
        {o.squadAI && !o.save.empty(), "--squad ai", "--save"},
        {o.squadAI && !o.load.empty(), "--squad ai", "--load"},
    };
    for (const auto& exclusion : exclusions)
        if (exclusion.given) {
            std::cerr << "battle: " << exclusion.first << " and " << exclusion.second
                      << " cannot go together\n";
            return usage();
        }
    const fs::path workFolder = fs::current_path();
    if (sweep) {
        // Refused once, as a single battle refuses it, not by every seed.
        std::error_code ec;
        if (!fs::is_directory(o.root, ec)) {
            std::cerr << "battle: cannot enter " << o.root << ": "
                      << (ec ? ec.message() : std::string("not a folder")) << "\n";
            return 2;
        }
        return runSweep(o, workFolder);
    }
    if (!o.events.empty()) {
        eventLog.open(o.events, std::ios::binary | std::ios::trunc);
        if (!eventLog) {
            std::cerr << "battle: cannot write " << o.events << "\n";
            return 2;
        }
    }
    Result r;
    return playBattle(o, workFolder, r);
}
