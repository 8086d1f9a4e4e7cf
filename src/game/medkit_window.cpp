/*
 * Runs the medi-kit window: patient lines, a list of body parts and up to a fixed number of
 * function buttons. openMedkit() builds the window and open() stores the use and shows it; named
 * triggers then fill in the text lines, the body and the buttons. typed() passes a letter to
 * choosePart() and a digit to useFunction(), which applies the function and then either closes the
 * window or refreshes it. Buttons work from a stored code, so evaluate() has to run again when
 * time, uses, wounds or the chosen part change.
 */
#include "game/medkit_window.h"

#include "abilities/special_ability.h"
#include "data/body_data.h"
#include "effects/particle2d_data.h"
#include "effects/sound_data.h"
#include "effects/sound_playback.h"
#include "engine/color.h"
#include "engine/command.h"
#include "engine/mouse.h"
#include "game/medkit_rules.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/window_services.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/items/item.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

CMedkit* medkitConsole = nullptr;
CMedkitBody* medkitBodyConsole = nullptr;
// Replaceable sound hook; callers in the window test it first, so an empty function mutes them.
std::function<void(int)> CMedkit::playSound = [](int sound) { playInternalSound(sound); };

namespace {

/// The key list of the medi-kit's keys.
constexpr int kMedkitKeyGroup = 5;
// One line for each letter from 'a' to 'z'; medkitPartLabel() adds the index to 'a', so a 27th
// line would get a character that is no letter.
constexpr int kMaxPartLines = 26;
constexpr int kFunctionWidth = 27;
constexpr int kFunctionHeight = 5;
// The height of 5 plus one free row between two buttons.
constexpr int kFunctionStep = 6;
constexpr int kMaxUseMarks = 10;
constexpr int kUsesRow = 3;
const std::string kMedSweep = "A_TextSweep_MED_DATA";

const Entity* medkitPatientOf(const CMedkit& window) {
    return window.getPatient().get();
}

// Builds the tail of a hover particle's name. A usable function button gives "MED_HOV_OK_Int", an
// unwounded part line "MED_HOV_NO".
std::string medkitHoverTag(bool ok, bool inner) {
    return std::string(ok ? "MED_HOV_OK" : "MED_HOV_NO") + (inner ? "_Int" : "");
}

}  // namespace

// ---- Body part lines.

CMedkitBodypart::CMedkitBodypart(XConsole* body, CMedkit& window, int partIndex)
    : Console(body, medkitBodypartWidth, 1, 1, partIndex + 1, 0, true),
      window_(window),
      partIndex_(partIndex) {
    drawLabel();
}

// A missing patient or an index past the wound list counts as 0 wounds, so callers can treat such
// a line as unwounded without a check of their own.
int CMedkitBodypart::wounds() const {
    const Entity* patient = medkitPatientOf(window_);
    if (!patient || static_cast<size_t>(partIndex_) >= patient->getWounds().size()) return 0;
    return patient->getWounds()[static_cast<size_t>(partIndex_)];
}

// Clears first, so a line whose patient or part is gone ends up blank instead of keeping its old
// label.
void CMedkitBodypart::drawLabel() {
    clear();
    const Entity* patient = medkitPatientOf(window_);
    if (!patient || static_cast<size_t>(partIndex_) >= patient->getBodyParts().size()) return;
    const BodyPartData* part = patient->getBodyParts()[static_cast<size_t>(partIndex_)];
    print(0, 0, medkitPartLabel(partIndex_, part ? part->name : std::string(), wounds(), getWidth()));
}

void CMedkitBodypart::colour() {
    const Entity* patient = medkitPatientOf(window_);
    if (!patient || static_cast<size_t>(partIndex_) >= patient->getBodyParts().size()) return;
    const BodyPartData* part = patient->getBodyParts()[static_cast<size_t>(partIndex_)];
    if (!part) return;
    const std::string particle = medkitPartParticle(*part, wounds());
    // An empty name stands for an unwounded part that could be wounded: it has no particle, and
    // its glyphs are painted green directly.
    if (particle.empty())
        fillForeColor(green3);
    else
        spawnNamedParticle(particle);
}

// The tag follows the same test as choosePart(): only a wounded part can be chosen, so only such a
// line hovers as OK.
bool CMedkitBodypart::hoverBegin() {
    spawnNamedParticle("A_ButtonHover_Begin_" + medkitHoverTag(wounds() > 0, false));
    return true;
}

