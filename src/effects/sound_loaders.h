#pragma once
// Reading the two sound files and setting them up: the groups get their mixer channels, the
// sounds their samples, and the internal tables their records. The game's loading driver
// runs them in this order before the particle datasets.

#include <string>

class SoundData;

/// "core/audio/groups.xt"; false when the file cannot be opened or a line is refused (FATAL).
bool loadSoundGroups(const std::string& path);
/// Reserves and groups the channels (unless audio is off) and resolves internalSoundGroups.
void processSoundGroups();
/// "core/audio/sounds.xt"; false when the file cannot be opened or a line is refused (FATAL).
bool loadSounds(const std::string& path);
/// Mounts the sample folders and loads the samples of the enabled types (unless audio is off),
/// then resolves internalSounds.
void processSounds();

/// Empties both compendiums and the internal tables (a new load, tests, exit).
void clearSoundData();

/// The first sound with this tag, or null; logs nothing (the datasets' own lookups report).
SoundData* soundByTag(const std::string& tag);
/// How many sample files the sound's definition names: declared, not loaded.
int declaredSampleCount(const SoundData& sound);
