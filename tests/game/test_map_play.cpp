// Turns played through the map view alone on battles of the shipped content: the player's keys
// and clicks go in through CMap::input, the battle runs in the view's update, and what happened
// is read from an event log of messages, sounds, phases, hits and deaths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "abilities/ability_hooks.h"
#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "data/item_data.h"
#include "effects/effects_hooks.h"
#include "effects/particle2d_data.h"
#include "effects/particle3d.h"
#include "effects/particle3d_data.h"
#include "effects/particle3d_engine.h"
#include "engine/command.h"
#include "engine/root.h"
#include "game/dataset_registration.h"
#include "game/gm.h"
#include "game/labels.h"
#include "game/map_orders.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/interface_hooks.h"
#include "interface/mission_brief.h"
#include "missions/mission_hooks.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"
#include "world/combat/explosion.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"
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
        gameMode = battleMode();
        clockSeedSource = [] { return 17; };
        usedEntityNames.clear();  // an earlier battle's names would change the draw of this one's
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

    virtual int battleMode() const { return GAME_SANDBOX; }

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
    // The alien's reaction fire strikes home: the soldier must outlast it to take his shot.
    soldier->setAttribMax(ATTRIB_HP, kAlienHealth);
    soldier->setAttribCurrent(ATTRIB_HP, kAlienHealth);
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

class ArrpMapPlayTest : public MapPlayTest {
protected:
    int battleMode() const override { return GAME_ARRP; }
};

