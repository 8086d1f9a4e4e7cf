/*
 * Keeps the ability instances of one holder: their use counts, their saved form and the moves
 * between holders. Facts about a definition come through battleHooks, and a hook that is not set
 * counts as "no such fact" rather than as an error. Each change to a list ends by rebuilding its
 * trigger mask, from which hasTriggerType answers without visiting the instances. A separate
 * register of living lists, keyed by address and serial, lets code that ran something destructive
 * ask whether its list survived. Loading builds everything in locals and takes it over only once
 * all of it has passed.
 */
#include "world/traits/special_abilities.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/saved_numbers.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"

namespace {

/// Most instances one saved list may hold; far more than any holder gathers in play.
constexpr uint32_t kMaxSavedInstances = 4096;

// A null definition or an unset hook gives SA_TRIGGER_COUNT, which belongs to neither of the round
// families below.
int triggerTypeOf(const SpecialAbilityData* data) {
    if (!data || !battleHooks.abilityTriggerType) return SA_TRIGGER_COUNT;
    return battleHooks.abilityTriggerType(*data);
}

bool isPropRoundTrigger(int t) {
    return t == SA_TRIGGER_PROP_NEW_ROUND || t == SA_TRIGGER_PROP_NEW_RND_E ||
           t == SA_TRIGGER_PROP_NEW_RND_P || t == SA_TRIGGER_PROP_NEW_RND_I || t == SA_TRIGGER_PROP_NEW_RND_C;
}

bool isItemRoundTrigger(int t) {
    return t == SA_TRIGGER_ITEM_NEW_ROUND || t == SA_TRIGGER_ITEM_NEW_RND_E ||
           t == SA_TRIGGER_ITEM_NEW_RND_P || t == SA_TRIGGER_ITEM_NEW_RND_I || t == SA_TRIGGER_ITEM_NEW_RND_C;
}

/// The lists that exist, with their serials. Never destroyed: lists owned by globals end
/// after every function-local static.
std::unordered_map<const SpecialAbilities*, uint64_t>& liveLists() {
    static auto* lists = new std::unordered_map<const SpecialAbilities*, uint64_t>;
    return *lists;
}

// Raised before each use, so the first list gets 1 and serial 0 names no list.
uint64_t lastListSerial = 0;

}  // namespace

// The mark is the last member of SpecialAbilities, so it is built after the instances' vector and
// destroyed before it: while the instances are being deleted, the list already counts as gone.
HolderLiveMark::HolderLiveMark(const SpecialAbilities* l) : list(l), serial(++lastListSerial) {
    liveLists()[list] = serial;
}

HolderLiveMark::~HolderLiveMark() {
    liveLists().erase(list);
}

// The address alone would not do, since a new list may be built where an old one was freed. If
// list 5 is destroyed and list 6 takes its address, asking with serial 5 finds the entry but gives
// false.
bool SpecialAbilities::isLive(const SpecialAbilities* list, uint64_t serial) {
    const auto found = liveLists().find(list);
    return found != liveLists().end() && found->second == serial;
}

int currentBattleRound() {
    return battleScape ? battleScape->getRound() : 0;
}

SpecialAbility::SpecialAbility(const SpecialAbilityData* d) : data(d), createdRound(currentBattleRound()) {}

void writeAbilityRef(std::ostream& out, const SpecialAbilityData* data) {
    writeBinary(out, data != nullptr);
    if (!data) return;
    // Without the hooks an id of 0 and an empty tag are written, so the record keeps the same
    // shape.
    writeLE32(out, static_cast<int32_t>(battleHooks.abilityId ? battleHooks.abilityId(*data) : 0));
    writeString(out, battleHooks.abilityTag ? battleHooks.abilityTag(*data) : std::string());
}

bool readAbilityRef(std::istream& in, const SpecialAbilityData*& data) {
    if (battleHooks.readAbilityRef) return battleHooks.readAbilityRef(in, data);
    // With no definitions at all the save cannot be played here either.
    data = nullptr;
    return readRefToNoRecord(in);
}

// A constructor cannot return failure, so the caller must look at the stream afterwards. The
// fields are set only after every check, so a refused record keeps the defaults: no definition, no
// uses, never used.
SpecialAbility::SpecialAbility(std::istream& in) {
    const SpecialAbilityData* definition;
    int32_t created, uses, lastUsed;
    if (!readAbilityRef(in, definition) || !readLE32(in, created) || !readLE32(in, uses) ||
        !readLE32(in, lastUsed)) {
        failRead(in);
        return;
    }
    // Rounds are stamped as they pass; -999 is an instance never used.
    if (!savedNumberWithin(in, "ability created in round", created, 0, kMaxSavedRound) ||
        !savedNumberWithin(in, "ability uses", uses, 0, kMaxSavedUses) ||
        !savedNumberWithin(in, "ability last used in round", lastUsed, kNeverUsedRound, kMaxSavedRound))
        return;
    data = definition;
    createdRound = created;
    useCount = uses;
    lastUsedRound = lastUsed;
}

