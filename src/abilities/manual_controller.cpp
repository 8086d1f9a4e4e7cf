/*
 * Carries one player-started use of an ability from its offer to its effects. The offer methods
 * collect the abilities of one holder as candidates with a validity code, and select() either
 * fills the list for pick() or goes straight to choose(). From there a use runs at once or waits
 * in an aiming stage, where aim() and aimDestination() leave their verdict in code_ and confirm()
 * acts on it, -1 meaning accepted. These steps share the object's fields, so they must run in that
 * order, and a new offer wipes them. A medikit takes its own path: finding a patient opens a
 * window, whose functions are then used one at a time.
 */
#include "abilities/manual_controller.h"

#include <algorithm>
#include <memory>

#include "abilities/ability_run.h"
#include "abilities/manual_use.h"
#include "abilities/placement_search.h"
#include "abilities/special_ability.h"
#include "abilities/trigger_dispatch.h"
#include "abilities/use_limits.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

/// The abilities window holds at most this many lines.
constexpr size_t kWindowLines = 26;

// offer() hands these over in a single collect() call, so every candidate from an item carries the
// item's name as its text.
const std::vector<int> kUseTypes = {SA_TRIGGER_USE_ON_ENT, SA_TRIGGER_USE_ON_PROP, SA_TRIGGER_USE_ON_ITEM,
                                    SA_TRIGGER_USE_ON_CELL};
// offer() walks these one type at a time, because each ability found here is labelled with its own
// name afterwards.
const std::vector<int> kCastTypes = {SA_TRIGGER_CAST_ON_ENT, SA_TRIGGER_CAST_ON_PROP, SA_TRIGGER_CAST_ON_ITEM,
                                     SA_TRIGGER_CAST_ON_CELL};

bool isManipulation(int type) {
    return type == SA_TRIGGER_ENT_MANIP || type == SA_TRIGGER_ENT_MANIP2 || type == SA_TRIGGER_PROP_MANIP ||
           type == SA_TRIGGER_PROP_MANIP2;
}

// Looks at the first effect alone: a controlled effect further down the list brings no destination
// step. An empty list or a null first entry counts as not controlled, which lets aimDestination()
// dereference the front effect after this test.
bool controlled(const SpecialAbilityData& a) {
    return !a.effects.empty() && a.effects.front() && a.effects.front()->controlled;
}

/// The reach of an aimed ability, and the way from its target to a destination, is measured
/// across the map, rounded up: a level up or down adds nothing to it.
int acrossTheMap(const Pos3D& a, const Pos3D& b) {
    return distance(Pos2D(a.x, a.y), Pos2D(b.x, b.y));
}

// A null list gives false, so callers may pass getSpecialAbilities() unchecked and dereference it
// once this has returned true.
bool holdsType(const SpecialAbilities* list, int a, int b) {
    return list && (list->hasTriggerType(a) || list->hasTriggerType(b));
}

/// Puts the candidates in the order their holder lists its abilities (matched by tag; equal
/// places keep the order they were collected in), instead of grouped by trigger type.
void orderAsListed(std::vector<ManualUse::Candidate>& candidates, const SpecialAbilities* holder) {
    if (!holder) return;
    const auto& listed = holder->getAbilities();
    auto place = [&listed](const ManualUse::Candidate& c) {
        // The first entry with the same tag decides the place, so entries sharing a tag share a
        // place. With A, B, C listed and C, A collected, the places are 2 and 0 and the result is
        // A, C.
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i] && listed[i]->data && c.data && listed[i]->data->tag == c.data->tag) return i;
        // A candidate whose tag is not listed gets a place past the last entry and sorts behind
        // the listed ones.
        return listed.size();
    };
    // The sort has to be stable: a plain sort could swap candidates of equal place, and the line
    // numbers that pick() takes would no longer follow the collection order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&place](const ManualUse::Candidate& a, const ManualUse::Candidate& b) {
                         return place(a) < place(b);
                     });
}

}  // namespace

// The first test that fails gives the code, so the order of the tests decides which reason the
// player reads. Failed conditions come before hands, hands before time, and time before stamina.
int saUseValidity(Handle<Entity> user, Handle<Item> itemInUse, const SpecialAbilityData& a, bool failed,
                  bool manipulation) {
    if (failed) return SA_USE_CONDITIONS_FAILED;
    const Entity* unit = user.get();
    if (!unit) return SA_VALID;
    // A two-handed ability of an item needs one free hand slot besides the item, a manipulation
    // needs two, and an ability used with no item needs at least one.
    if (itemInUse.get() && a.TWOHANDED && !unit->getFreeSlotOfType(SLOT_USE_H)) return SA_USE_NO_FREE_HAND;
    if (manipulation && a.TWOHANDED && unit->countFreeSlotsOfType(SLOT_USE_H) < 2)
        return SA_USE_MANIP_TWO_HANDS;
    if (!itemInUse.get() && a.TWOHANDED && !unit->getFreeSlotOfType(SLOT_USE_H)) return SA_USE_NO_HAND;
    // Compares the cost computed for this user, not the raw TU_COST. The manipulation and medikit
    // paths deduct the result of the same call, so the check and the charge agree.
    if (a.TU_COST != 0 && !unit->hasEnoughTime(a.getTriggerUseTimeCost(user))) return SA_USE_NOT_ENOUGH_TIME;
    // Having exactly the cost is enough: with EN_COST 5, a unit at 5 passes and one at 4 is
    // refused.
    if (a.EN_COST != 0 && unit->getAttribute(ATTRIB_EN).current < a.EN_COST) return SA_USE_NOT_ENOUGH_STAMINA;
    return SA_VALID;
}