void CMedkitBodypart::hoverEnd() {
    particles().killGroup("fadein");
    spawnNamedParticle("A_ButtonHover_End_" + medkitHoverTag(wounds() > 0, false));
}

bool CMedkitBodypart::input(const Command& command) {
    if (command.id != CMD_MED_SELECT_M) return false;
    XTreeHold hold;
    window_.choose(getLetter(), 0);
    return true;
}

// ---- The body.

CMedkitBody::CMedkitBody(CMedkit& window) : Console(&window, medkitBodyRect, 0, true), window_(window) {
    setTitle(new ConsoleTitle(this, "Critical", 0, TITLE_CENTRE));
    medkitBodyConsole = this;
}

CMedkitBody::~CMedkitBody() {
    // Clears the global only if it still points here, so the end of an old body can't wipe out the
    // pointer to a newer one.
    if (medkitBodyConsole == this) medkitBodyConsole = nullptr;
}

// Starts the opening; update() finishes it by revealing and colouring the lines once the particles
// have run out. Line creation begins at the current count, so showing the body again adds only
// lines that are still lacking and never doubles one.
void CMedkitBody::show() {
    XTreeHold hold;
    if (const Entity* patient = medkitPatientOf(window_)) {
        const int parts = std::min(static_cast<int>(patient->getBodyParts().size()), kMaxPartLines);
        for (int i = static_cast<int>(partLines_.size()); i < parts; ++i) {
            auto* line = new CMedkitBodypart(this, window_, i);
            // The labels show in the body while its opening animation runs.
            line->blitTo(this, Pos2D(1, i + 1));
            partLines_.push_back(line);
        }
    }
    state_ = CONSOLE_OPENING;
    hidden_ = false;
    spawnNamedParticle(kMedkitBodyParticle);
}

void CMedkitBody::close() {
    hidden_ = true;
    state_ = CONSOLE_CLOSING;
}

// Advances the particles, then checks whether the opening is over. The move to CONSOLE_SHOWN makes
// the reveal happen once per opening; without it each update would colour the lines again. A
// hidden body returns at once, so close() also stops its particles.
void CMedkitBody::update() {
    if (hidden_) return;
    XTreeHold hold;
    const bool live = particles().update();
    if (state_ == CONSOLE_OPENING && !live) {
        for (CMedkitBodypart* line : partLines_) {
            line->setHidden(false);
            line->colour();
        }
        state_ = CONSOLE_SHOWN;
    }
    updateChildren();
}

void CMedkitBody::trigger(const std::string& name) {
    if (handledTriggerIndex(medkitBodyTriggers, name) != 0) {
        logError("Unrecognized triggerName: " + name, "CMedkitBody::trigger()");
        return;
    }
    std::string typeName;
    const Particle2D::ParticleData* sweep = findParticle2DByTag("Type_MED_TYPE_Vert_E", typeName);
    // With one line or none there is no distance to sweep.
    if (partLines_.size() <= 1 || !sweep) return;
    // Each column's particle runs from the first part line down to the last.
    const int lastRow = static_cast<int>(partLines_.size());
    for (int x = 1; x <= getWidth() - 2; ++x) spawnParticleAt(sweep, Pos2D(x, 1), Pos2D(x, lastRow));
}

// ---- Function buttons.

CMedkitFunction::CMedkitFunction(CMedkit& window, int number, const ManualUse::Candidate& function)
    : Console(&window, kFunctionWidth, kFunctionHeight, medkitFunctionPos.x,
              medkitFunctionPos.y + kFunctionStep * (number - 1), 0, true),
      window_(window),
      letter_('0' + number),
      function_(function) {}

// Must run before evaluate(), which tests the stored count and does not compute it. A function
// without an instance counts as not yet used.
void CMedkitFunction::setUsesRemaining() {
    usesLeft_ = function_.data
                    ? medkitUsesLeft(*function_.data, function_.instance ? function_.instance->useCount : 0)
                    : 0;
}

// Stores the time cost and the reason code for later: hovering, the TU display and useFunction()
// all read the stored values. If the data, user or patient is missing, the code is 1 and the time
// cost keeps its former value.
void CMedkitFunction::evaluate() {
    const Entity* user = window_.getUser().get();
    const Entity* patient = window_.getPatient().get();
    if (!function_.data || !user || !patient) {
        code_ = 1;
        return;
    }
    timeCost_ = function_.data->getTriggerUseTimeCost(window_.getUser());
    code_ = medkitFunctionCode(*function_.data, *user, timeCost_, usesLeft_, *patient,
                               window_.getSelectedPart() != nullptr);
}

