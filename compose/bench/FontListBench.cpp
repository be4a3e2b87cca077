// Rebuilding a publication's font list from the installed faces (every open and every change
// of target device does it): from an empty list, as a new publication, and over the list it
// made, as an open publication. Goal: under 50 ms with fontconfig's results cached (the first
// rebuild of the process reads them; the benchmark warms up with one).
#include "compose/FontList.h"

#include "compose/tests/FontFixture.h"

#include "platform/win/Fonts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

FontFixture& TheFixture()
{
    static FontFixture* fixture = [] {
        auto* f = new FontFixture;
        if (f->Build() != lc::kNoErr) {
            std::fprintf(stderr, "cannot build the publication\n");
            std::exit(1);
        }
        // fontconfig's lists are read once per process.
        if (RebuildFontList(0, f->Display()->Dc()) != lc::kNoErr)
            std::exit(1);
        return f;
    }();
    return *fixture;
}

void EmptyTheList()
{
    const HSTORELIST list = TheFixture().FontList();
    const std::uint32_t count = FSGetListElementCount(list);
    if (count > 0 && FSChangeElements(list, 1, 0, count, 0, 0) != lc::kNoErr)
        std::exit(1);
}

void BM_RebuildNewPublication(benchmark::State& state)
{
    FontFixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTheList();
        state.ResumeTiming();
        if (RebuildFontList(0, f.Display()->Dc()) != lc::kNoErr)
            state.SkipWithError("rebuild failed");
    }
    state.counters["faces"] = CountFontRecords();
}
BENCHMARK(BM_RebuildNewPublication)->Unit(benchmark::kMillisecond);

void BM_RebuildOpenPublication(benchmark::State& state)
{
    FontFixture& f = TheFixture();
    for (auto _ : state)
        if (RebuildFontList(0, f.Display()->Dc()) != lc::kNoErr)
            state.SkipWithError("rebuild failed");
    state.counters["faces"] = CountFontRecords();
}
BENCHMARK(BM_RebuildOpenPublication)->Unit(benchmark::kMillisecond);

// The window layer's enumeration alone, for comparison.
void BM_EnumerateFaces(benchmark::State& state)
{
    FontFixture& f = TheFixture();
    int faces = 0;
    for (auto _ : state) {
        faces = 0;
        EnumFontFamiliesA(
            f.Display()->Dc(), nullptr,
            [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
                ++*reinterpret_cast<int*>(data);
                return 1;
            },
            reinterpret_cast<LPARAM>(&faces));
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_EnumerateFaces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