// Every gun used to fire along the lobbed path: an aimed auto-cannon shot at an alien three cells
// away climbed a level beside the shooter, struck there, left the alien unharmed and was shown
// with a third of its chance.
TEST_F(ArrpMapPlayTest, AnAimedAutoCannonShotAtANearAlienFliesStraightAndHitsIt) {
    ASSERT_TRUE(untilOrdersTaken());
    battle().perfectAccuracy = true;
    Faction& us = *battle().getFaction(0).get();
    Entity* captain = nullptr;
    for (const Handle<Entity>& m : us.getMembers()) {
        const Item* gun = m.get() ? m->getHeldItem(1).get() : nullptr;
        const Item* belt = gun ? gun->getAmmo().get() : nullptr;
        // The armour-piercing belt: a high-explosive shell two cells off would hurt the squad too.
        if (gun && gun->getData()->name == "Auto-Cannon" && belt && belt->getData()->name == "AC-AP Belt")
            captain = m.get();
    }
    ASSERT_NE(captain, nullptr);
    Entity* alien = nullptr;
    for (const Handle<Faction>& f : battle().getFactions())
        if (f.get() != &us && battle().getAlliance(us.getHandle(), f->getHandle()) == 0)
            for (const Handle<Entity>& m : f->getMembers())
                if (!alien && m.get() && !m->isDead() && m->getRaceSize() <= 1 && m->getHeightCells() == 1)
                    alien = m.get();
    ASSERT_NE(alien, nullptr);
    alien->setAttribMax(ATTRIB_HP, kAlienHealth);
    alien->setAttribCurrent(ATTRIB_HP, kAlienHealth);
    const Handle<Entity> alienHandle = alien->getHandle();

    // The two are put on open ground three cells apart on one row, with nothing between them.
    auto bare = [](const Pos3D& c) {
        if (!cellMap.inBounds(c.x, c.y, c.z)) return false;
        const Cell& cell = *cellMap.at(c.x, c.y, c.z);
        return !cell.isEmpty() && cell.isPassable() && !cell.getProp().get() && !cell.getEntity().get() &&
               cell.getData()->zMove == ZMOVE_NONE;
    };
    const int z = alien->getOrigin().z;
    Pos3D eye(-1, -1, -1), spot;
    for (int y = 0; y < cellMap.getMaxPos().y && eye.x < 0; ++y)
        for (int x = 0; x + 3 <= cellMap.getMaxPos().x && eye.x < 0; ++x) {
            const Pos3D from(x, y, z);
            if (!bare(from) || !bare(from + Pos3D(1, 0, 0)) || !bare(from + Pos3D(2, 0, 0)) ||
                !bare(from + Pos3D(3, 0, 0)))
                continue;
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            Pos3D aim;
            if (battle().getLOF(
                    captain->getHandle(), from + Pos3D(3, 0, 0), cells, blockers, steps, &aim,
                    {.from = &from, .kind = TARGET_AIR, .fromIncluded = true, .endLenient = true}))
                eye = from, spot = from + Pos3D(3, 0, 0);
        }
    ASSERT_GE(eye.x, 0) << "no open row on level " << z;
    ASSERT_TRUE(teleportOrder(*captain, eye));
    ASSERT_TRUE(teleportOrder(*alien, spot));
    // Facing it already: a turn that spots another hostile would stop the attack.
    captain->faceTowards(Pos2D(spot.x, spot.y), true, true, true);
    battle().refreshLightAndVision(true);
    us.setActor(captain->getHandle());
    ASSERT_TRUE(untilOrdersTaken());
    ASSERT_EQ(toString(alien->getOrigin()), toString(spot));
    ASSERT_EQ(toString(captain->getOrigin()), toString(eye));

    // Targeting previews a straight line on the level they stand on, and the chance shown is the
    // gun's own at that range, not cut for an arc.
    EXPECT_TRUE(view->input(Command(CMD_ATTACK_AIM_R)));
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << events.back();
    EXPECT_TRUE(view->lofPreview);
    EXPECT_FALSE(view->pofPreview);
    pointAtCell(spot);
    stepView();
    ASSERT_EQ(view->previewTarget, spot);
    EXPECT_EQ(view->previewApex, 0);
    ASSERT_FALSE(view->previewCells.empty());
    for (const Pos3D& c : view->previewCells) EXPECT_EQ(c.z, eye.z) << toString(c);
    const Handle<Item> gun = captain->getHeldItem(1);
    EXPECT_GE(
        battle().getHitChance(captain->getHandle(), gun, ATTACK_MODE_AIMED, spot, view->previewApex, 0.0f),
        captain->getBaseAccuracy(gun, ATTACK_MODE_AIMED));

    alien->setAttribCurrent(ATTRIB_TU, 0);  // no reaction fire to crowd out the captain's shot
    const int fired = scorekeeper.getScore(SCORE_SHOTS_FIRED), hit = scorekeeper.getScore(SCORE_SHOTS_HIT);
    const size_t firedAt = events.size();
    EXPECT_TRUE(view->input(Command(CMD_TARG_CONF_KEY)));
    for (int i = 0; i < 5000 && (battle().getStateCount() > 0 || battleParticleEngine->activeCount() > 0);
         ++i)
        stepView();
    ASSERT_TRUE(untilOrdersTaken());
    const auto from = events.begin() + static_cast<std::ptrdiff_t>(firedAt);
    ASSERT_NE(alienHandle.get(), nullptr);
    EXPECT_LT(alien->getAttribCurrent(ATTRIB_HP), kAlienHealth) << ::testing::PrintToString(events);
    // The log names the alien as struck by the shell.
    EXPECT_TRUE(std::any_of(from, events.end(), [&](const std::string& e) {
        for (int index = 48; index <= 53; ++index)
            if (e.rfind("COMBAT " + std::to_string(index) + " ", 0) == 0) return true;
        return false;
    })) << ::testing::PrintToString(events);
    // The head-up display lists the captain's shot as a hit on the alien's cell.
    const auto shot = std::find_if(recentShots.begin(), recentShots.end(),
                                   [&](const ShotRecord& r) { return r.shooterName == captain->getName(); });
    ASSERT_NE(shot, recentShots.end());
    EXPECT_EQ(toString(shot->positions[0]), toString(spot));
    EXPECT_EQ(toString(shot->positions[1]), toString(spot));
    EXPECT_EQ(scorekeeper.getScore(SCORE_SHOTS_FIRED) - fired, 1);
    EXPECT_EQ(scorekeeper.getScore(SCORE_SHOTS_HIT) - hit, 1);
}