// Draws the uses row from cell 4: at most ten marks, then the number. With 12 uses left the marks
// fill cells 4 to 13 and "12" starts at cell 14. The first drawing ends with a sweep particle;
// later ones repaint the row in the colour of its cell 1.
void CMedkitFunction::drawUses(bool first) {
    setGlyph(1, kUsesRow - 1, 134);
    setGlyph(1, kUsesRow, 135);
    setGlyph(2, kUsesRow, 129);
    setGlyph(3, kUsesRow, 131);
    int x = 4;
    if (usesLeft_ < 0) {
        x += print(x, kUsesRow, "Unlim.");
    } else {
        for (int i = 0; i < std::min(usesLeft_, kMaxUseMarks); ++i) setGlyph(x++, kUsesRow, 157);
        x += print(x, kUsesRow, std::to_string(usesLeft_));
    }
    if (first) {
        std::string typeName;
        if (const Particle2D::ParticleData* sweep = findParticle2DByTag("Type_MED_TYPE_Horz_E", typeName))
            spawnParticleAt(sweep, Pos2D(1, kUsesRow));
        return;
    }
    // A shorter row than before leaves nothing behind.
    setForeColorRow(1, kUsesRow, x - 1, getForeColor(1, kUsesRow));
    // Two blanks are enough for one use less. From 10 to 9 the old row ended at cell 15 (ten
    // marks, two digits) and the new one ends at 13, which leaves cells 14 and 15 to clear.
    for (int i = 0; i < 2 && x + i < getWidth(); ++i) setGlyph(x + i, kUsesRow, ' ');
}

// The interior trigger draws the key, the name and the uses, the TU trigger the time cost. Both
// print stored values, so setUsesRemaining() and evaluate() must have run before either arrives.
void CMedkitFunction::trigger(const std::string& name) {
    const int index = handledTriggerIndex(medkitFunctionTriggers, name);
    if (index == MED_FUNCTION_TRIGGER_INTERIOR) {
        setGlyph(1, 1, letter_);
        const std::string label = function_.data ? function_.data->name : std::string();
        print(medkitFunctionTextPos[0].x, medkitFunctionTextPos[0].y, label);
        std::string typeName;
        if (const Particle2D::ParticleData* sweep = findParticle2DByTag("Type_MED_TYPE_Horz_E", typeName))
            spawnParticleAt(sweep, Pos2D(medkitFunctionTextPos[0].x, medkitFunctionTextPos[0].y + 1));
        drawUses(true);
    } else if (index == MED_FUNCTION_TRIGGER_TU) {
        print(23, 2, "TU");
        print(23, 3, std::to_string(timeCost_));
        const Particle2D::ParticleData* title = nullptr;
        std::string typeName;
        // Spawns one particle per cell over a block of three columns and two rows, which covers
        // "TU" and a cost of up to three digits.
        if ((title = findParticle2DByTag("1_Title", typeName)))
            for (int y = 2; y <= 3; ++y)
                for (int x = 23; x <= 25; ++x) spawnParticleAt(title, Pos2D(x, y));
        std::string tuType;
        if (const Particle2D::ParticleData* tu = findParticle2DByTag("CMedFunc_TU", tuType))
            spawnParticleAt(tu, Pos2D(22, 4));
    } else {
        logError("Unrecognized triggerName: " + name, "CMedkitFunction::trigger()");
    }
}

// The tag is picked when hovering begins. If the code changes under a resting mouse, the particles
// must be killed and this called again, as choosePart() and refreshAfterUse() do.
bool CMedkitFunction::hoverBegin() {
    spawnNamedParticle("A_ButtonHover_Begin_" + medkitHoverTag(code_ == 0, true));
    return true;
}

void CMedkitFunction::hoverEnd() {
    particles().killGroup("fadein");
    spawnNamedParticle("A_ButtonHover_End_" + medkitHoverTag(code_ == 0, true));
}

bool CMedkitFunction::input(const Command& command) {
    if (command.id != CMD_MED_SELECT_M) return false;
    XTreeHold hold;  // a use may close the window
    window_.choose(letter_, 2);
    return true;
}

