// fuzz-links: interface
// Arbitrary bytes as a message: a template text, three variable texts and the names of two
// acting units (fields split at zero bytes; a leading byte picks which variables are given and
// the units' genders, and with four more bytes which control bytes the data's texts hold), through
// the text pipeline, then into a message log of a width the input picks (0 and below included)
// and back through its saved form. A log whose lines hold only control bytes the data hold comes
// back whole, as a mod's save does; any other is refused for its first line holding a control
// byte the data lack (or a line break), naming that line, the byte and its place. Nothing may hang
// or grow without bound: the finished text is never longer than everything that could go into it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "interface/message.h"
#include "interface/message_log.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/savestream.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

struct Actors {
    RaceData race;
    EntityData kinds[2];
    Actors() {
        race.tag = race.name = "Fuzzling";
        for (EntityData& k : kinds) k.race = &race;
    }
};

/// The input's fields: the bytes between zero bytes, at most six.
std::vector<std::string> fields(const uint8_t* data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && out.size() < 6)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    out.resize(6);
    return out;
}

/// The refusal of a log whose first unwritten control byte is `byte`, at `at` of line `line`.
std::string refusalOf(size_t line, size_t at, unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return "fuzzed log line " + std::to_string(line) + " holding the control byte " + hex + " at byte " +
           std::to_string(at) + ", which the game never writes";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        JLog::reset();
        JLog::setFileName("/dev/null");
        JLog::setMinLevel(LOG_ERROR);
        started = true;
    }
    static Actors actors;
    if (size < 6) return 0;
    const uint8_t flags = data[0];
    const int width = static_cast<int8_t>(data[1]);
    // The control bytes the data's texts hold: bytes 0x00 to 0x1F by the bits of the next four
    // bytes, 0x7F by the top bit of the flags.
    const uint32_t heldMask =
        uint32_t{data[2]} | uint32_t{data[3]} << 8 | uint32_t{data[4]} << 16 | uint32_t{data[5]} << 24;
    const auto held = [&](unsigned char byte) {
        return byte == 0x7F ? (flags & 0x80) != 0 : byte < 0x20 && ((heldMask >> byte) & 1) != 0;
    };
    forgetDataTextBytes();
    for (int byte = 0; byte < 0x80; ++byte)
        if (isControlByte(static_cast<unsigned char>(byte)) && held(static_cast<unsigned char>(byte)))
            noteDataText(DataTexts::Any, std::string(1, static_cast<char>(byte)));
    const std::vector<std::string> f = fields(data + 6, size - 6);
    Handle<Entity> units[2];
    for (int i = 0; i < 2; ++i) {
        actors.kinds[i].name = f[4 + i];
        actors.kinds[i].gender = (flags >> (3 + 2 * i)) & 3;
        if (flags & (1 << (3 + 2 * i + 1)) || i == 0)
            units[i] = WorldFactories::createEntity(&actors.kinds[i]);
    }
    MsgVar vars[3];
    for (int i = 0; i < 3; ++i)
        if (flags & (1 << i)) vars[i] = f[1 + static_cast<size_t>(i)];

    std::unique_ptr<Message> message = makeRawMessage(f[0], vars[0], vars[1], vars[2], units[0], units[1]);
    // Every character comes from the template, a variable, a name, a race, a pronoun or an
    // article: each actor's pass puts at most one of its texts in for each code of three or more
    // characters, and the articles at most double the text.
    const size_t race = actors.race.name.size() + 3;
    const size_t bound = (f[0].size() + f[1].size() + f[2].size() + f[3].size() + 1) *
                         (1 + f[4].size() + race) * (1 + f[5].size() + race) * 2;
    if (message->text.size() > bound) std::abort();

    MessageLog log(width);
    log.add(std::make_unique<Message>(*message), true);
    log.add(std::move(message), true);
    std::stringstream saved;
    log.serialize(saved);
    // The first line holding a line break (the log breaks its lines there, so none may) or a
    // control byte the data lack is what only a forged save holds: refused, naming it.
    std::string refusal;
    for (size_t i = 0; i < log.size() && refusal.empty(); ++i) {
        const std::string& text = log.at(i).text;
        for (size_t at = 0; at < text.size() && refusal.empty(); ++at)
            if (const auto byte = static_cast<unsigned char>(text[at]);
                isControlByte(byte) && (byte == '\n' || !held(byte)))
                refusal = refusalOf(i, at, byte);
    }
    takeSavedFault();
    MessageLog again(width);
    const bool loaded = MessageLog::unserialize(saved, {{again, "fuzzed log"}});
    if (loaded != refusal.empty()) std::abort();
    if (!loaded && takeSavedFault() != refusal) std::abort();
    if (loaded) {
        // Back whole: every line as it was, and saved again to the same bytes.
        if (again.size() != log.size()) std::abort();
        for (size_t i = 0; i < log.size(); ++i)
            if (again.at(i).text != log.at(i).text || again.at(i).sequence != log.at(i).sequence ||
                again.at(i).messageTemplate != log.at(i).messageTemplate)
                std::abort();
        std::stringstream resaved;
        again.serialize(resaved);
        if (resaved.str() != saved.str()) std::abort();
    }

    for (Handle<Entity> h : units)
        if (h.get()) entityManager.remove(h, true);
    return 0;
}