// The debug teleport moved the unit's cells alone: its view stayed where it had been, so it was
// not drawn on its new cell, the cells around it stayed unknown until it turned, and a shot aimed
// then went at a cell its side did not see.
TEST_F(MapPlayTest, TheDebugTeleportSeesFromWhereTheUnitLands) {
    ASSERT_TRUE(untilOrdersTaken());
    Faction& us = *battle().getFaction(0).get();
    Entity* soldier = us.getActor().get();
    ASSERT_NE(soldier, nullptr);
    Handle<Entity> alien;
    for (const Handle<Faction>& f : battle().getFactions())
        if (f.get() != &us)
            for (const Handle<Entity>& m : f->getMembers())
                if (m.get()) alien = m;
    ASSERT_NE(alien.get(), nullptr);
    ASSERT_FALSE(us.seesEntity(alien));  // in its UFO, out of the squad's sight
    // Into the UFO, three cells south of the alien; the soldier faces north, at it.
    const Pos3D to(alien->getOrigin(), 0, 3, 0);
    const Matrix3D<uint8_t>& known = *us.getExploredMap();
    ASSERT_EQ(int{known.at(to.x, to.y - 1, to.z)}, 0);
    commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, true);
    applyPendingDomains();
    pointAtCell(to);
    EXPECT_TRUE(view->input(Command(CMD_TELEPORT)));
    ASSERT_EQ(soldier->getOrigin(), to);
    EXPECT_NE(int{known.at(to.x, to.y - 1, to.z)}, 0);
    EXPECT_GT(us.getViewCounts().at(to.x, to.y - 1, to.z), 0);
    EXPECT_TRUE(us.seesEntity(alien));
    view->render();
    EXPECT_NE(std::find(view->visualEntities.begin(), view->visualEntities.end(), to),
              view->visualEntities.end());
}

/// Where the label's text shows on the screen, and whether no other label's rectangle or text
/// touches it on its row.
struct LabelSpot {
    Pos2D at;  ///< the text's first narrow cell
    bool apart = true;
};
LabelSpot spotOf(const CLabel& label, const std::vector<CLabel*>& all) {
    const auto run = [](const CLabel& l, bool textOnly) {
        const int first = 2 * l.getPos().x;
        if (!textOnly) return std::pair{first, first + l.getWidth()};
        return l.getSide() == 0 ? std::pair{first + 2, first + l.getWidth()}
                                : std::pair{first, first + static_cast<int>(l.getText().size())};
    };
    LabelSpot spot{Pos2D(run(label, true).first, label.getPos().y)};
    for (const CLabel* other : all) {
        if (other == &label || other->getPos().y != label.getPos().y) continue;
        const auto [a0, a1] = run(label, false);
        const auto [b0, b1] = run(*other, false);
        const auto [t0, t1] = run(label, true);
        const auto [u0, u1] = run(*other, true);
        if ((a0 < b1 && b0 < a1) || (t0 <= u1 && u0 <= t1)) spot.apart = false;
    }
    return spot;
}