// Assigning a fresh object clears the whole state, so a field added to the class is reset without
// being named here. The handles arrive by value and are stored after the wipe.
void ManualUse::reset(Handle<Entity> user, Handle<Item> itemInUse) {
    *this = ManualUse();
    user_ = user;
    itemInUse_ = itemInUse;
}

// Appends to candidates_ without clearing it, which lets offer() call it once per cast type. The
// manipulated prop or unit must be set beforehand, since the event the conditions are checked
// against is filled from those fields.
void ManualUse::collect(SpecialAbilities& holder, const std::vector<int>& types, const std::string& text,
                        bool manipulation) {
    TriggerEvent event;
    event.actor = user_;
    event.entity = manipulatedEntity_;
    event.prop = manipulatedProp_;
    event.item = itemInUse_;
    event.messageText = text;
    TriggeredAbilityList list;
    std::vector<SpecialAbility*> instances;
    std::vector<int> failed;
    // Fills three parallel results: entry i of the list, of the instances and of the failed flags
    // describe the same ability. Abilities whose conditions fail are reported too, so that they
    // can be shown with a reason.
    loadSpecialAbilities(holder, types, event, list, &instances, &failed);
    // Kept for show(), which words a failed condition differently for a manipulation.
    manipulation_ = manipulation;
    for (size_t i = 0; i < list.size() && i < instances.size() && i < failed.size(); ++i) {
        Candidate c;
        // The data pointer is taken out of the record because the list and its records are gone
        // when this method returns.
        c.data = list[i]->data;
        c.instance = instances[i];
        c.text = text;
        c.validity = saUseValidity(user_, itemInUse_, *c.data, failed[i] != 0, manipulation);
        candidates_.push_back(c);
    }
}

// With an item in use its abilities alone are offered; with none, the user's own cast abilities.
// False means that nothing goes on from here, and message_ may then hold the reason.
bool ManualUse::offer(Handle<Entity> user, Handle<Item> itemInUse) {
    reset(user, itemInUse);
    Entity* unit = user.get();
    if (!unit) return false;
    if (Item* it = itemInUse.get()) {
        holderItem_ = itemInUse;
        if (SpecialAbilities* held = it->getSpecialAbilities()) {
            // An item with a medikit trigger offers just that: its use-on abilities, if it has
            // some, are not collected.
            if (held->hasTriggerType(SA_TRIGGER_USE_MEDKIT))
                collect(*held, {SA_TRIGGER_USE_MEDKIT}, it->getName(), false);
            else
                collect(*held, kUseTypes, it->getName(), false);
        }
        if (candidates_.empty()) {
            message_ = {kMsgItemNoUse, it->getName()};
            return false;
        }
        orderAsListed(candidates_, it->getSpecialAbilities());
    } else {
        holderEntity_ = user;
        if (SpecialAbilities* own = unit->getSpecialAbilities())
            for (int type : kCastTypes) {
                // Each record names its own ability.
                const size_t before = candidates_.size();
                // Collected with an empty text, as the name is known only once the ability is
                // found. `before` marks where this type's candidates start, so the loop below
                // labels the new ones alone.
                collect(*own, {type}, std::string(), false);
                for (size_t i = before; i < candidates_.size(); ++i)
                    candidates_[i].text = candidates_[i].data->name;
            }
        if (candidates_.empty()) {
            message_ = {kMsgNoAbilities, std::string()};
            return false;
        }
        orderAsListed(candidates_, unit->getSpecialAbilities());
    }
    return select();
}

