/*
 * Defines the shared trigger context and target, and can clear the target's body part alone.
 */
#include "abilities/trigger_context.h"

SaTriggerContext saTriggerContext;
SaTarget saTarget;

void clearSaTargetBodyPart() { saTarget.bodyPart = nullptr; }
