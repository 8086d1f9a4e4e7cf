#pragma once
// Test support for messages about units: the world's fixture (fakes in every battle hook), the
// interface's own message entries installed over them, a few units with names, genders and
// races, and message templates and styles made in code. The logs and the templates start empty
// and are emptied again after every test.

#include <string>

#include "interface/interface_hooks.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "support/world_fixture.h"
#include "world/units/entity.h"

class MessageUnitTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        resetMessages();
        installInterfaceHooks();
        smith = unit("Smith", "Trooper", GENDER_MALE);
        ana = unit("Ana", "Trooper", GENDER_FEMALE);
        drone = unit("Drone-7", "Floater", GENDER_NONE);
    }

    void TearDown() override {
        resetMessages();
        WorldTest::TearDown();
    }

    static void resetMessages() {
        setMinilogObserver(nullptr);
        combatLog.clear();
        minilogLog.clear();
        combatLog.initialize(kCombatLogWidth, true);
        minilogLog.initialize(kMinilogWidth, true);
        clearMessageDatasets();
    }

    /// A registered unit of its own kind: the name and gender given, the race named `race`.
    Handle<Entity> unit(const std::string& name, const std::string& raceTag, int gender) {
        RaceData* r = nullptr;
        for (auto& rc : raceCompendium)
            if (rc->tag == raceTag) r = rc.get();
        if (!r) r = race(raceTag, 1, 17, 12, {});
        EntityData* kind = entity("Kind" + std::to_string(entityCompendium.size()), name, r);
        kind->gender = gender;
        return WorldFactories::createEntity(kind);
    }

    /// A combat template (id its index) in a style without particles.
    static int combat(const std::string& text, int knowledge = MSG_KNOWLEDGE_GLOBAL,
                      const std::string& tag = "") {
        const std::string t = tag.empty() ? "CMSG_" + std::to_string(combatMessages.size()) : tag;
        return addCombatMessage(t, knowledge, nullptr, text);
    }

    static int interfaceTemplate(const std::string& text, int knowledge = MSG_KNOWLEDGE_GLOBAL) {
        const int id = static_cast<int>(interfaceMessages.size());
        interfaceMessages.push_back(
            std::make_unique<MessageTemplate>(id, "IMSG_" + std::to_string(id), knowledge, nullptr, text));
        return id;
    }

    /// The texts of a log's lines, one per line.
    static std::vector<std::string> texts(const MessageLog& log) {
        std::vector<std::string> out;
        for (size_t i = 0; i < log.size(); ++i) out.push_back(log.at(i).text);
        return out;
    }

    Handle<Entity> smith, ana, drone;
};
