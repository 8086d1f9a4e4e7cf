#pragma once
// A side of the battle: its members and the acting one, what it sees (a per-cell count of the
// members seeing each cell, the cells it ever saw, the enemies it spotted and how long ago),
// its members' turns and the leadership rules of morale. The faction manager owns it; the
// battle keeps the handles in turn order, and a faction's id is its index there. A faction
// with an AI driver is played by the computer.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/color.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

class Cell;
class Entity;
class FactionAIDriver;

/// Morale gain and loss in percent by rankType of the best-ranked conscious member.
extern const int leadershipBonuses[7];
/// How much heavier a death weighs on morale, by the dead unit's rankType.
extern const double deathLossFactors[7];

class Faction {
public:
    /// Empty lists, actor 0, no driver; the view counts (and, when asked, the explored cells)
    /// at the size of the battle's map, cleared.
    Faction(int id, int kind, const XColor& colour, bool ignoresMorale, int killMoraleType,
            bool withExploredMap);
    /// The saved form; a damaged one (lists of different lengths, an actor outside the members,
    /// grids of other sizes, a driver in the middle of a turn) fails the stream.
    explicit Faction(std::istream& in);
    ~Faction();
    Faction(const Faction&) = delete;
    Faction& operator=(const Faction&) = delete;
    void serialize(std::ostream& out) const;

    Handle<Faction> getHandle() const { return handle; }
    void setHandle(Handle<Faction> h) { handle = h; }
    /// Index in the battle's turn order and alliance table.
    int getId() const { return id; }
    /// Index into factionNames.
    int getKind() const { return kind; }
    const XColor& getColor() const { return colour; }
    /// Wounds and deaths leave the members' morale alone.
    bool ignoresMorale() const { return ignoreMorale; }
    /// 0 a kill changes nothing, 1 the killer gains morale, 2 it loses some.
    int getKillMoraleType() const { return killMoraleType; }

    // ---- Members and the acting unit.
    const std::vector<Handle<Entity>>& getMembers() const { return members; }
    /// 1 for members finished with this turn, by member index.
    const std::vector<int32_t>& getDoneFlags() const { return doneFlags; }
    /// Joins the unit (not done). Unless quiet its view and every faction's vision are
    /// computed at once and a change of its light marks the carried-light layer.
    void addMember(Handle<Entity> entity, bool quiet);
    /// FATAL for a null handle or a unit that is no member.
    void removeMember(Handle<Entity> entity);
    /// Null with no actor (and with no members, which also clears the actor).
    Handle<Entity> getActor();
    int getActorIndex() const { return actor; }
    /// FATAL for a unit that is no member or is unconscious.
    void setActor(Handle<Entity> entity);
    void clearActor() { actor = -1; }
    /// The next member after the actor, cyclically, neither done nor unconscious; null when
    /// none but the actor qualifies.
    Handle<Entity> findNextActor() const;
    Handle<Entity> findPrevActor() const;
    /// Makes the found member the actor, first marking the current one done when asked;
    /// false, changing nothing, when there is none.
    bool selectNextActor(bool markDone);
    bool selectPrevActor(bool markDone);
    void setAIDriver(std::unique_ptr<FactionAIDriver> driver);
    FactionAIDriver* getAIDriver() const { return aiDriver.get(); }
    bool isAIControlled() const { return aiDriver != nullptr; }

