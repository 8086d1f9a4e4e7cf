/*
 * Holds the shared values through which events, manual uses and ability runs reach conditions and
 * effects, and saves the mutations still pending. The values are plain globals, so a reader sees
 * whatever was written last. Writing and reading the pending list must keep the same field order.
 */
#include "world/trigger_context.h"

#include <algorithm>

#include "toolkit/savestream.h"
#include "world/traits/special_abilities.h"

SaTriggerContext saTriggerContext;
TriggeredAbilityList saPendingMutations;
std::vector<int> appliedEffectTypes;
size_t lastRunEffectsBegin = 0;
SaTarget saTarget;

// With a begin of 3 and the entries 4, 4, 9, 7 only the 7 is searched, so asking for 9 gives
// false. Should the list have become shorter than the begin, the clamp leaves an empty range.
bool lastRunApplied(int effectType) {
    const size_t begin = std::min(lastRunEffectsBegin, appliedEffectTypes.size());
    return std::find(appliedEffectTypes.begin() + static_cast<std::ptrdiff_t>(begin),
                     appliedEffectTypes.end(), effectType) != appliedEffectTypes.end();
}

void clearSaTargetBodyPart() {
    saTarget.bodyPart = nullptr;
}

void writePendingMutations(std::ostream& out) {
    writeLE32(out, static_cast<uint32_t>(saPendingMutations.size()));
    for (const auto& m : saPendingMutations) {
        writeAbilityRef(out, m->data);
        m->actor.serialize(out);
        m->mutationTarget.serialize(out);
    }
}

bool readPendingMutations(std::istream& in) {
    uint32_t count;
    if (!readLE32(in, count)) return failRead(in);
    if (count > kMaxSavedCount)
        return refuseSaved(
            in, std::to_string(count) + " pending mutations, at most " + std::to_string(kMaxSavedCount));
    // Filled aside, so a record that fails halfway costs none of the mutations already waiting.
    TriggeredAbilityList read;
    for (uint32_t i = 0; i < count; ++i) {
        auto m = std::make_unique<TriggeredAbility>();
        if (!readAbilityRef(in, m->data) || !m->actor.unserialize(in) || !m->mutationTarget.unserialize(in))
            return failRead(in);
        read.push_back(std::move(m));
    }
    saPendingMutations = std::move(read);
    return true;
}
