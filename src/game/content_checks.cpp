/*
 * Checks the game's particle and message style data for mistakes that would upset the windows
 * driven by them, and reports each as a line of text; an empty list means nothing was found.
 * gameWindowTriggers states what each console handles, and windowTriggerFaults compares that with
 * what the particles send, gathered by collectSends. Two more checks cover trigger times and the
 * colours of combat log lines. All of them only read the data, which must be loaded beforehand.
 */
#include "game/content_checks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

#include "effects/particle2d_data.h"
#include "effects/particle_keywords.h"
#include "game/combat_log_window.h"
#include "game/medkit_window.h"
#include "game/profile_rows.h"
#include "game/profile_window.h"
#include "interface/inventory.h"
#include "interface/message_data.h"
#include "interface/window.h"

namespace {

using Particle2D::ParticleData;

template <size_t N>
std::vector<std::pair<std::string, int>> onceEach(const std::array<const char*, N>& names) {
    std::vector<std::pair<std::string, int>> handled;
    for (const char* name : names) handled.emplace_back(name, 1);
    return handled;
}

// The two inner lists are alternatives, not particles that start together: each opening is checked
// alone and has to send the full set of triggers.
std::vector<std::vector<std::string>> firstAndLaterOpenings(const std::string& className) {
    return {{windowOpeningParticle(className, true)}, {windowOpeningParticle(className, false)}};
}

/// One trigger a particle of an opening sends.
struct TriggerSend {
    std::string name;
    std::string from;   ///< the particle's tag
    int particle = 0;   ///< the place of the opening particle it descends from in its list
    int line = 0;       ///< the trigger's place among its particle's triggers
    int time = 0;       ///< when it comes, for the order: 0 at birth, the time, or last at death
    bool fixed = true;  ///< sent once per opening, not a number that depends on the play
};

/// A child line spawns exactly one child each time its particle lives: on birth or death,
/// always, one of it, at one place.
bool spawnsOnce(const Particle2D::ChildSpawn& line) {
    // A chance of 0 or less counts as certain, just like 100 or more. A chance of 50, a count of 2
    // or a location from 1 to kConsoleLocSetLast makes the line fail.
    return (line.event == SPAWN_BIRTH || line.event == SPAWN_DEATH) &&
           (line.chance <= 0 || line.chance >= 100) && line.count == 1 && !line.needsGlyph &&
           (line.location == 0 || line.location > Particle2D::kConsoleLocSetLast);
}

/// The triggers of a particle and of the children it spawns, down a few generations.
void collectSends(const ParticleData& p, int particle, bool fixed, int depth, std::vector<TriggerSend>& out,
                  std::set<const ParticleData*>& reached) {
    // Only noted, not used to skip a particle met before: one that is spawned by two lines sends
    // its triggers twice, and both sends have to be counted.
    reached.insert(&p);
    for (size_t i = 0; i < p.triggers.size(); ++i) {
        const Particle2D::TriggerData& t = p.triggers[i];
        TriggerSend s;
        s.name = t.name;
        s.from = p.tag;
        s.particle = particle;
        s.line = static_cast<int>(i);
        // INT_MAX sorts a death trigger behind the timed ones of the opening, and 0 puts a birth
        // trigger ahead of any with a positive time.
        s.time = t.event == Particle2D::TRIGGER_BIRTH   ? 0
                 : t.event == Particle2D::TRIGGER_DEATH ? INT_MAX
                                                        : t.time;
        // A negative time marks a repeating trigger, so how often it is sent depends on how long
        // the particle lives.
        s.fixed = fixed && !(t.event == Particle2D::TRIGGER_TIME && t.time < 0);
        out.push_back(s);
    }
    // Stops after the opening particle and six generations of children, so a particle that spawns
    // itself or one of its ancestors cannot recurse without end.
    if (depth >= 6) return;
    // One line that does not spawn exactly once makes the whole branch below it unfixed. The
    // particle number is passed on unchanged, so descendants are ordered with the opening particle
    // they come from.
    for (const Particle2D::ChildSpawn& line : p.children)
        if (line.child)
            collectSends(*line.child, particle, fixed && spawnsOnce(line), depth + 1, out, reached);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " + ") + n;
    return text;
}

std::string timesText(int n) {
    return n == 1 ? "once" : std::to_string(n) + " times";
}

