// The cost of one frame's screen work on the game's 160 x 60 root: composing the consoles into
// the root (BM_Compose) and drawing the changed cells (BM_DrawCells), for an unchanged screen,
// a full repaint in one colour and a full repaint in many colours. Headless (SDL's dummy video).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "toolkit/log.h"

namespace {

enum Repaint { UNCHANGED = 0, ONE_COLOUR = 1, MANY_COLOURS = 2 };

// The engine starts once for the whole run, in a scratch folder that sees the shipped fonts.
XConsole* screenConsole() {
    static XConsole* screen = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vanguard_bench_screen";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::create_directory_symlink(std::string(VANGUARD_SOURCE_DIR) + "/content/core", dir / "core");
        fs::current_path(dir);
        JLog::setFileName((dir / "run.log").string());
        JLog::setMinLevel(LOG_ERROR);
        static std::string arg0 = "vanguard", arg1 = "-basedir:" + std::string(VANGUARD_SOURCE_DIR) + "/content",
                           arg2 = "-noAudio";
        static char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
        EngineSettings s;
        s.argc = 3;
        s.argv = argv;
        s.logStarted = true;
        KILN_Init(s);
        auto* c = new XConsole(engine.getRootConsole(), 160, 60, 0, 0);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 160; ++x) c->setGlyph(x, y, 'a' + (x + y) % 26, white);
        return c;
    }();
    return screen;
}

/// Changes every cell for the next frame: the glyph alternates so each cell differs from the
/// frame before; the colours are one for the whole screen or one per cell.
void repaint(XConsole& c, Repaint kind, int frame) {
    if (kind == UNCHANGED) return;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            const int code = 'A' + (x + y + frame) % 26;
            if (kind == ONE_COLOUR) {
                c.setGlyph(x, y, code, frame % 2 ? green5 : white);
            } else {
                const int i = x * 60 + y + frame * 31;
                c.setGlyph(x, y, code, XColor(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                                              static_cast<uint8_t>(i * 29 + 1)));
            }
        }
}

void BM_Compose(benchmark::State& state) {
    XConsole& c = *screenConsole();
    XRoot& root = *engine.getRootConsole();
    const auto kind = static_cast<Repaint>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        repaint(c, kind, ++frame);
        state.ResumeTiming();
        root.compose();
        benchmark::DoNotOptimize(root.getCells().data());
    }
    state.SetLabel("160x60 cells");
    state.SetItemsProcessed(state.iterations() * 160 * 60);
}

void BM_DrawCells(benchmark::State& state) {
    XConsole& c = *screenConsole();
    XRoot& root = *engine.getRootConsole();
    const auto kind = static_cast<Repaint>(state.range(0));
    root.compose();
    engine.drawCells(&root, screenSurface, nullptr);
    std::vector<XCell> previous = root.getCells();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        repaint(c, kind, ++frame);
        root.compose();
        state.ResumeTiming();
        engine.drawCells(&root, screenSurface, &previous);
        state.PauseTiming();
        previous = root.getCells();
        state.ResumeTiming();
    }
    state.SetLabel("160x60 cells");
    state.SetItemsProcessed(state.iterations() * 160 * 60);
}

}  // namespace

BENCHMARK(BM_Compose)->ArgName("repaint")->Arg(UNCHANGED)->Arg(ONE_COLOUR)->Arg(MANY_COLOURS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCells)->ArgName("repaint")->Arg(UNCHANGED)->Arg(ONE_COLOUR)->Arg(MANY_COLOURS)->Unit(benchmark::kMicrosecond);
