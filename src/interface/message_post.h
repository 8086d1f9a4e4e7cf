#pragma once
// How messages reach the player: a combat message by template index into the combat log, an
// interface message by template index onto the message strip, each only when the template's
// knowledge rule lets the player learn of the event (GLOBAL always; PLAYER about a unit the
// player commands; ACTION about a unit the map view sees; POS at a position it sees).

#include "interface/message_text.h"
#include "toolkit/points.h"

class MessageTemplate;

/// Whether a message of the template may be posted; a rule that needs actor 1 or the position
/// and lacks it logs "Message <tag> requires actor1" (or "requires pos") at `place`. An actor
/// whose unit is gone counts as missing.
bool isMessageKnown(const MessageTemplate& messageTemplate, Handle<Entity> actor1, const Pos3D* pos,
                    const char* place);

/// COMBAT_MSG: the combat template of the index, checked, then added to the combat log.
void postCombatMessage(int index, MsgVar var1 = std::nullopt, MsgVar var2 = std::nullopt,
                       MsgVar var3 = std::nullopt, Handle<Entity> actor1 = {}, Handle<Entity> actor2 = {},
                       const Pos3D* pos = nullptr);
/// SHOW_MSG: the interface template of the index, checked, then shown on the strip.
void postInterfaceMessage(int index, MsgVar var1 = std::nullopt, MsgVar var2 = std::nullopt,
                          MsgVar var3 = std::nullopt, Handle<Entity> actor1 = {}, Handle<Entity> actor2 = {},
                          const Pos3D* pos = nullptr);
/// The interface template of the index on the strip without a check (and without variables).
void showInterfaceMessageDirect(int index);
/// The same with its %1 filled by the text of the interface template varIndex (nothing when the
/// table has no such template).
void showInterfaceMessageDirect(int index, int varIndex);
