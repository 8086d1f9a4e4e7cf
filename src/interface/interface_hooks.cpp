/*
 * Connects the battle to the message strip, the logs and the combat templates by filling entries
 * of battleHooks. Texts, units and positions are converted on the way: given, handleOf and
 * givenPos turn the world's "nothing here" values into an empty MsgVar, an empty handle and a null
 * pointer. The log entries mostly pass straight through, while the template entries give saved
 * forms an id, a tag and a way back to the template.
 */
#include "interface/interface_hooks.h"

#include "interface/layout.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "interface/message_post.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/units/entity.h"

namespace {

// The world passes texts, units and a position; an empty text, no unit and the unset position
// are what it does not give.
MsgVar given(const std::string& text) {
    return text.empty() ? MsgVar() : MsgVar(text);
}

Handle<Entity> handleOf(const Entity* unit) {
    return unit ? unit->getHandle() : Handle<Entity>();
}

// The result points at the caller's own position, so it is good only as long as that argument
// lives.
const Pos3D* givenPos(const Pos3D& pos) {
    return pos == Pos3D() ? nullptr : &pos;
}

}  // namespace

void installInterfaceHooks() {
    BattleHooks& h = battleHooks;
    h.showMsg = [](int index, const std::string& t1, const std::string& t2, const std::string& t3,
                   Entity* actor1, Entity* actor2, const Pos3D& pos) {
        postInterfaceMessage(index, given(t1), given(t2), given(t3), handleOf(actor1), handleOf(actor2),
                             givenPos(pos));
    };
    h.showMsgDirect = [](int index) { showInterfaceMessageDirect(index); };
    h.showMsgDirectWith = [](int index, int varIndex) { showInterfaceMessageDirect(index, varIndex); };
    h.combatMsg = [](int index, const std::string& t1, const std::string& t2, const std::string& t3,
                     Entity* actor1, Entity* actor2, const Pos3D& pos) {
        postCombatMessage(index, given(t1), given(t2), given(t3), handleOf(actor1), handleOf(actor2),
                          givenPos(pos));
    };
    // Unlike the plain delete entry below, this also sets the combat log up again, and the delete
    // has to come first or it would undo that.
    h.resetMessageLogs = [] {
        deleteMessageLogs();
        combatLog.initialize(combatLogLineWidth, false);
    };
    h.serializeMessageLogs = [](std::ostream& out) { serializeMessageLogs(out); };
    h.unserializeMessageLogs = [](std::istream& in) { return unserializeMessageLogs(in); };
    h.deleteMessageLogs = [] { deleteMessageLogs(); };
    h.combatMessageId = [](const MessageTemplate& t) { return t.id; };
    h.combatMessageTag = [](const MessageTemplate& t) { return t.tag; };
    h.readCombatMessageRef = [](std::istream& in, const MessageTemplate*& message) {
        return readCompendiumRef(in, message, combatMessages);
    };
    h.combatMessageByIndex = [](int index) -> const MessageTemplate* {
        // The negative test comes first, because the cast would turn -1 into a huge index. The
        // pointer returned still belongs to combatMessages, so callers must not delete it.
        if (index < 0 || static_cast<size_t>(index) >= combatMessages.size()) return nullptr;
        return combatMessages[static_cast<size_t>(index)].get();
    };
}
