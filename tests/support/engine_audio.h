#pragma once
// Test support for tests that play sound through the engine: a mixer on SDL's dummy audio
// driver, and the engine's mixer and resource manager set up over a base folder and taken
// down again.

#include <physfs.h>

#include <cstdlib>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/resource_mgr.h"

/// A new mixer with a device, on SDL's dummy driver unless the environment names another. Opening
/// one allocates the mixer's channels afresh, and the engine keeps its samples for the whole run:
/// a test binary makes each of its mixers once and keeps it (reachable) until the process ends.
inline XAudio* openDummyAudio() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return new XAudio(true);
}

/// Makes `mixer` the engine's and starts the resource manager over a base folder, as
/// "-basedir:<folder>" does; false when the mixer has no device.
inline bool startEngineAudio(XAudio* mixer, const std::string& baseDir) {
    std::string arg0 = "vanguard", arg1 = "-basedir:" + baseDir;
    char* argv[] = {arg0.data(), arg1.data()};
    resourceMgr = new XResourceMgr(2, argv);
    audio = mixer;
    return audio->hasDevice();
}

/// Halts the engine's mixer and lets go of it (it is kept for the run), then stops the resource
/// manager and the virtual file system.
inline void stopEngineAudio() {
    if (audio) audio->haltAll();
    audio = nullptr;
    delete resourceMgr;
    resourceMgr = nullptr;
    if (PHYSFS_isInit()) PHYSFS_deinit();
}
