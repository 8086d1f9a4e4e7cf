#pragma once
// Body parts (where a part sits, what a wound there costs, the slots it carries) and anatomies
// (the named lists of body parts that races and armours refer to).

#include <memory>
#include <string>
#include <vector>

#include "toolkit/compendium.h"

struct InvSlotData;

struct BodyPartData {
    int id = 0;
    std::string tag;
    std::string name;
    int orientation = 0;
    /// Hit points lost per wound each turn; 0: the part takes no critical wounds.
    int bleeding = 0;
    int accuracyPenalty = 0;
    /// The accuracy penalty counts for one-handed weapons only when held in this part's slots.
    bool handSpecific = false;
    int tuPenalty = 0;
    int staminaPenalty = 0;
    /// BODY slots, in file order.
    std::vector<const InvSlotData*> slots;
};

struct AnatomyData {
    int id = 0;
    std::string tag;
    std::string name;
    /// A part may be listed more than once.
    std::vector<const BodyPartData*> bodyParts;
};

extern Compendium<BodyPartData> bodyPartCompendium;
extern Compendium<AnatomyData> anatomyCompendium;
