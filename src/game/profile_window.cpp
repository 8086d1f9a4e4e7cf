/*
 * Shows one unit's statistics as labelled rows with bars, and steps through the faction's members.
 * The build is driven by named triggers: particles send them while the window opens, and trigger()
 * turns each name into a row, the name line, the scale or the cycle buttons. refresh() swaps the
 * unit by removing what depends on it and running the needed triggers itself, while labels and
 * scale stay. Rows are placed in the order their triggers arrive, so that order must match on
 * opening and on refresh.
 */
#include "game/profile_window.h"

#include "data/positions.h"
#include "effects/particle2d_data.h"
#include "engine/command.h"
#include "engine/mouse.h"
#include "game/mission_console.h"
#include "game/profile_rows.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/window_services.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

CProfile* profileConsole = nullptr;

namespace {

/// The scale's numbers and lines stand every 10 cells (20 points).
constexpr int kReferenceStep = 10;
constexpr const char* kProfilePlace = "CProfile::trigger()";

// Null without a battle or a current faction; callers must check.
Faction* profileFaction() {
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

/// The scale's numbers: their particles drive the window's build.
class CProfileReferenceNum : public Console {
public:
    CProfileReferenceNum(CProfile& window) : Console(&window, profileReferenceRect), window_(window) {}
    // The scale's particle sends its triggers to the console it was spawned on, so they are handed
    // on to the window that does the building.
    void trigger(const std::string& name) override { window_.trigger(name); }

private:
    CProfile& window_;
};

}  // namespace

// ---- Cycle buttons.

CProfileCycleButton::CProfileCycleButton(CProfile& window, bool previous)
    : Console(&window, profileCycleRect[previous ? 0 : 1]), window_(window), previous_(previous) {
    // Both arrows between the frame's sides (at 2 the second one stood under the right side).
    print(1, 1, previous ? "<<" : ">>");
    for (const Pos2D p : {Pos2D(1, 0), Pos2D(2, 0), Pos2D(1, 2), Pos2D(2, 2)}) setGlyph(p.x, p.y, 129);
    setGlyph(0, 1, 128);
    setGlyph(3, 1, 128);
    setGlyph(0, 0, previous ? 133 : 136);
    setGlyph(3, 0, previous ? 137 : 131);
    setGlyph(0, 2, previous ? 133 : 135);
    setGlyph(3, 2, previous ? 138 : 131);
    spawnNamedParticle("A_CProf_CycleButton");
}

bool CProfileCycleButton::hoverBegin() {
    spawnNamedParticle("A_ButtonHover_Begin_PROF_HOV_OK_Int");
    return true;
}

void CProfileCycleButton::hoverEnd() {
    particles().killGroup("fadein");
    spawnNamedParticle("A_ButtonHover_End_PROF_HOV_OK_Int");
}

bool CProfileCycleButton::input(const Command& command) {
    if (command.id != CMD_PROF_SELECT_M) return false;
    XTreeHold hold;  // the member change rebuilds the window, maybe without this button
    // The plain commands are sent, not the _D ones, so a click changes the member without passing
    // markDone as true.
    window_.memberCommand(previous_ ? CMD_PROF_PREV_MEM : CMD_PROF_NEXT_MEM);
    return true;
}

// ---- The window.

CProfile* showProfile(Handle<Entity> unit, XConsole* parent) {
    if (!parent) parent = missionConsole;
    // One profile at a time: an open one has to finish closing before another can be made. A stale
    // unit handle also gives null.
    if (!parent || !unit.get() || profileConsole) return nullptr;
    auto* window = new CProfile(parent);
    window->open(unit);
    return window;
}

CProfile::CProfile(XConsole* parent)
    : CWindow(parent, profileRect, 0, -1, "CProfile", CMD_DOMAIN_PROFILE, HELP_PROFILE),
      global_(profileConsole, this) {
    setTitle(new ConsoleTitle(this, "Profile", 0, TITLE_CENTRE));
    closeButton_ = new CCloseButton(this, closeButtonColor);
}

CProfile::~CProfile() = default;

// Prepares the state that the triggers build on, then starts the opening. Rows, bars and name
// appear only as their triggers come in, and rebuilding_ being false makes addStatRow() create the
// labels as well.
void CProfile::open(Handle<Entity> actor) {
    actor_ = actor;
    row_ = 0;
    nextReferenceBar_ = 0;
    rebuilding_ = false;
    prevButton_ = nextButton_ = nullptr;
    stunExtension_ = nullptr;
    // The lines are made in advance, each 10 cells further right, and wait until a trigger gives
    // the next one its particle.
    for (int i = 0; i < kProfileReferenceLines; ++i)
        referenceLines_.push_back(
            new Console(this, 1, profileValueColumnRect.h,
                        profileValueColumnRect.x + profileValueColumnRect.w - 1 + kReferenceStep * (i + 1),
                        profileValueColumnRect.y));
    show();
}

// Takes the pointer by reference so the caller's copy, even one inside a list, is nulled with the
// removal. A null pointer is accepted, which the lists need for rows without a bar.
void CProfile::dropChild(Console*& child) {
    if (child) removeChild(child);
    child = nullptr;
}

// Rebuilds the window for another unit without replaying the opening. The hold keeps removed
// consoles alive until the walk is over, as one of them may be the button whose click led here.
void CProfile::refresh(Handle<Entity> actor) {
    XTreeHold hold;
    actor_ = actor;
    // Back to the top, so the new values land beside the labels that stayed.
    row_ = 0;
    rebuilding_ = true;
    // dropChild() needs a reference to a Console pointer, which nameText_ isn't, so a copy is
    // passed and the member is nulled separately.
    Console* name = nameText_;
    dropChild(name);
    nameText_ = nullptr;
    for (std::vector<Console*>* list : {&values_, &maxBars_, &currentBars_}) {
        for (Console*& c : *list) dropChild(c);
        list->clear();
    }
    dropChild(stunExtension_);
    for (const std::string& name : profileRebuildTriggers()) trigger(name);
    // The consoles under a resting pointer may have just been replaced, so the mouse is polled now
    // instead of waiting for it to move.
    if (mouse) mouse->poll();
}

// The name first, then the rows from top to bottom, then the cycle buttons: 20 names in all. The
// rows must keep the table's order because addStatRow() places them by arrival.
std::vector<std::string> profileRebuildTriggers() {
    std::vector<std::string> names{profileTriggers[PROF_TRIGGER_NAME]};
    for (const ProfileRow& r : profileRows) names.emplace_back(r.tag);
    names.emplace_back(profileTriggers[PROF_TRIGGER_CYCLE_BUTTONS]);
    return names;
}

void CProfile::trigger(const std::string& name) {
    XTreeHold hold;
    // Row tags are tried first; what isn't a tag is looked up among the window's own triggers.
    if (const int index = profileRowIndex(name); index >= 0) {
        addStatRow(index);
        return;
    }
    switch (handledTriggerIndex(profileTriggers, name)) {
        case PROF_TRIGGER_NAME:
            makeName();
            break;
        case PROF_TRIGGER_HEADER_BARS:
            for (const Rect& r : profileHeaderBarRect)
                (new Console(this, r))->spawnNamedParticle("A_CProf_HeaderBar");
            break;
        case PROF_TRIGGER_REFERENCE_NUM:
            makeScale();
            break;
        case PROF_TRIGGER_NEXT_REFERENCE_BAR:
            // Each such trigger uses up one prepared line; one trigger too many is logged and
            // changes nothing else.
            if (nextReferenceBar_ < static_cast<int>(referenceLines_.size())) {
                referenceLines_[static_cast<size_t>(nextReferenceBar_++)]->spawnNamedParticle(
                    "A_CProf_Value_VShade");
            } else {
                logError("Not enough reference bar consoles were created", kProfilePlace);
            }
            break;
        case PROF_TRIGGER_CYCLE_BUTTONS:
            makeCycleButtons();
            break;
        default:
            unrecognizedTrigger(name);
            break;
    }
}

void CProfile::makeName() {
    const Entity* unit = actor_.get();
    if (!unit) return;
    Console* old = nameText_;
    // Removing the earlier name first means a repeated trigger replaces the line instead of
    // stacking a second one on it.
    dropChild(old);
    const std::string text = profileNameLine(*unit);
    nameText_ = new CText(
        this, Pos2D(centerOffset(static_cast<int>(text.size()), profileRect.w) + 1, profileNamePos.y), text,
        0);
    nameText_->spawnNamedParticle("A_CProf_Name");
}

void CProfile::makeScale() {
    referenceNumbers_ = new CProfileReferenceNum(*this);
    for (int x = 0; x < referenceNumbers_->getWidth(); x += kReferenceStep) {
        // A cell stands for two points, so the number at cell x is 2x. It is printed to end on
        // that cell: at x = 50, "100" starts at 48.
        const std::string number = std::to_string(2 * x);
        referenceNumbers_->print(x - static_cast<int>(number.size()) + 1, 0, number);
    }
    referenceNumbers_->spawnNamedParticle(kProfileScaleParticle);
    (new Console(this, profileValueColumnRect))->spawnNamedParticle("A_CProf_Value_VShade");
}

// Adds one row at the current height, whatever its index. The value and both bars are pushed
// together, so entry n of each list belongs to the same row.
void CProfile::addStatRow(int index) {
    const Entity* unit = actor_.get();
    if (!unit) return;
    const ProfileRow& r = profileRows[static_cast<size_t>(index)];
    int current = 0, maximum = 0;
    profileRowValues(*unit, index, current, maximum);
    const int y = profileStatNameRect.y + row_;
    Console* label = nullptr;
    // On a rebuild the labels from the opening are still there, and new ones would double them.
    if (!rebuilding_) {
        label = new Console(this, profileStatNameRect.w, 1, profileStatNameRect.x, y);
        const std::string text = r.label;
        label->print(profileStatNameRect.w - static_cast<int>(text.size()), 0, text);
        label->spawnNamedParticle(std::string("A_CProf_Stat_") + r.tag);
    }
    // A value below 0 (morale after a painkiller, a statistic an ability lowered) keeps its row
    // and shows as it is, with no bar, so every value stays beside its own label.
    Console* value = new Console(this, profileValueRect.w, 1, profileValueRect.x, y);
    value->print(1, 0, std::to_string(current));
    value->spawnNamedParticle("A_CProf_Value");
    if (label) labels_.push_back(label);
    values_.push_back(value);
    Console* maxBar = nullptr;
    if (const int w = profileBarWidth(maximum); w > 0) {
        maxBar = new Console(this, w, 1, profileBarPos.x, y);
        maxBar->spawnNamedParticle(std::string("A_CProf_Bar_Max_") + r.tag);
    }
    // Pushed even when null, as a value of 0 or less has no bar but must still hold its place in
    // the list.
    maxBars_.push_back(maxBar);
    Console* curBar = nullptr;
    if (const int w = profileBarWidth(current); w > 0) {
        curBar = new Console(this, w, 1, profileBarPos.x, y);
        // A bar of one cell, from a value of 1 or 2, gets its own particle at the corner and no
        // background fill.
        if (w == 1) {
            curBar->spawnNamedParticle(std::string("CProf_Bar_Cur_") + r.tag, CONSOLE_LOC_CORNER_TL);
        } else {
            curBar->spawnNamedParticle(std::string("A_CProf_Bar_Cur_") + r.tag);
            curBar->fillBackColor();
        }
    }
    currentBars_.push_back(curBar);
    // Must come after both bars are pushed and before row_ moves on: markStun() takes the last
    // entry of each list and uses row_ for the extension.
    if (index == profileRowIndex("HP")) markStun();
    row_ += 2;
}

// Draws the stun over the health row just added: along the current bar, on along the maximum bar,
// then on an extra console for what is left. It does nothing for a stale unit, a stun below 2 or a
// missing particle.
void CProfile::markStun() {
    const Entity* unit = actor_.get();
    const Particle2D::ParticleData* stun = nullptr;
    if (!unit || unit->getStun() / 2 <= 0) return;
    std::string typeName;
    if (!(stun = findParticle2DByTag("CProf_Stun", typeName))) return;
    Console* current = currentBars_.back();
    Console* maximum = maxBars_.back();
    // A missing bar is passed as 0 cells and so gets no marks, which keeps the loops below from
    // touching a null pointer.
    const StunMarks marks = profileStunMarks(unit->getStun(), current ? current->getWidth() : 0,
                                             maximum ? maximum->getWidth() : 0);
    for (int x = 0; x < marks.onCurrent; ++x) current->spawnParticleAt(stun, Pos2D(x, 0));
    for (int x = marks.onCurrent; x < marks.onCurrent + marks.onMaximum; ++x)
        maximum->spawnParticleAt(stun, Pos2D(x, 0));
    if (marks.extensionWidth <= 0) return;
    stunExtension_ = new Console(this, marks.extensionWidth, 1, profileBarPos.x + marks.extensionX,
                                 profileStatNameRect.y + row_);
    stunExtension_->spawnParticle(stun, CONSOLE_LOC_FILL, CONSOLE_LOC_NONE, 0, 0);
}

void CProfile::makeCycleButtons() {
    const Entity* unit = actor_.get();
    Faction* faction = profileFaction();
    // Cycling is offered only for a unit without AI while a faction is current.
    const bool offered = unit && !unit->hasAI() && faction;
    // Each arrow is judged by itself: it goes when there is no member on its side, and one already
    // in place is kept, not made again.
    if (!offered || !faction->findPrevActor().get()) {
        dropChild(prevButton_);
    } else if (!prevButton_) {
        prevButton_ = new CProfileCycleButton(*this, true);
    }
    if (!offered || !faction->findNextActor().get()) {
        dropChild(nextButton_);
    } else if (!nextButton_) {
        nextButton_ = new CProfileCycleButton(*this, false);
    }
}

// Selects the neighbouring member in the faction and shows it. The result is true even when the
// selection fails, because the command has been dealt with by the message.
bool CProfile::memberCommand(int id) {
    Faction* faction = profileFaction();
    const bool next = id == CMD_PROF_NEXT_MEM || id == CMD_PROF_NEXT_MEM_D;
    const bool markDone = id == CMD_PROF_NEXT_MEM_D || id == CMD_PROF_PREV_MEM_D;
    if (!faction || !(next ? faction->selectNextActor(markDone) : faction->selectPrevActor(markDone))) {
        showMsgDirect(kMsgNoNextMember);
        return true;
    }
    mapViewService().viewActingUnit();
    // The selection has changed the faction's actor, so it is read again here and not taken from
    // the window's old handle.
    refresh(faction->getActor());
    return true;
}

bool CProfile::windowCommand(const Command& command) {
    switch (command.id) {
        case CMD_PROF_CLOSE:
            close();
            return true;
        case CMD_PROF_NEXT_MEM:
        case CMD_PROF_NEXT_MEM_D:
        case CMD_PROF_PREV_MEM:
        case CMD_PROF_PREV_MEM_D:
            return memberCommand(command.id);
        default:
            return false;
    }
}

bool CProfile::openingEnded() {
    if (closeButton_) closeButton_->setHidden(false);
    // The button is usable only from here on; closingStarted() nulls the pointer, hence the test.
    return false;
}

void CProfile::closingStarted() {
    // Only the title stays for the closing. The pointers and lists below refer to removed children
    // and have to be emptied with them.
    removeChildrenExcept(getTitle());
    closeButton_ = nullptr;
    prevButton_ = nextButton_ = nullptr;
    nameText_ = nullptr;
    referenceNumbers_ = nullptr;
    stunExtension_ = nullptr;
    for (std::vector<Console*>* list : {&referenceLines_, &labels_, &values_, &maxBars_, &currentBars_})
        list->clear();
}

void CProfile::closingEnded() {
    // Released before the window leaves its parent, so showProfile() no longer sees it as open.
    global_.release();
    removeFromParent();
}
