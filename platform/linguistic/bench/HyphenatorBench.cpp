// Opening the German hyphenation patterns, the largest installed: built from the pattern file
// (and the compiled copy written), and read from the compiled copy in the cache folder, as
// every process after the first does (goal: under 50 ms).
//
//   platform_linguistic_hyphenator_bench                the Google Benchmark runs
//   platform_linguistic_hyphenator_bench --check [ms]   the fastest of five opens from the
//                                                       copy; fails at `ms` (50) or more
#include "platform/linguistic/Hyphenator.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kLanguage = "de_DE";

// A cache folder of the benchmark's own, gone at exit.
class CacheFolder {
public:
    CacheFolder()
        : m_path(fs::temp_directory_path() / ("lc-hyphen-bench-" + std::to_string(getpid())))
    {
        fs::create_directories(m_path);
        lc::SetHyphenationCacheFolder(m_path.string());
    }
    ~CacheFolder()
    {
        lc::SetHyphenationCacheFolder("");
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;
    void Empty() const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_path))
            fs::remove(entry.path());
    }

private:
    fs::path m_path;
};

CacheFolder& TheCache()
{
    static CacheFolder cache;
    return cache;
}

// Opens and closes the patterns; false when they cannot be had.
bool OpenAndClose()
{
    std::uint32_t id = 0;
    if (lc::OpenHyphenator(kLanguage, 1252, &id) != lc::kNoErr)
        return false;
    return lc::CloseHyphenator(id) == lc::kNoErr;
}

void BM_OpenGermanFromPatternFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TheCache().Empty();
        state.ResumeTiming();
        if (!OpenAndClose()) {
            state.SkipWithError("no German patterns");
            return;
        }
    }
}
BENCHMARK(BM_OpenGermanFromPatternFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenGermanFromCompiledCopy(benchmark::State& state)
{
    if (!OpenAndClose()) {   // the copy, when an earlier run left none
        state.SkipWithError("no German patterns");
        return;
    }
    for (auto _ : state) {
        if (!OpenAndClose()) {
            state.SkipWithError("the patterns cannot be opened again");
            return;
        }
    }
}
BENCHMARK(BM_OpenGermanFromCompiledCopy)->Unit(benchmark::kMillisecond);

int RunCheck(double boundMs)
{
    if (!lc::HasHyphenationPatterns(kLanguage)) {
        std::printf("no German patterns in %s: nothing to time\n", lc::HyphenationFolder().c_str());
        return 0;
    }
    TheCache().Empty();
    Clock::time_point start = Clock::now();
    if (!OpenAndClose())
        return 2;
    const double built = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        start = Clock::now();
        if (!OpenAndClose())
            return 2;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = i == 0 ? ms : std::min(best, ms);
    }
    const lc::PatternLoads loads = lc::HyphenationPatternLoads(kLanguage);
    std::printf("German patterns built from the file  %9.1f ms\n", built);
    std::printf("German patterns read from the copy   %9.1f ms\n", best);
    const bool kept = loads.fromPatternFile == 1 && loads.fromCompiledCopy == 5 && best < boundMs;
    std::printf("bound %.0f ms: %s\n", boundMs, kept ? "kept" : "exceeded");
    return kept ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    TheCache();
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0)
        return RunCheck(argc >= 3 ? std::strtod(argv[2], nullptr) : 50.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
