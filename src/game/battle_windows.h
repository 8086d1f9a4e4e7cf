#pragma once
// The battle's small windows opened beside a unit: the abilities list, from which the player
// picks one of several offered abilities, and the priming window, in which a grenade is set to
// go off after a number of turns. Both are made on demand, read typed characters while open and
// leave their parent when done.

#include <string>
#include <vector>

#include "interface/widgets.h"
#include "interface/window.h"
#include "toolkit/handles.h"

class CMap;
class Entity;
class Item;
class ManualUse;
class SpecialAbility;
class SpecialAbilityData;

/// A window beside a unit with an opening particle of its own name. It saves the input domains
/// once and restores them once, and takes typed characters while it is open.
class CUnitWindow : public CWindow {
public:
    CUnitWindow(XConsole* parent, const Rect& rect, const std::string& className, int domain);
    ~CUnitWindow() override;

protected:
    /// The opening: domains saved, typed characters taken, the particle, full opacity, no labels.
    void openWith(const std::string& particle);
    /// Domains restored and typed characters given back, once.
    void release();
    void closingEnded() override;
    /// The global naming this window is cleared when it is released.
    virtual void releaseGlobal() {}

private:
    void giveBack();

    int domainTicket_ = 0;  ///< the saved domains' ticket while the window holds them
};

class CAbilities;

/// One line of the abilities window: letter, name and costs.
class CAbility : public Console {
public:
    CAbility(CAbilities& window, int row, char letter, Handle<Entity> user, const SpecialAbilityData& data,
             int validity);
    bool input(const Command& command) override;
    bool hoverBegin() override;
    void hoverEnd() override;
    char getLetter() const { return letter_; }
    int getValidity() const { return validity_; }

private:
    CAbilities& window_;
    char letter_;
    int validity_;
};

class CAbilities : public CUnitWindow {
public:
    /// One offered ability: its record, the instance it comes from and why it may not be used.
    struct Offer {
        const SpecialAbilityData* data = nullptr;
        SpecialAbility* instance = nullptr;
        int validity = 0;
    };

    CAbilities(XConsole* parent, const Rect& rect);
    ~CAbilities() override;
    /// Lists the offers (already filtered) for the user and opens.
    void open(Handle<Entity> user, Handle<Item> item, std::vector<Offer> offers);
    /// The entry with that letter is chosen: a usable one goes to the map view and the window
    /// goes at once; an unusable one tells why.
    void choose(char letter);

    const std::vector<CAbility*>& getEntries() const { return entries_; }
    int getSelected() const { return selected_; }
    bool isUsed() const { return used_; }

protected:
    bool windowCommand(const Command& command) override;
    void typed(int code, int kind) override;
    bool openingEnded() override;
    void closingStarted() override;
    void closingEnded() override;
    void releaseGlobal() override;

private:
    /// The highlight onto the next usable entry down (+1) or up (-1), or a beep.
    void moveSelection(int direction);

    Handle<Entity> user_;
    Handle<Item> item_;
    std::vector<Offer> offers_;
    std::vector<CAbility*> entries_;
    CCommandsButton* commandsButton_ = nullptr;
    CCloseButton* closeButton_ = nullptr;
    int selected_ = -1;
    bool used_ = false;
};

class CPrime;

/// One digit button of the priming window.
class CPrimeNumber : public Console {
public:
    CPrimeNumber(CPrime& window, int x, char digit);
    bool input(const Command& command) override;
    bool hoverBegin() override;
    void hoverEnd() override;

private:
    CPrime& window_;
    char digit_;
};

class CPrime : public CUnitWindow {
public:
    CPrime(XConsole* parent, const Rect& rect);
    ~CPrime() override;
    void open(Handle<Entity> user, Handle<Item> grenade);
    /// Primes the grenade for the digit's turns, spends the time, reports it and closes.
    void prime(char digit);
    const std::vector<CPrimeNumber*>& getDigits() const { return digits_; }

protected:
    bool windowCommand(const Command& command) override;
    void typed(int code, int kind) override;
    bool openingEnded() override;
    void closingStarted() override;
    void releaseGlobal() override;

private:
    Handle<Entity> user_;
    Handle<Item> item_;
    std::vector<CPrimeNumber*> digits_;
    CCloseButton* closeButton_ = nullptr;
};

/// The abilities window for the offer the map view holds, beside the user; the offers go through
/// filterAbilityOffers first.
void showAbilities(Handle<Entity> user, Handle<Item> item, const ManualUse& use);
/// The priming window beside the unit for its grenade.
void showPrime(Handle<Entity> user, Handle<Item> grenade);
/// Sets the map view's openers of these windows and the scanner's battle hook.
void installBattleWindows(CMap& map);

/// The windows while they exist.
extern CAbilities* abilitiesConsole;
extern CPrime* primeConsole;