// Works on a single thing: a prop in the user's own cells first, then a prop in front, then a unit
// in front. Abilities of several neighbours are not mixed in one list.
bool ManualUse::offerManipulation(Handle<Entity> user) {
    reset(user, Handle<Item>());
    Entity* unit = user.get();
    if (!unit) return false;
    std::vector<Pos3D> own, front;
    unit->getOccupiedOnLevel(own);
    unit->getCellsInFront(front);
    auto propIn = [](const std::vector<Pos3D>& cells) {
        for (const Pos3D& p : cells)
            if (const Cell* cell = mapCellAt(p))
                if (Prop* prop = cell->getProp().get();
                    prop &&
                    holdsType(prop->getSpecialAbilities(), SA_TRIGGER_PROP_MANIP, SA_TRIGGER_PROP_MANIP2))
                    return prop->getHandle();
        return Handle<Prop>();
    };
    manipulatedProp_ = propIn(own);
    // The front cells are tried only when the user's own cells hold no prop with a manipulation
    // ability; a prop without one does not stop the search.
    if (!manipulatedProp_.get()) manipulatedProp_ = propIn(front);
    if (Prop* prop = manipulatedProp_.get()) {
        holderProp_ = manipulatedProp_;
        collect(*prop->getSpecialAbilities(), {SA_TRIGGER_PROP_MANIP, SA_TRIGGER_PROP_MANIP2},
                prop->getName(), true);
    } else {
        for (const Pos3D& p : front) {
            const Cell* cell = mapCellAt(p);
            Entity* other = cell ? cell->getEntity().get() : nullptr;
            // A unit without manipulation abilities is passed over. The first one that has them
            // ends the search, even if its conditions then fail, so the player gets the reason for
            // that unit.
            if (!other ||
                !holdsType(other->getSpecialAbilities(), SA_TRIGGER_ENT_MANIP, SA_TRIGGER_ENT_MANIP2))
                continue;
            // Both handles are needed before collect(): the manipulated one goes into the event,
            // and the holder one lets findInstance() reach the list the ability came from.
            manipulatedEntity_ = holderEntity_ = other->getHandle();
            collect(*other->getSpecialAbilities(), {SA_TRIGGER_ENT_MANIP, SA_TRIGGER_ENT_MANIP2},
                    other->getName(), true);
            break;
        }
    }
    if (candidates_.empty()) {
        message_ = {kMsgNothingToWork, std::string()};
        return false;
    }
    if (const Prop* prop = manipulatedProp_.get())
        orderAsListed(candidates_, prop->getSpecialAbilities());
    else if (const Entity* other = manipulatedEntity_.get())
        orderAsListed(candidates_, other->getSpecialAbilities());
    return select();
}

// Decides whether the player has to choose. It returns true when a window has opened or when
// choose(), called directly, reports success.
bool ManualUse::select() {
    stage_ = Stage::OFFERED;
    const bool anyHidden = std::any_of(candidates_.begin(), candidates_.end(), [](const Candidate& c) {
        return c.data->SELECT == SA_SELECTABLE_NEVER;
    });
    const bool usableAllHidden = std::all_of(candidates_.begin(), candidates_.end(), [](const Candidate& c) {
        return c.validity != SA_VALID || c.data->SELECT == SA_SELECTABLE_NEVER;
    });
    // The window is skipped when a never-selectable candidate exists and no selectable one is
    // usable. A hidden valid ability beside a selectable one that fails is used at once; if the
    // selectable one is valid too, the window opens and lists it without the hidden one.
    if (anyHidden && usableAllHidden) {
        for (const Candidate& c : candidates_)
            if (c.validity == SA_VALID) return choose(c);
        // Stored before show() is called, because show() reads the text of chosen_ for a
        // manipulation.
        chosen_ = candidates_.back();
        show(candidates_.back().validity);
        stage_ = Stage::DONE;
        return false;
    }
    for (const Candidate& c : candidates_) {
        if (c.data->SELECT == SA_SELECTABLE_NEVER) continue;
        if (c.data->SELECT == SA_SELECTABLE_WHILE_CONDITIONS_PASS && c.validity == SA_USE_CONDITIONS_FAILED)
            continue;
        // Candidates past the 26th line are dropped, so with 27 that qualify the last cannot be
        // picked.
        if (lines_.size() < kWindowLines) lines_.push_back(c);
    }
    if (lines_.empty() && !candidates_.empty()) {
        // Every candidate is one that shows only while its conditions hold. Filtered from the
        // last to the first, the first stays: the player can read why it cannot be used. The
        // window's opening, which filters the same way, logs that none was selectable.
        lines_.push_back(candidates_.front());
    }
    // Reached only when there were no candidates at all, since the step above adds a line
    // otherwise.
    if (lines_.empty()) {
        stage_ = Stage::DONE;
        return false;
    }
    window_ = Window::ABILITIES;
    return true;
}

// `line` counts within lines_, which leaves out hidden candidates, and not within candidates_. An
// index past the end, or a call at another stage, changes nothing.
bool ManualUse::pick(size_t line) {
    if (stage_ != Stage::OFFERED || line >= lines_.size()) return false;
    // Closed before choose() runs, because choose() may open the medikit window and this line
    // would otherwise undo that.
    window_ = Window::NONE;
    return choose(lines_[line]);
}

