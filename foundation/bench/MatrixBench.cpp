// Point and rectangle mapping through each matrix form and each engine-matrix kind: the inner
// loop of drawing, hit testing and transforming page items.
#include "foundation/Matrix.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// 1.0 in 16.16 fixed point. Multiplying before dividing keeps the factors below whole: 65536 * 5 /
// 4 is 81920, or 1.25, and 65536 * 3 / 4 is 49152, or 0.75.
constexpr Real kOne = 0x10000;
constexpr std::size_t kInputCount = 256;   // a power of two, indexed by masking

// Varied inputs, so that nothing is folded at compile time.
std::array<ShortPoint, kInputCount> MakeShortPoints()
{
    std::array<ShortPoint, kInputCount> points{};
    // The shifts and exclusive-ors below turn zero into zero for ever, so the starting state must
    // not be zero. Being fixed, it gives every benchmark the same points.
    std::uint32_t state = 2463534242u;
    for (ShortPoint& p : points) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The remainder is made signed before 10000 is taken off, because an unsigned subtraction
        // would wrap. Each coordinate falls in -10000..9999; the second is drawn from the upper 16
        // bits of the same state.
        p = ShortPoint(static_cast<std::int16_t>(static_cast<int>(state % 20000) - 10000),
                       static_cast<std::int16_t>(static_cast<int>((state >> 16) % 20000) - 10000));
    }
    return points;
}

std::array<ShortRect, kInputCount> MakeShortRects()
{
    const std::array<ShortPoint, kInputCount> points = MakeShortPoints();
    std::array<ShortRect, kInputCount> rects{};
    // Each rectangle takes a point and its successor as corners, and the remainder closes the
    // ring: the last one uses points 255 and 0. The corners are passed as they fall, without
    // sorting.
    for (std::size_t i = 0; i < kInputCount; ++i)
        rects[i] = ShortRect(points[i], points[(i + 1) % kInputCount]);
    return rects;
}

FIXMATRIX MakeFixMatrix()
{
    FIXMATRIX m;
    InitFixMatrix(m);
    // Each call works on the matrix left by the one before, so the order is part of the result.
    // MakeDMatrix follows the same order with doubles.
    RotateFixMatrix(DegreesToRadiansFix(30000, 1000), m);
    ScaleFixMatrix(kOne * 5 / 4, kOne * 3 / 4, m);
    TranslateFixMatrix(100 * kOne, -50 * kOne, m);
    return m;
}

DMATRIX MakeDMatrix()
{
    DMATRIX m;
    InitDMatrix(m);
    RotateDMatrix(0.5, m);
    ScaleDMatrix(1.25, 0.75, m);
    TranslateDMatrix(100.0, -50.0, m);
    return m;
}

EngineMatrix MakeEngineMatrix(std::uint8_t kind)
{
    EngineMatrix m;
    switch (kind) {
    case kEngineKindIdentity: InitEngineMatrixIdentity(m); break;
    case kEngineKindTranslate:
        InitEngineTranslateMatrix(m, FixPoint{100 * kOne, -50 * kOne});
        break;
    case kEngineKindScale: InitEngineMatrix(m, kOne * 5 / 4, 0, 0, kOne * 3 / 4, 100, -50); break;
    // Every kind not named above gets a rotation, so an unexpected number still yields a usable
    // matrix; the callers compare Kind() with what they asked for.
    default: InitEngineRotateMatrix(m, DegreesToRadiansFix(30000, 1000)); break;
    }
    return m;
}

void BM_FixMatrixShortPoint(benchmark::State& state)
{
    const FIXMATRIX m = MakeFixMatrix();
    const auto points = MakeShortPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mapping overwrites its argument, so each pass works on a copy. Mapping the array
        // element itself would feed results back in and let the inputs drift. The mask wraps the
        // running index from 255 to 0.
        ShortPoint p = points[i++ & (kInputCount - 1)];
        XformShortPoint(p, m);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_FixMatrixShortPoint);

void BM_FixMatrixFixPoint(benchmark::State& state)
{
    const FIXMATRIX m = MakeFixMatrix();
    const auto points = MakeShortPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        const ShortPoint& s = points[i++ & (kInputCount - 1)];
        // The factors spread the 16-bit inputs over a wider range that still fits easily: at most
        // 10000 * 41 = 410000 in size, a little over six units.
        FixPoint p{s.h * 37, s.v * 41};
        XformFixPoint(p, m);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_FixMatrixFixPoint);