void CMedkitFunction::update() {
    if (hidden_) return;
    XTreeHold hold;
    // The particle update has to stay the first operand: behind the state test it would be skipped
    // once the button is shown, and hover particles would freeze.
    if (!particles().update() && state_ == CONSOLE_OPENING) state_ = CONSOLE_SHOWN;
    updateChildren();
}

void CMedkitFunction::close() {
    hidden_ = true;
    state_ = CONSOLE_CLOSING;
}

// ---- The window.

CMedkit* openMedkit(const ManualUse& use, XConsole* parent) {
    if (!parent) parent = missionConsole;
    // Gives null when there is no parent, when a medi-kit window already exists, or when the user,
    // patient or item is gone, so callers must check the result.
    if (!parent || medkitConsole || !use.user().get() || !use.patient().get() || !use.itemInUse().get())
        return nullptr;
    auto* window = new CMedkit(parent);
    window->open(use);
    return window;
}

CMedkit::CMedkit(XConsole* parent)
    : CWindow(parent, medkitRect, 0, -1, "CMedkit", CMD_DOMAIN_MEDKIT, HELP_MEDKIT),
      global_(medkitConsole, this) {
    body_ = new CMedkitBody(*this);
    setTitle(new ConsoleTitle(this, "Status", 0, TITLE_CENTRE));
    commandsButton_ = new CCommandsButton(this, commandsButtonColor, kMedkitKeyGroup);
    closeButton_ = new CCloseButton(this, closeButtonColor);
}

CMedkit::~CMedkit() {
    // Covers a window destroyed before closingEnded() ran, which would leave commandMgr with a
    // pointer to a dead receiver. An idle window leaves the receiver alone.
    if (commandMgr && getState() != CONSOLE_IDLE) commandMgr->setAsciiReceiver(nullptr);
}

// The use is stored before show() because the triggers read the patient from it. Whether the
// patient was unconscious is noted now, since useFunction() closes the window when such a patient
// leaves that state.
void CMedkit::open(const ManualUse& use) {
    use_ = use;
    const Entity* patient = use_.patient().get();
    openedUnconscious_ = patient && patient->getLifeState() == 1;
    show();
    if (commandMgr) commandMgr->setAsciiReceiver(this);
}

CText* CMedkit::getText(int line) const {
    switch (line) {
        case 0:
            return nameText_;
        case 1:
            return statusText_;
        case 2:
            return healthText_;
        case 3:
            return moraleText_;
        default:
            return nullptr;
    }
}

// Takes the member pointer by reference and removes the old text before making the new one, so the
// same call serves the opening and each later refresh without stacking texts.
void CMedkit::makeText(CText*& text, int line, const std::string& value) {
    if (text) removeChild(text);
    text = new CText(this, medkitDataPos[line], value, 0);
    text->spawnNamedParticle(kMedSweep);
}

// Looks the patient up on each call, so a repeated trigger shows current values and a patient who
// is gone gives an empty line. refreshAfterUse() relies on this to renew status, health and
// morale.
void CMedkit::trigger(const std::string& name) {
    XTreeHold hold;
    const Entity* patient = use_.patient().get();
    switch (handledTriggerIndex(medkitTriggers, name)) {
        case MED_TRIGGER_PATIENT_NAME:
            makeText(nameText_, 0, patient ? patient->getName() : std::string());
            break;
        case MED_TRIGGER_PATIENT_STATUS:
            makeText(statusText_, 1, patient ? medkitStatusText(*patient) : std::string());
            break;
        case MED_TRIGGER_PATIENT_HEALTH:
            makeText(healthText_, 2, patient ? medkitHealthText(*patient) : std::string());
            break;
        case MED_TRIGGER_PATIENT_MORALE:
            makeText(moraleText_, 3, patient ? medkitMoraleText(*patient) : std::string());
            break;
        case MED_TRIGGER_OPEN_BODY:
            if (body_) body_->show();
            break;
        case MED_TRIGGER_OPEN_BUTTONS:
            openButtons();
            break;
        default:
            unrecognizedTrigger(name);
            break;
    }
}

