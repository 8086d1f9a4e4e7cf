/*
 * Runs the engine and its interface inside a test, with scripted input going in and the composed
 * screen coming out as text. SetUp starts the engine over a scratch working folder, and TearDown
 * undoes that by hand, because both work on globals that outlive a test. The key and mouse-button
 * helpers go through the command manager, while command() and click() hand their command straight
 * to the root console. The step functions move gameTime on, then update and render the root; the
 * text readers compose the screen themselves, so they need no step first.
 */
#include "support/screen_harness.h"

#include <SDL/SDL.h>
#include <physfs.h>
#include <unistd.h>
#include <algorithm>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "effects/particle2d_data.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/font.h"
#include "engine/mouse.h"
#include "engine/resource_mgr.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "interface/command_ids.h"
#include "interface/window_services.h"
#include "support/input_events.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"

namespace {

/// The modifiers each held key was pressed with: its repeats carry them.
std::map<int, int> pressedWith;

void key(int type, int sym) {
    // The modifier's entry in SDL's table changes before the event is built, because keyEvent()
    // reads its modifiers from there: the press of a left shift already carries KMOD_LSHIFT, its
    // release no longer does.
    if (sym >= SDLK_RSHIFT && sym <= SDLK_LALT) SDL_GetKeyState(nullptr)[sym] = type == SDL_KEYDOWN;
    if (type == SDL_KEYDOWN)
        pressedWith[sym] = heldModifiers();
    else
        pressedWith.erase(sym);
    commandMgr->handleEvent(type, keyEvent(type, sym));
}

void resetInterfaceGlobals() {
    helpConsole = nullptr;
    commandsConsole = nullptr;
    noHelp = false;
    helpHistory.assign(kHelpTopicCount, 0);
    setWindowServices(nullptr);
    setMapViewService(nullptr);
    resetBattleHooks();
}

}  // namespace

// LogCapture comes first, so the log is already going to its scratch file when the engine starts;
// logStarted tells the engine so.
void ScreenTest::SetUp() {
    LogCapture::SetUp();
    // Headless: SDL's dummy drivers, unless the environment chose others.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests name themselves with slashes: one folder all the same.
    std::string name = std::string("vanguard_screen_") + info->test_suite_name() + "_" + info->name() + "_" +
                       std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    // A folder left by an earlier run with the same process id has to go, since creating the
    // "core" link throws when that name exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The font list is read from the working folder, as the game reads it next to its binary.
    std::filesystem::create_directory_symlink(std::string(VANGUARD_SOURCE_DIR) + "/content/core",
                                              dir / "core");
    dir_ = dir.string();
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);

    args_ = {"vanguard", "-basedir:" + std::string(VANGUARD_SOURCE_DIR) + "/content", "-noAudio"};
    argv_.clear();
    // argv_ points into the strings of args_, so args_ must not change after this loop.
    for (auto& a : args_) argv_.push_back(a.data());
    EngineSettings s;
    s.argc = static_cast<int>(argv_.size());
    s.argv = argv_.data();
    s.logStarted = true;
    KILN_Init(s);
    // Set again after the engine's start, so that later log lines carry the fixed ticks whatever
    // source the start left.
    JLog::setTickSource(fixedTicks);
    // The game's domains 1 to 14 after the root's domain 0, none of them live yet.
    while (commandMgr->getDomainCount() < kInputDomainCount) commandMgr->addDomain();
    applyPendingDomains();

    savedTime_ = gameTime, savedStep_ = frameStep;
    gameTime = 1000, frameStep = 14;
    resetInterfaceGlobals();
    loadParticles(windowParticlesPath());
}

