/*
 * Stores in the cells around each prop how loud its ambient loop is heard there, and keeps the
 * mixer playing what the focus unit's cell lists. Adding or removing a prop changes those lists
 * and may raise updateRequest; update weighs that flag, a pending focus, the unit's cell and the
 * fire clock before it calls updateAmbient and updateFire. The slots mirror what the ambient
 * groups play, so a loop still heard goes on instead of starting over. A prop needs its position
 * before it is added and must keep it until it is removed, because both walks derive their box
 * from it.
 */
#include "effects/ambient_sound.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/prop_data.h"
#include "data/race_data.h"
#include "effects/sound_commands.h"
#include "effects/sound_data.h"
#include "engine/engine.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

AmbientSoundSystem ambientSoundSystem;

namespace {

/// Each level between a sound and the cell it is heard in halves it.
float ambientLevelFactor(int levels) {
    // This is 2 to the power of minus the level count, the same above and below: 2 levels give
    // 0.25. The cap changes no result, since 2^-160 is already 0 as a float.
    return std::ldexp(1.0f, -std::min(std::abs(levels), 160));
}

/// The loop a sound starts: its first sample; -1 when it has none loaded (every file missing,
/// or audio off), and then there is nothing to start.
int loopSample(const SoundData* sound) {
    return sound && !sound->samples.empty() ? sound->samples.front() : -1;
}

const SoundData* ambientSoundOf(const Prop& prop) {
    return prop.getData() ? prop.getData()->ambientSound : nullptr;
}

/// The cells a prop's sound may reach: max - 1 cells around it in x and y and its level range
/// in z; the whole map for a sound without range.
Cube audibleBox(const Prop& prop, const SoundData& sound) {
    if (sound.maxRange == 0) return Cube{Pos3D(0, 0, 0), cellMap.getMaxPos()};
    // A cell exactly maxRange away along an axis is left out: a range of 5 reaches 4 cells each
    // way, a range of 1 only the prop's own column.
    const int reach = sound.maxRange - 1;
    return cellMap.clipBox(prop.getPos(), reach, reach, std::max(sound.levelRange, 0));
}

/// One sound heard in the listener's cell, with the volumes of its props summed.
struct Candidate {
    const SoundData* sound;
    int volume;
    int keptGroup;  ///< the group it already plays in, -1 for a new loop
};

}  // namespace

// A focus set but not yet taken up is forgotten too, so setFocusEntity has to come after this
// call. listenerPos may stay stale, as the next focus overwrites it.
void AmbientSoundSystem::reset() {
    for (int g = 0; g < kAmbientGroups; ++g) soundOutput().haltGroup(g);
    soundOutput().haltGroup(kFireGroup);
    for (Slot& s : slots) s.sound = nullptr;
    pendingFocus = Handle<Entity>();
    focus = Handle<Entity>();
    updateRequest = false;
    fireLevel = 0;
    nextFireTime = 0;
}

// Unlike reset this keeps the focus. With the slots empty and fireLevel at 0 each sound counts as
// new and is started again, and the request gets update past its test for an unmoved unit.
void AmbientSoundSystem::channelsHalted() {
    for (Slot& s : slots) s.sound = nullptr;
    fireLevel = 0;
    nextFireTime = 0;
    updateRequest = true;
}

Pos3D AmbientSoundSystem::focusCentre() const {
    Pos3D centre;
    if (const Entity* unit = focus.get()) unit->getCenter(centre);
    return centre;
}