void CMedkit::openButtons() {
    // Either member being set means the buttons step has already run; a second run would put new
    // buttons on top of the old ones.
    if (!functions_.empty() || noFunction_) {
        alreadyTriggered("open_buttons", true);
        return;
    }
    std::vector<ManualUse::Candidate> found = use_.medikitFunctions();
    if (found.empty()) {
        noFunction_ = new CTextButton(this, medkitNoFunctionPos, kFunctionWidth, "No usable functions", 0,
                                      ALIGN_CENTER);
        noFunction_->spawnNamedParticle("A_CMedNoFunction");
        return;
    }
    // Functions beyond the available rows are logged and dropped, so they get neither a button nor
    // a key.
    const size_t rows = static_cast<size_t>(medkitFunctionRows);
    if (found.size() > rows) {
        logError("# medkit functions (" + std::to_string(found.size()) + ") exceeded console space limit (" +
                     std::to_string(rows) + "), ignoring extras",
                 "CMedkit::trigger(\"open_buttons\")");
        found.resize(rows);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        auto* f = new CMedkitFunction(*this, static_cast<int>(i) + 1, found[i]);
        functions_.push_back(f);
        // The order matters: evaluate() tests the count set just before it, and the button's
        // trigger() prints the time cost that evaluate() stores.
        f->setUsesRemaining();
        f->evaluate();
        f->setState(CONSOLE_OPENING);
        f->setHidden(false);
        f->spawnNamedParticle(kMedkitFunctionParticle);
    }
}

bool CMedkit::openingEnded() {
    commandsButton_->setHidden(false);
    closeButton_->setHidden(false);
    return false;
}

// Turns the rule's part index into the line that shows it. The result is also null when the only
// wounded part has no line, as with an index of 26 or more.
CMedkitBodypart* CMedkit::getSingleWoundedPart() const {
    const Entity* patient = use_.patient().get();
    const int index = patient ? singleWoundedPart(*patient) : -1;
    if (index < 0 || !body_) return nullptr;
    for (CMedkitBodypart* line : body_->getPartLines())
        if (line->getPartIndex() == index) return line;
    return nullptr;
}

void CMedkit::highlight(CMedkitBodypart& line) {
    line.spawnNamedParticle(medkitHighlightParticle(line.wounds()));
}

// Ends the glow, then redraws and recolours the line by its present wounds, so it looks like any
// line that is not chosen. The pointer is cleared last because the steps before it use it.
void CMedkit::deselectPart(bool withSound) {
    if (!selectedPart_) return;
    if (withSound && playSound) playSound(IS_UNSEL);
    selectedPart_->particles().killGroup("glow");
    selectedPart_->drawLabel();
    selectedPart_->colour();
    selectedPart_ = nullptr;
}

// Ignores an unknown letter, an unwounded part and the part already chosen, so typing the same
// letter twice does not undo the choice. The former part is dropped silently, which leaves the
// click as the only sound.
void CMedkit::choosePart(int letter) {
    if (!body_) return;
    CMedkitBodypart* line = nullptr;
    for (CMedkitBodypart* l : body_->getPartLines())
        if (l->getLetter() == letter) line = l;
    if (!line || line->wounds() <= 0 || line == selectedPart_) return;
    deselectPart(false);
    selectedPart_ = line;
    highlight(*line);
    if (playSound) playSound(IS_CLICK);
    for (CMedkitFunction* f : functions_) {
        if (firstEffectType(*f->getFunction().data) != SA_EFFECT_MED_HEAL) continue;
        // A chosen part can lift code 4: with two wounded parts a healing function is refused
        // until one is picked, then its code can become 0. A button under the mouse restarts its
        // hover to show the new state.
        f->evaluate();
        if (mouse && mouse->isHovering(f)) {
            f->particles().killAll();
            f->hoverBegin();
        }
        break;
    }
}

// Kind 0 carries a part letter, kind 2 a function digit. With three functions '1' to '3' pass and
// '3' becomes index 2; this range check is what keeps the unchecked index in useFunction() within
// bounds. Input before the window has settled is dropped.
void CMedkit::typed(int code, int kind) {
    if (!isSettled()) return;
    XTreeHold hold;
    if (kind == 0) {
        choosePart(code);
    } else if (kind == 2 && code >= '1' && code < '1' + static_cast<int>(functions_.size())) {
        useFunction(static_cast<size_t>(code - '1'));
    }
}