    // ---- Sides and sight.
    bool isHostileTo(Handle<Faction> other) const;
    /// Explored by a member, or everything when the faction keeps no explored cells.
    bool canSee(int x, int y, int z) const;
    bool canSee(const Pos3D& p) const { return canSee(p.x, p.y, p.z); }
    /// A member sees the cell now.
    bool wasSeenAt(int x, int y, int z) const;
    bool wasSeenAtPos(const Pos3D& p) const { return wasSeenAt(p.x, p.y, p.z); }
    Matrix3D<int32_t>& getViewCounts() { return viewCounts; }
    const Matrix3D<int32_t>& getViewCounts() const { return viewCounts; }
    /// Null when every cell counts as explored.
    Matrix3D<uint8_t>* getExploredMap() const { return exploredMap.get(); }
    const std::vector<Handle<Entity>>& getSpotted() const { return spotted; }
    /// Turns since each spotted unit was last seen, parallel to getSpotted.
    const std::vector<int32_t>& getSpottedCounters() const { return spottedAge; }
    const std::vector<int32_t>& getSpottedInSight() const { return spottedInSight; }
    bool hasSpotted(Handle<Entity> entity) const;
    /// Spotted and seen during the current turn.
    bool isSpottedNew(Handle<Entity> entity) const;
    /// Spotted and in sight now.
    bool isSpottedFlagged(Handle<Entity> entity) const;
    /// isSpottedNew for the faction whose turn it is, isSpottedFlagged for the others.
    bool seesEntity(Handle<Entity> entity) const;
    /// Appends the spotted units seesEntity accepts, in spotted order.
    void getVisibleSpotted(std::vector<Handle<Entity>>& list) const;
    /// The unit in the cell becomes spotted now (not in sight until the next vision update).
    void spotEntityInCell(const Cell& cell);
    void forgetSpotted(Handle<Entity> entity);
    /// The distance from the viewer's centre to the nearest hostile, conscious unit spotted this
    /// turn that the viewer sees; 9999 when none.
    int getNearestVisibleHostile(const Entity& viewer, Handle<Entity>* nearest = nullptr) const;
    /// The horizontal distance from the point to the nearest conscious member whose centre lies
    /// within levelRange levels; the search ends at the first one within stopAt. 9999 when none.
    int getNearestConsciousMember(const Pos3D& p, int stopAt, int levelRange,
                                  int* levelDifference = nullptr) const;
    /// Every member's view, not yet counted (the set-up).
    void updateMembersFOV();
    /// Every member's view recounted, then the spotted lists.
    void refreshVision();
    /// Forgets the explored cells (everything counts as explored) and counts every cell seen once
    /// more.
    void resetVision();
    /// Brings the spotted lists up to date with what the members see; with showLabels a player
    /// faction's new sightings are labelled on the map. True when a hostile unit was newly seen.
    bool updateSpotted(bool showLabels);

    // ---- Morale.
    /// The largest bonus among the ranks of the conscious members.
    int getLeadershipBonus() const;
    int scaleMoraleGain(int n) const;
    int scaleMoraleLoss(int n) const;
    /// A member of that rank died: every conscious member loses morale by its bravery.
    void applyDeathMoraleLoss(int rank);
    void raiseMorale(int amount);

    // ---- Turns.
    /// Starts every member's turn; the first that can act becomes the actor. True when any can.
    bool newTurn();
    void endTurn();
    /// One step of the computer's turn.
    void runAITurn();

private:
    friend class FactionAIDriver;

    /// Index of the unit in members, -1 when absent.
    int memberIndex(Handle<Entity> entity) const;
    int spottedIndex(Handle<Entity> entity) const;
    /// Members that may act: not done and conscious.
    bool canAct(size_t index) const;
    /// The player's organisation counts every species it sees that is no human or tank.
    void countSpeciesIdentified() const;
    bool unserialize(std::istream& in);
    /// The flags, ages and counts of a read form lie where play can bring them; false (the
    /// record refused, the field named) otherwise.
    bool savedNumbersFit(std::istream& in) const;

    Handle<Faction> handle;
    int32_t id = 0;
    int32_t kind = 0;
    XColor colour;
    bool ignoreMorale = false;
    int32_t killMoraleType = 0;
    std::vector<Handle<Entity>> members;
    std::vector<int32_t> doneFlags;
    int32_t actor = 0;
    std::unique_ptr<Matrix3D<uint8_t>> exploredMap;
    Matrix3D<int32_t> viewCounts;
    std::vector<Handle<Entity>> spotted;
    std::vector<int32_t> spottedAge;
    std::vector<int32_t> spottedInSight;
    std::unique_ptr<FactionAIDriver> aiDriver;
    /// Set while the first round's turn start brings the spotted lists up to date.
    bool quietSightedAgain_ = false;
};