void ScreenTest::TearDown() {
    // The root goes first, while the managers and the clock it may use still exist.
    engine.destroyRoot();
    delete commandMgr;
    delete audio;
    delete mouse;
    delete fpsCounter;
    delete gameClock;
    delete resourceMgr;
    commandMgr = nullptr;
    audio = nullptr;
    mouse = nullptr;
    fpsCounter = nullptr;
    gameClock = nullptr;
    resourceMgr = nullptr;
    keyState = nullptr;
    modifierFlags = ModifierFlags{};
    // The keys a test left down are up for the next one.
    for (int k = SDLK_RSHIFT; k <= SDLK_LALT; ++k) SDL_GetKeyState(nullptr)[k] = 0;
    pressedWith.clear();
    if (PHYSFS_isInit()) PHYSFS_deinit();
    // The engine object is not deleted, so its settings, font types and glyph maps are reset here
    // for the next start.
    engine.configure(160, 60, 6, 12, "core/fonts");
    engine.getFontTypes().clear();
    glyphMaps.clear();
    screenSurface = nullptr;
    SDL_Quit();
    Particle2D::clearParticles();
    resetInterfaceGlobals();
    gameTime = savedTime_, frameStep = savedStep_;
    // The working folder is left before it is removed. LogCapture::TearDown follows, because it
    // looks for a stray "run.log" in the same folder that its SetUp looked in.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    LogCapture::TearDown();
}

XRoot& ScreenTest::root() {
    return *engine.getRootConsole();
}

void ScreenTest::step(int n) {
    for (int i = 0; i < n; ++i) stepBy(14);
}

// Moves the clock by ms but keeps the frame step at 14: from 1000, stepBy(500) gives gameTime 1500
// and frameStep 14, where stepFrame(500) would set frameStep to 500 too.
void ScreenTest::stepBy(int ms) {
    gameTime += ms;
    frameStep = 14;
    engine.updateRoot();
    root().render();
}

void ScreenTest::stepFrames(int n) {
    for (int i = 0; i < n; ++i) stepFrame(17);
}

void ScreenTest::stepFrame(int ms) {
    gameTime += ms;
    frameStep = ms;
    engine.updateRoot();
    root().render();
}

bool ScreenTest::command(int id) {
    return root().input(Command(id));
}

bool ScreenTest::click(const Pos2D& cell, int id) {
    return root().input(Command(id, cell));
}

void ScreenTest::pointAt(const Pos2D& cell) {
    const Pos2D pixel = cellPixel(cell);
    mouse->onMotion(pixel.x, pixel.y);
}

