/*
 * Posts combat and interface messages and checks which are kept, which are dropped quietly and
 * which are dropped with an error entry. A test first adds a template through combat() or
 * interfaceTemplate() and then posts by its index. The template's knowledge value decides whether
 * actor 1 or a position is needed, and the visibility hooks answer for what is seen. Results are
 * read back from combatLog, from the strip's queue and from JLog. The last test leaves posting
 * aside and checks how a combat template is named in a saved stream and found again.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "interface/interface_msg.h"
#include "interface/message_post.h"
#include "message_units.h"
#include "toolkit/savestream.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/world_objects.h"

namespace {

class MessagePostTest : public MessageUnitTest {
protected:
    void SetUp() override {
        MessageUnitTest::SetUp();
        // The strip is never handed to a posting call: while it exists, interface messages land in
        // its queue.
        strip = std::make_unique<CInterfaceMsg>(nullptr);
        // Smith is the player's; Ana has an AI; the map view sees Smith and one cell only.
        ana->setAI(std::make_unique<EntityAI>(ana));
        hooks.seesAll = false;
        // Ana has an AI and is also out of sight, so one handle serves as the refused actor of
        // both the player rule and the action rule.
        hooks.visibleEntities = {smith.get()};
        hooks.visiblePositions = {seen};
    }

    void TearDown() override {
        // A test may have reset the strip already; resetting an empty pointer again does nothing.
        strip.reset();
        MessageUnitTest::TearDown();
    }

    /// The texts on the strip's queue.
    std::vector<std::string> shown() const {
        // Reads through the strip without a check, so it must not be called after a test has reset
        // it.
        std::vector<std::string> out;
        for (const auto& m : strip->getQueue()) out.push_back(m->text);
        return out;
    }

    std::unique_ptr<CInterfaceMsg> strip;
    const Pos3D seen{3, 4, 0};
    const Pos3D unseen{5, 4, 0};
};

enum Actor { NONE, PLAYERS, AI_UNIT };

}  // namespace

TEST_F(MessagePostTest, KnowledgeRulesTable) {
    struct Case {
        const char* name;
        int knowledge;
        Actor actor;
        const Pos3D* pos;
        bool posted;
        std::string error;  ///< without its place
    };
    // A row with posted false and no error is a quiet refusal; one with an error lacks what its
    // rule needs. "action: no actor" passes a seen position to show that it does not replace the
    // unit, and "pos: not seen" passes Smith, who is visible, to show that the actor does not
    // count there.
    const Case cases[] = {
        {"global", MSG_KNOWLEDGE_GLOBAL, NONE, nullptr, true, ""},
        {"player: the player's unit", MSG_KNOWLEDGE_PLAYER, PLAYERS, nullptr, true, ""},
        {"player: a unit with an AI", MSG_KNOWLEDGE_PLAYER, AI_UNIT, nullptr, false, ""},
        {"player: no actor", MSG_KNOWLEDGE_PLAYER, NONE, nullptr, false, "requires actor1"},
        {"action: seen", MSG_KNOWLEDGE_ACTION, PLAYERS, nullptr, true, ""},
        {"action: not seen", MSG_KNOWLEDGE_ACTION, AI_UNIT, nullptr, false, ""},
        {"action: no actor", MSG_KNOWLEDGE_ACTION, NONE, &seen, false, "requires actor1"},
        {"pos: seen", MSG_KNOWLEDGE_POS, NONE, &seen, true, ""},
        {"pos: not seen", MSG_KNOWLEDGE_POS, PLAYERS, &unseen, false, ""},
        {"pos: no position", MSG_KNOWLEDGE_POS, PLAYERS, nullptr, false, "requires pos"},
        {"another value posts", 7, NONE, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        // Both kinds must follow the same rules, so a row is posted once as a combat message and
        // once as an interface message.
        for (bool combatKind : {true, false}) {
            const std::string text = std::string("[na]: ") + c.name;
            const int index = combatKind ? combat(text, c.knowledge) : interfaceTemplate(text, c.knowledge);
            // No tag was given to the template, so the one it ended up with is taken from the
            // newest entry of its list; the error text below names it.
            const std::string tag = combatKind ? combatMessages.back()->tag : interfaceMessages.back()->tag;
            const Handle<Entity> actor = c.actor == PLAYERS   ? smith
                                         : c.actor == AI_UNIT ? ana
                                                              : Handle<Entity>();
            // The log and the queue keep growing from row to row, so only the difference made by
            // this post is compared.
            const size_t before = combatKind ? combatLog.size() : strip->getQueue().size();
            const int entries = JLog::entryCount();
            if (combatKind)
                postCombatMessage(index, std::nullopt, std::nullopt, std::nullopt, actor, {}, c.pos);
            else
                postInterfaceMessage(index, std::nullopt, std::nullopt, std::nullopt, actor, {}, c.pos);
            const size_t after = combatKind ? combatLog.size() : strip->getQueue().size();
            EXPECT_EQ(after, before + (c.posted ? 1 : 0))
                << c.name << (combatKind ? " (combat)" : " (interface)");
            // The place after the bar is what differs between the kinds: a missing actor gives
            // "Message <tag> requires actor1 | COMBAT_MSG()" for combat and ends in SHOW_MSG() for
            // the strip.
            const std::string expected =
                c.error.empty()
                    ? ""
                    : "Message " + tag + " " + c.error + (combatKind ? " | COMBAT_MSG()" : " | SHOW_MSG()");
            // Counts entries of whatever level, so a quiet refusal that logged even a minor note
            // would fail here.
            EXPECT_EQ(JLog::entryCount() - entries, expected.empty() ? 0 : 1) << c.name;
            if (!expected.empty()) {
                EXPECT_EQ(lastEntry(), expected) << c.name;
            }
        }
    }
    // The five posted rows, in table order. With Smith as actor "[na]" became his name; without an
    // actor the code stays in the text.
    EXPECT_EQ(texts(combatLog), (std::vector<std::string>{"[na]: global", "Smith: player: the player's unit",
                                                          "Smith: action: seen", "[na]: pos: seen",
                                                          "[na]: another value posts"}));
}

// A PLAYER or ACTION message about a unit that has left the battle used to read the unit through
// its stale handle; it is a missing actor now.
TEST_F(MessagePostTest, MessageAboutAGoneUnitIsAMissingActor) {
    const int player = combat("[na] reloads.", MSG_KNOWLEDGE_PLAYER, "RELOAD");
    const int action = combat("[na] waves.", MSG_KNOWLEDGE_ACTION, "WAVE");
    const Handle<Entity> ghost = unit("Ghost", "Trooper", GENDER_MALE);
    // The handle is kept after the removal, so it is not empty but no longer leads to a unit.
    entityManager.remove(ghost, true);
    postCombatMessage(player, std::nullopt, std::nullopt, std::nullopt, ghost);
    postCombatMessage(action, std::nullopt, std::nullopt, std::nullopt, ghost);
    EXPECT_TRUE(combatLog.empty());
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{"Message RELOAD requires actor1 | COMBAT_MSG()",
                                        "Message WAVE requires actor1 | COMBAT_MSG()"}));
}

TEST_F(MessagePostTest, WithoutAMapViewEverythingIsSeen) {
    const int action = combat("[na] moves.", MSG_KNOWLEDGE_ACTION);
    const int pos = combat("A door opens.", MSG_KNOWLEDGE_POS);
    // Ana and the unseen cell are what the fixture's hooks refuse, so both messages get through
    // because the hooks are null.
    battleHooks.isEntityVisible = nullptr;
    battleHooks.isPosVisible = nullptr;
    postCombatMessage(action, std::nullopt, std::nullopt, std::nullopt, ana);
    postCombatMessage(pos, std::nullopt, std::nullopt, std::nullopt, {}, {}, &unseen);
    EXPECT_EQ(texts(combatLog), (std::vector<std::string>{"Ana moves.", "A door opens."}));
}

// What the world calls: empty texts, no units and the unset position are not given.
TEST_F(MessagePostTest, WorldCallsReachTheLogAndTheStrip) {
    combat("%1 hits {na} with @ %2%3", MSG_KNOWLEDGE_PLAYER);
    combat("Something at %1.", MSG_KNOWLEDGE_POS, "NOISE");
    interfaceTemplate("%1 saved.", MSG_KNOWLEDGE_GLOBAL);
    interfaceTemplate("[N] cannot.", MSG_KNOWLEDGE_PLAYER);
    // "%1" becomes "[na]" and then Smith, "{na}" becomes Ana, and "@" before "axe" becomes "an".
    // The empty third text counts as not given, so "%3" stays in the result.
    COMBAT_MSG(0, "[na]", "axe", "", smith.get(), ana.get(), Pos3D());
    // A default Pos3D counts as no position and leaves the NOISE error; the same template with a
    // seen cell posts on the next line.
    COMBAT_MSG(1, "the door", "", "", nullptr, nullptr, Pos3D());
    COMBAT_MSG(1, "the gate", "", "", nullptr, nullptr, seen);
    SHOW_MSG(0, "Game");
    SHOW_MSG(1, "", "", "", smith.get());
    SHOW_MSG(1, "", "", "", ana.get());  // an AI's: not shown
    showMsgDirect(1);                    // no unit, and no rule asked
    EXPECT_EQ(texts(combatLog),
              (std::vector<std::string>{"Smith hits Ana with an axe%3", "Something at the gate."}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Game saved.", "He cannot.", "[N] cannot."}));
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{"Message NOISE requires pos | COMBAT_MSG()"});
    // Indices no template has.
    COMBAT_MSG(2);
    SHOW_MSG(-1);
    // The last entry belongs to index -1. The combat call with index 2 left the one before it,
    // which with NOISE makes three.
    EXPECT_EQ(entriesAt(LOG_ERROR).back(), "Interface message -1 does not exist (2 loaded) | SHOW_MSG()");
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 3u);
    // Without a strip interface messages go nowhere.
    strip.reset();
    // There is no queue left to look at; the two calls only have to return.
    SHOW_MSG(0, "Game");
    showMsgDirect(0);
}

TEST_F(MessagePostTest, SavedFormsNameCombatTemplates) {
    combat("Zero.", MSG_KNOWLEDGE_GLOBAL, "ZERO");
    combat("One.", MSG_KNOWLEDGE_GLOBAL, "ONE");
    const MessageTemplate& one = *combatMessages[1];
    EXPECT_EQ(battleHooks.combatMessageId(one), 1);
    EXPECT_EQ(battleHooks.combatMessageTag(one), "ONE");
    // Writes a reference by hand in the order the hook reads it: a true flag, the 32-bit id, then
    // the tag. The read must succeed even when the tag is unknown.
    const auto byRef = [](uint32_t id, const std::string& tag) {
        std::stringstream saved;
        writeBinary(saved, true);
        writeLE32(saved, id);
        writeString(saved, tag);
        const MessageTemplate* read = nullptr;
        EXPECT_TRUE(battleHooks.readCombatMessageRef(saved, read));
        return read;
    };
    EXPECT_EQ(byRef(1, "ONE"), &one);
    // The tag wins over the id: 0 is the index of ZERO, yet ONE is found.
    EXPECT_EQ(byRef(0, "ONE"), &one);
    // Neither the id nor the tag is known, so the first template is used and the tag goes into
    // missingDataObjects.
    EXPECT_EQ(byRef(7, "GONE"), combatMessages[0].get());
    // Named again (another line of the log): noted once, as the load reports it once.
    EXPECT_EQ(byRef(7, "GONE"), combatMessages[0].get());
    EXPECT_EQ(missingDataObjects, std::vector<std::string>{"GONE"});
}