void AmbientSoundSystem::addAmbientSound(const Prop& prop) {
    constexpr const char* kPlace = "AmbientSoundSystem::addAmbientSound()";
    const SoundData* sound = ambientSoundOf(prop);
    if (!sound) return;
    const Pos3D& at = prop.getPos();
    if (at.x == -1) {
        logError("called before Prop pos set", kPlace);
        return;
    }
    if (sound->falloff < 0 || sound->falloff >= FALLOFF_TYPE_COUNT) {
        logFatal("unknown soundFalloffType: " + std::to_string(sound->falloff), kPlace);
        return;
    }
    const bool unlimited = sound->maxRange == 0;
    // With 9999 as both ranges, baseVolume gives 100 at each distance that passes the range test,
    // so only the level factor lowers an unlimited sound.
    const int minRange = unlimited ? 9999 : sound->minRange;
    const int maxRange = unlimited ? 9999 : sound->maxRange;
    const long long maxSquared = static_cast<long long>(maxRange) * maxRange;
    // A prop hears the same few distances in every level: each curve value is worked out once.
    std::vector<int> curve(static_cast<size_t>(std::max(maxRange, 0)) + 1, -1);
    // The curve holds -1 until a distance is first asked for. The index fits because cells beyond
    // maxRange are skipped before the call.
    auto baseVolume = [&](int d) {
        if (d <= minRange) return 100;
        int& v = curve[static_cast<size_t>(d)];
        if (v < 0) v = soundFalloffVolume(sound->falloff, d, minRange, maxRange);
        return v;
    };

    const Cube box = audibleBox(prop, *sound);
    const Handle<Prop> source = prop.getHandle();
    // Each cell gets one entry, so the order the cells are visited in changes nothing; the
    // map's own order (z fastest) keeps the walk through the cells short.
    for (int x = box.min.x; x <= box.max.x; ++x) {
        const long long dx = x - at.x;
        for (int y = box.min.y; y <= box.max.y; ++y) {
            const long long dy = y - at.y;
            for (int z = box.min.z; z <= box.max.z; ++z) {
                const long long dz = z - at.z;
                const long long squared = dx * dx + dy * dy + dz * dz;
                if (squared > maxSquared) continue;
                Cell* cell = cellMap.at(x, y, z).get();
                if (!cell) continue;
                // The distance is rounded down: 3 cells by 3 on the same level is 18 squared, so
                // 4. Levels count here and once more in ambientLevelFactor.
                const int d = static_cast<int>(std::sqrt(static_cast<double>(squared)));
                auto entry = std::make_unique<AmbientSoundEntry>();
                entry->source = source;
                entry->sound = sound;
                // A curve value of 75 one level away gives 37.5, cut to 37. An entry is stored
                // even when the result is 0.
                entry->volume =
                    static_cast<int32_t>(static_cast<float>(baseVolume(d)) * ambientLevelFactor(z - at.z));
                cell->addAmbientSound(std::move(entry));
            }
        }
    }
    // The focus unit hears its cell anew; a prop placed where the unit stands counts too.
    if (focus.get()) updateRequest = true;
}

void AmbientSoundSystem::removeAmbientSound(const Prop& prop) {
    const SoundData* sound = ambientSoundOf(prop);
    if (!sound) return;
    if (prop.getPos().x == -1) {
        logError("called on a Prop with no pos", "AmbientSoundSystem::removeAmbientSound()");
        return;
    }
    // The box must match the one used when adding, so call this before the prop's position or
    // sound data changes. Corner cells that the distance test left without an entry are asked as
    // well.
    const Cube box = audibleBox(prop, *sound);
    const Handle<Prop> source = prop.getHandle();
    for (int z = box.min.z; z <= box.max.z; ++z)
        for (int y = box.min.y; y <= box.max.y; ++y)
            for (int x = box.min.x; x <= box.max.x; ++x)
                if (Cell* cell = cellMap.at(x, y, z).get()) cell->removeAmbientSound(source);
    if (!focus.get()) return;
    for (const Slot& s : slots)
        if (s.sound == sound) updateRequest = true;
}

void AmbientSoundSystem::update() {
    // This return comes before the request is cleared, so a request or new focus raised while prop
    // sounds are off waits until they are on again.
    if (!soundTypeEnabled[SOUND_PROP]) return;
    const bool requested = updateRequest;
    updateRequest = false;

    if (pendingFocus.notNull()) {
        const Entity* unit = pendingFocus.get();
        if (!unit) {
            stopAll();
            return;
        }
        focus = pendingFocus;
        pendingFocus = Handle<Entity>();
        listenerPos = focusCentre();
        updateAmbient();
        updateFire();
        return;
    }
    const Entity* unit = focus.get();
    // A life state other than 0 silences everything and drops the focus, so later updates end here
    // until a new unit is set.
    if (!unit || unit->getLifeState() != 0) {
        stopAll();
        return;
    }
    const Pos3D centre = focusCentre();
    if (!requested && centre == listenerPos) {
        if (KILN::loopNow() >= nextFireTime) updateFire();
        return;
    }
    listenerPos = centre;
    updateAmbient();
    updateFire();
}

