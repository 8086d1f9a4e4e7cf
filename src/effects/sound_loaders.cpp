#include "effects/sound_loaders.h"

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "effects/sound_data.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/resource_mgr.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

namespace {

const char* const kAudioFolder = "core/audio";

/// Why the sounds are off when the set-up itself turned them off; null while the command line's
/// switch (or no audio object at all) is the reason.
const char* audioOffReason = nullptr;

void disableAudio(const char* reason) {
    noAudio = true;
    audioOffReason = reason;
}

std::string skippedBecause() {
    return audioOffReason ? std::string(" (") + audioOffReason + ")" : std::string(" (-noAudio)");
}
const char* const kSoundArchives[] = {"core/audio/ui", "core/audio/game", "core/audio/ambient"};

/// A number column that must lie within 0..limit; anything else refuses the line. Channel
/// counts reach the mixer's allocation and ranges the distance arithmetic, so neither may be
/// negative or huge (a number past the 32-bit range, which would read as 0, included).
int readBounded(const DatasetFile& file, const std::string& tag, const char* what, size_t column, int limit) {
    const std::string& field = file.field(column);
    int value = file.intOrNone(column);
    if (value < 0 || value > limit || intOutOfRange(field))
        file.fail(tag + " specifies " + what + " outside 0 to " + std::to_string(limit) + ": " + field);
    return value;
}

void readGroupLine(const DatasetFile& file) {
    file.expectCount(3);
    auto group = std::make_unique<SoundGroupData>();
    group->tag = file.field(0);
    group->groupType = file.readEnum(soundGroupTypeNames, SOUND_GROUP_TYPE_COUNT, "soundGroupType",
                                     group->tag, file.field(1));
    group->channelCount = readBounded(file, group->tag, "channel count", 2, kMaxGroupChannels);
    group->id = static_cast<int>(soundGroupCompendium.size());
    group->users = 0;
    logVerbose("..." + group->tag);
    soundGroupCompendium.push_back(std::move(group));
}

void readSoundLine(const DatasetFile& file) {
    if (file.field(0) == "+") {
        file.expectCount(2);
        // A variation line only extends the record above it.
        if (soundCompendium.empty()) file.fail("\"+\" line without a sound above it to add a file to");
        SoundData& last = *soundCompendium.back();
        last.fileNames.push_back(file.field(1));
        ++last.declaredFileCount;
        return;
    }
    file.expectCount(8);
    auto sound = std::make_unique<SoundData>();
    const std::string& tag = file.field(0);
    sound->id = static_cast<int>(soundCompendium.size());
    sound->tag = tag;
    sound->soundType = file.readEnum(soundTypeNames, SOUND_TYPE_COUNT, "soundType", tag, file.field(1));
    sound->oneAtATime = file.intOrNone(2) != 0;
    sound->minRange = readBounded(file, tag, "minimum range", 3, kMaxSoundRange);
    int maxRange = readBounded(file, tag, "maximum range", 4, kMaxSoundRange);
    // Stored one past the file's value so that the file's range is inclusive.
    sound->maxRange = maxRange != 0 ? maxRange + 1 : 0;
    sound->falloff =
        file.readEnum(soundFalloffTypeNames, FALLOFF_TYPE_COUNT, "soundFalloffType", tag, file.field(5));
    sound->levelRange = readBounded(file, tag, "level range", 6, kMaxSoundRange);
    sound->fileNames.push_back(file.field(7));
    sound->declaredFileCount = 1;
    soundCompendium.push_back(std::move(sound));
    checkDuplicateTag(file, soundCompendium, [](const SoundData& s) -> const std::string& { return s.tag; });
    logVerbose("..." + tag);
}

template <class R>
void resolveInternal(const Compendium<R>& compendium, const char* const* names, size_t count,
                     std::vector<R*>& table, const std::string& what, const std::string& among,
                     const char* place) {
    table.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        R* record = nullptr;
        if (!getCompendiumObject(compendium, names[i], record))
            logError(what + " " + names[i] + " not found among loaded " + among + ", skipping", place);
        table[i] = record;
    }
}

