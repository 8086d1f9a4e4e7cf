#include "world/trigger_context.h"

SaTriggerContext saTriggerContext;
TriggeredAbilityList saPendingMutations;
std::vector<int> appliedEffectTypes;
SaTarget saTarget;

void clearSaTargetBodyPart() {
    saTarget.bodyPart = nullptr;
}
