/*
 * Shows a unit's offered abilities as lettered lines and passes the player's answer to the map
 * view. Clicks, typed letters and the keyboard cursor all end in CAbilities::choose, which
 * explains a refused ability and leaves the window open, or hands a valid one to
 * CMap::answerAbilityOffer and removes the window. Closing without a choice sends -1 from
 * closingEnded, which drops the map view's pending record. The used_ flag keeps these two endings
 * apart, so that one offer is not both taken and cancelled.
 */
#include <algorithm>
#include <string>

#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "effects/sound_data.h"
#include "engine/color.h"
#include "engine/command.h"
#include "game/battle_window_rules.h"
#include "game/battle_windows.h"
#include "game/map_orders.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/units/entity.h"

// Points to the window built last. A window clears it only while it still points to itself, so an
// older window going away late does not wipe out a newer one.
CAbilities* abilitiesConsole = nullptr;

namespace {

constexpr int kAbilityLineWidth = 40;
/// The commands window's group of the abilities keys.
constexpr int kAbilitiesKeyGroup = 6;
constexpr int kAbilitySeparatorGlyph = 129;
/// A name of this length or more shows only its first kAbilityNameShown characters.
constexpr size_t kAbilityNameCut = 25, kAbilityNameShown = 24;

// The prefix takes 4 columns and the name at most 24, so the text ends by column 27 and leaves
// column 30 free for the time cost. A name of exactly 24 characters stays whole.
std::string abilityLineText(char letter, const SpecialAbilityData& data) {
    std::string name = data.name;
    if (name.empty()) {
        logError(data.tag + " has no name, falling back to tag", "CAbility()");
        name = data.tag;
    }
    if (name.size() >= kAbilityNameCut) name.resize(kAbilityNameShown);
    return std::string(" ") + letter + "] " + name;
}

}  // namespace

CAbility::CAbility(CAbilities& window, int row, char letter, Handle<Entity> user,
                   const SpecialAbilityData& data, int validity)
    : Console(&window, kAbilityLineWidth, 1, 1, row, 0, false),
      window_(window),
      letter_(letter),
      validity_(validity) {
    print(0, 0, abilityLineText(letter, data));
    // The time has columns 30 to 34, the letter and up to four digits, before the energy cost at
    // 35 would overwrite it. A cost of zero is left blank.
    if (const int time = data.getTriggerUseTimeCost(user); time != 0)
        print(30, 0, "T" + std::to_string(time));
    if (data.EN_COST != 0) print(35, 0, "E" + std::to_string(data.EN_COST));
}

// A click passes the letter, not a row, so it takes the same path as a typed key. It counts as
// handled even when the ability is refused.
bool CAbility::input(const Command& command) {
    if (command.id != CMD_ABIL_SELECT_M) return false;
    window_.choose(letter_);
    return true;
}

bool CAbility::hoverBegin() {
    spawnNamedParticle(validity_ == SA_VALID ? "A_ButtonHover_Begin_ABIL_HOV_OK"
                                             : "A_ButtonHover_Begin_ABIL_HOV_NO");
    return true;
}

void CAbility::hoverEnd() {
    particles().killGroup("fadein");
    spawnNamedParticle(validity_ == SA_VALID ? "A_ButtonHover_End_ABIL_HOV_OK"
                                             : "A_ButtonHover_End_ABIL_HOV_NO");
}

CAbilities::CAbilities(XConsole* parent, const Rect& rect)
    : CUnitWindow(parent, rect, "CAbilities", CMD_DOMAIN_ABILITIES) {
    commandsButton_ = new CCommandsButton(this, commandsButtonColor, kAbilitiesKeyGroup);
    closeButton_ = new CCloseButton(this, closeButtonColor);
    abilitiesConsole = this;
}

CAbilities::~CAbilities() {
    if (abilitiesConsole == this) abilitiesConsole = nullptr;
}

void CAbilities::releaseGlobal() {
    if (abilitiesConsole == this) abilitiesConsole = nullptr;
}

// Lines and separators alternate from row 1, so offer i sits in row 1 + 2i: the third, letter c,
// is in row 5 with separators in rows 2 and 4. Entries are appended without clearing, so entries_
// must be empty on entry, and each shown offer needs a non-null data pointer. Offers past
// kMostAbilityLines stay in offers_ but get no line.
void CAbilities::open(Handle<Entity> user, Handle<Item> item, std::vector<Offer> offers) {
    user_ = user;
    item_ = item;
    offers_ = std::move(offers);
    used_ = false;
    selected_ = -1;
    int row = 1;
    for (size_t i = 0; i < offers_.size() && i < static_cast<size_t>(kMostAbilityLines); ++i) {
        if (i > 0) {
            setGlyphRow(1, row, kAbilityLineWidth, kAbilitySeparatorGlyph, green0);
            ++row;
        }
        const Offer& o = offers_[i];
        auto* entry = new CAbility(*this, row, static_cast<char>('a' + i), user_, *o.data, o.validity);
        entries_.push_back(entry);
        entry->spawnNamedParticle(o.validity == SA_VALID ? "A_FlashAppear_ABIL_OK" : "A_FlashAppear_ABIL_NO");
        ++row;
    }
    openWith("A_CAbilities");
}

// The pointers are tested because closingStarted sets them to null.
bool CAbilities::openingEnded() {
    if (commandsButton_) commandsButton_->setHidden(false);
    if (closeButton_) closeButton_->setHidden(false);
    return false;
}

