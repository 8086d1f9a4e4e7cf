#pragma once
// Handles and object managers: the world's objects of one kind are owned by one manager and
// named everywhere else by a Handle, a 32-bit slot (low 16 bits) and generation (high 16
// bits). A handle whose object has gone, or whose slot holds another object now, resolves to
// null, never to the wrong object.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/bytes.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "toolkit/text.h"

/// One counter for every kind of handle; a new handle takes it after incrementing, and past
/// 0xFFFF it becomes 1, so a fresh handle is never null.
extern uint32_t handleGenerationCounter;

/// Most slots a manager holds: a handle names its slot in 16 bits.
constexpr uint32_t kMaxManagerSlots = 0x10000;

template <typename T>
class ObjectManager;

template <typename T>
class Handle {
public:
    Handle() = default;

    /// A new generation for the slot, from the shared counter.
    void assign(uint32_t slot) {
        if (++handleGenerationCounter > 0xFFFF) handleGenerationCounter = 1;
        raw = handleGenerationCounter << 16 | (slot & 0xFFFF);
    }
    uint32_t getSlot() const { return raw & 0xFFFF; }
    uint32_t getGeneration() const { return raw >> 16; }
    uint32_t getRaw() const { return raw; }
    /// Neither test asks the manager: a stale handle counts as set.
    bool isNull() const { return raw == 0; }
    bool notNull() const { return raw != 0; }

    /// The object, or null when it is gone: every caller tests the result.
    T* get() const {
        ObjectManager<T>* manager = ObjectManager<T>::getInstance();
        return manager ? manager->get(*this) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    bool operator==(const Handle&) const = default;

    void serialize(std::ostream& out) const { writeLE32(out, raw); }
    /// The raw value; false (handle unchanged) on a short read.
    bool unserialize(std::istream& in) { return readLE32(in, raw) || failRead(in); }

private:
    uint32_t raw = 0;
};

template <typename T>
void writeBinary(std::ostream& out, const Handle<T>& h) {
    h.serialize(out);
}

template <typename T>
bool readBinary(std::istream& in, Handle<T>& h) {
    return h.unserialize(in);
}

/// Owns the objects of one kind, one per slot, and issues their handles. Freed slots are
/// reused last-freed first.
template <typename T>
class ObjectManager {
public:
    ObjectManager() { instance = this; }
    ~ObjectManager() {
        clear(true);
        if (instance == this) instance = nullptr;
    }
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    /// The manager that handles of this kind resolve through.
    static ObjectManager* getInstance() { return instance; }

    /// Takes the object and returns its new handle. A full manager (65,536 slots) logs an
    /// error, destroys the object and returns the null handle.
    Handle<T> add(std::unique_ptr<T> object) {
        Handle<T> h;
        if (freeSlots.empty()) {
            if (objects.size() >= kMaxManagerSlots) {
                logError("Object manager is full, object dropped", "ObjectManager::add()");
                return h;
            }
            h.assign(static_cast<uint32_t>(objects.size()));
            objects.push_back(std::move(object));
            generations.push_back(h.getGeneration());
        } else {
            uint32_t slot = freeSlots.back();
            freeSlots.pop_back();
            h.assign(slot);
            objects[slot] = std::move(object);
            generations[slot] = h.getGeneration();
        }
        return h;
    }

    /// Null for a null handle, a slot beyond the manager or another generation.
    T* get(Handle<T> h) const {
        if (h.isNull()) return nullptr;
        uint32_t slot = h.getSlot();
        if (slot >= objects.size() || generations[slot] != h.getGeneration()) return nullptr;
        return objects[slot].get();
    }

    /// Frees the handle's slot. The object is destroyed when deleteObject is set; otherwise it
    /// is handed back (someone else owns it now). A handle that is not live is logged and
    /// ignored, so it can neither remove another object nor free a slot twice.
    T* remove(Handle<T> h, bool deleteObject) {
        uint32_t slot = h.getSlot();
        if (h.isNull() || slot >= objects.size() || generations[slot] != h.getGeneration()) {
            logError("Ignored removal through a stale handle (slot " + intToString(static_cast<int>(slot)) +
                         ", generation " + intToString(static_cast<int>(h.getGeneration())) + ")",
                     "ObjectManager::remove()");
            return nullptr;
        }
        std::unique_ptr<T> object = std::move(objects[slot]);
        generations[slot] = 0;
        freeSlots.push_back(slot);
        // The slot is free before the object goes, so its destructor sees a consistent manager.
        if (deleteObject) return nullptr;
        return object.release();
    }

