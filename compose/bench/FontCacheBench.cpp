// Font objects for 50 fonts (25 faces, upright and bold) through the font-object cache of 24:
// every request past the 24th evicts, so each round makes every font again (a spread with more
// fonts than the cache holds). Also the cost of a hit, and the composition's run-font step on an unchanged spec.
#include "compose/FontCache.h"
#include "compose/FontList.h"

#include "compose/tests/FontFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Faces {
    FontFixture fixture;
    std::vector<lc::TypeSpec> specs;
};

Faces& TheFaces()
{
    static Faces* faces = [] {
        auto* f = new Faces;
        if (f->fixture.Build() != lc::kNoErr ||
            RebuildFontList(0, f->fixture.Display()->Dc()) != lc::kNoErr) {
            std::fprintf(stderr, "cannot build the publication\n");
            std::exit(1);
        }
        f->fixture.UseTwipsTarget();
        // The first 25 faces of the list, each upright and bold: 50 fonts.
        if (CountFontRecords() < 25) {
            std::fprintf(stderr, "fewer than 25 faces installed\n");
            std::exit(1);
        }
        for (std::int16_t i = 0; i < 25; ++i)
            for (const std::uint16_t style : {std::uint16_t{0}, kFontStyleBold}) {
                lc::TypeSpec spec = FontFixture::Spec(i, 120);
                spec.styleBits = style;
                f->specs.push_back(spec);
            }
        return f;
    }();
    return *faces;
}

void BM_FiftyFacesThroughTheCache(benchmark::State& state)
{
    Faces& faces = TheFaces();
    for (auto _ : state)
        for (const lc::TypeSpec& spec : faces.specs) {
            FontObject* font = GetMeasuringFont(spec);
            if (!font) {
                state.SkipWithError("no font");
                return;
            }
            font->ReleaseUse();
        }
    state.SetItemsProcessed(state.iterations() * 50);
    state.counters["cached"] = GetFontObjectCache()->Count();
}
BENCHMARK(BM_FiftyFacesThroughTheCache)->Unit(benchmark::kMillisecond);

void BM_CachedFont(benchmark::State& state)
{
    const lc::TypeSpec spec = TheFaces().specs[0];
    for (auto _ : state) {
        FontObject* font = GetMeasuringFont(spec);
        benchmark::DoNotOptimize(font);
        font->ReleaseUse();
    }
}
BENCHMARK(BM_CachedFont);

void BM_RunFontUnchanged(benchmark::State& state)
{
    static lc::TypeSpec spec = TheFaces().specs[1];
    RunFontContext context;
    context.readRunSpec = [](void*, std::int32_t, lc::TypeSpec* out) {
        *out = spec;
        return true;
    };
    if (SetRunFont(&context, 0, false) != 1)
        state.SkipWithError("no run font");
    for (auto _ : state)
        benchmark::DoNotOptimize(SetRunFont(&context, 0, false));
    ClearRunFont();
}
BENCHMARK(BM_RunFontUnchanged);

}  // namespace

BENCHMARK_MAIN();
