#pragma once
// The unit profile: one unit's name, its twelve attributes, its fatal wounds and its five armour
// sides as bars on one scale of reference numbers and lines. Made on demand for a unit and
// deleted once it has closed; its opening particles build it row by row through its triggers,
// and cycling to another member of the acting side rebuilds values and bars at once.

#include <string>
#include <vector>

#include "interface/widgets.h"
#include "interface/window.h"
#include "interface/window_services.h"
#include "toolkit/handles.h"

class CProfile;
class Entity;

/// The profile's opening particle, and the scale's, whose triggers reach the window too.
inline constexpr const char* kProfileOpeningParticle = "A_CProfile";
inline constexpr const char* kProfileScaleParticle = "A_CProf_FastType";
/// The reference lines of the scale, each lit by one "next_reference_bar".
inline constexpr int kProfileReferenceLines = 7;
/// What the opening particles make the profile do besides its rows (profileRows, whose tags are
/// triggers too): once per opening each, "next_reference_bar" once per reference line.
enum profileTrigger {
    PROF_TRIGGER_HEADER_BARS = 0,
    PROF_TRIGGER_NAME,
    PROF_TRIGGER_REFERENCE_NUM,
    PROF_TRIGGER_NEXT_REFERENCE_BAR,
    PROF_TRIGGER_CYCLE_BUTTONS
};
inline constexpr std::array<const char*, 5> profileTriggers = {"header_bars", "name", "reference_num",
                                                               "next_reference_bar", "cycle_buttons"};
/// The triggers a rebuild calls, in its order: the name, every row, the cycle buttons. The first
/// build must make them in this order too, or a rebuild puts values beside other rows' labels.
std::vector<std::string> profileRebuildTriggers();

/// "<<" or ">>" beside the name: a click goes to the previous or the next member.
class CProfileCycleButton : public Console {
public:
    CProfileCycleButton(CProfile& window, bool previous);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;

private:
    CProfile& window_;
    bool previous_;
};

class CProfile : public CWindow {
public:
    explicit CProfile(XConsole* parent);
    ~CProfile() override;

    void open(Handle<Entity> actor);
    /// Rebuilds the name, values and bars for another unit; labels and scale stay.
    void refresh(Handle<Entity> actor);
    void trigger(const std::string& name) override;
    /// The member commands as the cycle buttons send them.
    bool memberCommand(int id);

    Handle<Entity> getActor() const { return actor_; }
    CText* getNameText() const { return nameText_; }
    const std::vector<Console*>& getLabels() const { return labels_; }
    const std::vector<Console*>& getValues() const { return values_; }
    const std::vector<Console*>& getMaxBars() const { return maxBars_; }
    const std::vector<Console*>& getCurrentBars() const { return currentBars_; }
    Console* getStunExtension() const { return stunExtension_; }
    Console* getCycleButton(bool previous) const { return previous ? prevButton_ : nextButton_; }
    int getLitReferenceLines() const { return nextReferenceBar_; }

protected:
    std::string openingParticle(bool) const override { return kProfileOpeningParticle; }
    std::string closingParticle() const override { return "A_BlockFadeInteriorVis"; }
    bool windowCommand(const Command& command) override;
    bool openingEnded() override;
    void closingStarted() override;
    void closingEnded() override;

private:
    void addStatRow(int index);
    void markStun();
    void makeName();
    void makeScale();
    void makeCycleButtons();
    void dropChild(Console*& child);

    WindowGlobal<CProfile> global_;
    CCloseButton* closeButton_ = nullptr;
    Handle<Entity> actor_;
    int row_ = 0;
    int nextReferenceBar_ = 0;
    bool rebuilding_ = false;
    Console* prevButton_ = nullptr;
    Console* nextButton_ = nullptr;
    CText* nameText_ = nullptr;
    Console* referenceNumbers_ = nullptr;
    std::vector<Console*> referenceLines_;
    std::vector<Console*> labels_, values_, maxBars_, currentBars_;
    Console* stunExtension_ = nullptr;
};

/// Opens a new profile for the unit under the mission console (or `parent`); null when there is
/// no unit, no parent or a profile is already open.
CProfile* showProfile(Handle<Entity> unit, XConsole* parent = nullptr);

/// The open profile, while it exists.
extern CProfile* profileConsole;
