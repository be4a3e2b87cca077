// The tiling and marks preview painted again for each change of the scale field, as the
// options page repaints it: layout, picture and text into a 208 x 240 off-screen bitmap. The
// person typing a scale waits for it; the goal is under 16 ms a repaint.
#include "dialogs/TilingPreview.h"

#include "foundation/Units.h"
#include "platform/win/Gdi.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PreviewRepaintPerScale(benchmark::State& state)
{
    TilingPreviewInput in;
    in.paperWidth = 12240;
    in.paperHeight = 15840;
    in.printable = {360, 360, 11880, 15480};
    in.pageWidth = 24480;
    in.pageHeight = 15840;
    in.marks = true;
    in.pageInfo = true;
    in.tiling = static_cast<int>(state.range(0));
    const HDC screen = GetDC(0);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 208, 240);
    ReleaseDC(0, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    int step = 0;
    for (auto _ : state) {
        in.scale = 0.25 + (step++ % 64) * 0.05;   // a new scale typed each time
        PaintTilingPreview(dc, in, ComputeTilingPreview(in, 208, 240), lc::kUnitPicas);
        benchmark::DoNotOptimize(GetPixel(dc, 104, 120));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
BENCHMARK(BM_PreviewRepaintPerScale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
