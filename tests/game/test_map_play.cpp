// A turn played through the map view alone on the sandbox battle of the shipped content: the
// player's keys and clicks go in through CMap::input, the battle runs in the view's update, and
// what happened is read from an event log of messages, sounds, phases, hits and deaths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "abilities/ability_hooks.h"
#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "data/item_data.h"
#include "effects/effects_hooks.h"
#include "effects/particle2d_data.h"
#include "effects/particle3d_engine.h"
#include "engine/command.h"
#include "engine/root.h"
#include "game/dataset_registration.h"
#include "game/gm.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/interface_hooks.h"
#include "missions/mission_hooks.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/faction.h"
#include "world/item.h"
#include "world/settings.h"
#include "world/world_objects.h"

namespace {

constexpr int kAlienHealth = 100000;

class MapPlayTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(VANGUARD_SOURCE_DIR) / "content");
        savedFolder_ = dataFolder;
        dataFolder = "data";
        registerDatasetLoaders();
        Particle2D::clearParticles();  // the shipped ones replace the windows' test particles
        ASSERT_TRUE(DataLoaders::loadDataset());
        installAbilityHooks();
        installMissionHooks();
        installEffectsHooks();
        installParticleEngineHooks();
        installInterfaceHooks();
        recordEvents();
        gameMode = GAME_SANDBOX;
        clockSeedSource = [] { return 17; };
        savedGM_ = gm;
        gm = manager_.get();
        ASSERT_TRUE(manager_->startGame(true));
        view = new CMap(&root());
        view->installHooks();
        view->show();
    }

    void TearDown() override {
        if (view) root().removeChild(view);
        view = nullptr;
        // Back in the test's folder first: ending the game writes the help history.
        std::filesystem::current_path(previous_);
        manager_.reset();  // the game ends and the records go
        gm = savedGM_;
        resetBattleHooks();
        resetSettings();
        dataFolder = savedFolder_;
        ScreenTest::TearDown();
    }

    /// Messages and sounds as the hooks see them; phases, hits and deaths after each step.
    void recordEvents() {
        BattleHooks& h = battleHooks;
        const auto showMsg = h.showMsg;
        h.showMsg = [this, showMsg](int index, const std::string& t1, const std::string& t2,
                                    const std::string& t3, Entity* a1, Entity* a2, const Pos3D& pos) {
            events.push_back("MSG " + std::to_string(index) + " " + t1);
            if (showMsg) showMsg(index, t1, t2, t3, a1, a2, pos);
        };
        h.playPositionalSound = [this](const Pos3D& pos, const SoundData*, int) {
            events.push_back("SOUND " + toString(pos));
            return true;
        };
        h.playSoundAtPos = [this](const Pos3D& pos, const SoundData*, int) {
            events.push_back("SOUND " + toString(pos));
            return true;
        };
        h.playSound = [](const SoundData*, int) {};
        const auto combatMsg = h.combatMsg;
        h.combatMsg = [this, combatMsg](int index, const std::string& t1, const std::string& t2,
                                        const std::string& t3, Entity* a1, Entity* a2, const Pos3D& pos) {
            events.push_back("COMBAT " + std::to_string(index) + " " + t1 + " by " +
                             (a1 ? a1->getName() : "-"));
            if (combatMsg) combatMsg(index, t1, t2, t3, a1, a2, pos);
        };
    }

    Battle& battle() { return *static_cast<Battle*>(battleScape); }

    /// One step of the view (the battle inside it), then what changed.
    void stepView() {
        gameTime += frameStep;
        view->update();
        const Battle& b = battle();
        if (b.getPhase() != phase_ || b.getCurrentFactionIndex() != faction_) {
            phase_ = b.getPhase();
            faction_ = b.getCurrentFactionIndex();
            events.push_back("PHASE " + std::to_string(phase_) + " faction " + std::to_string(faction_));
        }
        for (const Handle<Faction>& f : b.getFactions())
            for (const Handle<Entity>& m : f->getMembers())
                if (std::none_of(hp_.begin(), hp_.end(), [&](const auto& e) { return e.first == m; }))
                    hp_.emplace_back(m, m.get() ? m->getAttribCurrent(ATTRIB_HP) : 0);
        // The dead leave their sides' lists: every unit once seen stays watched.
        for (auto& watched : hp_) {
            const Entity* unit = watched.first.get();
            const bool gone = !unit || unit->isDead();
            const int hp = gone ? 0 : unit->getAttribCurrent(ATTRIB_HP);
            if (hp >= watched.second) continue;
            events.push_back((gone ? "DEATH " : "HIT ") + std::to_string(watched.first.getRaw()));
            watched.second = hp;
        }
    }
    /// Steps until the player's side may give orders again (at most `limit` steps).
    bool untilOrdersTaken(int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            stepView();
            if (battle().getCurrentFactionIndex() == 0 && battle().getPhase() == PHASE_FACTION_ACTS &&
                !battle().isInputBlocked())
                return true;
        }
        return false;
    }
    void pointAtCell(const Pos3D& p) {
        pointAt(view->toScreen(Pos2D(p.x + view->viewOffset.x, p.y + view->viewOffset.y)));
        view->setZView(p.z);
    }
    bool logged(const std::string& prefix) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }

    CMap* view = nullptr;
    std::vector<std::string> events;

private:
    std::filesystem::path previous_;
    std::string savedFolder_;
    std::unique_ptr<GM> manager_ = std::make_unique<GM>();
    GM* savedGM_ = nullptr;
    int phase_ = -1, faction_ = -1;
    std::vector<std::pair<Handle<Entity>, int>> hp_;
};