void SpecialAbility::serialize(std::ostream& out) const {
    writeAbilityRef(out, data);
    writeLE32(out, createdRound);
    writeLE32(out, useCount);
    writeLE32(out, lastUsedRound);
}

// The use is counted and stamped first, while this instance is certain to exist; only then are
// items destroyed.
void SpecialAbility::markUsed(Handle<Entity> user) {
    ++useCount;
    lastUsedRound = currentBattleRound();
    // A consumed item may be the holder of this instance: once it is destroyed, nothing of
    // `this` may be read again, so the loop works from a copy of the definition.
    const SpecialAbilityData* const definition = data;
    if (!definition || !battleHooks.abilityConsumeCount || !battleHooks.abilityConsumes) return;
    const int count = battleHooks.abilityConsumeCount(*definition);
    for (int k = 0; k < count; ++k) {
        // The user is asked again for every condition: destroying an item may change the unit.
        for (int hand : {1, 2}) {
            // Without a unit behind the handle no item is found, and the use is counted but
            // nothing is consumed.
            const Entity* unit = user.get();
            Item* item = unit ? unit->getHeldItem(hand).get() : nullptr;
            if (item && battleHooks.abilityConsumes(*definition, k, item->getName())) {
                item->destroy();
                // Leaves the loop over the hands only: one condition costs at most one item, and
                // hand 2 is tried only when hand 1 held nothing that passed.
                break;
            }
        }
    }
}

// A limit of 0, also the answer without a definition or hook, means no limit. With a limit of 3
// the third use reaches it, and it stays reached after that.
bool SpecialAbility::isDestroyCountReached() const {
    const int limit = data && battleHooks.abilityDestroyCount ? battleHooks.abilityDestroyCount(*data) : 0;
    return limit != 0 && useCount >= limit;
}

// The same test against a limit of its own, so an instance may reach one and not the other.
bool SpecialAbility::isRemoveCountReached() const {
    const int limit = data && battleHooks.abilityRemoveCount ? battleHooks.abilityRemoveCount(*data) : 0;
    return limit != 0 && useCount >= limit;
}

SpecialAbilities::SpecialAbilities() : roundStamp(currentBattleRound()) {}

SpecialAbilities::SpecialAbilities(const std::vector<SpecialAbilityData*>& definitions)
    : roundStamp(currentBattleRound()) {
    addAbilities(definitions);
}

SpecialAbilities::SpecialAbilities(std::istream& in) {
    uint32_t count;
    if (!readLE32(in, count)) {
        failRead(in);
        return;
    }
    if (count > kMaxSavedInstances) {
        refuseSaved(
            in, std::to_string(count) + " special abilities, at most " + std::to_string(kMaxSavedInstances));
        return;
    }
    std::vector<std::unique_ptr<SpecialAbility>> read;
    for (uint32_t i = 0; i < count; ++i) {
        auto instance = std::make_unique<SpecialAbility>(in);
        // The instance reports a bad record only through the stream; leaving here drops those read
        // so far and keeps the list empty.
        if (!in.good()) return;
        read.push_back(std::move(instance));
    }
    int32_t stamp;
    if (!readLE32(in, stamp)) {
        failRead(in);
        return;
    }
    if (!savedNumberWithin(in, "abilities' round stamp", stamp, 0, kMaxSavedRound)) return;
    abilities = std::move(read);
    roundStamp = stamp;
    // The mask is not saved, so it has to be rebuilt from the definitions just read.
    updateMask();
}

SpecialAbilities::~SpecialAbilities() = default;

void SpecialAbilities::serialize(std::ostream& out) const {
    writeLE32(out, static_cast<uint32_t>(abilities.size()));
    for (const auto& a : abilities) a->serialize(out);
    writeLE32(out, roundStamp);
}

// Compares definitions by address, whereas countAbility compares ids.
bool SpecialAbilities::hasAbility(const SpecialAbilityData* data) const {
    return std::any_of(abilities.begin(), abilities.end(), [&](const auto& a) { return a->data == data; });
}

int SpecialAbilities::countAbility(int id) const {
    if (!battleHooks.abilityId) return 0;
    return static_cast<int>(std::count_if(abilities.begin(), abilities.end(), [&](const auto& a) {
        return a->data && battleHooks.abilityId(*a->data) == id;
    }));
}

// Type 70 is bit 6 of word 1. The range test keeps the index within the two words; a type beyond
// them has no bit and gives false.
bool SpecialAbilities::hasTriggerType(int triggerType) const {
    if (triggerType < 0 || triggerType >= 128) return false;
    return (triggerMask[triggerType / 64] >> (triggerType % 64)) & 1u;
}

