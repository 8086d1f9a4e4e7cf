#pragma once
// The spawning script's blocks on a real battle: a 20 x 20 map of two levels (floor below, open
// air above) whose four slots take named areas, the eleven sides, a two-armed trooper, a
// two-cell brute with a right hand only, a few items and two abilities.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "abilities/special_ability.h"
#include "battlescape/battle.h"
#include "missions/scripts/script_blocks.h"
#include "script_fixture.h"
#include "support/battle_map.h"
#include "world/ai/entity_ai.h"
#include "world/items/item.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

/// The script as the messages name it in the standard data folder.
inline const std::string kScriptPath = "data/maps/cataclysm_spawning.xt";

class ScriptBlockTest : public ScriptTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        ScriptTest::SetUp();
        map = std::make_unique<TestBattleMap>();
        layers = {std::vector<std::string>(20, std::string(20, '.')),
                  std::vector<std::string>(20, std::string(20, ' '))};
        for (int kind = 0; kind <= 10; ++kind) addFaction(kind, kind != 0);
        const Biped b = biped();
        hand = b.rightHand;
        entity("Trooper", "Trooper", b.race);
        entity("Brute", "Brute", race("Big", 2, 17, 12, {bodyPart("Paw", {b.rightHand})}));
        ItemData* clip = item("Clip", ITEM_AM);
        item("Rifle", ITEM_WE)->compatibleAmmo = {clip->id};
        for (const char* tag : {"Knife", "Flare", "Medkit", "Rope", "Lamp", "Wrench"}) item(tag, ITEM_GE);
        ability("Sprint", 0);   // held by units
        ability("Crumble", 3);  // held by props
        trait("Tough");
        yard = area("Yard");
    }
    void TearDown() override {
        specialAbilityCompendium.clear();
        ScriptTest::TearDown();
    }

    static void ability(const std::string& tag, int trigger) {
        auto a = std::make_unique<SpecialAbilityData>();
        a->id = static_cast<int>(specialAbilityCompendium.size());
        a->tag = a->name = tag;
        a->triggerType = trigger;
        specialAbilityCompendium.push_back(std::move(a));
    }

    /// Builds the map from `layers` on the first run (change them before it) and runs the script on it with
    /// the battle's blocks; true when it ran to its end.
    bool runBlocks(const std::string& text) {
        if (!built) map->build(layers);
        built = true;
        BattleScriptBlocks real(battle());
        std::istringstream in(text);
        return runCataclysmSpawningScript(battle(), real, in);
    }
    /// The FATAL entry the script ends in ("" when it runs to its end).
    std::string fatalOfBlocks(const std::string& text) {
        return fatalOf([&] { runBlocks(text); });
    }

    /// Every unit in the order made: "Tag (x,y,z) f<facing>", then its items as slot=item.
    static std::string units() {
        std::string out;
        for (size_t i = 0; i < entityManager.getSlotCount(); ++i) {
            const Entity* unit = entityManager.getInSlot(i);
            if (!unit) continue;
            out += (out.empty() ? "" : "; ") + unit->getData()->tag + " " + toString(unit->getOrigin()) +
                   " f" + intToString(unit->getFacing());
            for (Handle<Item> h : unit->getItems())
                if (const Item* it = h.get()) out += " " + it->getSlot()->tag + "=" + it->getData()->tag;
        }
        return out;
    }
    static std::vector<Entity*> unitList() {
        std::vector<Entity*> out;
        for (size_t i = 0; i < entityManager.getSlotCount(); ++i)
            if (Entity* unit = entityManager.getInSlot(i)) out.push_back(unit);
        return out;
    }
    /// The ERROR entries of the log, without the script's path.
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (std::string e : entriesAt(LOG_ERROR)) {
            replaceFirst(e, kScriptPath, "@");
            out.push_back(e);
        }
        return out;
    }

    std::unique_ptr<TestBattleMap> map;
    std::vector<std::vector<std::string>> layers;
    const InvSlotData* hand = nullptr;
    int yard = 0;
    bool built = false;
};