void reserveGroupChannels() {
    long long total = 0;
    for (const auto& g : soundGroupCompendium) total += g->channelCount;
    // With the group counts bounded the total only overflows past millions of lines; such a
    // file cannot be served either way.
    int reserved = total <= 1 << 20 ? audio->reserveChannels(static_cast<int>(total)) : -1;
    if (reserved != total) {
        logError("Unable to reserve " + std::to_string(total) + " channels for sound groups, disabling audio",
                 "GM::processSoundGroups()");
        // A device that did not open (the engine logged why) refuses every channel.
        disableAudio(audio->hasDevice() ? "sound groups could not be set up" : "no audio device");
        return;
    }
    int start = 0;
    for (const auto& g : soundGroupCompendium) {
        // A group of no channels has nothing to tag (the mixer would read the range backwards).
        if (g->channelCount == 0) continue;
        int tagged = audio->groupChannels(start, start + g->channelCount - 1, g->id);
        if (tagged != g->channelCount) {
            logError(
                datasetMessage("Unable to group channels for sound group " + g->tag + ", disabling audio"),
                "GM::processSoundGroups()");
            disableAudio("sound groups could not be set up");
            return;
        }
        start += tagged;
    }
}

void mountSampleFolders() {
    if (!resourceMgr || !resourceMgr->addSearchPath(kAudioFolder, true))
        logError(std::string("Unable to add audio search path: ") + kAudioFolder, "GM::processSounds()");
    if (!resourceMgr) return;
    for (const char* archive : kSoundArchives) {
        if (!resourceMgr->isValidPath(archive, true)) continue;
        if (!resourceMgr->addResourcePath(archive, true))
            logError(std::string("Unable to access sound archive: ") + archive, "GM::processSounds()");
    }
}

void loadSamples(SoundData& sound) {
    std::vector<std::string> found;
    for (const std::string& name : sound.fileNames) {
        const std::string file = name + ".ogg";
        if (resourceMgr && resourceMgr->exists(file)) {
            sound.samples.push_back(audio->loadSound(file));
            found.push_back(name);
        } else {
            logError(datasetMessage("Sound effect for " + sound.tag + " not found, skipping: " + file),
                     "GM::processSounds()");
        }
    }
    sound.fileNames = std::move(found);
}

}  // namespace

bool loadSoundGroups(const std::string& path) {
    DatasetFile file(path, "Sound Groups");
    return file.run([&] {
        while (file.nextRecord()) readGroupLine(file);
    });
}

void processSoundGroups() {
    // Without the engine's audio object (the data checker, tests) there are no channels to
    // reserve: that is audio off, not a failed set-up.
    if (noAudio || !audio)
        logInfo("Skipping sound channel creation" + skippedBecause());
    else
        reserveGroupChannels();
    resolveInternal(soundGroupCompendium, internalSoundGroupNames, INTERNAL_SOUND_GROUP_COUNT,
                    internalSoundGroups, "Internal sound group", "sound groups", "GM::processSoundGroups()");
}

bool loadSounds(const std::string& path) {
    DatasetFile file(path, "Sounds");
    return file.run([&] {
        while (file.nextRecord()) readSoundLine(file);
    });
}

void processSounds() {
    if (noAudio || !audio) {
        logInfo("Skipping sound file loading" + skippedBecause());
    } else {
        mountSampleFolders();
        for (const auto& sound : soundCompendium)
            if (soundTypeEnabled[sound->soundType]) loadSamples(*sound);
    }
    resolveInternal(soundCompendium, internalSoundNames, INTERNAL_SOUND_COUNT, internalSounds,
                    "Internal sound", "sounds", "GM::processSounds()");
}

void clearSoundData() {
    audioOffReason = nullptr;
    internalSounds.clear();
    internalSoundGroups.clear();
    soundCompendium.clear();
    soundGroupCompendium.clear();
}

SoundData* soundByTag(const std::string& tag) {
    int index = getCompendiumIndex(soundCompendium, tag);
    return index < 0 ? nullptr : soundCompendium[static_cast<size_t>(index)].get();
}

int declaredSampleCount(const SoundData& sound) {
    return sound.declaredFileCount;
}
