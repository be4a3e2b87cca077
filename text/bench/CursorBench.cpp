// Walking the composed text of a story of 100,000 characters of mixed CP949 text (hangul,
// hanja and ASCII) in 16 blocks of lines of one to four runs: forward run by run, backward,
// line by line, and seeking to scattered positions.
#include "text/CursorStep.h"
#include "text/Story.h"
#include "text/TextCursor.h"
#include "text/tests/CursorModel.h"

#include "store/PubContext.h"
#include "store/tests/PubFixture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Times four ways of moving a TextCursor over one story that is built on first use and shared by
// the benchmarks. The three walks start each iteration from a fresh cursor and report their rate
// in runs or lines, while the seek benchmark keeps one cursor and reports seeks. Results go to
// DoNotOptimize so that the compiler cannot drop the work.
constexpr int kCharacters = 100000;
constexpr int kBlocks = 16;

struct BenchStory {
    PubFixture pub;
    PUBCONTEXT ctx{};
    StoryStorage* storage = nullptr;
    // Length in CP949 bytes, larger than kCharacters because hangul and hanja take two bytes each.
    // Cursor positions are measured in this unit.
    std::int32_t bytes = 0;

    BenchStory()
    {
        const cursor_model::Layout layout = cursor_model::MakeLayout(949, kCharacters, kBlocks);
        bytes = static_cast<std::int32_t>(layout.text.size());
        if (pub.Build() != lc::kNoErr)
            Fail("publication");
        GetPubContext(&ctx);
        if (CreateStory(&ctx, &storage) != lc::kNoErr ||
            cursor_model::WriteLayout(storage, layout) != lc::kNoErr)
            Fail("story");
    }
    // The body runs before the members are destroyed, so the storage closes while pub still
    // exists.
    ~BenchStory() { static_cast<void>(CloseStoryStorage(storage)); }

    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "cannot build the %s\n", what);
        std::exit(1);
    }

    TextCursor Start() const
    {
        TextCursor cursor{};
        if (InitTextCursor(storage, &cursor, 0) != lc::kNoErr)
            Fail("cursor");
        return cursor;
    }
};

BenchStory& TheStory()
{
    // Construction happens on the first call, which each benchmark makes before its timed loop, so
    // building the story is not measured.
    static BenchStory story;
    return story;
}

void BM_ForwardRunByRun(benchmark::State& state)
{
    BenchStory& story = TheStory();
    std::int64_t runs = 0;
    for (auto _ : state) {
        TextCursor cursor = story.Start();
        LineRun* run = nullptr;
        while (NextCursorRun(&cursor, &run, 0) == lc::kNoErr && run != nullptr)
            ++runs;
        benchmark::DoNotOptimize(cursor.runStart);
    }
    // runs adds up over all iterations, which makes the reported rate runs per second rather than
    // walks per second.
    state.SetItemsProcessed(runs);
    state.counters["chars/walk"] = kCharacters;
}
BENCHMARK(BM_ForwardRunByRun)->Unit(benchmark::kMicrosecond);

void BM_BackwardRunByRun(benchmark::State& state)
{
    BenchStory& story = TheStory();
    TextCursor end = story.Start();
    if (SeekTextCursor(&end, story.bytes, 0, nullptr) != lc::kNoErr)
        BenchStory::Fail("seek");
    std::int64_t runs = 0;
    for (auto _ : state) {
        // Copying the cursor placed at the end keeps the cost of that seek out of the measurement.
        TextCursor cursor = end;
        LineRun* run = nullptr;
        while (PrevCursorRun(&cursor, &run) == lc::kNoErr && run != nullptr)
            ++runs;
        benchmark::DoNotOptimize(cursor.runStart);
    }
    state.SetItemsProcessed(runs);
}
BENCHMARK(BM_BackwardRunByRun)->Unit(benchmark::kMicrosecond);

void BM_LineByLine(benchmark::State& state)
{
    BenchStory& story = TheStory();
    std::int64_t lines = 0;
    for (auto _ : state) {
        TextCursor cursor = story.Start();
        LineRun* run = nullptr;
        while (AdvanceCursorRuns(&cursor, &run, 0) == lc::kNoErr && run != nullptr)
            ++lines;
        benchmark::DoNotOptimize(cursor.lineY);
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_LineByLine)->Unit(benchmark::kMicrosecond);

void BM_SeekScattered(benchmark::State& state)
{
    BenchStory& story = TheStory();
    // The fixed seed gives the same positions in every run, and drawing them before the loop
    // leaves the generator untimed. Both bounds are inclusive, so position 0 and the very end can
    // occur.
    std::mt19937 random(65);
    std::uniform_int_distribution<std::int32_t> position(0, story.bytes);
    std::vector<std::int32_t> positions(1024);
    for (std::int32_t& p : positions)
        p = position(random);
    TextCursor cursor = story.Start();
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps, so the 1,025th seek reuses positions[0]. Each seek starts from wherever
        // the previous one left the cursor.
        if (SeekTextCursor(&cursor, positions[i++ % positions.size()], 0, nullptr) != lc::kNoErr)
            BenchStory::Fail("seek");
        benchmark::DoNotOptimize(cursor.run);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekScattered);

}  // namespace

BENCHMARK_MAIN();