void BM_FixMatrixRectBounds(benchmark::State& state)
{
    const FIXMATRIX m = MakeFixMatrix();
    const auto rects = MakeShortRects();
    std::size_t i = 0;
    for (auto _ : state) {
        ShortRect out;
        XformRectBounds(m, rects[i++ & (kInputCount - 1)], out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FixMatrixRectBounds);

void BM_FixMatrixRectToQuad(benchmark::State& state)
{
    const FIXMATRIX m = MakeFixMatrix();
    const auto rects = MakeShortRects();
    std::size_t i = 0;
    for (auto _ : state) {
        Quad out;
        XformRectToQuad(rects[i++ & (kInputCount - 1)], out, m);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FixMatrixRectToQuad);

void BM_DMatrixCheckedPoint(benchmark::State& state)
{
    const DMATRIX m = MakeDMatrix();
    const auto points = MakeShortPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        ShortPoint p = points[i++ & (kInputCount - 1)];
        // Both the returned value and the mapped point are kept alive, so neither half of the
        // checked mapping can be dropped as unused.
        benchmark::DoNotOptimize(XformPointD(p, m));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DMatrixCheckedPoint);

void BM_DMatrixCheckedRectBounds(benchmark::State& state)
{
    const DMATRIX m = MakeDMatrix();
    const auto rects = MakeShortRects();
    // The mapped corners stay well inside this rectangle: a corner within 10000 on each axis is at
    // most 14,143 from the origin, and the scale of 1.25 makes that 17,678 before the small
    // translation.
    const PasteboardLimits limits{ShortRect(-32000, -32000, 32000, 32000), 4, 4};
    std::size_t i = 0;
    for (auto _ : state) {
        ShortRect out;
        benchmark::DoNotOptimize(
            XformRectBoundsCheckedD(m, rects[i++ & (kInputCount - 1)], out, limits));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DMatrixCheckedRectBounds);

void BM_FixMatrixCheckedPoint(benchmark::State& state)
{
    const FIXMATRIX m = MakeFixMatrix();
    const auto points = MakeShortPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        ShortPoint p = points[i++ & (kInputCount - 1)];
        benchmark::DoNotOptimize(XformPointChecked(p, m));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_FixMatrixCheckedPoint);

// The argument is the engine-matrix kind: 1 general, 2 scale, 3 translation, 4 identity.
void BM_EngineMatrixPoint(benchmark::State& state)
{
    const auto kind = static_cast<std::uint8_t>(state.range(0));
    EngineMatrix m = MakeEngineMatrix(kind);
    // Checked before the timing loop, and the return leaves without entering it, so no time is
    // reported under the wrong kind.
    if (m.Kind() != kind) {
        state.SkipWithError("the matrix is not of the kind asked for");
        return;
    }
    const auto points = MakeShortPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        const ShortPoint& s = points[i++ & (kInputCount - 1)];
        FixPoint p{s.h * 37, s.v * 41};
        m.MapPoint(p);
        benchmark::DoNotOptimize(p);
    }
}
// Both ends of the range are included, so this registers four runs, for kinds 1, 2, 3 and 4.
BENCHMARK(BM_EngineMatrixPoint)->DenseRange(1, 4);

void BM_EngineMatrixRect(benchmark::State& state)
{
    const auto kind = static_cast<std::uint8_t>(state.range(0));
    EngineMatrix m = MakeEngineMatrix(kind);
    if (m.Kind() != kind) {
        state.SkipWithError("the matrix is not of the kind asked for");
        return;
    }
    const auto rects = MakeShortRects();
    std::size_t i = 0;
    for (auto _ : state) {
        const ShortRect& s = rects[i++ & (kInputCount - 1)];
        // MapRect works in place, so the rectangle is rebuilt on every pass and the shared input
        // stays untouched. Both axes use the same factor, which keeps the proportions of the
        // input.
        LongRect r{s.left * 37, s.top * 37, s.right * 37, s.bottom * 37};
        m.MapRect(r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EngineMatrixRect)->DenseRange(1, 4);

}  // namespace