/// The order check of one opening: the ordered triggers by the time they come, and within one
/// particle also by their lines (two that fall due in one update come in line order).
void checkOrder(const WindowTriggerRules& rules, const std::string& where,
                const std::vector<TriggerSend>& sends, std::vector<std::string>& faults) {
    std::vector<TriggerSend> ordered;
    for (const TriggerSend& s : sends)
        if (std::find(rules.order.begin(), rules.order.end(), s.name) != rules.order.end())
            ordered.push_back(s);
    if (ordered.size() != rules.order.size()) return;  // a count fault already says what is wrong
    std::stable_sort(ordered.begin(), ordered.end(), [](const TriggerSend& a, const TriggerSend& b) {
        if (a.time != b.time) return a.time < b.time;
        if (a.particle != b.particle) return a.particle < b.particle;
        return a.line < b.line;
    });
    for (size_t i = 0; i < ordered.size(); ++i) {
        // Only the first wrong place is reported, since one misplaced trigger usually shifts those
        // behind it as well.
        if (ordered[i].name != rules.order[i]) {
            faults.push_back(where + "sends \"" + ordered[i].name + "\" where the rebuild makes \"" +
                             rules.order[i] + "\" (place " + std::to_string(i + 1) + " of its order)");
            return;
        }
        if (i > 0 && ordered[i].from == ordered[i - 1].from &&
            ordered[i].particle == ordered[i - 1].particle && ordered[i].line < ordered[i - 1].line) {
            faults.push_back(where + "\"" + ordered[i].name + "\" stands before \"" + ordered[i - 1].name +
                             "\" in the lines of " + ordered[i].from +
                             ": falling due in one update, they would come out of order");
            return;
        }
    }
}

}  // namespace

std::vector<WindowTriggerRules> gameWindowTriggers() {
    // The empty last field means that the order of the triggers does not matter to that console;
    // only the profile sets one.
    std::vector<WindowTriggerRules> consoles;
    consoles.push_back(
        {"CCombatLog", firstAndLaterOpenings(kCombatLogClass), onceEach(combatLogTriggers), {}});
    consoles.push_back(
        {"CInventory", firstAndLaterOpenings(kInventoryClass), onceEach(inventoryTriggers), {}});
    consoles.push_back({"CInvEquipment",
                        firstAndLaterOpenings(CInvHalf::particlePrefix(false)),
                        onceEach(invEquipmentTriggers),
                        {}});
    consoles.push_back({"CInvGround",
                        firstAndLaterOpenings(CInvHalf::particlePrefix(true)),
                        onceEach(invGroundTriggers),
                        {}});
    consoles.push_back({"CMedkit", {{kMedkitOpeningParticle}}, onceEach(medkitTriggers), {}});
    consoles.push_back({"CMedkitBody", {{kMedkitBodyParticle}}, onceEach(medkitBodyTriggers), {}});
    consoles.push_back(
        {"CMedkitFunction", {{kMedkitFunctionParticle}}, onceEach(medkitFunctionTriggers), {}});
    // Here one opening holds two particles, so their triggers are counted and ordered together,
    // unlike the paired openings above.
    WindowTriggerRules profile{
        "CProfile", {{kProfileOpeningParticle, kProfileScaleParticle}}, onceEach(profileTriggers), {}};
    // onceEach has asked for a single send of every trigger; the reference bar's is needed once
    // per reference line, so its count is replaced in place.
    for (auto& [name, times] : profile.handled)
        if (name == profileTriggers[PROF_TRIGGER_NEXT_REFERENCE_BAR]) times = kProfileReferenceLines;
    // Each row's tag serves as a trigger name as well, so a row added to profileRows is demanded
    // of the particles without an edit here.
    for (const ProfileRow& r : profileRows) profile.handled.emplace_back(r.tag, 1);
    profile.order = profileRebuildTriggers();
    consoles.push_back(profile);
    return consoles;
}

std::vector<std::string> windowTriggerFaults(const std::vector<WindowTriggerRules>& consoles) {
    std::vector<std::string> faults;
    // Shared by all consoles and openings, because the last loop needs the particles that none of
    // them reached.
    std::set<const ParticleData*> reached;
    for (const WindowTriggerRules& rules : consoles) {
        for (const std::vector<std::string>& opening : rules.openings) {
            const std::string where = rules.console + " (opening " + joined(opening) + "): ";
            std::vector<TriggerSend> sends;
            bool complete = true;
            for (size_t i = 0; i < opening.size(); ++i) {
                const ParticleData* p = nullptr;
                for (const auto& record : particle2DCompendium)
                    if (!p && record->tag == opening[i]) p = record.get();
                if (!p) {
                    faults.push_back(where + "no particle \"" + opening[i] + "\"");
                    complete = false;
                    continue;
                }
                collectSends(*p, static_cast<int>(i), true, 0, sends, reached);
            }
            std::map<std::string, int> count;
            // Names already reported as unfixed, each once per opening. They are left out of the
            // count comparison, since their number of sends is not a definite one.
            std::set<std::string> unfixed;
            for (const TriggerSend& s : sends) {
                ++count[s.name];
                const bool handled = std::any_of(rules.handled.begin(), rules.handled.end(),
                                                 [&](const auto& h) { return h.first == s.name; });
                if (!handled) {
                    faults.push_back(where + s.from + " sends \"" + s.name + "\", which " + rules.console +
                                     " does not handle");
                } else if (!s.fixed && unfixed.insert(s.name).second) {
                    faults.push_back(where + s.from + " sends \"" + s.name +
                                     "\" an unfixed number of times (a repeating trigger, or a child spawned "
                                     "more than once)");
                }
            }
            // With a particle missing, its triggers would each be reported as never sent, hiding
            // the real fault. Unhandled triggers of the particles that were found have been
            // reported by now.
            if (!complete) continue;
            for (const auto& [name, times] : rules.handled) {
                const int sent = count.count(name) ? count[name] : 0;
                // A trigger needed once but sent by both a particle and its child counts 2 and is
                // reported as sent 2 times.
                if (sent != times && !unfixed.count(name))
                    faults.push_back(where + "\"" + name + "\" is sent " +
                                     (sent ? timesText(sent) : "never") + ", " + rules.console +
                                     " needs it " + timesText(times));
            }
            if (!rules.order.empty()) checkOrder(rules, where, sends, faults);
        }
    }
    for (const auto& record : particle2DCompendium) {
        // Particles are matched by address, which relies on the child pointers leading to the
        // compendium's own records.
        if (record->triggers.empty() || reached.count(record.get())) continue;
        std::vector<std::string> names;
        for (const Particle2D::TriggerData& t : record->triggers) names.push_back("\"" + t.name + "\"");
        faults.push_back(record->tag + " sends " + joined(names) +
                         " but opens no console that handles triggers: they would reach one that does not "
                         "know them");
    }
    return faults;
}

