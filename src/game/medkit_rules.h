#pragma once
// What the medi-kit window shows and allows, apart from drawing: the patient's lines, a body
// part's label and colouring, a function's uses left and why it cannot be used now.

#include <string>

class Entity;
class SpecialAbilityData;
struct BodyPartData;

std::string medkitStatusText(const Entity& patient);
std::string medkitHealthText(const Entity& patient);
std::string medkitMoraleText(const Entity& patient);

/// " a] Head" with the wound count, when there are wounds, right-aligned two cells before the
/// end of a line `width` wide.
std::string medkitPartLabel(int index, const std::string& name, int wounds, int width);
/// The particle that colours a part line: "A_CMedPart_NoCrit" for a part that takes no wounds,
/// "" for an unwounded part (its glyphs turn green), else "A_CMedPart_" + level + "Crit" with the
/// level 1, 2 or 3 (three and more wounds).
std::string medkitPartParticle(const BodyPartData& part, int wounds);
/// The highlight of a chosen part by its level: "A_Highlight_" + level + "Crit".
std::string medkitHighlightParticle(int wounds);

/// -1 (unlimited) without a COUNT condition, else its value less the uses made, at least 0
/// (below is logged).
int medkitUsesLeft(const SpecialAbilityData& ability, int useCount);

/// Why a function cannot be used now (0: it can): 1 not enough time, 2 no use left, and for a
/// healing function 3 no wound on the patient, 4 no part chosen and not exactly one wounded part.
int medkitFunctionCode(const SpecialAbilityData& ability, const Entity& user, int timeCost, int usesLeft,
                       const Entity& patient, bool partChosen);
/// The interface message of a code 1 to 4; -1 for none.
int medkitCodeMessage(int code);
/// The index of the only wounded body part; -1 when none or more than one is wounded.
int singleWoundedPart(const Entity& patient);
/// The first effect of a function, or -1 when it has none.
int firstEffectType(const SpecialAbilityData& ability);
