#pragma once
// The medi-kit window: a unit treats a patient. It shows the patient's name, condition, health
// and morale, the patient's body parts with their wounds, and a button for each usable function
// of the kit (at most four); a letter chooses a wounded part, a digit uses a function through
// the manual-use controller. Made on demand by a medi-kit use and deleted once it has closed.

#include <functional>
#include <vector>

#include "abilities/manual_controller.h"
#include "interface/widgets.h"
#include "interface/window.h"
#include "interface/window_services.h"

class CMedkit;
class SpecialAbility;

/// The opening particles of the medi-kit, its body panel and a function button.
inline constexpr const char* kMedkitOpeningParticle = "A_CMedkit";
inline constexpr const char* kMedkitBodyParticle = "A_CMedkitBody";
inline constexpr const char* kMedkitFunctionParticle = "A_CMedkitFunction";
/// What each one's opening particle makes it do, each once per opening.
enum medkitTrigger {
    MED_TRIGGER_PATIENT_NAME = 0,
    MED_TRIGGER_PATIENT_STATUS,
    MED_TRIGGER_PATIENT_HEALTH,
    MED_TRIGGER_PATIENT_MORALE,
    MED_TRIGGER_OPEN_BODY,
    MED_TRIGGER_OPEN_BUTTONS
};
inline constexpr std::array<const char*, 6> medkitTriggers = {
    "patient_name", "patient_status", "patient_health", "patient_morale", "open_body", "open_buttons"};
inline constexpr std::array<const char*, 1> medkitBodyTriggers = {"show_parts"};
enum medkitFunctionTrigger { MED_FUNCTION_TRIGGER_INTERIOR = 0, MED_FUNCTION_TRIGGER_TU };
inline constexpr std::array<const char*, 2> medkitFunctionTriggers = {"show_interior", "show_TU"};

/// One line of the body: a part of the patient, lettered 'a' onwards.
class CMedkitBodypart : public Console {
public:
    CMedkitBodypart(XConsole* body, CMedkit& window, int partIndex);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;
    /// The label again, and its colour by the part's wounds.
    void drawLabel();
    void colour();
    int getPartIndex() const { return partIndex_; }
    int getLetter() const { return 'a' + partIndex_; }
    int wounds() const;

private:
    CMedkit& window_;
    int partIndex_;
};

/// The patient's body parts ("Critical").
class CMedkitBody : public Console {
public:
    CMedkitBody(CMedkit& window);
    ~CMedkitBody() override;
    void show() override;
    void close() override;
    void update() override;
    void trigger(const std::string& name) override;
    const std::vector<CMedkitBodypart*>& getPartLines() const { return partLines_; }

private:
    CMedkit& window_;
    std::vector<CMedkitBodypart*> partLines_;
};

/// One function of the kit, numbered '1' onwards.
class CMedkitFunction : public Console {
public:
    CMedkitFunction(CMedkit& window, int number, const ManualUse::Candidate& function);
    bool hoverBegin() override;
    void hoverEnd() override;
    bool input(const Command& command) override;
    void update() override;
    void close() override;
    void trigger(const std::string& name) override;

    void setUsesRemaining();
    void evaluate();
    /// The uses row, first drawn (with its sweep) or redrawn in place.
    void drawUses(bool first);

    const ManualUse::Candidate& getFunction() const { return function_; }
    int getCode() const { return code_; }
    int getUsesLeft() const { return usesLeft_; }
    int getLetter() const { return letter_; }

private:
    CMedkit& window_;
    int letter_;
    ManualUse::Candidate function_;
    int code_ = 0;
    int timeCost_ = 0;
    int usesLeft_ = -1;
};

class CMedkit : public CWindow {
public:
    explicit CMedkit(XConsole* parent);
    ~CMedkit() override;

    /// Opens for the use the controller has made: its user, patient and medi-kit.
    void open(const ManualUse& use);
    void trigger(const std::string& name) override;
    /// A typed character: kind 0 a body part's letter, kind 2 a function's digit.
    void choose(int code, int kind) { typed(code, kind); }
    /// The line of the only wounded part; null when no part or more than one is wounded.
    CMedkitBodypart* getSingleWoundedPart() const;
    void deselectPart(bool withSound);

    Handle<Entity> getUser() const { return use_.user(); }
    Handle<Entity> getPatient() const { return use_.patient(); }
    CMedkitBody* getBody() const { return body_; }
    const std::vector<CMedkitFunction*>& getFunctions() const { return functions_; }
    CMedkitBodypart* getSelectedPart() const { return selectedPart_; }
    CText* getText(int line) const;
    Console* getNoFunctionButton() const { return noFunction_; }

    /// The interface sounds the window plays (a test records them).
    static std::function<void(int)> playSound;

protected:
    std::string openingParticle(bool) const override { return kMedkitOpeningParticle; }
    bool windowCommand(const Command& command) override;
    void typed(int code, int kind) override;
    bool openingEnded() override;
    void closingStarted() override;
    void closingEnded() override;

private:
    void choosePart(int letter);
    void useFunction(size_t index);
    void makeText(CText*& text, int line, const std::string& value);
    void highlight(CMedkitBodypart& line);
    void openButtons();
    void refreshAfterUse(CMedkitFunction& used);

    WindowGlobal<CMedkit> global_;
    ManualUse use_;
    bool openedUnconscious_ = false;
    CCommandsButton* commandsButton_ = nullptr;
    CCloseButton* closeButton_ = nullptr;
    CText* nameText_ = nullptr;
    CText* statusText_ = nullptr;
    CText* healthText_ = nullptr;
    CText* moraleText_ = nullptr;
    CMedkitBody* body_ = nullptr;
    std::vector<CMedkitFunction*> functions_;
    Console* noFunction_ = nullptr;
    CMedkitBodypart* selectedPart_ = nullptr;
};

/// Opens a new medi-kit window for the use under the mission console (or `parent`); null when
/// the use has no user, patient or medi-kit, or a medi-kit window is already open.
CMedkit* openMedkit(const ManualUse& use, XConsole* parent = nullptr);

/// The open medi-kit window and its body, while they exist.
extern CMedkit* medkitConsole;
extern CMedkitBody* medkitBodyConsole;