// Keeps the code in refusal_ and turns it into a message. A code with no case of its own clears
// the message left by an earlier refusal.
void ManualUse::show(int code) {
    refusal_ = code;
    switch (code) {
        case SA_USE_CONDITIONS_FAILED:
            // The fallback reads the front candidate, so a manipulation refusal needs a non-empty
            // candidates_ whenever the chosen text is empty.
            if (manipulation_)
                message_ = {kMsgWorkNotNow, chosen_.text.empty() ? candidates_.front().text : chosen_.text};
            else if (const Item* it = itemInUse_.get())
                message_ = {kMsgItemNotNow, it->getName()};
            else
                message_ = {kMsgAbilityNotNow, std::string()};
            return;
        case SA_USE_NO_FREE_HAND:
            message_ = {kMsgItemTwoHands, itemInUse_.get() ? itemInUse_->getName() : std::string()};
            return;
        case SA_USE_MANIP_TWO_HANDS:
            message_ = {kMsgWorkTwoHands, std::string()};
            return;
        case SA_USE_NO_HAND:
            message_ = {kMsgAbilityTwoHands, std::string()};
            return;
        case SA_USE_NOT_ENOUGH_TIME:
            message_ = {kMsgNoTu, std::string()};
            return;
        case SA_USE_NOT_ENOUGH_STAMINA:
            message_ = {kMsgNoStamina, std::string()};
            return;
        default:
            message_ = UseMessage();
    }
}

// Takes a candidate as far as it can go without aiming. An invalid one ends the use with its
// refusal; a valid one runs now or enters an aiming stage.
bool ManualUse::choose(const Candidate& c) {
    chosen_ = c;
    if (c.validity != SA_VALID) {
        show(c.validity);
        stage_ = Stage::DONE;
        return false;
    }
    const int type = c.data->triggerType;
    // Manipulations and medikits are settled by trigger type before METHOD is looked at, so METHOD
    // has no influence on them.
    if (isManipulation(type)) {
        useManipulation();
        return true;
    }
    if (type == SA_TRIGGER_USE_MEDKIT) {
        useMedikit();
        return patient_.get() != nullptr;
    }
    switch (c.data->METHOD) {
        case SA_METHOD_REFLEX:
            if (controlled(*c.data)) {
                // Only the destination is aimed at; the ability acts on the user's own targets,
                // so they must be there first: with empty hands an ability on items would take
                // whatever lies underfoot once the destination was chosen.
                std::vector<Pos3D> targets;
                Handle<Item> item;
                // Called for its verdict and its message only. The targets and item found here are
                // dropped, and useOnTargets() looks the item up again when the destination is
                // confirmed.
                if (!reflexTargets(targets, item)) {
                    stage_ = Stage::DONE;
                    return false;
                }
                // The user's origin becomes the target, from which aimDestination() measures the
                // effect's range.
                if (const Entity* unit = user_.get()) target_ = unit->getOrigin();
                stage_ = Stage::AIMING_DESTINATION;
                // -2 means that no cell has been judged yet: confirm() refuses it without a
                // message until aimDestination() has set -1.
                code_ = -2;
                return true;
            }
            useReflex();
            return stage_ == Stage::DONE && message_.index == -1;
        case SA_METHOD_MANUAL:
            stage_ = Stage::AIMING;
            return true;
        default:
            stage_ = Stage::DONE;
            return false;
    }
}

// Looks the instance up afresh through the holder handles and returns null when the holder or the
// instance has gone. The data is compared along with the address because a freed address may be
// taken by an instance of another ability.
SpecialAbility* ManualUse::findInstance() const {
    const SpecialAbilities* list = nullptr;
    if (const Prop* p = holderProp_.get())
        list = p->getSpecialAbilities();
    else if (const Entity* e = holderEntity_.get())
        list = e->getSpecialAbilities();
    else if (const Item* it = holderItem_.get())
        list = it->getSpecialAbilities();
    if (!list) return nullptr;
    // The instance is compared by address only: a use may have deleted it.
    for (const auto& a : list->getAbilities())
        if (a.get() == chosen_.instance && a->data == chosen_.data) return a.get();
    return nullptr;
}

// Callers run this before the effects, since those can delete the instance and leave nothing to
// mark.
void ManualUse::markUsed() {
    if (SpecialAbility* instance = findInstance()) instance->markUsed(user_);
}

// Applies the ability once per target, each time with a fresh list of one record, so nothing
// gathered in the list for one target carries over to the next.
void ManualUse::apply(const std::vector<Pos3D>& targets, Handle<Item> item, bool area) {
    for (size_t i = 0; i < targets.size(); ++i) {
        TriggeredAbilityList list;
        auto record = std::make_unique<TriggeredAbility>();
        record->data = chosen_.data;
        record->actor = user_;
        record->messageText = chosen_.text;
        list.push_back(std::move(record));
        // An area passes the running number of the target, so three cells give 0, 1 and 2; without
        // an area each target is passed as 0.
        applySpecialAbility(*chosen_.data, user_, list, targets[i], area ? static_cast<int>(i) : 0, item,
                            itemInUse_);
    }
}