// The pointer is moved first, so that the mouse object and the button events agree on the pixel.
void ScreenTest::mouseClick(const Pos2D& cell, int button) {
    pointAt(cell);
    const Pos2D pixel = cellPixel(cell);
    for (const int type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        commandMgr->handleEvent(type, mouseButtonEvent(type, button, pixel.x, pixel.y));
}

// The top left pixel of the cell: with glyphs of 6 by 12 and no offset, cell (10, 5) gives (60,
// 60).
Pos2D ScreenTest::cellPixel(const Pos2D& cell) {
    return Pos2D(engine.getOffsetX() + cell.x * engine.getGlyphWidth(),
                 engine.getOffsetY() + cell.y * engine.getGlyphHeight());
}

void ScreenTest::press(int sym) {
    holdKey(sym);
    releaseKey(sym);
}

void ScreenTest::holdKey(int sym) {
    key(SDL_KEYDOWN, sym);
}

void ScreenTest::releaseKey(int sym) {
    key(SDL_KEYUP, sym);
}

// Sends another key-down without touching the key table or pressedWith. With shift held, then "a"
// held, then shift released, a repeat of "a" still carries the shift; a key that is not down
// repeats with no modifiers.
void ScreenTest::repeatKey(int sym) {
    const auto held = pressedWith.find(sym);
    commandMgr->handleEvent(SDL_KEYDOWN,
                            keyEvent(SDL_KEYDOWN, sym, held == pressedWith.end() ? 0 : held->second));
}

// Letters are sent as their lower-case symbol, capitals inside a left shift: "A" is shift down, a
// down, a up, shift up. Other characters go without a shift, and a left shift the test held before
// a capital is up afterwards.
void ScreenTest::type(char c) {
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    const int sym = std::tolower(static_cast<unsigned char>(c));
    if (upper) key(SDL_KEYDOWN, SDLK_LSHIFT);
    key(SDL_KEYDOWN, sym);
    key(SDL_KEYUP, sym);
    if (upper) key(SDL_KEYUP, SDLK_LSHIFT);
}

void ScreenTest::applyPendingDomains() {
    // The release of a key nothing is bound to: an input event that sends nothing.
    commandMgr->handleEvent(SDL_KEYUP, keyEvent(SDL_KEYUP, SDLK_F15));
}

// Requests still pending are dropped first, so that they cannot mix with the new set; the closing
// event makes the change take effect before the call returns.
void ScreenTest::setLiveDomains(std::initializer_list<int> domains) {
    commandMgr->clearPendingDomains();
    commandMgr->deactivateAll(false);
    for (int d : domains) commandMgr->setDomainActive(d, true);
    applyPendingDomains();
}

// The active domain numbers in rising order, parted by blanks, such as "0 3"; empty when none is
// active.
std::string ScreenTest::liveDomains() {
    std::string out;
    for (int d = 0; d < commandMgr->getDomainCount(); ++d)
        if (commandMgr->isDomainActive(d)) out += (out.empty() ? "" : " ") + std::to_string(d);
    return out;
}

std::string ScreenTest::screenText(const Rect& area) {
    return composedText(area, false);
}

std::string ScreenTest::screenSeenText(const Rect& area) {
    return composedText(area, true);
}

std::string ScreenTest::composedText(const Rect& area, bool seen) {
    XRoot& r = root();
    r.clear();
    r.compose();
    std::string out;
    for (int y = area.y; y < area.y + area.h; ++y) {
        for (int x = area.x; x < area.x + area.w; ++x) {
            // Cells outside the root become blanks, so that each row keeps area.w glyphs.
            if (!r.isInside(x, y)) {
                out += ' ';
                continue;
            }
            // A record counts only when its stamp is this frame's; an older one may describe a
            // cell since redrawn. The right half of a two-cell owner shows as a blank.
            const CellOwnerRecord& rec = r.getRecord(x, y);
            // Text in the colour of its own background cannot be seen, so screenSeenText() blanks
            // it while screenText() still shows it.
            const bool hidden = seen && r.getForeColor(x, y) == r.getBackColor(x, y);
            out += (rec.stamp == r.getFrameStamp() && rec.rightHalf) || hidden ? " "
                                                                               : glyphText(r.getGlyph(x, y));
        }
        out += '\n';
    }
    return out;
}

std::string ScreenTest::screenBackMarks(const Rect& area) {
    XRoot& r = root();
    r.clear();
    r.compose();
    std::string out;
    for (int y = area.y; y < area.y + area.h; ++y) {
        for (int x = area.x; x < area.x + area.w; ++x)
            out += r.isInside(x, y) && r.getBackColor(x, y) != XColor(0, 0, 0) ? '#' : '.';
        out += '\n';
    }
    return out;
}

std::string ScreenTest::screenForeColors(const Rect& area, const std::vector<XColor>& legend) {
    XRoot& r = root();
    r.clear();
    r.compose();
    // The area is copied into a console of its own size, so that consoleForeColors() can read it
    // from (0, 0). Skipped cells stay as the new console made them. A colour at legend index 11 is
    // marked "b", one not in the legend "?".
    XConsole cut(nullptr, area.w, area.h, 0, 0);
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const int sx = area.x + x, sy = area.y + y;
            if (!r.isInside(sx, sy)) continue;
            const CellOwnerRecord& rec = r.getRecord(sx, sy);
            if (rec.stamp == r.getFrameStamp() && rec.rightHalf) continue;
            cut.setCell(x, y, r.getCell(sx, sy));
        }
    }
    return consoleForeColors(cut, legend);
}

void ScreenTest::loadParticles(const std::string& path) {
    Particle2D::clearParticles();
    // A failed load ends this function alone: processParticles() is skipped, but the caller goes
    // on.
    ASSERT_TRUE(Particle2D::loadParticles(path));
    Particle2D::processParticles();
}

void ScreenTest::loadEditedParticles(const std::string& path, const std::function<void(std::string&)>& edit) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    edit(text);
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vanguard_edited_particles_" + std::to_string(::getpid()) + ".xt");
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // loadParticles() reads it.
    std::ofstream(file) << text;
    loadParticles(file.string());
    std::filesystem::remove(file);
}

std::string ScreenTest::windowParticlesPath() {
    return std::string(VANGUARD_FIXTURES_DIR) + "/interface/particles2D.xt";
}