TEST_F(MapPlayTest, ASoldierSelectedMovedAndFiringByKeysHitsTheAlienAndTheAlienTakesItsTurn) {
    Faction& us = *battle().getFaction(0).get();
    Handle<Entity> alienHandle;
    for (const Handle<Faction>& f : battle().getFactions())
        if (f.get() != &us)
            for (const Handle<Entity>& m : f->getMembers())
                if (m.get() && !m->isDead()) alienHandle = m;
    Entity* alien = alienHandle.get();
    ASSERT_NE(alien, nullptr);
    battle().perfectAccuracy = true;
    // Tough enough to outlast any one round, so that its own turn follows: the squad's reaction
    // fire with its fusion blasts may take some thousands.
    alien->setAttribMax(ATTRIB_HP, kAlienHealth);
    alien->setAttribCurrent(ATTRIB_HP, kAlienHealth);
    ASSERT_TRUE(untilOrdersTaken());

    // The soldier nearest the alien with a gun in hand is picked with the mouse.
    Entity* soldier = nullptr;
    for (const Handle<Entity>& m : us.getMembers()) {
        Entity* u = m.get();
        const Item* gun = u ? u->getHeldItem(1).get() : nullptr;
        if (!gun || !gun->getData() || gun->getData()->accuracy[ATTACK_MODE_SNAP] <= 0) continue;
        if (!soldier || horizontalDistance(u->getOrigin(), alien->getOrigin()) <
                            horizontalDistance(soldier->getOrigin(), alien->getOrigin()))
            soldier = u;
    }
    ASSERT_NE(soldier, nullptr);
    view->render();  // the click finds units where the last render drew them
    pointAtCell(soldier->getOrigin());
    EXPECT_TRUE(view->input(Command(CMD_SELECT_MOVE)));
    EXPECT_EQ(us.getActor().get(), soldier);

    // Two steps towards the alien: each key turns first where it must, then walks.
    const Pos3D start = soldier->getOrigin();
    const int dx = alien->getOrigin().x > start.x ? 1 : alien->getOrigin().x < start.x ? -1 : 0;
    const int dy = alien->getOrigin().y > start.y ? 1 : alien->getOrigin().y < start.y ? -1 : 0;
    int direction = 0;
    for (int d = 0; d < 8; ++d)
        if (facingVectors[d].x == dx && facingVectors[d].y == dy) direction = d;
    for (int walked = 0, presses = 0; walked < 2 && presses < 6; ++presses) {
        const Pos3D before = soldier->getOrigin();
        view->input(Command(CMD_MOVE_N + direction));
        ASSERT_TRUE(untilOrdersTaken());
        if (soldier->getOrigin() != before) ++walked;
    }
    const Pos3D end = soldier->getOrigin();
    EXPECT_EQ(std::max(std::abs(end.x - start.x), std::abs(end.y - start.y)), 2) << toString(end);
    EXPECT_TRUE(logged("SOUND "));  // the steps are heard

    // A snap shot at the alien: the preview follows the mouse, Space fires one shot at the
    // preview's target; the round's flight ends before orders are taken again and the alien is
    // struck, whether the weapon fires straight or in an arc.
    Pos3D aim;
    alien->getCenter(aim);
    const int tu = soldier->getAttribCurrent(ATTRIB_TU);
    EXPECT_TRUE(view->input(Command(CMD_ATTACK_SNA_R)));
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << events.back();
    pointAtCell(aim);
    stepView();
    EXPECT_EQ(view->previewTarget, aim);
    const size_t firedAt = events.size();
    EXPECT_TRUE(view->input(Command(CMD_TARG_CONF_KEY)));
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    ASSERT_EQ(battle().getStateCount(), 1);
    for (int i = 0; i < 5000 && (battle().getStateCount() > 0 || battleParticleEngine->activeCount() > 0);
         ++i)
        stepView();
    ASSERT_TRUE(untilOrdersTaken());
    EXPECT_LT(soldier->getAttribCurrent(ATTRIB_TU), tu);
    const std::string byShooter = " by " + soldier->getName();
    const auto snap = std::find_if(
        events.begin() + static_cast<std::ptrdiff_t>(firedAt), events.end(), [&](const std::string& e) {
            const bool announced =
                e.rfind("COMBAT 8 ", 0) == 0 || e.rfind("COMBAT 9 ", 0) == 0 || e.rfind("COMBAT 10 ", 0) == 0;
            return announced && e.size() > byShooter.size() &&
                   e.compare(e.size() - byShooter.size(), byShooter.size(), byShooter) == 0;
        });
    ASSERT_NE(snap, events.end()) << ::testing::PrintToString(events);
    const std::string alienHit = "HIT " + std::to_string(alienHandle.getRaw());
    EXPECT_NE(std::find(snap, events.end(), alienHit), events.end()) << ::testing::PrintToString(events);
    ASSERT_NE(alienHandle.get(), nullptr);
    EXPECT_LT(alien->getAttribCurrent(ATTRIB_HP), kAlienHealth);

    // The end of the turn hands the battle to the other sides and back.
    const size_t before = events.size();
    EXPECT_TRUE(view->input(Command(CMD_END_TURN)));
    ASSERT_TRUE(untilOrdersTaken());
    std::vector<std::string> phases;
    for (size_t i = before; i < events.size(); ++i)
        if (events[i].rfind("PHASE ", 0) == 0) phases.push_back(events[i]);
    EXPECT_TRUE(std::find(phases.begin(), phases.end(),
                          "PHASE " + std::to_string(PHASE_FACTION_ACTS) + " faction 1") != phases.end())
        << ::testing::PrintToString(phases);
    ASSERT_NE(alienHandle.get(), nullptr);
    EXPECT_FALSE(alien->isDead());  // it took its turn alive
}

}  // namespace