// Closes a use after its effects have run: it fires the casted and used triggers if asked, applies
// the use limits and ends the stage.
void ManualUse::afterUse(bool announce) {
    if (announce) {
        saTriggerContext.SA_NAME = chosen_.data->tag;
        // A local copy, because its address is handed to both trigger calls below and must stay
        // valid throughout.
        const std::string name = chosen_.data->name;
        for (int type : {SA_TRIGGER_ENT_CASTED, SA_TRIGGER_ENT_USED}) {
            // Resolved again on each pass: the abilities fired by the first trigger may have
            // removed the unit.
            Entity* unit = user_.get();
            if (!unit) break;
            triggerAbilities(type, unit, nullptr, nullptr, nullptr, nullptr, &name,
                             unit->getSpecialAbilities(), unit, nullptr, nullptr, nullptr);
        }
    }
    // The use may have removed the instance or destroyed its holder: the limits apply only to
    // an instance still held.
    if (const SpecialAbility* instance = findInstance())
        applyUseLimits(*instance, holderProp_, holderEntity_, holderItem_);
    stage_ = Stage::DONE;
}

// Works out what a reflex use acts on around the user itself. It returns false if there is nothing
// to act on, with a message where a prop or an item is missing.
bool ManualUse::reflexTargets(std::vector<Pos3D>& targets, Handle<Item>& item) {
    Entity* unit = user_.get();
    if (!unit) return false;
    switch (saTargetKindOf(chosen_.data->triggerType)) {
        case SA_TARGET_ENTITY:
            targets.push_back(unit->getOrigin());
            return true;
        case SA_TARGET_PROP: {
            unit->getOccupiedOnLevel(targets);
            bool prop = false;
            // With an item in use, the prop must stand in the item's cell; without one, a prop in
            // any of the user's cells will do. The targets are the same in both cases: all the
            // cells the user occupies on its level.
            if (const Item* it = itemInUse_.get()) {
                const Cell* cell = mapCellAt(it->getPos());
                prop = cell && cell->getProp().get();
            } else {
                for (const Pos3D& p : targets)
                    if (const Cell* cell = mapCellAt(p); cell && cell->getProp().get()) prop = true;
            }
            if (!prop) message_ = {kMsgTargetNoProp, std::string()};
            return prop;
        }
        case SA_TARGET_CELL:
            unit->getOccupiedOnLevel(targets);
            return true;
        case SA_TARGET_ITEM:
            // The item in use comes first, then the primary manipulable slot, then the secondary.
            item = itemInUse_;
            if (!item.get()) item = unit->getHeldItem(SLOT_MANIPULABLE_PRIMARY);
            if (!item.get()) item = unit->getHeldItem(SLOT_MANIPULABLE_SECONDARY);
            if (!item.get()) {
                message_ = {kMsgAbilityNoItem, chosen_.data->name};
                return false;
            }
            targets.push_back(unit->getOrigin());
            return true;
        default:
            return false;
    }
}

void ManualUse::useReflex() {
    std::vector<Pos3D> targets;
    Handle<Item> item;
    // The targets are settled before markUsed(), so a use that finds none is not counted.
    if (!reflexTargets(targets, item)) {
        stage_ = Stage::DONE;
        return;
    }
    markUsed();
    apply(targets, item, false);
    afterUse(true);
}

void ManualUse::useOnTargets() {
    markUsed();
    // saTarget is shared, so the destination is written before apply() runs the effects. A use
    // without a destination leaves the position as it was.
    if (destinationChosen_) saTarget.position = destination_;
    const SpecialAbilityData& a = *chosen_.data;
    if (a.METHOD == SA_METHOD_REFLEX) {
        // A controlled reflex: the user's origin cell, with the item of the item kinds.
        Handle<Item> item = itemInUse_;
        if (saTargetKindOf(a.triggerType) == SA_TARGET_ITEM && !item.get())
            if (const Entity* unit = user_.get()) {
                item = unit->getHeldItem(SLOT_MANIPULABLE_PRIMARY);
                if (!item.get()) item = unit->getHeldItem(SLOT_MANIPULABLE_SECONDARY);
            }
        apply({target_}, item, false);
    } else if (a.RADIUS == 0) {
        apply({target_}, Handle<Item>(), false);
    } else {
        // A copy, so that thinning out the duplicates leaves area_ as aim() filled it.
        std::vector<Pos3D> targets = area_;
        removeDuplicateValidTargets(a, targets);
        apply(targets, Handle<Item>(), true);
    }
    afterUse(true);
}

