#pragma once
// A game manager started on shipped content and played by the player's keys: the battle's
// interface read back from the screen (the panel, the minilog, the message strip), the player's
// turn waited for, an alien put in the squad's sight and a soldier picked with the mouse. The
// keyed tests and the monkey share it.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "effects/particle2d_data.h"
#include "game/gm.h"
#include "game/map_view.h"
#include "game/mission_console.h"
#include "game_manager_fixture.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/mission_brief.h"
#include "interface/window_services.h"
#include "support/console_text.h"
#include "support/screen_harness.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/units/entity.h"

class KeyedGameTest : public GameManagerTest {
protected:
    static constexpr int kPanelX = 122;  ///< the panel's left column on the screen

    void start(int mode, const char* data, int seed = 4242) {
        dataFolder = (std::filesystem::path(VANGUARD_SOURCE_DIR) / "content" / data).string();
        gameMode = mode;
        noHelp = true;
        noAudio = true;
        cheatMode = cheating;
        clockSeedSource = [seed] { return seed; };
        Particle2D::clearParticles();
        datasetLoader = [] { return DataLoaders::loadDataset(); };
        manager = std::make_unique<GM>();
        gm = manager.get();
        ASSERT_TRUE(manager->initialize());
        ASSERT_TRUE(manager->startGame(true));
        applyPendingDomains();
    }
    /// A row of the panel, its trailing blanks cut.
    static std::string hudRow(int y) {
        std::string out;
        for (int x = 0; x < hudConsole->getWidth(); ++x) out += glyphText(hudConsole->getGlyph(x, y));
        return out.erase(out.find_last_not_of(' ') + 1);
    }
    /// The panel's unit name, its TU row, its first "Pos=" row and its "Round=" row.
    static std::string panelRows() {
        std::string tu, pos, round;
        for (int y = 0; y < hudConsole->getHeight(); ++y) {
            const std::string r = hudRow(y);
            if (tu.empty() && r.rfind("TU", 0) == 0) tu = r;
            if (pos.empty() && r.rfind("Pos=", 0) == 0) pos = r;
            if (r.rfind("Round=", 0) == 0) round = r;
        }
        return hudRow(2) + " | " + tu + " | " + pos + " | " + round;
    }
    /// The minilog's lines as the screen shows them, blank rows left out.
    static std::string minilogLines() {
        std::istringstream rows(
            screenText(Rect(kPanelX + minilogRect.x, minilogRect.y, minilogRect.w, minilogRect.h)));
        std::string out, r;
        while (std::getline(rows, r)) {
            r.erase(r.find_last_not_of(' ') + 1);
            if (!r.empty()) out += r + "\n";
        }
        return out;
    }
    /// The message strip on row 0, trimmed.
    static std::string stripRow() {
        std::string r = screenText(Rect(0, 0, 120, 1));
        r.erase(r.find_last_not_of(" \n") + 1);
        return r.erase(0, std::min(r.size(), r.find_first_not_of(' ')));
    }
    Battle& battle() { return *static_cast<Battle*>(battleScape); }
    /// The games the manager has started so far.
    static int gamesStarted() {
        int n = 0;
        for (int i = 0; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).text.rfind("Starting game", 0) == 0) ++n;
        return n;
    }
    /// Past the mission brief, if it is up, to the player's turn on the map.
    bool toPlayersTurn() {
        if (!briefConsole->isHidden()) {
            step(50);
            command(CMD_CONTINUE);
            applyPendingDomains();
        }
        return untilPlayerActs();
    }
    bool playerMayAct() {
        return battle().getCurrentFactionIndex() == 0 && battle().getPhase() == PHASE_FACTION_ACTS &&
               !battle().isInputBlocked();
    }
    /// Steps until the player may give orders (at most `limit` steps).
    bool untilPlayerActs(int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            step();
            if (playerMayAct()) return true;
        }
        return false;
    }
    /// The last unit of the sides other than the squad, put where the squad sees it: north of
    /// the sandbox's holders, who face north.
    Entity* alienInSight() {
        const Faction* us = battle().getFaction(0).get();
        Entity* alien = nullptr;
        for (const Handle<Faction>& f : battle().getFactions())
            if (f.get() != us)
                for (const Handle<Entity>& m : f->getMembers())
                    if (m.get()) alien = m.get();
        if (!alien) return nullptr;
        alien->changePos(Pos3D(38, 22, 0), true);
        battle().refreshLightAndVision(true);
        return alien;
    }
    /// The first soldier of the squad with the named item in his first hand.
    Entity* holderOf(const std::string& itemName) {
        for (const Handle<Entity>& m : battle().getFaction(0)->getMembers())
            if (const Item* held = m.get() ? m->getHeldItem(SLOT_MANIPULABLE_PRIMARY).get() : nullptr;
                held && held->getName() == itemName)
                return m.get();
        return nullptr;
    }
    /// The soldier picked with the mouse, then `u`: the item in his hand used.
    void selectAndUse(Entity& holder) {
        pointAtCell(holder.getOrigin());
        command(CMD_SELECT_MOVE);
        ASSERT_EQ(battle().getFaction(0)->getActor().get(), &holder);
        applyPendingDomains();
        type('u');
        applyPendingDomains();
    }
    /// The mouse on a map cell, its level viewed, and one step for the view to take it in.
    void pointAtCell(const Pos3D& p) {
        auto* view = static_cast<CMap*>(mapConsole);
        pointAt(view->toScreen(Pos2D(p.x + view->viewOffset.x, p.y + view->viewOffset.y)));
        view->setZView(p.z);
        step();
    }

    /// Whether start gives the game "-cheat" (unlimited time units and ammunition, perfect
    /// accuracy); the tests of saved bytes and screens made without it clear it first.
    bool cheating = true;
};