bool CAbilities::windowCommand(const Command& command) {
    // After a valid choice the window may still exist for a while, but it must not act on further
    // commands.
    if (used_) return false;
    switch (command.id) {
        case CMD_ABIL_CLOSE:
            close();
            return true;
        case CMD_ABIL_DOWN:
            moveSelection(1);
            return true;
        case CMD_ABIL_UP:
            moveSelection(-1);
            return true;
        case CMD_ABIL_USE:
            if (selected_ < 0 || static_cast<size_t>(selected_) >= entries_.size())
                battleWindowSound(IS_CLICK_X);
            else
                choose(entries_[static_cast<size_t>(selected_)]->getLetter());
            return true;
        default:
            return false;
    }
}

// Steps to the next valid entry, wrapping round. With 4 entries and 1 selected, going down tries
// 2, 3, 0 and going up tries 0, 3, 2; with nothing selected all are tried from the near end. If no
// other entry is valid, the selection stays and the refusal sound plays.
void CAbilities::moveSelection(int direction) {
    const int n = static_cast<int>(entries_.size());
    // The entries after the selected one round to the one before it (before it, going up).
    const int start = selected_ < 0 ? (direction > 0 ? 0 : n - 1) : selected_ + direction;
    const int count = selected_ < 0 ? n : n - 1;
    for (int k = 0; k < count; ++k) {
        // The second modulo is needed because start can be -1 when going up from entry 0, and C++
        // keeps the sign: -1 % 4 is -1, which becomes 3.
        const int i = ((start + direction * k) % n + n) % n;
        CAbility* entry = entries_[static_cast<size_t>(i)];
        if (entry->getValidity() != SA_VALID) continue;
        if (selected_ >= 0) {
            CAbility* old = entries_[static_cast<size_t>(selected_)];
            old->particles().killGroup("glow");
            old->spawnNamedParticle("A_CAbil_Deselect");
        }
        selected_ = i;
        entry->spawnNamedParticle("A_HighlightItem");
        return;
    }
    battleWindowSound(IS_CLICK_X);
}

void CAbilities::typed(int code, int kind) {
    if (kind == 0) choose(static_cast<char>(code));
}

// Ignores letters without a line, and any choice once one was made or the window is closing. The
// index found in entries_ also serves offers_, since open() fills both in the same order.
void CAbilities::choose(char letter) {
    if (used_ || state_ == CONSOLE_CLOSING) return;
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [letter](const CAbility* e) { return e->getLetter() == letter; });
    if (found == entries_.end()) return;
    const size_t index = static_cast<size_t>(found - entries_.begin());
    const Offer& offer = offers_[index];
    ManualUse* use = mapView ? mapView->abilityUse.get() : nullptr;
    // The offer's place among the lines the map view's record lists.
    int line = -1;
    // The record's lines may stand in another order than the window's, so both the data and the
    // instance must match.
    if (use)
        for (size_t k = 0; k < use->lines().size() && line < 0; ++k)
            if (use->lines()[k].data == offer.data && use->lines()[k].instance == offer.instance)
                line = static_cast<int>(k);
    Entity* user = user_.get();
    if (offer.validity != SA_VALID) {
        // Why not, as the map tells a refusal (the prop or unit worked on, the item in use, the
        // ability), without ending the offer.
        if (use && line >= 0 && user) {
            // The pick is made on a copy, so asking for the reason leaves the map view's own
            // record untouched and the offer still open.
            ManualUse probe = *use;
            probe.pick(static_cast<size_t>(line));
            if (const int refusal = probe.refusal(); refusal != SA_VALID)
                showSaValidityMsg(refusal, *user, probe.itemInUse().get(), probe.chosen().data,
                                  probe.manipulatedProp().get(), probe.manipulatedEntity().get());
            else if (const UseMessage& m = probe.message(); m.index >= 0)
                SHOW_MSG(m.index, m.text, "", "", user);
        }
        battleWindowSound(IS_CLICK_X);
        return;
    }
    // Gone at once: the domains come back before the map view aims, so that its targeting
    // domain is the one live afterwards; the window is deleted once the walk has ended.
    used_ = true;
    release();
    if (use && line >= 0 && user) mapView->answerAbilityOffer(*user, line);
    removeFromParent();
}

// Clearing the children takes the lines and buttons away, so every pointer to them is dropped here
// too; moveSelection and the Use command then find no entries.
void CAbilities::closingStarted() {
    XTreeHold hold;
    clearChildren();
    entries_.clear();
    commandsButton_ = nullptr;
    closeButton_ = nullptr;
}

// Only a window closed without a choice cancels the offer; after a choice, -1 could drop the use
// that is already under way. If the user is gone, nothing is sent.
void CAbilities::closingEnded() {
    if (!used_ && mapView)
        if (Entity* user = user_.get()) mapView->answerAbilityOffer(*user, -1);
    CUnitWindow::closingEnded();
}

// An answer counts only while the record is at the offered stage, so a late or repeated one does
// nothing. A line that is not negative must be an index into abilityUse->lines(), not a row of the
// window.
void CMap::answerAbilityOffer(Entity& user, int line) {
    if (!abilityUse || abilityUse->stage() != ManualUse::Stage::OFFERED) return;
    if (line < 0) {
        abilityUse.reset();
        return;
    }
    abilityUse->pick(static_cast<size_t>(line));
    followAbilityUse(user);
}