// Judges one destination cell and can be called again for each cell pointed at. The result is -1
// for an accepted cell, -2 when no destination can be aimed at now, and otherwise the refusal.
int ManualUse::aimDestination(const Pos3D& cell) {
    // Stored even when the cell is refused; that does no harm because confirm() goes on only when
    // code_ is -1.
    destination_ = cell;
    Entity* unit = user_.get();
    if (stage_ != Stage::AIMING_DESTINATION || !unit || !controlled(*chosen_.data)) return code_ = -2;
    const SpecialAbilityData& a = *chosen_.data;
    const SpecialAbilityEffect& effect = *a.effects.front();
    // The destination is the effect's to see: a reflex ability has no sight rule of its own.
    code_ = checkSaTargetValidity1(cell.x, cell.y, cell.z, user_, effect.visibility);
    if (code_ != -1) return code_;
    // Every object the effect will move must be able to land there, not only the one at the
    // target: an area sends all of its objects to the one destination.
    const std::vector<Pos3D> sources =
        a.METHOD == SA_METHOD_MANUAL && a.RADIUS != 0 ? area_ : std::vector<Pos3D>{target_};
    // The landing tests apply to teleport effects of the matching kind. Another effect type passes
    // this switch untouched and is held to sight and range alone.
    switch (saTargetKindOf(a.triggerType)) {
        case SA_TARGET_ENTITY:
            if (effect.effectType == SA_EFFECT_TELEPORT_ENT)
                for (const Pos3D& p : sources) {
                    const Cell* source = mapCellAt(p);
                    // A source cell without a unit leaves code_ at -1, so empty cells of an area
                    // do not block the destination.
                    if (const Entity* e = source ? source->getEntity().get() : nullptr)
                        code_ = isValidTeleportEntityPos(effect, *e, e->getOrigin(), cell);
                    // Stops at the first object that cannot land; otherwise the verdict on the
                    // next one would overwrite the refusal.
                    if (code_ != -1) break;
                }
            break;
        case SA_TARGET_PROP:
            if (effect.effectType == SA_EFFECT_TELEPORT_PROP)
                for (const Pos3D& p : sources) {
                    const Cell* source = mapCellAt(p);
                    if (const Prop* prop = source ? source->getProp().get() : nullptr)
                        code_ = isValidTeleportPropPos(effect, *prop, prop->getPos(), cell);
                    if (code_ != -1) break;
                }
            break;
        case SA_TARGET_ITEM:
            if (effect.effectType == SA_EFFECT_TELEPORT_ITEM)
                for (const Pos3D& p : sources) {
                    code_ = isValidTeleportItemPos(effect, p, cell);
                    if (code_ != -1) break;
                }
            break;
        default:
            // Nothing here says where the objects of a cell could land; the effect finds out
            // for itself on the cell it is given, so the destination is still the player's.
            logError("Teleportation of cells is impossible", "CMap::update()");
            break;
    }
    if (code_ != -1) return code_;
    // The effect's range is the way from the target to its destination, not from the user.
    const int d = acrossTheMap(target_, cell);
    // With a range of 2 to 6, a destination 7 cells from the target is too far and one 1 cell away
    // too near. Levels do not count, so a cell straight above the target is at distance 0.
    if (d > effect.range.max)
        code_ = kMsgTargetTooFar;
    else if (d < effect.range.min)
        code_ = kMsgTargetTooNear;
    return code_;
}

// Judges a target cell and rebuilds area_ from nothing on each call, so confirm() works with the
// last cell aimed at.
int ManualUse::aim(const Pos3D& cell) {
    area_.clear();
    target_ = cell;
    code_ = -1;
    Entity* unit = user_.get();
    if (stage_ != Stage::AIMING || !unit) return code_ = kMsgTargetNoUser;
    const SpecialAbilityData& a = *chosen_.data;
    code_ = checkSaTargetValidity1(cell.x, cell.y, cell.z, user_, a.VIS);
    // A cell out of reach ends the aim here, with no area: the map keeps the one it showed.
    if (a.RANGE.min == -1 && a.RANGE.max == -1) {
        // A RANGE of -1 to -1 stands for a cell next to the user. It is tested whatever the sight
        // check said, so "not adjacent" replaces a sight refusal.
        if (!unit->isAdjacentToPoint(cell)) return code_ = kMsgTargetNotAdj;
    } else if (a.RANGE.min == -2 && a.RANGE.max == -2) {
        // A RANGE of -2 to -2 also accepts the cells the user occupies.
        if (!unit->isAdjacentToPoint(cell) && !unit->occupies(cell)) return code_ = kMsgTargetNotAdj;
    } else if (code_ == -1) {
        // Measured from the user's nearest cell, so a unit covering several cells reaches out from
        // its edge. With a RANGE of 2 to 8, distance 9 is too far, 1 is too near and 8 passes.
        const int d = acrossTheMap(unit->getClosestCellTo(cell), cell);
        if (d > a.RANGE.max) return code_ = kMsgTargetTooFar;
        if (a.RANGE.min != 0 && d < a.RANGE.min) return code_ = kMsgTargetTooNear;
    }
    if (a.RADIUS == 0) {
        if (code_ == -1) code_ = checkSaTargetValidity2(cell.x, cell.y, cell.z, user_, a);
        return code_;
    }
    // An unseen centre still shows the cells its area would reach; only the confirmation waits
    // for a centre in sight.
    if (!battleScape || !cellMap.inBounds(cell)) return code_;
    battleScape->markArea(cell.x, cell.y, cell.z, a.RADIUS, a.V_RANGE, a.AOE_SHAPE);
    Matrix3D<int32_t>& marks = battleScape->getAreaMarks();
    // Read after markArea(), so the loop can tell the cells of this area by their stamp without
    // the grid being cleared between aims.
    const int32_t stamp = battleScape->areaMarkStamp;
    // The marks are indexed with map coordinates below; a grid of another size could be read out
    // of bounds, so the area stays empty then.
    if (marks.getMaxPos() != cellMap.getMaxPos()) return code_;
    Pos3D lo, hi;
    cellMap.clipBox(cell, a.RADIUS, a.RADIUS, a.V_RANGE, lo, hi);
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                if (marks.at(x, y, z) == stamp && checkSaTargetValidity1(x, y, z, user_, a.AOE_VIS) == -1 &&
                    checkSaTargetValidity2(x, y, z, user_, a) == -1)
                    area_.push_back(Pos3D(x, y, z));
    // The code speaks for the centre alone. Cells that fail the AOE_VIS or target test are left
    // out of area_ and do not refuse the aim.
    return code_;
}

