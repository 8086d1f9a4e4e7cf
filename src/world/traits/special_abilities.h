#pragma once
// The abilities a unit, item, prop or worn armour holds. A definition (SpecialAbilityData) is
// shared by everything that has the ability; what one holder holds is an instance that counts
// its own uses. The world knows definitions only by pointer and asks battleHooks for the few
// facts it needs (id, tag, trigger type, use limits).

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "toolkit/handles.h"

class Entity;
class SpecialAbilityData;

/// The last round of an instance never used.
inline constexpr int32_t kNeverUsedRound = -999;

/// One held instance of an ability.
class SpecialAbility {
public:
    /// A new instance: no uses, created in the current round.
    explicit SpecialAbility(const SpecialAbilityData* data);
    /// The saved form; on a short read the stream fails.
    explicit SpecialAbility(std::istream& in);
    void serialize(std::ostream& out) const;

    /// Counts one use in the current round. Each E_HELD_ITEM_CONSUME trigger condition then
    /// destroys the first item in the user's hands, primary before secondary, whose display
    /// name passes it.
    void markUsed(Handle<Entity> user = Handle<Entity>());
    /// The definition's DESTROY_COUNT (or REMOVE_COUNT) is set and the uses have reached it.
    bool isDestroyCountReached() const;
    bool isRemoveCountReached() const;

    const SpecialAbilityData* data = nullptr;
    int32_t createdRound = 0;
    int32_t useCount = 0;
    int32_t lastUsedRound = kNeverUsedRound;
};

class SpecialAbilities;

/// Marks a list as existing from its construction to its destruction, under a serial number
/// no later list reuses, so that code keeping a list's address across a call that may destroy
/// its owner can tell whether it is still there (SpecialAbilities::isLive).
class HolderLiveMark {
public:
    explicit HolderLiveMark(const SpecialAbilities* list);
    ~HolderLiveMark();
    HolderLiveMark(const HolderLiveMark&) = delete;
    HolderLiveMark& operator=(const HolderLiveMark&) = delete;
    uint64_t getSerial() const { return serial; }

private:
    const SpecialAbilities* list;
    uint64_t serial;
};

/// The instances of one holder, in the order they were added.
class SpecialAbilities {
public:
    /// Empty, stamped with the current round.
    SpecialAbilities();
    /// One instance per definition, in order.
    explicit SpecialAbilities(const std::vector<SpecialAbilityData*>& definitions);
    /// The saved form; a damaged form fails the stream and leaves the list empty.
    explicit SpecialAbilities(std::istream& in);
    ~SpecialAbilities();
    SpecialAbilities(const SpecialAbilities&) = delete;
    SpecialAbilities& operator=(const SpecialAbilities&) = delete;
    void serialize(std::ostream& out) const;

    int32_t getRoundStamp() const { return roundStamp; }

    bool hasAbility(const SpecialAbilityData* data) const;
    /// Instances whose definition has this id.
    int countAbility(int id) const;
    bool hasTriggerType(int triggerType) const;
    /// Holds a trigger of the PROP_NEW_ROUND family (the battle's round walk lists such props).
    bool hasPropRoundTrigger() const;
    bool hasItemRoundTrigger() const;

    void addAbility(const SpecialAbilityData* data);
    void addAbilities(const std::vector<SpecialAbilityData*>& definitions);
    /// Moves every instance of `other` here, before the own ones when atFront; `other` is left
    /// empty and the instances keep their counts.
    void takeAbilities(SpecialAbilities& other, bool atFront);
    /// Deletes the instances of this definition, or only the first found.
    void removeAbilities(const SpecialAbilityData* data, bool firstOnly);
    /// Deletes this instance; true when the list is empty now. Not held: ERROR, false.
    bool removeAbility(const SpecialAbility* instance);
    /// Moves the instances of the listed definitions into a new list in `slot` (taking armour
    /// off gives its abilities back to the armour item), no more of a definition than the list
    /// names it (the first ones held, with their counts), so that the wearer keeps those it had
    /// of its own; true when this list is left empty. A slot that already holds a list: ERROR,
    /// nothing moves, false.
    bool transferAbilities(const std::vector<SpecialAbilityData*>& definitions,
                           std::unique_ptr<SpecialAbilities>& slot);

    /// A number that names this list alone for the whole program.
    uint64_t getSerial() const { return liveMark.getSerial(); }
    /// Whether the list at that address with that serial still exists; the address is never
    /// read through.
    static bool isLive(const SpecialAbilities* list, uint64_t serial);

    const std::vector<std::unique_ptr<SpecialAbility>>& getAbilities() const { return abilities; }
    bool empty() const { return abilities.empty(); }
    size_t size() const { return abilities.size(); }

private:
    /// Recomputes the trigger-type mask after a change.
    void updateMask();

    std::vector<std::unique_ptr<SpecialAbility>> abilities;
    int32_t roundStamp = 0;
    /// Bit t set when some instance has trigger type t (t below 128).
    uint64_t triggerMask[2] = {0, 0};
    HolderLiveMark liveMark{this};
};

/// What a unit's, an item's and a prop's removeSpecialAbility do with their own list: the
/// instance goes, and the list with it when that leaves it empty. A holder without a list: ERROR
/// "No special abilities" at `place`.
void removeHeldAbility(std::unique_ptr<SpecialAbilities>& list, const SpecialAbility* instance,
                       const char* place);

/// A definition in a saved form: a presence byte, then its id and its tag.
void writeAbilityRef(std::ostream& out, const SpecialAbilityData* data);
/// The definition a saved reference names, null when none was stored; a tag the definitions
/// lack is noted in missingDataObjects. False (stream failed) on a short read or a damaged tag,
/// as readCompendiumRef.
bool readAbilityRef(std::istream& in, const SpecialAbilityData*& data);

/// The current battle round, 0 without a battle.
int currentBattleRound();
