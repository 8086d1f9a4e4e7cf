// Every engine test runs headless: SDL's dummy video and audio drivers, set before any test
// starts SDL (an explicit setting in the environment wins).
#include <cstdlib>

namespace {
const bool driversChosen = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