// Returns true only when the ability has been used. A controlled manual ability takes two rounds:
// aim(), confirm() returning false, aimDestination(), then confirm() returning true.
bool ManualUse::confirm() {
    if (stage_ != Stage::AIMING && stage_ != Stage::AIMING_DESTINATION) return false;
    if (code_ != -1) {
        // Codes from 0 up are message numbers; a negative one such as -2 refuses silently.
        message_ = code_ >= 0 ? UseMessage{code_, std::string()} : UseMessage();
        return false;
    }
    message_ = UseMessage();
    if (!confirmUses()) {
        // The target is settled; the destination comes next.
        stage_ = Stage::AIMING_DESTINATION;
        // Keeps a second confirm from going through on the verdict that belonged to the target.
        code_ = -2;
        return false;
    }
    // Must be set before useOnTargets(), which reads it and whose afterUse() moves the stage to
    // DONE.
    destinationChosen_ = stage_ == Stage::AIMING_DESTINATION;
    useOnTargets();
    return true;
}

// Tells whether confirm() would use the ability now, without changing anything. An accepted target
// of a controlled ability gives false, because its destination is still to come.
bool ManualUse::confirmUses() const {
    if (code_ != -1) return false;  // refused
    if (stage_ == Stage::AIMING_DESTINATION) return true;
    return stage_ == Stage::AIMING && chosen_.data && !controlled(*chosen_.data);
}

void ManualUse::useManipulation() {
    const SpecialAbilityData& a = *chosen_.data;
    // A manipulation has no item in use: what can win the mission is the prop it works.
    checkScenarioSuccessProp(manipulatedProp_);
    if (Entity* unit = user_.get(); unit && a.TU_COST != 0) unit->deductTime(a.getTriggerUseTimeCost(user_));
    markUsed();
    TriggeredAbilityList list;
    auto record = std::make_unique<TriggeredAbility>();
    record->data = &a;
    record->actor = user_;
    record->messageText = chosen_.text;
    list.push_back(std::move(record));
    // The trigger type decides who receives the effects: the plain types act on the user, the
    // types ending in 2 on the unit or prop being worked.
    switch (a.triggerType) {
        case SA_TRIGGER_ENT_MANIP:
        case SA_TRIGGER_PROP_MANIP:
            checkTriggers(list, a.triggerType, user_, Handle<Prop>(), Handle<Item>(), nullptr, 0);
            break;
        case SA_TRIGGER_ENT_MANIP2:
            checkTriggers(list, a.triggerType, manipulatedEntity_, Handle<Prop>(), Handle<Item>(), nullptr,
                          0);
            break;
        case SA_TRIGGER_PROP_MANIP2:
            checkTriggers(list, a.triggerType, Handle<Entity>(), manipulatedProp_, Handle<Item>(), nullptr,
                          0);
            break;
        default:
            // isManipulation() lets just the four types above through, so a type added there needs
            // a case here as well.
            logFatal("unrecognized manipulation saTriggerType: " + std::to_string(a.triggerType),
                     "CMap::checkSpecialAbility()");
    }
    // No casted or used triggers are fired for a manipulation; the use limits still apply.
    afterUse(false);
}

