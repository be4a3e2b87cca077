// Paints of a dense text spread (tests/DenseSpread.h: ten text blocks of about 300 lines of
// 4-point type) through PaintPubWindow as the window's WM_PAINT runs it, on one core:
//   - a full paint at 100 % (an expose): the first paint fills the glyph cache and the line
//     images, the timed ones repeat what an expose repeats (goal: under 8 ms);
//   - a scroll by one step of the scroll bar's arrow (a seventh of the window) and by a page
//     (six sevenths): the pixels moved with a blit, the uncovered band painted (goal: under
//     4 ms);
//   - the zoom from the fit-in-window view to 400 %: every line on show imaged anew at the new
//     scale (goal: under 16 ms).
// The first full paint is written to /tmp/lc65k-text-paint-bench.png to look at.
#include "devtools/lcpub/tests/DenseSpread.h"

#include "compose/LineImageCache.h"
#include "compose/TextBlockDraw.h"

#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

DenseSpread& Spread()
{
    static std::unique_ptr<DenseSpread> spread = std::make_unique<DenseSpread>();
    return *spread;
}

void BM_PaintTextSpread(benchmark::State& state)
{
    DenseSpread& spread = Spread();
    spread.SetView(spread.FitView());
    spread.PaintAll();   // the first paint: glyphs rasterised, line images built
    static bool saved = false;
    if (!saved) {
        saved = true;
        lc::IgnoreCode(lc::win::SaveWindowPng(spread.Window(), "/tmp/lc65k-text-paint-bench.png"),
                       "a picture to look at");
    }
    const LineImageCacheStats before = GetLineImageCacheStats();
    for (auto _ : state)
        spread.PaintAll();
    const LineImageCacheStats after = GetLineImageCacheStats();
    // Line images built in the timed paints: none while the composition stands.
    state.counters["built"] = static_cast<double>(after.builds - before.builds);
    state.counters["keptKB"] = static_cast<double>(after.bytes) / 1024.0;
    state.counters["blocks"] = spread.Blocks();
    state.counters["lines"] = static_cast<double>(spread.Lines());
    state.SetLabel("100 %");
}
BENCHMARK(BM_PaintTextSpread)->Unit(benchmark::kMillisecond);

// Scrolls down by sevenths of the window (1: the arrow's step, 6: a page) at 100 %. The spread
// fills the window, so each round starts (untimed) with the spread just below the window and
// scrolls it in: every band uncovered is one of text.
void BM_ScrollTextSpread(benchmark::State& state)
{
    DenseSpread& spread = Spread();
    RECT client{};
    GetClientRect(spread.Window(), &client);
    const int height = client.bottom - client.top;
    const int step = static_cast<int>(state.range(0)) * height / 7;
    ViewRecord below = spread.FitView();
    below.originY = static_cast<std::int16_t>(below.originY + height);
    int moved = height;
    std::uint64_t pieces = 0;
    std::int64_t scrolls = 0;
    for (auto _ : state) {
        if (moved + step > height) {
            state.PauseTiming();
            spread.SetView(below);
            spread.PaintAll();
            moved = 0;
            state.ResumeTiming();
        }
        const std::uint64_t before = TextPiecesDrawn();
        spread.ScrollBy(step);
        pieces += TextPiecesDrawn() - before;
        moved += step;
        ++scrolls;
    }
    // Line pieces painted a scroll: the lines of the band alone.
    state.counters["pieces"] =
        static_cast<double>(pieces) / static_cast<double>(scrolls > 0 ? scrolls : 1);
    state.SetLabel(state.range(0) == 1 ? "arrow step" : "page");
}
BENCHMARK(BM_ScrollTextSpread)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

// From the fit-in-window view to 400 %: the images of the close view are let go before each
// zoom, so that every one is built at the new scale as at a first zoom.
void BM_ZoomTextSpreadTo400(benchmark::State& state)
{
    DenseSpread& spread = Spread();
    for (auto _ : state) {
        state.PauseTiming();
        spread.SetView(spread.FitView());
        spread.PaintAll();
        DiscardLineImages();
        state.ResumeTiming();
        spread.SetView(spread.CloseView());
        spread.PaintAll();
    }
    state.SetLabel("fit to 400 %");
}
BENCHMARK(BM_ZoomTextSpreadTo400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
