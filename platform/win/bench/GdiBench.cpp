// Throughput of fills and raster operations over a full-screen 1920x1080 surface.
// Items are pixels: items_per_second is pixels per second.
#include "platform/win/Gdi.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A memory DC with a full-size bitmap selected into it. The members are initialised in this order,
// and `old` needs the two above it. `old` is kept so that the destructor can take the bitmap out
// of the DC again.
struct Screen {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(0, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ~Screen()
    {
        // The bitmap has to leave the DC first: GDI does not delete a bitmap that is still
        // selected into one.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void CountPixels(benchmark::State& state)
{
    // One pass is 1920 * 1080 = 2,073,600 pixels. The 64-bit iteration count stands first, so the
    // whole product is 64-bit; in 32 bits it would overflow after 1035 passes.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Times one raster operation over the whole surface with `brush` selected. The brush stays the
// caller's; it is deselected before the return, so the caller may delete it at once.
void PatBltWith(benchmark::State& state, DWORD rop, HBRUSH brush)
{
    Screen screen;
    const HGDIOBJ old = SelectObject(screen.dc, brush);
    for (auto _ : state)
        benchmark::DoNotOptimize(PatBlt(screen.dc, 0, 0, kWidth, kHeight, rop));
    SelectObject(screen.dc, old);
    CountPixels(state);
}

void BM_FillSolid(benchmark::State& state)
{
    const HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    Screen screen;
    const RECT all{0, 0, kWidth, kHeight};
    // FillRect takes the brush as an argument, so nothing is selected here and the brush can be
    // deleted while `screen` still exists.
    for (auto _ : state)
        benchmark::DoNotOptimize(FillRect(screen.dc, &all, brush));
    CountPixels(state);
    DeleteObject(brush);
}
BENCHMARK(BM_FillSolid)->Unit(benchmark::kMillisecond);

void BM_PatBltPatCopy(benchmark::State& state)
{
    const HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    PatBltWith(state, PATCOPY, brush);
    DeleteObject(brush);
}
BENCHMARK(BM_PatBltPatCopy)->Unit(benchmark::kMillisecond);

void BM_PatBltPatInvert(benchmark::State& state)
{
    // XOR with white flips every colour bit, so each pass changes every pixel and a second pass
    // restores it.
    const HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    PatBltWith(state, PATINVERT, brush);
    DeleteObject(brush);
}
BENCHMARK(BM_PatBltPatInvert)->Unit(benchmark::kMillisecond);

void BM_PatBltDstInvert(benchmark::State& state)
{
    // DSTINVERT ignores the brush; a stock one is passed because PatBltWith selects one, and stock
    // objects need no deletion.
    PatBltWith(state, DSTINVERT, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}
BENCHMARK(BM_PatBltDstInvert)->Unit(benchmark::kMillisecond);

void BM_PatBltPatternBrush(benchmark::State& state)
{
    // Rows of a CreateBitmap bitmap are padded to 16 bits, so 8 rows of 8 one-bit pixels take 16
    // bytes.
    const BYTE bits[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    const HBITMAP tile = CreateBitmap(8, 8, 1, 1, bits);
    const HBRUSH brush = CreatePatternBrush(tile);
    PatBltWith(state, PATINVERT, brush);
    DeleteObject(brush);
    DeleteObject(tile);
}
BENCHMARK(BM_PatBltPatternBrush)->Unit(benchmark::kMillisecond);

void BM_BitBltSrcInvert(benchmark::State& state)
{
    Screen target;
    Screen source;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCINVERT));
    CountPixels(state);
}
BENCHMARK(BM_BitBltSrcInvert)->Unit(benchmark::kMillisecond);

void BM_BitBltSrcCopy(benchmark::State& state)
{
    Screen target;
    Screen source;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY));
    CountPixels(state);
}
BENCHMARK(BM_BitBltSrcCopy)->Unit(benchmark::kMillisecond);

void BM_XorRectangleOutline(benchmark::State& state)
{
    // Selection feedback: a full-screen XOR outline with a dotted pen, drawn and undrawn.
    Screen screen;
    const HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    const HGDIOBJ oldPen = SelectObject(screen.dc, pen);
    // The null brush leaves the interior alone, so only the outline is drawn. CountPixels is not
    // called for that reason: the full area would overstate the work.
    const HGDIOBJ oldBrush = SelectObject(screen.dc, GetStockObject(NULL_BRUSH));
    // The result is NOT (screen XOR pen). With a black pen that inverts the pixel, so drawing the
    // same outline again restores it.
    SetROP2(screen.dc, R2_NOTXORPEN);
    for (auto _ : state)
        benchmark::DoNotOptimize(Rectangle(screen.dc, 0, 0, kWidth, kHeight));
    SelectObject(screen.dc, oldPen);
    SelectObject(screen.dc, oldBrush);
    DeleteObject(pen);
}
BENCHMARK(BM_XorRectangleOutline)->Unit(benchmark::kMicrosecond);

}  // namespace
