/*
 * Builds messages from templates or raw text, and writes and reads the lines of a saved log. The
 * three public makers end in one builder, which keeps a pointer to the template and runs its own
 * copy of the text through processMsgText. A new message has sequence 0 until a log numbers it.
 * The save half writes template reference, text and sequence, and the reader has to take them in
 * that same order.
 */
#include "interface/message.h"

#include <climits>

#include "data/dataset.h"
#include "interface/message_data.h"
#include "toolkit/savestream.h"

namespace {

/// No line of a log is longer than its width (68 at most); a longer one is a damaged save.
constexpr uint32_t kMaxSavedLineLength = 4096;

// The text comes by value, so resolving its codes changes this message alone and the template can
// be posted again.
std::unique_ptr<Message> build(const MessageTemplate* from, std::string text, MsgVar var1, MsgVar var2,
                               MsgVar var3, Handle<Entity> actor1, Handle<Entity> actor2) {
    auto m = std::make_unique<Message>();
    m->messageTemplate = from;
    m->text = std::move(text);
    processMsgText(m->text, var1, var2, var3, actor1, actor2);
    return m;
}

std::unique_ptr<Message> fromTemplate(const MessageTemplate* from, MsgVar var1, MsgVar var2, MsgVar var3,
                                      Handle<Entity> actor1, Handle<Entity> actor2) {
    // The index lookup has already logged the miss, so null simply passes on to the caller.
    if (!from) return nullptr;
    return build(from, from->text, var1, var2, var3, actor1, actor2);
}

}  // namespace

std::unique_ptr<Message> makeInterfaceMessage(int index, MsgVar var1, MsgVar var2, MsgVar var3,
                                              Handle<Entity> actor1, Handle<Entity> actor2) {
    return fromTemplate(interfaceMessageAt(index), var1, var2, var3, actor1, actor2);
}

std::unique_ptr<Message> makeCombatMessage(int index, MsgVar var1, MsgVar var2, MsgVar var3,
                                           Handle<Entity> actor1, Handle<Entity> actor2) {
    return fromTemplate(combatMessageAt(index), var1, var2, var3, actor1, actor2);
}

std::unique_ptr<Message> makeRawMessage(std::string text, MsgVar var1, MsgVar var2, MsgVar var3,
                                        Handle<Entity> actor1, Handle<Entity> actor2) {
    return build(nullptr, std::move(text), var1, var2, var3, actor1, actor2);
}

void writeMessage(std::ostream& out, const Message& message) {
    writeCompendiumRef(out, message.messageTemplate);
    writeString(out, message.text);
    writeLE32(out, static_cast<int32_t>(message.sequence));
}

std::unique_ptr<Message> readMessage(std::istream& in, const std::string& field) {
    auto m = std::make_unique<Message>();
    uint32_t length;
    int32_t sequence;
    // Both reads must succeed before the length is used, as it has no value until then.
    if (!readCompendiumRef(in, m->messageTemplate, combatMessages) || !readLE32(in, length)) {
        failRead(in);
        return nullptr;
    }
    // Checked ahead of the resize, so a damaged length cannot ask for gigabytes: 4096 passes, 4097
    // is refused.
    if (length > kMaxSavedLineLength) {
        refuseSaved(in, "a message line of " + std::to_string(length) + " bytes, at most " +
                            std::to_string(kMaxSavedLineLength));
        return nullptr;
    }
    m->text.resize(length);
    if (!in.read(m->text.data(), length) || !readLE32(in, sequence)) {
        failRead(in);
        return nullptr;
    }
    // A line is made of the templates and the data's texts, and the log breaks it at a line break.
    if (!savedTextAsWritten(in, field, m->text, DataTexts::Any)) return nullptr;
    // The next message takes the last one's number + 1.
    if (sequence < 0 || sequence == INT_MAX) {
        // INT_MAX is refused because adding 1 to it overflows an int; 2147483646 still leaves room
        // for one more message.
        refuseSaved(in,
                    "message number " + intToString(sequence) + ", must be 0 to " + intToString(INT_MAX - 1));
        return nullptr;
    }
    m->sequence = sequence;
    return m;
}
