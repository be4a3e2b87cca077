// The preview of a placed EPS of 50 MB whose header has no %%EndComments (612 x 792 points,
// 72 pixels per inch), side by side with the interpreter alone rendering the same file at that
// resolution:
//   BM_PlaceEpsPreview   the header read, the preview painted, turned into the stored copy
//   BM_InterpreterAlone  gs -dSAFER over the file into a PNG with alpha
// The goal: within 1.25x of the interpreter alone (the best of three runs of each). The program
// exits 1 when the goal is missed or a side fails; without gs it says so and exits 0.
#include "exchange/filters/EpsFile.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/images/EpsPreview.h"
#include "store/tests/BestTimeReporter.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn passes it on so that gs runs in the
// bench's own environment.
extern char** environ;

namespace {

constexpr double kGoal = 1.25;
constexpr std::size_t kFileBytes = 50u * 1024u * 1024u;

// Made on the first call and the same folder afterwards. mkdtemp writes the chosen name over the
// X's in the pattern's own buffer, so the pattern itself is the result; an empty string means no
// folder could be made.
const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/epsbench.XXXXXX";
        return std::string(::mkdtemp(pattern.data()) ? pattern : std::string());
    }();
    return folder;
}

const std::string& BigEps()
{
    // Both benchmarks call this before their timed loop, so writing the file is not part of either
    // time.
    static const std::string path = [] {
        const std::string p = Folder() + "/big.eps";
        std::ofstream out(p, std::ios::binary);
        out << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n";
        // A fixed seed repeats the same number sequence, so one run's times compare with
        // another's.
        std::minstd_rand random(1);
        std::size_t written = 0;
        char line[96];
        // Counts the drawing lines without the header or trailer, and ends with the first line
        // that reaches the size, less than one line over it.
        while (written < kFileBytes) {
            // The longest line is 50 characters, well within the buffer, so n is the full length
            // written. The largest x is 599 + 12 = 611 and the largest y 779 + 12 = 791, so each
            // rectangle stays inside the 612 x 792 box.
            const int n = std::snprintf(line, sizeof line, "%.2f %.2f %.2f setrgbcolor %u %u %u %u rectfill\n",
                                        (random() % 100) / 100.0, (random() % 100) / 100.0,
                                        (random() % 100) / 100.0, static_cast<unsigned>(random() % 600), static_cast<unsigned>(random() % 780),
                                        static_cast<unsigned>(1 + random() % 12), static_cast<unsigned>(1 + random() % 12));
            out.write(line, n);
            written += static_cast<std::size_t>(n);
        }
        out << "%%EOF\n";
        return p;
    }();
    return path;
}

void BM_PlaceEpsPreview(benchmark::State& state)
{
    const std::string& path = BigEps();
    for (auto _ : state) {
        EpsInfo eps;
        ShortRect twips{};
        if (ReadEpsFile(path, &eps) != lc::kNoErr || EpsExtentTwips(eps, &twips) != lc::kNoErr) {
            state.SkipWithError("the EPS was not read");
            return;
        }
        EpsSource source{path, eps.psOffset, eps.psLength, eps.x1, eps.y1, eps.x2, eps.y2};
        EpsPreviewBitmap bitmap;
        // At 72 pixels per inch a point is one pixel, the same raster that -r72 and -g612x792 ask
        // of gs below.
        if (PaintEpsPreview(source, ShortRect(0, 0, 612, 792), 72, 32, &bitmap) != 0) {
            state.SkipWithError("the preview was not painted");
            return;
        }
        std::vector<std::uint8_t> metafile;
        if (MakeImageMetafile(EpsPreviewImage(bitmap), 612, 792, &metafile) != lc::kNoErr) {
            state.SkipWithError("the stored copy was not made");
            return;
        }
        // Uses the result, so the compiler cannot drop the work that made it.
        benchmark::DoNotOptimize(metafile.data());
    }
}
BENCHMARK(BM_PlaceEpsPreview)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_InterpreterAlone(benchmark::State& state)
{
    const std::string& path = BigEps();
    const std::string out = "-sOutputFile=" + Folder() + "/alone.png";
    std::vector<std::string> args = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72",
                                     "-g612x792", "-sDEVICE=pngalpha", out, path};
    // These pointers lead into the strings of args, which must stay unchanged until the last
    // spawn; the null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // Waiting inside the loop puts the child's whole run into the iteration's wall time. A
        // failed start, an end by signal and a non-zero exit code all count as failure.
        if (::posix_spawn(&pid, "/usr/bin/gs", nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("gs failed");
            return;
        }
    }
}
BENCHMARK(BM_InterpreterAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);


}  // namespace

int main(int argc, char** argv)
{
    if (::access("/usr/bin/gs", X_OK) != 0) {
        std::printf("eps_preview_bench: gs is not installed; nothing measured\n");
        return 0;
    }
    BestTimeReporter report;
    if (!RunBenchmarksForBestTimes(&argc, argv, &report))
        return 1;
    std::error_code ec;
    // Runs after both benchmarks have finished with the file; the error code form keeps a failed
    // removal from throwing or changing the result.
    std::filesystem::remove_all(Folder(), ec);
    const auto ours = report.times.find("BM_PlaceEpsPreview");
    const auto alone = report.times.find("BM_InterpreterAlone");
    if (ours == report.times.end() || alone == report.times.end())
        return 0;   // filtered out
    // Also keeps the division below from a zero divisor.
    if (ours->second <= 0 || alone->second <= 0) {
        std::printf("eps preview: a side did not run\n");
        return 1;
    }
    // Below 1 means placing was faster. 1200 ms against 1000 ms gives 1.20 and exit code 0; 1300
    // ms gives 1.30 and exit code 1.
    const double ratio = ours->second / alone->second;
    std::printf("eps preview, best of each: place %.0f ms, gs alone %.0f ms: %.2fx (goal %.2fx)\n",
                ours->second, alone->second, ratio, kGoal);
    return ratio <= kGoal ? 0 : 1;
}
