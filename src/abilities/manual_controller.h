#pragma once
// The player's use of abilities by hand, without any drawing: what the selection command
// offers (the item in use's abilities, the unit's casts, a manipulation's or a medi-kit's),
// the choice, aiming at a cell and the confirmation, with what the interface should show at
// each step (a message, the abilities window and its lines, the cells of an area). The map
// view and the windows only draw what it answers and forward the player's keys.

#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class Item;
class Prop;
class SpecialAbility;
class SpecialAbilities;
class SpecialAbilityData;

/// Why the player may not use an offered ability (0: it may).
enum saUseValidityType : int {
    SA_VALID,
    SA_USE_CONDITIONS_FAILED,
    SA_USE_NO_FREE_HAND,     ///< an item in use, a two-handed ability and no hand free
    SA_USE_MANIP_TWO_HANDS,  ///< a two-handed manipulation with fewer than two hands free
    SA_USE_NO_HAND,          ///< no item in use, a two-handed ability and no hand free
    SA_USE_NOT_ENOUGH_TIME,
    SA_USE_NOT_ENOUGH_STAMINA,
};

/// The use validity of an ability for the user (codes 2 to 6 in their order; 1 when its trigger
/// conditions failed).
int saUseValidity(Handle<Entity> user, Handle<Item> itemInUse, const SpecialAbilityData& ability,
                  bool conditionsFailed, bool manipulation);

/// An interface message to show: its index (-1 none) and the text it names.
struct UseMessage {
    int index = -1;
    std::string text;
};

class ManualUse {
public:
    /// One offered ability.
    struct Candidate {
        const SpecialAbilityData* data = nullptr;
        SpecialAbility* instance = nullptr;
        int validity = SA_VALID;
        std::string text;  ///< the message text of its record
    };
    enum class Window { NONE, ABILITIES, MEDKIT };
    enum class Stage { IDLE, OFFERED, AIMING, AIMING_DESTINATION, DONE };

    /// The selection command: the item in use's abilities (its medi-kit abilities first), else
    /// the unit's casts. False, with a message, when there is nothing to offer or nothing usable.
    bool offer(Handle<Entity> user, Handle<Item> itemInUse);
    /// A manipulation without an item: the first prop in the user's cells, else in front of it,
    /// else the first unit in front of it that has such abilities.
    bool offerManipulation(Handle<Entity> user);
    /// Picks the k-th line of the abilities window.
    bool pick(size_t line);
    /// The cell the player points at; answers the code of the target (-1 fine).
    int aim(const Pos3D& cell);
    /// The destination a controlled ability's first effect moves its objects to; answers its code
    /// (-1 fine; -2 refused without a message).
    int aimDestination(const Pos3D& cell);
    /// Confirms the aimed cell, or the destination; true when the ability was used.
    bool confirm();
    /// Whether a confirmation now would use the ability (its effects run and may open a window):
    /// not when it would be refused, nor when a controlled ability's destination comes next.
    bool confirmUses() const;
    /// The medi-kit window's choice: the k-th of medikitFunctions() on the body part.
    bool useMedikitFunction(size_t function, const struct BodyPartData* bodyPart);
    /// The same with a function as medikitFunctions() listed it (the list may have changed since).
    bool useMedikitFunction(const Candidate& function, const struct BodyPartData* bodyPart);
    /// A medi-kit window opened by other means than a use: the user treats the patient.
    void openMedikit(Handle<Entity> user, Handle<Entity> patient, Handle<Item> mediKit);
    /// The medi-kit's functions whose conditions pass now, in the kit's order.
    std::vector<Candidate> medikitFunctions();
    Handle<Entity> user() const { return user_; }
    Handle<Item> itemInUse() const { return itemInUse_; }

    Stage stage() const { return stage_; }
    Window window() const { return window_; }
    /// What the abilities window lists.
    const std::vector<Candidate>& lines() const { return lines_; }
    const std::vector<Candidate>& candidates() const { return candidates_; }
    /// The last message to show; cleared by each step.
    const UseMessage& message() const { return message_; }
    /// The cells of the aimed area that the ability acts on.
    const std::vector<Pos3D>& area() const { return area_; }
    Handle<Entity> patient() const { return patient_; }
    /// The chosen ability, or the one whose use validity refused the offer.
    const Candidate& chosen() const { return chosen_; }
    /// The use validity that refused the last step (SA_VALID when none did).
    int refusal() const { return refusal_; }
    /// What a manipulation works on: a prop or a unit (null outside a manipulation).
    Handle<Prop> manipulatedProp() const { return manipulatedProp_; }
    Handle<Entity> manipulatedEntity() const { return manipulatedEntity_; }

private:
    void reset(Handle<Entity> user, Handle<Item> itemInUse);
    void collect(SpecialAbilities& holder, const std::vector<int>& types, const std::string& text,
                 bool manipulation);
    /// The SELECT rule over the candidates: a choice at once, or the window.
    bool select();
    bool choose(const Candidate& c);
    void show(int code);
    void useReflex();
    /// The REFLEX targets taken from the user; false, with a message, when there are none.
    bool reflexTargets(std::vector<Pos3D>& targets, Handle<Item>& item);
    /// Applies the chosen ability to its targets (the aimed cell, its area, or the user's own
    /// targets), then what follows a use.
    void useOnTargets();
    void useManipulation();
    void useMedikit();
    /// Applies the ability to the targets (only the first charged and announced when `area`).
    void apply(const std::vector<Pos3D>& targets, Handle<Item> item, bool area);
    /// SA_NAME, the user's cast and used events, then the use limits.
    void afterUse(bool announce);
    /// Marks the chosen instance used, if its holder still holds it.
    void markUsed();
    SpecialAbility* findInstance() const;

    Stage stage_ = Stage::IDLE;
    Window window_ = Window::NONE;
    Handle<Entity> user_;
    Handle<Item> itemInUse_;
    Handle<Prop> manipulatedProp_;
    Handle<Entity> manipulatedEntity_;
    Handle<Entity> patient_;
    // The holder of the offered abilities: one of the three.
    Handle<Entity> holderEntity_;
    Handle<Prop> holderProp_;
    Handle<Item> holderItem_;
    bool manipulation_ = false;
    std::vector<Candidate> candidates_;
    std::vector<Candidate> lines_;
    Candidate chosen_;
    UseMessage message_;
    std::vector<Pos3D> area_;
    Pos3D target_;
    Pos3D destination_;
    bool destinationChosen_ = false;
    int code_ = -1;
    int refusal_ = SA_VALID;
};
