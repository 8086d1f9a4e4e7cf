#pragma once
// An action a unit has begun and that goes on into its later turns (putting armour on or
// taking it off): the time units still to pay and the combat message that ends it.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class MessageTemplate;

class MultiturnAction {
public:
    /// A null text stays empty.
    MultiturnAction(int32_t remainingTU, const MessageTemplate* completionMessage, const char* text1,
                    const char* text2);
    /// The saved form; a damaged one fails the stream.
    explicit MultiturnAction(std::istream& in);
    /// remainingTU, the message as a reference into the combat messages, text1, text2.
    void serialize(std::ostream& out) const;

    int32_t remainingTU = 0;
    const MessageTemplate* completionMessage = nullptr;  ///< not owned; null posts nothing
    std::string text1;
    std::string text2;
};