// The line-up's soldiers stand two cells apart, and a label beside one used to lie over the
// next ones' ("Gauss Rifleist", "Tunde MensahMilena"): every name and weapon now reads whole on
// the settled screen, clear of the others, and the soldiers' own glyphs stay in sight.
TEST_F(MapPlayTest, TheLineUpsLabelsReadWholeAndApart) {
    ASSERT_TRUE(untilOrdersTaken());
    view->hideMapLabels(LABEL_ALL);
    const Rect lineUp(0, view->viewOffset.y + 20, 2 * view->getWidth(), 14);
    const struct {
        int kind;
        const char* golden;
    } kinds[] = {{LABEL_SOLDIERS, "screen_labels_lineup_soldiers.txt"},
                 {LABEL_ARMAMENT, "screen_labels_lineup_armament.txt"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.golden);
        view->showMapLabels(k.kind, false, {});
        ASSERT_GE(view->getLabels().size(), 40u);
        std::string text;
        ASSERT_TRUE(screenSettles(k.golden, view, text, stepFrames, screenSeenText, lineUp));
        EXPECT_TRUE(matchesGoldenFile(k.golden, text));
        std::vector<std::string> rows, faults;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            rows.push_back(text.substr(at, end - at));
        for (const CLabel* label : view->getLabels()) {
            const LabelSpot spot = spotOf(*label, view->getLabels());
            std::string name = label->getText();
            name.erase(name.find_last_not_of(' ') + 1);
            const int row = spot.at.y - lineUp.y;
            const std::string seen =
                row >= 0 && row < static_cast<int>(rows.size())
                    ? rows[static_cast<size_t>(row)].substr(
                          std::min(static_cast<size_t>(spot.at.x), rows[static_cast<size_t>(row)].size()),
                          name.size())
                    : std::string();
            if (seen != name) faults.push_back(name + " reads \"" + seen + "\"");
            if (!spot.apart) faults.push_back(name + " touches another label");
            for (const Handle<Entity>& m : battle().getFaction(0)->getMembers()) {
                const int glyph = 2 * (m->getOrigin().x + view->viewOffset.x);
                const int first = 2 * label->getPos().x;
                if (m->getOrigin().y + view->viewOffset.y == label->getPos().y && glyph >= first &&
                    glyph < first + label->getWidth())
                    faults.push_back(name + " covers " + m->getName());
            }
        }
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        view->hideMapLabels(LABEL_ALL);
    }
}

// The Stun Launcher's bomb aimed at the open dirt two cells ahead of its soldier flew on north
// over it and off the map: no gas, no message.
TEST_F(MapPlayTest, TheStunLauncherAimedTwoCellsAheadBurstsThereAlongThePreviewedArc) {
    ASSERT_TRUE(untilOrdersTaken());
    battle().perfectAccuracy = true;
    Faction& us = *battle().getFaction(0).get();
    const Pos3D from(37, 28, 0), target(37, 26, 0);
    Entity* soldier = cellMap.at(from)->getEntity().get();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->getHeldItem(1).get(), nullptr);
    ASSERT_EQ(soldier->getHeldItem(1)->getData()->name, "Stun Launcher");
    us.setActor(soldier->getHandle());

    EXPECT_TRUE(view->input(Command(CMD_ATTACK_SNA_R)));
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << events.back();
    EXPECT_TRUE(view->pofPreview);
    pointAtCell(target);
    stepView();
    ASSERT_EQ(view->previewTarget, target);
    EXPECT_TRUE(view->previewClear);
    std::vector<Pos3D> shown = view->previewCells;
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());

    // The bomb is followed cell by cell (a step of the battle moves it a third of a cell at most)
    // until it bursts.
    EXPECT_TRUE(view->input(Command(CMD_TARG_CONF_KEY)));
    std::vector<Pos3D> flown{from};
    Pos3D burst(-1, -1, -1);
    bool gas = false;
    const Particle3D::ParticleData* cloud = particle3DCompendium[particle3DIndexByTag("FLUFF_GAS")].get();
    for (int i = 0; i < 5000 && (battle().getStateCount() > 0 || battleParticleEngine->activeCount() > 0);
         ++i) {
        stepView();
        if (burst.x < 0)
            for (const Particle3D::Particle* bomb : battleParticleEngine->projectileParticles())
                if (bomb->getPosition() != flown.back()) flown.push_back(bomb->getPosition());
        for (const auto& state : battle().states)
            if (state->getType() == STATE_EXPLOSION_EXPAND && burst.x < 0)
                burst = static_cast<const SExplosionExpand&>(*state).getSpread().getOrigin();
        for (size_t p = 0; p < battleParticleEngine->activeCount(); ++p) {
            const Particle3D::Particle* puff = battleParticleEngine->activeAt(p);
            gas = gas || (puff->isAlive() && puff->getTemplate() == cloud && puff->getPosition() == target);
        }
    }
    ASSERT_TRUE(untilOrdersTaken());
    EXPECT_EQ(toString(burst), toString(target));
    EXPECT_TRUE(gas) << "no gas in " << toString(target);
    const auto text = [](const std::vector<Pos3D>& cells) {
        std::string s;
        for (const Pos3D& c : cells) s += toString(c);
        return s;
    };
    // The bomb bursts where it ends: it comes down in its last cell within the step it enters it.
    if (burst.x >= 0 && flown.back() != burst) flown.push_back(burst);
    EXPECT_EQ(text(flown), text(shown));
}

