// A 4000 x 3000 RGB picture exported as JPEG of quality 3 (libjpeg quality 80) through the
// whole export (band reader, conversion, resource segments, durable write), side by side with
// cjpeg -quality 80 over the same pixels read from a PPM file. The goal: the export within
// 1.5x of cjpeg (the best of five runs of each side). The program exits 1 when the goal is
// missed or a side did not run, so that the test fails.
#include "exchange/images/ImageExport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// POSIX leaves this declaration to the program; it is used to hand the child our environment.
extern char** environ;

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;
constexpr double kGoal = 1.5;

namespace fs = std::filesystem;

// Smooth gradients with some texture, like a photograph more than noise.
struct Fixture {
    lc::image::Image picture;
    fs::path folder;
    Fixture()
    {
        picture.width = kWidth;
        picture.height = kHeight;
        picture.planes = 3;
        picture.mode = lc::image::PixelMode::Rgb;
        picture.pixels.resize(std::size_t(kWidth) * kHeight * 3);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) {
                // Pixels are packed RGB in row order, the layout the PPM body below needs too.
                // Example: x = 100, y = 200 gives 6 + (39 & 15) = 13, 16 + (12 & 7) = 20 and 300 /
                // 28 = 10.
                std::uint8_t* p = picture.pixels.data() + (std::size_t(y) * kWidth + x) * 3;
                p[0] = static_cast<std::uint8_t>(x / 16 + ((x * y) >> 9 & 15));
                p[1] = static_cast<std::uint8_t>(y / 12 + (x >> 3 & 7));
                p[2] = static_cast<std::uint8_t>((x + y) / 28);
            }
        // The process id keeps simultaneous runs out of each other's folder.
        folder = fs::temp_directory_path() / ("lc-image-export-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::ofstream ppm(folder / "in.ppm", std::ios::binary);
        ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        ppm.write(reinterpret_cast<const char*>(picture.pixels.data()),
                  static_cast<std::streamsize>(picture.pixels.size()));
    }
    ~Fixture()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

Fixture& TheFixture()
{
    // Built on first use and shared by both benchmarks, which call this before their timed loops
    // so that generating the picture is not measured. It is destroyed at normal program exit,
    // which removes the folder.
    static Fixture fixture;
    return fixture;
}

void BM_ExportJpeg(benchmark::State& state)
{
    ImageExportOptions options{};
    SetImageExportDefaults(&options);
    options.format = kExportJpeg;
    options.jpgQuality = 3;
    ExportRequest request;
    request.source = &TheFixture().picture;
    request.path = (TheFixture().folder / "out.jpg").string();
    for (auto _ : state) {
        ExportResult result;
        if (ExportRasterImage(request, options, &result) != lc::kNoErr) {
            state.SkipWithError("the export failed");
            return;
        }
    }
}

void BM_Cjpeg(benchmark::State& state)
{
    const std::string in = (TheFixture().folder / "in.ppm").string();
    const std::string out = (TheFixture().folder / "cjpeg.jpg").string();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // argv takes pointers to writable characters, so the arguments live in strings that
        // outlast the spawn call.
        std::string program = "cjpeg", quality = "-quality", value = "80", outFlag = "-outfile";
        std::string outPath = out, inPath = in;
        char* argv[] = {program.data(), quality.data(), value.data(), outFlag.data(),
                        outPath.data(), inPath.data(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "cjpeg", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order of the tests matters: pid is valid only after a successful spawn, and status
        // only after waitpid has returned that pid. Waiting inside the loop makes the measured
        // time cover cjpeg's whole run, process start included.
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("cjpeg did not run (scripts/setup installs libjpeg-turbo-progs)");
            return;
        }
    }
}

BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// Keeps each benchmark's best real time per iteration (milliseconds); -1 after an error.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions also produce aggregate rows such as mean and standard deviation; taking
            // those into the minimum would falsify the best time.
            if (run.run_type != Run::RT_Iteration)
                continue;
            const double time = run.error_occurred ? -1.0 : run.GetAdjustedRealTime();
            // emplace keeps an existing entry, so later repetitions are merged below. An error
            // sticks: 120, 110, -1, 105 ends as -1, not 105. The key is the bare function name,
            // without the settings the library appends to the full name, so that main can look it
            // up.
            const auto [at, fresh] = times.emplace(run.run_name.function_name, time);
            if (!fresh && at->second >= 0)
                at->second = time < 0 ? time : std::min(at->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GoalReporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    const auto ours = report.times.find("BM_ExportJpeg");
    const auto theirs = report.times.find("BM_Cjpeg");
    if (ours == report.times.end() || theirs == report.times.end())
        return 0;  // filtered out
    // Catches the -1 of a failed side and also keeps a zero time out of the division.
    if (ours->second <= 0 || theirs->second <= 0) {
        std::printf("JPEG export: a side did not run\n");
        return 1;
    }
    const double ratio = ours->second / theirs->second;
    std::printf("JPEG export of 4000 x 3000, best of each: export %.1f ms, cjpeg %.1f ms: %.2fx "
                "(goal %.1fx)\n", ours->second, theirs->second, ratio, kGoal);
    // The limit itself passes: 150 ms against 100 ms is 1.5 and exits 0.
    return ratio <= kGoal ? 0 : 1;
}