void AmbientSoundSystem::updateAmbient() {
    constexpr const char* kPlace = "AmbientSoundSystem::updateAmbient()";
    const Pos3D centre = focusCentre();
    std::vector<Candidate> candidates;
    if (cellMap.inBounds(centre))
        if (const Cell* cell = cellMap.at(centre).get())
            for (const auto& entry : cell->getAmbientSounds()) {
                if (loopSample(entry->sound) < 0) continue;
                auto same = std::find_if(candidates.begin(), candidates.end(),
                                         [&](const Candidate& c) { return c.sound == entry->sound; });
                // Props with the same sound share one loop: 40 and 35 play at 75, 70 and 60 at
                // 100.
                if (same != candidates.end())
                    same->volume = std::min(same->volume + entry->volume, 100);
                else
                    candidates.push_back({entry->sound, entry->volume, -1});
            }

    // Loops that go on keep their group; the others stop.
    std::array<bool, kAmbientGroups> takenOver{};
    for (Candidate& c : candidates)
        for (int i = 0; i < kAmbientGroups; ++i)
            if (slots[i].sound && slots[i].sound == c.sound) {
                c.keptGroup = slots[i].group;
                takenOver[i] = true;
                break;
            }
    // Halting comes before any start: a freed group can be given to a new loop in this same call,
    // and a later halt would cut that loop off.
    for (int i = 0; i < kAmbientGroups; ++i)
        if (slots[i].sound && !takenOver[i]) soundOutput().haltGroup(slots[i].group);
    for (Slot& s : slots) s.sound = nullptr;

    // Loops that go on come first, for two reasons: their groups count as held before a new loop
    // looks for one, and past the limit it is new sounds that are dropped.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const Candidate& c) { return c.keptGroup >= 0; });
    int placed = 0;
    for (const Candidate& c : candidates) {
        if (placed == kAmbientGroups) {
            logError("Ambient sounds at position (" + toString(centre) + ") exceeded channel limit (" +
                         intToString(kAmbientGroups) + ")",
                     kPlace);
            return;
        }
        const int sample = loopSample(c.sound);
        if (c.keptGroup >= 0) {
            slots[placed] = {c.sound, c.keptGroup};
            soundOutput().setSoundVolume(sample, c.volume);
            ++placed;
            continue;
        }
        int group = -1;
        // The lowest loaded group that no filled slot holds is taken: with groups 0 and 2 held,
        // new loops get 1 and then 3. Only the first placed slots are asked, since the rest still
        // carry old group numbers.
        for (int g = 0; g < kAmbientGroups && group < 0; ++g) {
            const bool held = std::any_of(slots.begin(), slots.begin() + placed,
                                          [g](const Slot& s) { return s.group == g; });
            if (!held && internalSoundGroups.size() > static_cast<size_t>(g) &&
                internalSoundGroups[static_cast<size_t>(g)])
                group = g;
        }
        if (group < 0) {
            logError("No free ambient group available to play sound", kPlace);
            return;
        }
        slots[placed] = {c.sound, group};
        soundOutput().setSoundVolume(sample, c.volume);
        soundOutput().playSample(internalSoundGroups[static_cast<size_t>(group)]->id, sample, -1, kFadeInMs);
        ++placed;
    }
}

// The early returns leave nextFireTime as it was, so once that time has passed every update tries
// again.
void AmbientSoundSystem::updateFire() {
    if (internalSoundGroups.size() <= kFireGroup || internalSounds.size() <= IS_FIRE) return;
    const SoundGroupData* fireGroup = internalSoundGroups[kFireGroup];
    const int sample = loopSample(internalSounds[IS_FIRE]);
    if (!fireGroup || sample < 0) return;
    const Entity* unit = focus.get();
    if (!unit) {
        logError("focusEntity invalid", "AmbientSoundSystem::updateFire()");
        return;
    }

    // The footprint grows from the origin toward larger x and y, on the origin's level alone. With
    // size 2 at (4, 7) it covers x 4 to 5 and y 7 to 8; the sides are x 3 and 6 and y 6 and 9, and
    // the corners lie where those meet.
    const Pos3D o = unit->getOrigin();
    const int s = std::max(unit->getRaceSize(), 1);
    auto weight = [&](int x, int y, int w) {
        const Cell* cell = cellMap.inBounds(x, y, o.z) ? cellMap.at(x, y, o.z).get() : nullptr;
        return cell ? cell->getFireSoundWeight(w) : 0;
    };
    int level = 0;
    for (int y = o.y; y < o.y + s; ++y)
        for (int x = o.x; x < o.x + s; ++x) level += weight(x, y, 10);
    // The rows and columns along the footprint's sides, each when its first cell is on the map.
    auto side = [&](int x0, int y0, int dx, int dy) {
        if (!cellMap.inBounds(x0, y0, o.z)) return;
        for (int k = 0; k < s; ++k) level += weight(x0 + dx * k, y0 + dy * k, 5);
    };
    side(o.x - 1, o.y, 0, 1);
    side(o.x + s, o.y, 0, 1);
    side(o.x, o.y - 1, 1, 0);
    side(o.x, o.y + s, 1, 0);
    level += weight(o.x - 1, o.y - 1, 3) + weight(o.x - 1, o.y + s, 3) + weight(o.x + s, o.y - 1, 3) +
             weight(o.x + s, o.y + s, 3);

    if (level != fireLevel) {
        if (level == 0) {
            fireLevel = 0;
            soundOutput().haltGroup(kFireGroup);
        } else {
            // The volume stops at 100, while fireLevel keeps the full sum for the next comparison.
            // Only a rise from 0 starts the loop; after that just its volume changes.
            soundOutput().setSoundVolume(sample, std::min(level, 100));
            if (fireLevel == 0) soundOutput().playSample(fireGroup->id, sample, -1, kFadeInMs);
            fireLevel = level;
        }
    }
    nextFireTime = KILN::loopNow() + kFireIntervalMs;
}
