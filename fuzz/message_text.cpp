// fuzz-links: interface
// Arbitrary bytes as a message: a template text, three variable texts and the names of two
// acting units (fields split at zero bytes; a leading byte picks which variables are given and
// the units' genders), through the text pipeline, then into a message log of a width the input
// picks (0 and below included) and back through its saved form, which refuses a line holding a
// control byte the data never held. Nothing may hang or grow without bound: the finished text is
// never longer than everything that could go into it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const int width = static_cast<int8_t>(data[1]);
    const std::vector<std::string> f = fields(data + 2, size - 2);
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
    // A line holding a control byte that no text of the data held (none are loaded here) is what
    // only a forged save holds: refused, for that byte. Every other log comes back whole.
    bool forged = false;
    for (size_t i = 0; i < log.size(); ++i)
        forged = forged || firstControlByte(log.at(i).text) != std::string::npos;
    takeSavedFault();
    MessageLog again(width);
    const bool loaded = again.unserialize(saved, "combat log");
    if (loaded == forged || (loaded && again.size() != log.size())) std::abort();
    if (forged && takeSavedFault().find("holding the control byte") == std::string::npos) std::abort();

    for (Handle<Entity> h : units)
        if (h.get()) entityManager.remove(h, true);
    return 0;
}
