// The MOD effects: one statistic of a unit, prop, item or cell changed by an operator and a
// value drawn from the effect's range, each statistic within its own bounds.

#include "abilities/effects/stat_effects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "abilities/conditions.h"
#include "abilities/effects/effect_families.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "data/name_tables.h"
#include "data/trait_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/traits.h"
#include "world/units/entity.h"

namespace {

/// Truncates toward zero; results past the int range stop at its ends, and a result that is no
/// number (0 / 0) leaves the value as it was.
int toInt(double r, int unchanged) {
    // A NaN fails both comparisons below and would reach the cast, where converting it to int is
    // undefined, so it is caught first.
    if (std::isnan(r)) return unchanged;
    // Infinity stops here too: a statistic divided by 0 gives INT_MAX, which the caller's maximum,
    // if it has one, then cuts down.
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

// Callers add or subtract in 64 bits, so the sum itself cannot overflow before it is brought back
// into the int range.
int clampInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

/// The statistics that are one attribute's current value with fixed bounds.
struct AttributeStat {
    int stat;
    int attribute;
    // Both limits are inclusive and are handed to saModStat as they stand.
    int minimum, maximum;
};
// onEntity searches this table before its switch, so a statistic listed here needs no case there.
constexpr AttributeStat kAttributeStats[] = {
    {SA_STAT_ST, ATTRIB_ST, 1, 999}, {SA_STAT_MO, ATTRIB_MO, 0, 100}, {SA_STAT_BR, ATTRIB_BR, 1, 100},
    {SA_STAT_RE, ATTRIB_RE, 1, 999}, {SA_STAT_FA, ATTRIB_FA, 1, 999}, {SA_STAT_TA, ATTRIB_TA, 1, 999},
    {SA_STAT_PS, ATTRIB_PS, 0, 999}, {SA_STAT_PK, ATTRIB_PK, 0, 999}, {SA_STAT_ME, ATTRIB_ME, 1, 999},
};

constexpr int kArmorSides = 5;
constexpr int kMostDamage = 1000000;

// Applies one effect to whichever kind of target it is given. It keeps a reference to the effect,
// which must outlive it. The amount is not fixed at construction: each draw() takes a new value
// from the range, so two items, or two sides of armour, changed by the same effect can get
// different amounts.
class StatChange {
public:
    explicit StatChange(const SpecialAbilityEffect& e) : effect(e), op(e.statOperator) {}

    // Takes a handle and does nothing if the unit is gone. Statistics in the table are handled
    // first, the rest by the switch, and one found in neither leaves the unit unchanged.
    void onEntity(Handle<Entity> handle) {
        Entity* e = handle.get();
        if (!e) return;
        for (const AttributeStat& a : kAttributeStats)
            if (a.stat == effect.stat) {
                e->setAttribCurrent(a.attribute, saModStat(e->getAttribCurrent(a.attribute), op, draw(),
                                                           a.minimum, a.maximum));
                return;
            }
        switch (effect.stat) {
            case SA_STAT_TU:
                // The -1 means no upper limit, so an addition may go past the unit's maximum: 50
                // of 60 plus 20 gives 70. With OPERATOR_MAX the unit's own maximum is passed
                // instead, because saModStat would otherwise fill in 9999.
                e->setAttribCurrent(ATTRIB_TU,
                                    saModStat(e->getAttribCurrent(ATTRIB_TU), op, draw(), 0,
                                              op == OPERATOR_MAX ? e->getAttribMax(ATTRIB_TU) : -1));
                e->clearTimeReservation();
                e->continueMultiturnAction();
                break;
            case SA_STAT_TU_MAX:
            case SA_STAT_EN_MAX: {
                const int a = effect.stat == SA_STAT_TU_MAX ? ATTRIB_TU : ATTRIB_EN;
                e->setAttribMax(a, saModStat(e->getAttribMax(a), op, draw(), 10, 999));
                // A lowered maximum pulls the current value down with it: 60 of 60 with the
                // maximum cut by 15 becomes 45 of 45. A raised maximum leaves the current value
                // alone.
                if (e->getAttribCurrent(a) > e->getAttribMax(a)) {
                    e->setAttribCurrent(a, e->getAttribMax(a));
                    if (a == ATTRIB_TU) e->clearTimeReservation();
                }
                break;
            }
            case SA_STAT_EN:
                e->setAttribCurrent(ATTRIB_EN,
                                    saModStat(e->getAttribCurrent(ATTRIB_EN), op, draw(), 0,
                                              op == OPERATOR_MAX ? e->getAttribMax(ATTRIB_EN) : -1));
                break;
            case SA_STAT_HP:
                modHealth(*e);
                break;
            case SA_STAT_HP_MAX:
                // The lower limit of 1 means that cutting current health to the new maximum below
                // cannot bring it to 0, so no death check is needed here.
                e->setAttribMax(ATTRIB_HP, saModStat(e->getAttribMax(ATTRIB_HP), op, draw(), 1, 999));
                if (e->getAttribCurrent(ATTRIB_HP) > e->getAttribMax(ATTRIB_HP))
                    e->setAttribCurrent(ATTRIB_HP, e->getAttribMax(ATTRIB_HP));
                // Stun that was below the old health may have reached the reduced one, so this
                // check has to follow the cut.
                knockOutIfDue(*e);
                break;
            case SA_STAT_ARMOR_ALL:
                // Each side draws its own amount, so the five sides can change differently.
                for (int side = 0; side < kArmorSides; ++side) modArmor(*e, side);
                break;
            case SA_STAT_ARMOR_RANDOM:
                modArmor(*e, randomGen.randInt(0, kArmorSides - 1));
                break;
            case SA_STAT_ARMOR_FRONT:
            case SA_STAT_ARMOR_LEFT:
            case SA_STAT_ARMOR_RIGHT:
            case SA_STAT_ARMOR_REAR:
            case SA_STAT_ARMOR_UNDER:
                // Turns the statistic into a side index, front being 0. This relies on the five
                // side constants being consecutive, in the order of the armour values.
                modArmor(*e, effect.stat - SA_STAT_ARMOR_FRONT);
                break;
            case SA_STAT_STUN_LEVEL:
                // OPERATOR_MAX raises stun to the unit's current health; the other operators have
                // no upper limit. Stun does not go below 0 from a value that was not already
                // negative.
                e->setStun(saModStat(e->getStun(), op, draw(), 0,
                                     op == OPERATOR_MAX ? e->getAttribCurrent(ATTRIB_HP) : -1));
                knockOutIfDue(*e);
                break;
            case SA_STAT_WOUNDS:
                modWounds(*e);
                break;
            case SA_STAT_FIRE:
                e->setFireLevel(saModStat(e->getFireLevel(), op, draw(), 0, -1));
                break;
            case SA_STAT_TRAIT:
                modTrait(*e);
                break;
            default:
                break;
        }
    }

    // modFireLevel is given a difference, so the new level is worked out first and the old one
    // subtracted: level 3 multiplied by 2 gives 6, and 3 is passed on. Cells work the same way for
    // smoke and fire.
    void onProp(Prop& p) {
        if (effect.stat == SA_STAT_FIRE)
            p.modFireLevel(saModStat(p.getFireLevel(), op, draw(), 0, -1) - p.getFireLevel());
        else if (effect.stat == SA_STAT_TRAIT)
            modTrait(p);
    }

    void onItem(Item& i) {
        if (effect.stat == SA_STAT_TRAIT) modTrait(i);
    }

    void onCell(Cell& c) {
        if (effect.stat == SA_STAT_SMOKE)
            c.modSmokeLevel(saModStat(c.getSmokeLevel(), op, draw(), 0, -1) - c.getSmokeLevel());
        else if (effect.stat == SA_STAT_FIRE)
            c.modFireLevel(saModStat(c.getFireLevel(), op, draw(), 0, -1) - c.getFireLevel());
        else if (effect.stat == SA_STAT_TRAIT)
            modTrait(c);
    }

private:
    // Every call draws again, so code that needs one amount twice must store it, as modHealth
    // does.
    float draw() const { return static_cast<float>(effect.value.random()); }

    /// Losses are damage (through armour unless it is ignored); every other change sets the
    /// value, and a unit left at 0 health dies as damage would have killed it.
    void modHealth(Entity& e) {
        const double hp = e.getAttribCurrent(ATTRIB_HP);
        int hpOp = op;
        double value = draw();
        // Division becomes the loss it causes: 40 health divided by 4 is a subtraction of 30,
        // dealt as damage. A divisor of 0 gives minus infinity, or no number at 0 health, and both
        // end as 0 damage below.
        if (hpOp == OPERATOR_DIV) {
            hpOp = OPERATOR_SUB;
            value = hp - hp / value;
        } else if (hpOp == OPERATOR_MULT) {
            // A multiplication becomes an addition, so it sets health directly and does not pass
            // through armour: 40 times 0.5 adds -20 and leaves 20.
            hpOp = OPERATOR_ADD;
            value = hp * value - hp;
        }
        // The clamp also turns a negative amount into 0, so neither subtraction nor division can
        // heal.
        if (hpOp == OPERATOR_SUB) {
            // Far beyond any unit's health, and small enough for the damage arithmetic.
            const int amount = std::clamp(toInt(value, 0), 0, kMostDamage);
            e.takeAbilityDamage(amount, effect.damageType, effect.ignoreArmor);
            return;
        }
        const int now = saModStat(e.getAttribCurrent(ATTRIB_HP), hpOp, static_cast<float>(value), 0,
                                  e.getAttribMax(ATTRIB_HP));
        e.setAttribCurrent(ATTRIB_HP, now);
        if (now <= 0) e.die(effect.damageType);
    }

    /// A standing unit whose stun has reached its health lies down.
    static void knockOutIfDue(Entity& e) {
        // A unit that already has body items is lying down and must not be laid down a second
        // time.
        if (e.getLifeState() == 1 && e.getBodyItems().empty()) e.fallUnconscious();
    }

    void modArmor(Entity& e, int side) {
        // A reference into the unit's own array, so the assignment below changes the armour in
        // place. The side's base value is the upper limit, which lets an effect repair armour but
        // not raise it past its base.
        int32_t& value = e.getArmorValues()[static_cast<size_t>(side)];
        value = saModStat(value, op, draw(), 0, e.getBaseArmorValue(side));
    }

    /// Parts drawn at random until one has a wound, which it loses; k wounds in all.
    static void removeWounds(Entity& e, int k) {
        // The list must hold at least k wounds in all, or the loop does not end. It also relies on
        // this reference showing each setWounds call. Parts are drawn evenly, so a part with five
        // wounds is as likely to lose one as a part with a single wound.
        const std::vector<int32_t>& w = e.getWounds();
        const int parts = static_cast<int>(w.size());
        while (k > 0) {
            const size_t part = static_cast<size_t>(randomGen.randInt(0, parts - 1));
            if (w[part] > 0) {
                e.setWounds(part, w[part] - 1);
                --k;
            }
        }
    }

    void modWounds(Entity& e) {
        const std::vector<int32_t>& w = e.getWounds();
        // The smaller of the two counts, so that a drawn index is valid in both lists.
        const int parts = static_cast<int>(std::min(w.size(), e.getBodyParts().size()));
        const int total = e.getWoundCount();
        switch (op) {
            case OPERATOR_ADD: {
                if (parts == 0) return;
                const int n = toInt(draw(), 0);
                // Each new wound draws its own part, so several may land on the same one. A
                // negative amount adds none.
                for (int i = 0; i < n; ++i) {
                    const size_t part = static_cast<size_t>(randomGen.randInt(0, parts - 1));
                    e.setWounds(part, clampInt(int64_t{w[part]} + 1));
                }
                return;
            }
            case OPERATOR_SUB: {
                if (total <= 0) return;
                // An amount of 0 or less removes nothing (the loop would wait for it forever).
                const int v = toInt(draw(), 0);
                // Capping at the total keeps removeWounds from looking for wounds that are not
                // there.
                if (v > 0) removeWounds(e, std::min(v, total));
                return;
            }
            case OPERATOR_DIV:
                // Halves the count without using the effect's value: 5 wounds lose 2 and keep 3. A
                // single wound is removed, since 1 / 2 would be 0.
                if (total > 0) removeWounds(e, total == 1 ? 1 : total / 2);
                return;
            case OPERATOR_MULT: {
                if (total <= 0) return;
                size_t part = 0;
                // Only one part is multiplied, drawn evenly among the wounded ones; the wounds of
                // the others stay as they are.
                do part = static_cast<size_t>(randomGen.randInt(0, parts - 1));
                while (w[part] <= 0);
                const double n = static_cast<double>(w[part]) * draw();
                e.setWounds(part, std::max(toInt(n, w[part]), 0));
                return;
            }
            default:
                return;
        }
    }

    template <typename Holder>
    void modTrait(Holder& holder) {
        // The trait number is used both as an index into the compendium and as the id to search
        // for, so the two must agree. A number outside the compendium changes nothing.
        if (effect.trait < 0 || static_cast<size_t>(effect.trait) >= traitCompendium.size()) return;
        Trait* held = nullptr;
        for (const auto& t : holder.getTraits())
            if (t && t->data && t->data->id == effect.trait) {
                held = t.get();
                break;
            }
        auto add = [&](int degree) {
            auto t = std::make_unique<Trait>();
            // The compendium keeps ownership of the data; the new trait only points to it.
            t->data = traitCompendium[static_cast<size_t>(effect.trait)].get();
            t->degree = degree;
            holder.addTrait(std::move(t));
        };
        // Must be called with a held trait. A degree of 0 or less removes it: 3 lowered by 5 gives
        // -2, and the trait goes. The pointer must not be used after that.
        auto lower = [&](int by) {
            held->degree = clampInt(int64_t{held->degree} - by);
            if (held->degree <= 0) holder.removeTrait(held);
        };
        switch (op) {
            case OPERATOR_ADD: {
                const int v = toInt(draw(), 0);
                if (held)
                    held->degree = clampInt(int64_t{held->degree} + v);
                else
                    add(v);
                return;
            }
            case OPERATOR_SUB:
                if (held) lower(toInt(draw(), 0));
                return;
            case OPERATOR_DIV:
                // Like wounds, this halves without the effect's value: degree 5 becomes 3, and
                // degree 1 drops to 0 and is removed.
                if (held) lower(held->degree == 1 ? 1 : held->degree / 2);
                return;
            case OPERATOR_MULT:
                if (held) held->degree = toInt(static_cast<double>(held->degree) * draw(), held->degree);
                return;
            case OPERATOR_SET:
                // Removal is decided by the range, not by the draw: 0 to 0 takes the trait away,
                // while a range of 0 to 2 that happens to draw 0 sets the degree to 0 and keeps
                // it.
                if (effect.value.min == 0.0f && effect.value.max == 0.0f) {
                    if (held) holder.removeTrait(held);
                } else if (held) {
                    held->degree = toInt(draw(), held->degree);
                } else {
                    add(toInt(draw(), 0));
                }
                return;
            default:
                return;
        }
    }

    const SpecialAbilityEffect& effect;
    const int op;
};

}  // namespace

// Computes in double, which holds every int exactly, then truncates toward zero: 7 divided by 2
// gives 3. A minimum or maximum of -1 means there is no such limit, so -1 itself cannot serve as
// one.
int saModStat(int current, int op, float value, int minimum, int maximum) {
    const double c = current, v = value;
    double raw = 0;
    switch (op) {
        case OPERATOR_ADD:
            raw = c + v;
            break;
        case OPERATOR_SUB:
            raw = c - v;
            break;
        case OPERATOR_MULT:
            raw = c * v;
            break;
        case OPERATOR_DIV:
            raw = c / v;
            break;
        case OPERATOR_SET:
            if (v == c) return current;
            raw = v;  // the current value moved up or down by the difference
            break;
        case OPERATOR_MIN:
            // Without a limit to go to, OPERATOR_MIN uses 0 and OPERATOR_MAX uses 9999.
            raw = minimum == -1 ? 0 : minimum;
            break;
        case OPERATOR_MAX:
            raw = maximum == -1 ? 9999 : maximum;
            break;
        default:
            // An unknown operator is logged and leaves the value unchanged.
            logError("unrecognized operatorType: " + std::to_string(op), "saModStat()");
            return current;
    }
    const int r = toInt(raw, current);
    // A value already outside a limit is not snapped back to it. With a maximum of 100, 95 plus 20
    // stops at 100, but 120 plus 5 becomes 125, and 120 minus 50 gives 70.
    if (minimum != -1 && r <= minimum) return current < minimum ? r : minimum;
    if (maximum != -1 && r >= maximum) return current > maximum ? r : maximum;
    return r;
}

// Finds the target for the effect's type, announces it, then changes it. SKIPPED means there was
// no target or the type is not a MOD effect. PERFORMED means a target was found, even if the
// statistic does not apply to it and nothing changed.
EffectOutcome runModEffect(EffectRun& run) {
    const SpecialAbilityEffect& effect = run.effect;
    StatChange change(effect);
    switch (effect.effectType) {
        case SA_EFFECT_MOD_ENT: {
            const Handle<Entity> target = findEntityTarget(run.objects);
            if (!target.get()) return EffectOutcome::SKIPPED;
            // The announcement comes before the change, while the unit is still as it was; the
            // change may kill it.
            announceEntityTarget(effect, *target.get());
            change.onEntity(target);
            break;
        }
        case SA_EFFECT_MOD_PROP: {
            const Handle<Prop> target = findPropTarget(run.objects);
            if (!target.get()) return EffectOutcome::SKIPPED;
            announcePropTarget(effect, *target.get());
            // The handle is looked up again after the announcement instead of reusing an earlier
            // pointer.
            if (Prop* p = target.get()) change.onProp(*p);
            break;
        }
        case SA_EFFECT_MOD_ITEM: {
            const std::vector<Handle<Item>> targets = findItemTargets(run.objects, run.itemTargets);
            if (targets.empty()) return EffectOutcome::SKIPPED;
            // All items are announced before the first is changed, and each handle is resolved
            // anew in both passes, so an item that has gone is passed over.
            for (Handle<Item> h : targets)
                if (const Item* i = h.get()) announceItemTarget(effect, *i);
            for (Handle<Item> h : targets)
                if (Item* i = h.get()) change.onItem(*i);
            break;
        }
        case SA_EFFECT_MOD_CELL: {
            Cell* target = findCellTarget(run.objects);
            if (!target) return EffectOutcome::SKIPPED;
            announceCellTarget(effect, *target);
            change.onCell(*target);
            break;
        }
        default:
            return EffectOutcome::SKIPPED;
    }
    // Reached only when a target was found. The score counts once per effect run, not per item,
    // and the match is case-sensitive.
    const std::string& tag = run.ability.data->tag;
    if (tag.find("Syringe") != std::string::npos) scorekeeper.addScore(SCORE_SYRINGES_TESTED, 1, "");
    if (tag.find("Potion") != std::string::npos) scorekeeper.addScore(SCORE_POTIONS_QUAFFED, 1, "");
    return EffectOutcome::PERFORMED;
}