    /// Empties the manager, destroying the objects in slot order when deleteObject is set
    /// (otherwise they are released to their other owner). The counter is kept.
    void clear(bool deleteObject) {
        std::vector<std::unique_ptr<T>> taken = std::move(objects);
        objects.clear();
        generations.clear();
        freeSlots.clear();
        for (auto& object : taken) {
            if (deleteObject)
                object.reset();
            else
                (void)object.release();
        }
    }

    size_t getSlotCount() const { return objects.size(); }
    /// The object in the slot, for walks over every object; null for a free slot or one beyond
    /// the manager.
    T* getInSlot(size_t slot) const { return slot < objects.size() ? objects[slot].get() : nullptr; }
    const std::vector<uint32_t>& getFreeSlots() const { return freeSlots; }

    /// Slot count, per slot a presence byte and the object's SavedForm, the generations, the
    /// free-slot stack from the bottom, then handleGenerationCounter.
    void serialize(std::ostream& out) const {
        writeLE32(out, static_cast<int32_t>(objects.size()));
        for (const auto& object : objects) writeOptional(out, object);
        writeVector(out, generations);
        writeVector(out, freeSlots);
        writeLE32(out, handleGenerationCounter);
    }

    /// Loads a saved manager into this empty one. A damaged save (short, or with slots,
    /// generations, free slots or counter that cannot belong together) is refused with an
    /// ERROR naming what is wrong: the manager stays empty and the stream failed.
    bool unserialize(std::istream& in) {
        auto refuse = [&](const std::string& what) {
            logError("Damaged saved object manager: " + what, "ObjectManager::unserialize()");
            return failRead(in);
        };
        if (!objects.empty() || !freeSlots.empty()) return refuse("loading into a manager that is not empty");
        int32_t slotCount;
        if (!readLE32(in, slotCount)) return refuse("it ends early");
        if (slotCount < 0 || static_cast<uint32_t>(slotCount) > kMaxManagerSlots)
            return refuse("slot count " + intToString(slotCount));
        std::vector<std::unique_ptr<T>> readObjects;
        for (int32_t i = 0; i < slotCount; ++i) {
            std::unique_ptr<T> object;
            savedRecordFault.clear();
            if (!readOptional(in, object))
                return refuse("slot " + intToString(i) +
                              (savedRecordFault.empty() ? " ends early" : ": " + savedRecordFault));
            readObjects.push_back(std::move(object));
        }
        std::vector<uint32_t> readGenerations, readFree;
        uint32_t counter;
        if (!readVector(in, readGenerations, kMaxManagerSlots) ||
            !readVector(in, readFree, kMaxManagerSlots) || !readLE32(in, counter))
            return refuse("it ends early or holds too many generations or free slots");
        if (readGenerations.size() != readObjects.size())
            return refuse("generation count differs from the slot count");
        std::vector<bool> listed(readObjects.size(), false);
        for (uint32_t slot : readFree) {
            if (slot >= readObjects.size() || listed[slot] || readObjects[slot])
                return refuse("free slot " + intToString(static_cast<int>(slot)) +
                              " is out of range, repeated or taken");
            listed[slot] = true;
        }
        for (size_t i = 0; i < readObjects.size(); ++i) {
            const bool free = !readObjects[i];
            if (free != (readGenerations[i] == 0) || readGenerations[i] > 0xFFFF || free != listed[i])
                return refuse("slot " + intToString(static_cast<int>(i)) + " has generation " +
                              intToString(static_cast<int>(readGenerations[i])) + " and is " +
                              (free ? "empty" : "taken") + (listed[i] ? ", listed free" : ""));
        }
        if (counter > 0xFFFF) return refuse("generation counter " + intToString(static_cast<int>(counter)));
        objects = std::move(readObjects);
        generations = std::move(readGenerations);
        freeSlots = std::move(readFree);
        handleGenerationCounter = counter;
        return true;
    }

private:
    static inline ObjectManager* instance = nullptr;

    std::vector<std::unique_ptr<T>> objects;
    std::vector<uint32_t> generations;
    std::vector<uint32_t> freeSlots;
};