// Aimed where a lobbed round cannot come down, the Stun Launcher's shot was refused as "The way
// to the target is blocked." at a friend standing in a clear way's end, and dropped without a
// word over open air; and from under the roof, at the roof or the cell straight above, the
// preview was clear and the bomb burst underneath.
TEST_F(MapPlayTest, AnArcThatCannotComeDownIsRefusedWithItsCause) {
    ASSERT_TRUE(untilOrdersTaken());
    battle().perfectAccuracy = true;
    Faction& us = *battle().getFaction(0).get();
    Entity* soldier = cellMap.at(Pos3D(37, 28, 0))->getEntity().get();
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(soldier->getHeldItem(1)->getData()->name, "Stun Launcher");
    us.setActor(soldier->getHandle());
    const Entity* friendNear = nullptr;
    for (const Handle<Entity>& m : us.getMembers())
        if (m.get() != soldier &&
            (!friendNear || distance(m->getOrigin(), soldier->getOrigin()) <
                                distance(friendNear->getOrigin(), soldier->getOrigin())))
            friendNear = m.get();
    ASSERT_NE(friendNear, nullptr);
    const struct {
        const char* name;
        Pos3D from, target;
        int message;
    } rows[] = {
        {"a friend in the target cell", {37, 28, 0}, friendNear->getOrigin(), kMsgTargetNotFriend},
        {"open air over the ground", {37, 28, 0}, {37, 26, 1}, kMsgTargetOpenAir},
        {"the roof from inside the building", {4, 8, 0}, {6, 8, 1}, kMsgPathBlocked},
        {"the roof straight above", {4, 8, 0}, {4, 8, 1}, kMsgPathBlocked},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (soldier->getOrigin() != row.from) soldier->changePos(row.from, false);
        battle().refreshLightAndVision(true);
        EXPECT_TRUE(view->input(Command(CMD_ATTACK_SNA_R)));
        ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << events.back();
        pointAtCell(row.target);
        stepView();
        events.clear();
        EXPECT_TRUE(view->input(Command(CMD_TARG_CONF_KEY)));
        EXPECT_EQ(events, std::vector<std::string>{"MSG " + std::to_string(row.message) + " "});
        EXPECT_EQ(battle().getStateCount(), 0) << "nothing is fired";
        EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << "still aiming";
        EXPECT_TRUE(view->input(Command(CMD_TARG_CANCEL)));
    }
}

// A blow's preview kept the answer it gave for a far cell the pointer passed over: back on the
// next cell, Space refused the blow as "Target out of range." and no attack was made.
TEST_F(MapPlayTest, ABlowAtTheNextCellIsMadeAfterThePointerPassedAFarCell) {
    ASSERT_TRUE(untilOrdersTaken());
    Faction& us = *battle().getFaction(0).get();
    Entity& soldier = *us.getMembers().front().get();
    us.setActor(soldier.getHandle());
    const Pos3D next = soldier.getOrigin() + Pos3D(0, -1, 0), far = soldier.getOrigin() + Pos3D(0, -3, 0);
    EXPECT_TRUE(view->input(Command(CMD_ATTACK_MEL_R)));
    ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << events.back();
    for (const Pos3D& p : {next, far, next}) {
        pointAtCell(p);
        stepView();
    }
    const int tu = soldier.getAttribCurrent(ATTRIB_TU);
    events.clear();
    EXPECT_TRUE(view->input(Command(CMD_TARG_CONF_KEY)));
    EXPECT_FALSE(logged("MSG ")) << ::testing::PrintToString(events);
    EXPECT_EQ(battle().getStateCount(), 1) << "the blow";
    EXPECT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    ASSERT_TRUE(untilOrdersTaken());
    EXPECT_LT(soldier.getAttribCurrent(ATTRIB_TU), tu);
}

