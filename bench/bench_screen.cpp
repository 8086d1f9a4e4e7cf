// The cost of one frame's screen work on the game's 160 x 60 root: composing the consoles into
// the root (BM_Compose) and drawing the changed cells (BM_DrawCells), for an unchanged screen,
// a full repaint in one colour and a full repaint in many colours. Headless (SDL's dummy video).

#include <benchmark/benchmark.h>

#include <vector>

#include "headless_engine.h"

namespace {

enum Repaint { UNCHANGED = 0, ONE_COLOUR = 1, MANY_COLOURS = 2 };

XConsole* screenConsole() {
    static XConsole* screen = [] {
        auto* c = new XConsole(&headlessRoot(), 160, 60, 0, 0);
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
                c.setGlyph(x, y, code,
                           XColor(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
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

BENCHMARK(BM_Compose)
    ->ArgName("repaint")
    ->Arg(UNCHANGED)
    ->Arg(ONE_COLOUR)
    ->Arg(MANY_COLOURS)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCells)
    ->ArgName("repaint")
    ->Arg(UNCHANGED)
    ->Arg(ONE_COLOUR)
    ->Arg(MANY_COLOURS)
    ->Unit(benchmark::kMicrosecond);