void CMedkit::useFunction(size_t index) {
    CMedkitFunction& f = *functions_[index];
    Entity* user = use_.user().get();
    Entity* patient = use_.patient().get();
    const Item* kit = use_.itemInUse().get();
    const std::string kitName = kit ? kit->getName() : std::string();
    // A refusal shows a message fitted to its code: spent uses name the kit and the function, lack
    // of time concerns the user alone, and the wound and part codes also pass the patient.
    if (f.getCode() != 0) {
        const int message = medkitCodeMessage(f.getCode());
        if (f.getCode() == 2)
            SHOW_MSG(message, kitName, f.getFunction().data->name, "", user);
        else if (f.getCode() == 1)
            SHOW_MSG(message, "", "", "", user);
        else
            SHOW_MSG(message, kitName, "", "", user, patient);
        if (playSound) playSound(IS_CLICK_X);
        return;
    }
    const BodyPartData* part = nullptr;
    const bool heals = firstEffectType(*f.getFunction().data) == SA_EFFECT_MED_HEAL;
    if (heals) {
        // With no part chosen, the only wounded one is taken through choosePart(), so it gets the
        // same highlight and click as a typed letter. The selection is tested again below because
        // choosePart() can decline.
        if (!selectedPart_) {
            CMedkitBodypart* single = getSingleWoundedPart();
            if (!single) {
                // The wounds changed since the function was evaluated: nothing to heal.
                logError("no single wounded part", "CMedkit::inputAscii()");
                return;
            }
            choosePart(single->getLetter());
        }
        if (selectedPart_ && patient &&
            static_cast<size_t>(selectedPart_->getPartIndex()) < patient->getBodyParts().size())
            part = patient->getBodyParts()[static_cast<size_t>(selectedPart_->getPartIndex())];
    }
    if (playSound) playSound(IS_MEDKIT);
    use_.useMedikitFunction(f.getFunction(), part);
    // The use may have removed the patient, the user or the item, so all three are looked up again
    // and the earlier pointers are not used. If one is gone, or a patient who was unconscious at
    // opening no longer is, the window closes instead of refreshing.
    const Entity* after = use_.patient().get();
    if (!after || !use_.user().get() || !use_.itemInUse().get() ||
        (openedUnconscious_ && after->getLifeState() != 1)) {
        close();
        return;
    }
    refreshAfterUse(f);
}

// Only the used function's count is renewed, and an unlimited row needs no redraw. Every button is
// evaluated again, since the user's time and the patient's wounds bear on all of them.
void CMedkit::refreshAfterUse(CMedkitFunction& used) {
    used.setUsesRemaining();
    if (used.getUsesLeft() >= 0) used.drawUses(false);
    for (CMedkitFunction* f : functions_) f->evaluate();
    if (selectedPart_ && firstEffectType(*used.getFunction().data) == SA_EFFECT_MED_HEAL) {
        // A part healed to 0 wounds is deselected, as only wounded parts can be chosen. Otherwise
        // its particles are replaced to match the new level: from 3 wounds to 2 the highlight
        // changes from "A_Highlight_3Crit" to "A_Highlight_2Crit".
        if (selectedPart_->wounds() <= 0) {
            deselectPart(false);
        } else {
            selectedPart_->particles().killAll();
            selectedPart_->drawLabel();
            highlight(*selectedPart_);
        }
    }
    trigger("patient_status");
    trigger("patient_health");
    trigger("patient_morale");
    if (mouse && mouse->isHovering(&used)) {
        used.particles().killAll();
        used.hoverBegin();
    }
}

bool CMedkit::windowCommand(const Command& command) {
    if (command.id != CMD_MED_CLOSE) return false;
    close();
    return true;
}

// Removes all children but the title, so each stored pointer to one of them has to be cleared here
// too. Other methods test these pointers for null, and a new child member must be added to this
// list.
void CMedkit::closingStarted() {
    removeChildrenExcept(getTitle());
    commandsButton_ = nullptr;
    closeButton_ = nullptr;
    nameText_ = statusText_ = healthText_ = moraleText_ = nullptr;
    body_ = nullptr;
    functions_.clear();
    noFunction_ = nullptr;
    selectedPart_ = nullptr;
}

// Gives up the key input and the global before the window leaves its parent. Removal comes last,
// so no member is touched after the window is out of the tree.
void CMedkit::closingEnded() {
    if (commandMgr) commandMgr->setAsciiReceiver(nullptr);
    global_.release();
    removeFromParent();
}
