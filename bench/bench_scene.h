#pragma once
// What several benchmarks' scenes share: the clock they time a frame with, and a plain trooper.

#include <ctime>
#include <string>

#include "bench_records.h"
#include "data/body_data.h"
#include "data/entity_data.h"
#include "data/race_data.h"

/// This thread's processor time in seconds: on a shared machine, others' work does not count.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// A one-cell trooper kind, every attribute `attribute`, with its own anatomy and race records
/// named after `prefix` ("<prefix>Body", "<prefix>Race"; the kind is `kindTag`).
inline EntityData* addTrooperKind(const std::string& prefix, const std::string& kindTag, int attribute) {
    AnatomyData* body = addRecord(anatomyCompendium, prefix + "Body");
    RaceData* race = addRecord(raceCompendium, prefix + "Race");
    race->size = 1;
    race->standingHeight = 8;
    race->kneelingHeight = 6;
    race->anatomy = body;
    race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
    EntityData* kind = addRecord(entityCompendium, kindTag);
    kind->name = kind->tag;
    kind->race = race;
    kind->attributes.fill(IntRange(attribute, attribute));
    return kind;
}
