/*
 * Turns a template index into a message the player sees, or drops it. Both post functions take the
 * same path: look the template up, stop if there is none, ask isMessageKnown, and only then build
 * the message, so one the player may not learn of is never built. Combat messages end in combatLog
 * and interface messages on interfaceMsgConsole; while that pointer is null they are dropped
 * silently. The direct functions skip the knowledge check.
 */
#include "interface/message_post.h"

#include "data/name_tables.h"
#include "interface/interface_msg.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/units/entity.h"

bool isMessageKnown(const MessageTemplate& messageTemplate, Handle<Entity> actor1, const Pos3D* pos,
                    const char* place) {
    // Knowledge values without a case of their own need neither actor nor position and always
    // pass.
    switch (messageTemplate.knowledge) {
        case MSG_KNOWLEDGE_PLAYER:
        case MSG_KNOWLEDGE_ACTION: {
            const Entity* unit = actor1.get();
            if (!unit) {
                logError("Message " + messageTemplate.tag + " requires actor1", place);
                return false;
            }
            // A unit run by the AI is not the player's, so PLAYER refuses it even in plain view;
            // ACTION asks only about the view at this moment, whoever commands the unit.
            return messageTemplate.knowledge == MSG_KNOWLEDGE_PLAYER ? !unit->hasAI()
                                                                     : isEntityVisibleInView(*unit);
        }
        case MSG_KNOWLEDGE_POS:
            if (!pos) {
                logError("Message " + messageTemplate.tag + " requires pos", place);
                return false;
            }
            return isPosVisibleInView(*pos);
        default:
            return true;
    }
}

void postCombatMessage(int index, MsgVar var1, MsgVar var2, MsgVar var3, Handle<Entity> actor1,
                       Handle<Entity> actor2, const Pos3D* pos) {
    const MessageTemplate* from = combatMessageAt(index, "COMBAT_MSG()");
    if (!from || !isMessageKnown(*from, actor1, pos, "COMBAT_MSG()")) return;
    // With isCopy false, add() also puts a copy into the minilog's log.
    combatLog.add(makeCombatMessage(index, var1, var2, var3, actor1, actor2), false);
}

void postInterfaceMessage(int index, MsgVar var1, MsgVar var2, MsgVar var3, Handle<Entity> actor1,
                          Handle<Entity> actor2, const Pos3D* pos) {
    const MessageTemplate* from = interfaceMessageAt(index, "SHOW_MSG()");
    if (!from || !isMessageKnown(*from, actor1, pos, "SHOW_MSG()")) return;
    if (interfaceMsgConsole)
        interfaceMsgConsole->showMsg(makeInterfaceMessage(index, var1, var2, var3, actor1, actor2));
}

void showInterfaceMessageDirect(int index) {
    std::unique_ptr<Message> message = makeInterfaceMessage(index);
    if (message && interfaceMsgConsole) interfaceMsgConsole->showMsg(std::move(message));
}

void showInterfaceMessageDirect(int index, int varIndex) {
    // A table without the cause's template (a mod's shorter one) still shows the message.
    const bool known = varIndex >= 0 && static_cast<size_t>(varIndex) < interfaceMessages.size() &&
                       interfaceMessages[static_cast<size_t>(varIndex)];
    // known rules out a negative index, one past the table and an empty slot, so the entry is
    // dereferenced only when it exists.
    const std::string cause = known ? interfaceMessages[static_cast<size_t>(varIndex)]->text : std::string();
    std::unique_ptr<Message> message = makeInterfaceMessage(index, cause);
    if (message && interfaceMsgConsole) interfaceMsgConsole->showMsg(std::move(message));
}