bool SpecialAbilities::hasPropRoundTrigger() const {
    return std::any_of(abilities.begin(), abilities.end(),
                       [](const auto& a) { return isPropRoundTrigger(triggerTypeOf(a->data)); });
}

bool SpecialAbilities::hasItemRoundTrigger() const {
    return std::any_of(abilities.begin(), abilities.end(),
                       [](const auto& a) { return isItemRoundTrigger(triggerTypeOf(a->data)); });
}

void SpecialAbilities::addAbility(const SpecialAbilityData* data) {
    abilities.push_back(std::make_unique<SpecialAbility>(data));
    updateMask();
}

void SpecialAbilities::addAbilities(const std::vector<SpecialAbilityData*>& definitions) {
    for (const SpecialAbilityData* d : definitions) abilities.push_back(std::make_unique<SpecialAbility>(d));
    updateMask();
}

// With a, b in the other list and c here, the result is a, b, c at the front and c, a, b
// otherwise. Handing a list to itself must do nothing, or the clear below would delete all its
// instances.
void SpecialAbilities::takeAbilities(SpecialAbilities& other, bool atFront) {
    if (&other == this) return;
    auto at = atFront ? abilities.begin() : abilities.end();
    abilities.insert(at, std::make_move_iterator(other.abilities.begin()),
                     std::make_move_iterator(other.abilities.end()));
    // The moved entries are still there as null pointers, and updateMask would read through them,
    // so they go first.
    other.abilities.clear();
    other.updateMask();
    updateMask();
}

void SpecialAbilities::removeAbilities(const SpecialAbilityData* data, bool firstOnly) {
    for (auto it = abilities.begin(); it != abilities.end();) {
        if ((*it)->data == data) {
            // erase gives the entry after the removed one, so the loop must not step on again here
            // or it would skip that neighbour.
            it = abilities.erase(it);
            if (firstOnly) break;
        } else {
            ++it;
        }
    }
    updateMask();
}

// Finds the instance by address and deletes it, so the caller's pointer is dead afterwards. An
// instance that is not held gives false even if the list is empty.
bool SpecialAbilities::removeAbility(const SpecialAbility* instance) {
    auto it =
        std::find_if(abilities.begin(), abilities.end(), [&](const auto& a) { return a.get() == instance; });
    if (it == abilities.end()) {
        logError("Ability not found", "SpecialAbilities::removeAbility()");
        return false;
    }
    abilities.erase(it);
    updateMask();
    return abilities.empty();
}

void removeHeldAbility(std::unique_ptr<SpecialAbilities>& list, const SpecialAbility* instance,
                       const char* place) {
    if (!list) {
        logError("No special abilities", place);
        return;
    }
    // This may destroy the list itself; code that kept its address must ask isLive before using it
    // again.
    if (list->removeAbility(instance)) list.reset();
}

bool SpecialAbilities::transferAbilities(const std::vector<SpecialAbilityData*>& definitions,
                                         std::unique_ptr<SpecialAbilities>& slot) {
    if (slot) {
        logError("returning SA to an armor that already has some (expected NULL)",
                 "SpecialAbilities::transferAbilities()");
        return false;
    }
    // How many instances of each definition the armour brought: no more go back to it.
    std::map<const SpecialAbilityData*, int> remaining;
    // For definitions A, A, B and held A1, A2, A3, B1 the counts are A 2 and B 1. The first A
    // moves A1 and A2, the second finds its count at 0, B moves B1, and A3 stays with the wearer.
    for (const SpecialAbilityData* d : definitions) ++remaining[d];
    for (const SpecialAbilityData* d : definitions) {
        for (auto it = abilities.begin(); it != abilities.end() && remaining[d] > 0;) {
            if ((*it)->data != d) {
                ++it;
                continue;
            }
            // Made only when something moves, so the slot stays null when no definition matches.
            if (!slot) slot = std::make_unique<SpecialAbilities>();
            slot->abilities.push_back(std::move(*it));
            // The instance already belongs to the new list; only the emptied pointer is erased.
            it = abilities.erase(it);
            --remaining[d];
        }
    }
    if (slot) slot->updateMask();
    updateMask();
    return abilities.empty();
}

// Starts from zero because a removed instance's type may still be held by another, so its bit
// cannot simply be cleared.
void SpecialAbilities::updateMask() {
    triggerMask[0] = triggerMask[1] = 0;
    for (const auto& a : abilities) {
        const int t = triggerTypeOf(a->data);
        if (t >= 0 && t < 128) triggerMask[t / 64] |= uint64_t{1} << (t % 64);
    }
}