// A preview was worked out again only when the cell under the pointer or the shooter's cell
// changed. Switched on in orders it answered "in range" for no aim at all, and the snap shot or
// throw aimed next at that cell kept the answer: the first soldier's pistol fired at the map's
// far corner, 48 cells off (its range is 22). And a throw beyond its range over clear ground was
// refused as "The way to the target is blocked.".
TEST_F(MapPlayTest, AnAimBeyondItsRangeIsRefusedForItsRangeWhateverThePreviewShowedBefore) {
    ASSERT_TRUE(untilOrdersTaken());
    Faction& us = *battle().getFaction(0).get();
    Entity& soldier = *us.getMembers().front().get();
    const Handle<Item> pistol = soldier.getHeldItem(1);
    ASSERT_EQ(pistol->getData()->name, "Pistol");
    us.setActor(soldier.getHandle());
    const Pos3D corner(cellMap.getSizeX() - 1, 0, 0);
    // Ground just beyond the pistol's throw, where its arc comes down clear.
    const int reach = soldier.getThrowRange(pistol);
    Pos3D beyond(-1, -1, -1);
    for (int y = 0; y < cellMap.getSizeY() && beyond.x < 0; ++y)
        for (int x = 0; x < cellMap.getSizeX() && beyond.x < 0; ++x) {
            const Pos3D p(x, y, 0);
            if (horizontalDistance(soldier.getOrigin(), p) != reach + 1) continue;
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            std::vector<Cube> segments;
            Pos3D aim;
            int apex = 0;
            if (battle().getPOF(soldier.getHandle(), p, cells, blockers, steps, &aim, segments, &apex, true))
                beyond = p;
        }
    ASSERT_GE(beyond.x, 0) << "no clear arc " << reach + 1 << " cells off";
    const struct {
        const char* name;
        int preview, attack;
        Pos3D target;
    } rows[] = {
        {"the line preview on before a snap shot", CMD_TOG_LOF, CMD_ATTACK_SNA_R, corner},
        {"the arc preview on before a throw", CMD_TOG_POF, CMD_THROW_R, corner},
        {"a throw beyond its range over clear ground", -1, CMD_THROW_R, beyond},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pointAtCell(row.target);
        stepView();
        if (row.preview >= 0) {
            EXPECT_TRUE(view->input(Command(row.preview)));
            stepView();
        }
        EXPECT_TRUE(view->input(Command(row.attack)));
        ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING) << events.back();
        stepView();
        const int tu = soldier.getAttribCurrent(ATTRIB_TU);
        events.clear();
        EXPECT_TRUE(view->input(Command(CMD_TARG_CONF_KEY)));
        EXPECT_EQ(events, std::vector<std::string>{"MSG " + std::to_string(kMsgTargetTooFar) + " "});
        EXPECT_EQ(battle().getStateCount(), 0) << "nothing is fired";
        EXPECT_TRUE(view->input(Command(CMD_TARG_CANCEL)));
        ASSERT_TRUE(untilOrdersTaken());
        EXPECT_EQ(soldier.getAttribCurrent(ATTRIB_TU), tu);
    }
}

