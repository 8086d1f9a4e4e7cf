#pragma once
// A message as the player reads it: the text built from a template (or given as it is) and,
// inside a message log, the number of the message a display line belongs to.

#include <string>

class MessageTemplate;

struct Message {
    const MessageTemplate* messageTemplate = nullptr;  ///< none for a raw text
    std::string text;
    /// In a log: shared by the lines of one wrapped message; 0 for a log's first message.
    int sequence = 0;
};