// Finds the patient, first a unit in front and then a body underfoot, and runs the kit's ability
// on it. The window opens only if that run applied the effect that opens a medikit.
void ManualUse::useMedikit() {
    // Set at the start so that every early return leaves the use finished.
    stage_ = Stage::DONE;
    Entity* unit = user_.get();
    if (!unit) return;
    std::vector<Pos3D> cells;
    unit->getCellsInFront(cells);
    for (const Pos3D& p : cells)
        if (const Cell* cell = mapCellAt(p); cell && cell->getEntity().get()) {
            patient_ = cell->getEntity();
            break;
        }
    if (!patient_.get()) {
        // An unconscious unit has left its cells and lies as body items: the first body under
        // the user whose unit still exists is the patient.
        cells.clear();
        unit->getOccupiedOnLevel(cells);
        for (const Pos3D& p : cells) {
            const Cell* cell = mapCellAt(p);
            if (!cell) continue;
            for (Handle<Item> h : cell->getItems())
                if (const Item* body = h.get(); body && body->getAttachedEntity().get()) {
                    patient_ = body->getAttachedEntity();
                    break;
                }
            // The break above leaves only the item loop; this one ends the search through the
            // cells, so a later body cannot replace the first.
            if (patient_.get()) break;
        }
    }
    if (!patient_.get()) {
        message_ = {kMsgTargetNoUnit, std::string()};
        return;
    }
    TriggeredAbilityList list;
    auto record = std::make_unique<TriggeredAbility>();
    record->data = chosen_.data;
    record->actor = user_;
    record->messageText = chosen_.text;
    list.push_back(std::move(record));
    // The opening's message names the kit in use, not one an earlier use left behind.
    saTarget.mediKit = itemInUse_;
    // A run of its own starts the list afresh; one nested in another run appends to it.
    const size_t before = abilityRunDepth() > 0 ? appliedEffectTypes.size() : 0;
    checkTriggers(list, SA_TRIGGER_USE_MEDKIT, patient_, Handle<Prop>(), Handle<Item>(), nullptr, 0);
    // Searches just the part of the list this run added. If a surrounding run had already recorded
    // 3 effects, the search starts at index 3; the minimum keeps the start inside the list should
    // it have become shorter.
    const bool opened =
        std::find(appliedEffectTypes.begin() +
                      static_cast<std::ptrdiff_t>(std::min(before, appliedEffectTypes.size())),
                  appliedEffectTypes.end(), SA_EFFECT_OPEN_MEDKIT) != appliedEffectTypes.end();
    if (!opened) {
        message_ = {kMsgMedkitNoUse, itemInUse_.get() ? itemInUse_->getName() : std::string()};
        return;
    }
    // Set before the hook is called, because medikitFunctions() returns nothing unless this window
    // is open, and the interface may ask for them straight away.
    window_ = Window::MEDKIT;
    // The window belongs to the interface above: the map view, the abilities window and the
    // headless battle all see it open through the one hook.
    if (battleHooks.openMedikit) battleHooks.openMedikit(user_, patient_, itemInUse_);
}

// Puts the object in the state a successful useMedikit() leaves, without running the kit's opening
// ability or looking for a patient.
void ManualUse::openMedikit(Handle<Entity> user, Handle<Entity> patient, Handle<Item> mediKit) {
    reset(user, mediKit);
    holderItem_ = mediKit;
    patient_ = patient;
    stage_ = Stage::DONE;
    window_ = Window::MEDKIT;
}

// Rebuilds candidates_ on every call, so the result reflects the present conditions, time and
// stamina. Functions refused for another reason than their conditions stay in the list with their
// code.
std::vector<ManualUse::Candidate> ManualUse::medikitFunctions() {
    candidates_.clear();
    Item* kit = itemInUse_.get();
    if (window_ != Window::MEDKIT || !kit || !kit->getSpecialAbilities()) return candidates_;
    collect(*kit->getSpecialAbilities(), {SA_TRIGGER_MEDKIT_FUNCTION}, kit->getName(), false);
    // Functions whose conditions fail are not offered at all.
    candidates_.erase(
        std::remove_if(candidates_.begin(), candidates_.end(),
                       [](const Candidate& c) { return c.validity == SA_USE_CONDITIONS_FAILED; }),
        candidates_.end());
    return candidates_;
}

bool ManualUse::useMedikitFunction(size_t function, const BodyPartData* bodyPart) {
    if (!patient_.get()) return false;
    // The list is rebuilt first, so `function` is an index into the functions on offer at this
    // moment, after the filtering.
    medikitFunctions();
    if (function >= candidates_.size()) return false;
    return useMedikitFunction(candidates_[function], bodyPart);
}

bool ManualUse::useMedikitFunction(const Candidate& function, const BodyPartData* bodyPart) {
    if (window_ != Window::MEDKIT || !function.data || !itemInUse_.get() || !patient_.get()) return false;
    // Copied before anything else happens, since `function` may refer to an element of
    // candidates_.
    chosen_ = function;
    holderItem_ = itemInUse_;
    // The kit and the body part reach the effects through the shared saTarget, so both are set
    // before checkTriggers().
    saTarget.mediKit = itemInUse_;
    saTarget.bodyPart = bodyPart;
    const SpecialAbilityData& a = *chosen_.data;
    if (Entity* unit = user_.get()) {
        if (a.TU_COST != 0) unit->deductTime(a.getTriggerUseTimeCost(user_));
        if (a.EN_COST != 0) unit->deductStamina(a.EN_COST);
    }
    markUsed();
    TriggeredAbilityList list;
    auto record = std::make_unique<TriggeredAbility>();
    record->data = &a;
    record->actor = user_;
    record->messageText = chosen_.text;
    list.push_back(std::move(record));
    checkTriggers(list, SA_TRIGGER_MEDKIT_FUNCTION, patient_, Handle<Prop>(), Handle<Item>(), nullptr, 0);
    // The window is left open, so further functions can be used on the same patient.
    return true;
}
