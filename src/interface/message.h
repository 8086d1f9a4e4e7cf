#pragma once
// A message as the player reads it: the text built from a template (or given as it is) and,
// inside a message log, the number of the message a display line belongs to. Messages are built
// here, through the text pipeline, once; their text is final afterwards.

#include <iosfwd>
#include <memory>
#include <string>

#include "interface/message_text.h"

class MessageTemplate;

struct Message {
    const MessageTemplate* messageTemplate = nullptr;  ///< none for a raw text
    std::string text;
    /// In a log: shared by the lines of one wrapped message; 0 for a log's first message.
    int sequence = 0;
};

/// The index-th interface template through the pipeline; null (after an ERROR) for an index
/// no template has.
std::unique_ptr<Message> makeInterfaceMessage(int index, MsgVar var1 = std::nullopt,
                                              MsgVar var2 = std::nullopt, MsgVar var3 = std::nullopt,
                                              Handle<Entity> actor1 = {}, Handle<Entity> actor2 = {});
/// The same over the combat templates.
std::unique_ptr<Message> makeCombatMessage(int index, MsgVar var1 = std::nullopt, MsgVar var2 = std::nullopt,
                                           MsgVar var3 = std::nullopt, Handle<Entity> actor1 = {},
                                           Handle<Entity> actor2 = {});
/// A text without a template, through the pipeline.
std::unique_ptr<Message> makeRawMessage(std::string text, MsgVar var1 = std::nullopt,
                                        MsgVar var2 = std::nullopt, MsgVar var3 = std::nullopt,
                                        Handle<Entity> actor1 = {}, Handle<Entity> actor2 = {});

/// A log line's saved form: its template as a combat template reference, its text, its
/// sequence number.
void writeMessage(std::ostream& out, const Message& message);
/// Reads one line (the template resolved against the combat templates; a tag they lack is
/// noted in missingDataObjects). Null, with the stream failed, for a short or damaged line, or
/// one holding a control byte no line holds: `field` names the line in the refusal.
std::unique_ptr<Message> readMessage(std::istream& in, const std::string& field);
