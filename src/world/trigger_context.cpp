#include "world/trigger_context.h"

#include "toolkit/savestream.h"
#include "world/special_abilities.h"

SaTriggerContext saTriggerContext;
TriggeredAbilityList saPendingMutations;
std::vector<int> appliedEffectTypes;
SaTarget saTarget;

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
    if (!readLE32(in, count) || count > kMaxSavedCount) return failRead(in);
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
