// fuzz-links: toolkit
// Feeds arbitrary bytes to every reader of the save stream: plain values, counted lists,
// optional objects, fixed arrays, dataset references, grids and an object manager. No
// input may crash a reader; whatever a reader accepts must write back in a form that reads
// again to the same bytes; a refused manager load leaves the manager empty.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/compendium.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"

namespace {

struct Unit {
    Handle<Unit> self;
    int32_t value = 0;
    std::string name;
    explicit Unit(std::istream& in) {
        self.unserialize(in);
        readBinary(in, value);
        readString(in, name);
    }
    void serialize(std::ostream& out) const {
        self.serialize(out);
        writeBinary(out, value);
        writeString(out, name);
    }
};

struct Trio {
    int32_t a = 0, b = 0, c = 0;
    void write(std::ostream& out) const { writeBinary(out, a), writeBinary(out, b), writeBinary(out, c); }
    void read(std::istream& in) {
        if (readBinary(in, a) && readBinary(in, b)) readBinary(in, c);
    }
};

struct Record {
    int id;
    std::string tag;
};

const Compendium<Record>& records() {
    static Compendium<Record> c = [] {
        Compendium<Record> r;
        for (const char* t : {"A", "BB", "CCC"})
            r.push_back(std::make_unique<Record>(Record{int(r.size()), t}));
        return r;
    }();
    return c;
}

ObjectManager<Unit> units;

/// Reads one saved form from in; on success writes what it read to out.
using Form = std::function<bool(std::istream& in, std::ostream& out)>;

const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        [](std::istream& in, std::ostream& out) {
            int32_t i;
            float f;
            bool b;
            char c;
            Pos3D p;
            if (!readBinary(in, i) || !readBinary(in, f) || !readBinary(in, b) || !readBinary(in, c) ||
                !readBinary(in, p))
                return false;
            writeBinary(out, i), writeBinary(out, f), writeBinary(out, b), writeBinary(out, c),
                writeBinary(out, p);
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            std::vector<int32_t> ints;
            std::vector<Pos3D> points;
            std::vector<Handle<Unit>> handles;
            if (!readVector(in, ints) || !readVector(in, points) || !readVector(in, handles)) return false;
            writeVector(out, ints), writeVector(out, points), writeVector(out, handles);
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            std::vector<std::unique_ptr<Unit>> list;
            std::unique_ptr<Unit> optional;
            if (!readObjectVector(in, list) || !readOptional(in, optional)) return false;
            writeObjectVector(out, list), writeOptional(out, optional);
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            Trio trios[3];
            int32_t ints[4];
            if (!readArray(in, trios) || !readArray(in, ints)) return false;
            writeArray(out, trios), writeArray(out, ints);
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            const Record* one = nullptr;
            std::vector<const Record*> list;
            missingDataObjects.clear();
            if (!readCompendiumRef(in, one, records()) || !readCompendiumRefVector(in, list, records()))
                return false;
            writeCompendiumRef(out, one), writeCompendiumRefVector(out, list);
            missingDataObjects.clear();
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            Matrix2D<int32_t> flat;
            Matrix3D<uint8_t> bytes;
            if (!flat.unserialize(in) || !bytes.unserialize(in)) return false;
            flat.serialize(out), bytes.serialize(out);
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            Matrix3D<std::unique_ptr<Unit>> cells;
            if (!cells.unserialize(in)) return false;
            cells.serialize(out);
            return true;
        },
        [](std::istream& in, std::ostream& out) {
            units.clear(true);
            if (!units.unserialize(in)) {
                if (units.getSlotCount() != 0) std::abort();  // a refused load leaves nothing behind
                return false;
            }
            units.serialize(out);
            return true;
        },
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    JLog::setMinLevel(LOG_FATAL + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the form, so every reader sees the whole variety of inputs.
    const auto& all = forms();
    const Form& form = all[data[0] % all.size()];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::istringstream in(bytes);
    std::ostringstream first;
    if (!form(in, first)) {
        if (!in.fail()) std::abort();  // a refusal always fails the stream
        return 0;
    }
    std::istringstream again(first.str());
    std::ostringstream second;
    if (!form(again, second) || second.str() != first.str() || again.peek() != EOF) std::abort();
    return 0;
}
