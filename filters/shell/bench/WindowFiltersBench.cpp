// Throughput of the sliding-window filters on one 4,000-pixel row, grey and RGB, for square
// windows of 3, 5, 7, 9 and 25 (the argument). Reports output pixels per second ("px/s"); one row
// a call, the window's rows already padded, as an effect sees them.
#include "filters/shell/WindowFilters.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace lc::shell {
namespace {

// Counts output pixels in one call; the pad comes on top and is left out of the reported rate.
constexpr int32_t kRowPixels = 4000;

// k padded rows of noise-like pixels, the ring of a k-row cache.
struct BenchWindow {
    // Owns the pixels. slots holds bare pointers into these buffers, so rows must stay unchanged
    // while a filter reads the window.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<const uint8_t*> slots;

    BenchWindow(int32_t count, int32_t pad, int32_t bytesPerPixel) {
        // The fixed seed gives every run the same pixels, so timings of data-dependent filters can
        // be compared.
        uint32_t state = 12345;
        for (int32_t i = 0; i < count; ++i) {
            std::vector<uint8_t> row(static_cast<size_t>(kRowPixels + 2 * pad) * bytesPerPixel);
            for (size_t j = 0; j < row.size(); ++j) {
                state = state * 1103515245u + 12345u;
                // Bits 16 to 23 are used because the low bits of such a generator repeat quickly;
                // bit 0 merely alternates.
                row[j] = static_cast<uint8_t>(state >> 16);
            }
            // On a little-endian machine the odd bytes are the high ones, so the mask caps a
            // component at 3 x 256 + 255 = 1023. Unmasked, half the values would be negative as
            // int16_t.
            if (bytesPerPixel == 4)  // pairs: keep both components within 0..1023
                for (size_t j = 1; j < row.size(); j += 2)
                    row[j] &= 0x03;
            rows.push_back(std::move(row));
        }
        // Slot i points to row i, the placement BenchDiagonal relies on when it picks top and
        // nextOut.
        for (const auto& row : rows)
            slots.push_back(row.data());
    }
};

void CountPixels(benchmark::State& state) {
    // Iterations times 4000; kIsRate then has the library divide the total by the elapsed time.
    const auto pixels = static_cast<double>(state.iterations()) * kRowPixels;
    state.SetItemsProcessed(static_cast<int64_t>(pixels));
    state.counters["px/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
}

// The straight one-plane and RGB filters share a shape: (count, n, width, pad, out, window).
template <void (*Filter)(int32_t, int32_t, int32_t, int32_t, uint8_t*, const uint8_t* const*),
          int32_t Planes>
void BenchStraight(benchmark::State& state) {
    const auto k = static_cast<int32_t>(state.range(0));
    // k / 2 is the smallest pad the straight filters accept. With less they would write nothing
    // and the loop would time an empty call.
    const BenchWindow window(k, k / 2, Planes);
    std::vector<uint8_t> out(static_cast<size_t>(kRowPixels) * Planes);
    for (auto _ : state) {
        Filter(k, k, kRowPixels, k / 2, out.data(), window.slots.data());
        // Together with ClobberMemory this makes the output count as used, so the compiler cannot
        // drop the filter's writes.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

template <int32_t Planes>
void BenchMedian(benchmark::State& state) {
    const auto k = static_cast<int32_t>(state.range(0));
    const BenchWindow window(k, k / 2, Planes);
    std::vector<uint8_t> out(static_cast<size_t>(kRowPixels) * Planes);
    // The middle 1-based rank of an odd number of values: k = 3 gives 5 of 9, k = 25 gives 313 of
    // 625.
    const int32_t rank = (k * k + 1) / 2;
    for (auto _ : state) {
        if (Planes == 3)
            RankFilterRgbRow(k, k, rank, kRowPixels, k / 2, out.data(), window.slots.data());
        else
            RankFilterRow(k, k, rank, kRowPixels, k / 2, out.data(), window.slots.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

template <int32_t Planes>
void BenchDiagonal(benchmark::State& state) {
    const auto k = static_cast<int32_t>(state.range(0));
    // Half the rows plus half the run, each truncated: k = 5 needs 2 + 2 = 4, not 5.
    const int32_t pad = k / 2 + k / 2;
    const BenchWindow window(k, pad, Planes);
    std::vector<uint8_t> out(static_cast<size_t>(kRowPixels) * Planes);
    const int32_t rank = (k * k + 1) / 2;
    const int32_t top = 0;
    // The output row is nextOut - 1 = k / 2, so with top 0 the window is rows 0 ... k - 1 and row
    // r sits in slot r. For k = 5, nextOut is 3 and the rows are 0 ... 4.
    const int32_t nextOut = k / 2 + 1;
    for (auto _ : state) {
        if (Planes == 3)
            DiagonalRankFilterRgbRow(k, k, kDiagonalRising, rank, kRowPixels, pad, top, nextOut,
                                     out.data(), window.slots.data());
        else
            DiagonalRankFilterRow(k, k, kDiagonalRising, rank, kRowPixels, pad, top, nextOut,
                                  out.data(), window.slots.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void BenchRankPair(benchmark::State& state) {
    const auto k = static_cast<int32_t>(state.range(0));
    const BenchWindow window(k, k / 2, 4);
    std::vector<int16_t> out(static_cast<size_t>(kRowPixels) * 2);
    // Must exceed the largest component, 1023 here, or values would be counted at the upper end.
    // The arrays are allocated outside the timed loop.
    const int32_t countSize = kRowPixels;
    std::vector<uint32_t> countsX(countSize), countsY(countSize);
    const int32_t rank = (k * k + 1) / 2;
    for (auto _ : state) {
        RankFilterPairRow(k, k, rank, kRowPixels, k / 2, countSize, out.data(),
                          window.slots.data(), countsX.data(), countsY.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void BenchMeanPair(benchmark::State& state) {
    const auto k = static_cast<int32_t>(state.range(0));
    const BenchWindow window(k, k / 2, 4);
    std::vector<int16_t> out(static_cast<size_t>(kRowPixels) * 2);
    for (auto _ : state) {
        BoxMeanPairRow(k, k, kRowPixels, k / 2, out.data(), window.slots.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// The sizes are all odd, which the median rank and the diagonal row placement above count on.
void WindowSizes(benchmark::internal::Benchmark* bench) {
    for (int64_t k : {3, 5, 7, 9, 25})
        bench->Arg(k);
}

BENCHMARK(BenchStraight<ModeFilterRow, 1>)->Name("ModeFilterRow/grey")->Apply(WindowSizes);
BENCHMARK(BenchMedian<1>)->Name("RankFilterRow/grey/median")->Apply(WindowSizes);
BENCHMARK(BenchMedian<3>)->Name("RankFilterRgbRow/rgb/median")->Apply(WindowSizes);
BENCHMARK(BenchDiagonal<1>)->Name("DiagonalRankFilterRow/grey/median")->Apply(WindowSizes);
BENCHMARK(BenchDiagonal<3>)->Name("DiagonalRankFilterRgbRow/rgb/median")->Apply(WindowSizes);
BENCHMARK(BenchStraight<RangeFilterRow, 1>)->Name("RangeFilterRow/grey")->Apply(WindowSizes);
BENCHMARK(BenchRankPair)->Name("RankFilterPairRow/pairs/median")->Apply(WindowSizes);
BENCHMARK(BenchStraight<BoxMeanRow, 1>)->Name("BoxMeanRow/grey")->Apply(WindowSizes);
BENCHMARK(BenchStraight<BoxMeanRgbRow, 3>)->Name("BoxMeanRgbRow/rgb")->Apply(WindowSizes);
BENCHMARK(BenchMeanPair)->Name("BoxMeanPairRow/pairs")->Apply(WindowSizes);

}  // namespace
}  // namespace lc::shell