// The walking path's preview was kept while the cell under the pointer stayed the same: after a
// turn or kneeling it showed the price of the soldier as he stood before until the pointer moved.
TEST_F(MapPlayTest, ThePathPreviewIsThePriceOfTheSelectedSoldierAsHeStandsNow) {
    ASSERT_TRUE(untilOrdersTaken());
    Faction& us = *battle().getFaction(0).get();
    us.setActor(us.getMembers().front());
    EXPECT_TRUE(view->input(Command(CMD_NEXT_PATH_VIS)));
    ASSERT_EQ(view->pathPreviewMode, 1);
    const Pos3D goal(20, 20, 0);
    pointAtCell(goal);
    view->render();
    const Handle<Entity> first = us.getMembers().front();
    const struct {
        const char* name;
        std::function<void()> act;
    } rows[] = {
        // Another soldier by Tab: the order asks for a new search itself (viewing the soldier
        // resets the path target), and the walker in the preview's key differs too; this row
        // fails only when both are lost.
        {"Tab", [this] { EXPECT_TRUE(view->input(Command(CMD_NEXT_MEMBER))); }},
        // Another soldier made the acting unit by the battle, as a soldier who panics is: no
        // order of the view runs, and only the walker in the key tells the price is another's.
        {"the battle's choice", [&us, first] { us.setActor(first); }},
        {"a turn", [this] { EXPECT_TRUE(view->input(Command(CMD_TURN_RIGHT))); }},
        {"kneeling", [this] { EXPECT_TRUE(view->input(Command(CMD_TOG_KNEEL))); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        view->render();
        Entity* unit = us.getActor().get();
        ASSERT_NE(unit, nullptr);
        std::vector<Pos3D> path;
        int tu = 0, stamina = 0;
        ASSERT_TRUE(battle().findPath(unit->getOrigin(), goal, unit, path, tu, stamina));
        EXPECT_EQ(view->pathCells, path);
        EXPECT_EQ(view->pathTUCost, tu);
        EXPECT_EQ(view->pathStaminaCost, stamina);
    }
}

/// The cells of the level reached from `from` over open cells: a door stops the walk unless
/// `throughDoors`; walls, and props that are neither doors nor passable, always do.
std::vector<Pos3D> walkableFrom(const Pos3D& from, bool throughDoors) {
    std::vector<Pos3D> reached{from}, todo{from};
    std::set<std::pair<int, int>> seen{{from.x, from.y}};
    while (!todo.empty()) {
        const Pos3D at = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Pos3D next(at.x + dx, at.y + dy, from.z);
                if (!cellMap.inBounds(next) || !seen.insert({next.x, next.y}).second) continue;
                const Cell& cell = *cellMap.at(next.x, next.y, next.z);
                const Prop* prop = cell.getProp().get();
                const bool door = prop && prop->isDoor();
                if (!cell.isPassable() || (door && !throughDoors) || (prop && !door && !prop->isPassable()))
                    continue;
                reached.push_back(next);
                todo.push_back(next);
            }
    }
    return reached;
}

// The brief sends the squad after "the lone alien in the UFO", and the alien used to stand in the
// open grass beside the UFO: it starts under the UFO's roof, walled in but for the UFO's door,
// through which the squad can walk in.
TEST_F(MapPlayTest, TheLoneAlienStartsInTheUfoAsTheBriefSays) {
    const std::string brief = missionBriefModeText(GAME_SANDBOX);
    EXPECT_NE(brief.find("If you kill the lone alien in the UFO, the game will end."), std::string::npos)
        << brief;
    Faction& us = *battle().getFaction(0).get();
    std::vector<const Entity*> aliens;
    for (const Handle<Faction>& f : battle().getFactions())
        if (f.get() != &us)
            for (const Handle<Entity>& m : f->getMembers())
                if (m.get() && !m->isDead()) aliens.push_back(m.get());
    ASSERT_EQ(aliens.size(), 1u);
    const Pos3D home = aliens.front()->getOrigin();

    const std::vector<Pos3D> room = walkableFrom(home, false);
    std::vector<std::string> open;
    for (const Pos3D& p : room) {
        const bool edge =
            p.x == 0 || p.y == 0 || p.x == cellMap.getSizeX() - 1 || p.y == cellMap.getSizeY() - 1;
        if (edge || !cellMap.inBounds(p + Pos3D(0, 0, 1)) || cellMap.at(p.x, p.y, p.z + 1)->isEmpty())
            open.push_back(toString(p));
    }
    EXPECT_TRUE(open.empty()) << "walls and roof leave " << open.size() << " cells open, first "
                              << open.front();
    EXPECT_LT(room.size(), 100u);
    const std::vector<Pos3D> around = walkableFrom(home, true);
    const Entity* soldier = us.getMembers().front().get();
    ASSERT_NE(soldier, nullptr);
    EXPECT_NE(std::find(around.begin(), around.end(), soldier->getOrigin()), around.end())
        << "the squad cannot walk in";
}

}  // namespace