std::vector<std::string> triggerTimeFaults() {
    std::vector<std::string> faults;
    for (const auto& record : particle2DCompendium) {
        const ParticleData& p = *record;
        if (p.lifeType == Particle2D::LIFE_INF) continue;
        // The shortest life takes off the full random part, whatever its sign: 500 with a random
        // part of 100 or -100 leaves 400. Widening before llabs keeps the smallest int from
        // overflowing.
        const int64_t lifeUnits = p.lifeBase - std::llabs(static_cast<int64_t>(p.lifeRandom));
        // A life in cells of travel lasts as many of the fastest move intervals; one that ends on
        // the target may have it in the next cell.
        const int64_t cell = std::max<int64_t>(0, p.moveBase - static_cast<int64_t>(p.moveFactor));
        // With 6 cells, a move base of 50 and a move factor of 10, a cell takes 40 ms and the
        // shortest life is 240 ms; a life that ends on the target counts as a single cell, 40 ms.
        const int64_t shortest = p.lifeType == Particle2D::LIFE_CONST    ? lifeUnits
                                 : p.lifeType == Particle2D::LIFE_F_ORIG ? lifeUnits * cell
                                                                         : cell;
        for (const Particle2D::TriggerData& t : p.triggers) {
            if (t.event != Particle2D::TRIGGER_TIME) continue;
            // The sign only marks repetition; the size is the time that has to fit into the life.
            const int64_t time = std::llabs(static_cast<int64_t>(t.time));
            // The comparison is strict, so a trigger exactly one update interval before the
            // shortest life ends is reported too.
            if (time + kParticleUpdateInterval < shortest) continue;
            faults.push_back(p.tag + ": trigger \"" + t.name + "\" at " + std::to_string(time) +
                             " ms, but the particle's shortest life is " + std::to_string(shortest) +
                             " ms: it may die first (a life must outlast its triggers by more than " +
                             std::to_string(kParticleUpdateInterval) + " ms)");
        }
    }
    return faults;
}

std::vector<std::string> combatStyleChainFaults() {
    std::vector<std::string> faults;
    for (const auto& style : combatMessageStyles) {
        const ParticleData* open = style->openParticle;
        // Only the first child line counts, so the order of an open particle's children matters. A
        // first line without a linked particle is treated like having no line.
        const ParticleData* first = open && !open->children.empty() ? open->children.front().child : nullptr;
        const ParticleData* colour = styleColourParticle(style.get());
        const std::string where = "combat style " + style->tag + ": ";
        // The tests follow the chain downwards, so each message can use the tags of the links
        // already found, and a style yields at most one fault.
        if (!open) {
            faults.push_back(where + "no open particle");
        } else if (!first) {
            faults.push_back(where + "its open particle " + open->tag +
                             " has no child line, so its lines have no colour of their own");
        } else if (!colour) {
            faults.push_back(where + "the first child " + first->tag + " of " + open->tag +
                             " has no child line, so its lines have no colour of their own");
        } else {
            const int type = colour->foreBlend.type;
            // The last comparison depends on the order of the colour types: one placed after
            // COLOR_OVERLAY counts as setting no fore colour.
            if (type == COLOR_NONE || type == COLOR_SCALE || type > COLOR_OVERLAY)
                faults.push_back(where + colour->tag + ", the child of " + first->tag + " of " + open->tag +
                                 ", sets no fore colour, so its lines have no colour of their own");
        }
    }
    return faults;
}
