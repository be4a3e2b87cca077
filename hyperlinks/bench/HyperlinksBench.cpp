// Downloads from a loopback web server: a 100 MB document fetched by DownloadUrl into the
// download folder, side by side with curl -o of the same URL. The goal: within 1.2x of curl
// (the best of nine of each: on a shared machine the spread between runs is wider than the
// margin). Exits nonzero when the goal is missed or a side did not run.
#include "hyperlinks/online/WebDocument.h"

#include "platform/inet/tests/LoopbackWebServer.h"
#include "store/tests/BestTimeReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDocumentBytes = 100u << 20;
constexpr double kGoal = 1.2;

// The served folder with its 100 MB document, the server and an empty download folder; gone
// at exit.
struct Site {
    fs::path root;
    LoopbackWebServer server;
    bool ready = false;

    Site()
    {
        std::error_code ec;
        root = fs::temp_directory_path(ec) / ("lc_hyperlinks_bench_" + std::to_string(getpid()));
        fs::create_directories(root / "site", ec);
        fs::create_directories(root / "down", ec);
        {
            std::ofstream out(root / "site" / "big.bin", std::ios::binary);
            std::vector<char> block(1 << 20);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(i * 31 + 7);
            for (std::size_t n = 0; n < kDocumentBytes / block.size() && out; ++n)
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            ready = static_cast<bool>(out);
        }
        ready = ready && server.Start((root / "site").string());
        if (!ready)
            std::fprintf(stderr, "no loopback server: %s\n", server.Said().c_str());
    }
    ~Site()
    {
        server.Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Url() const { return server.Url("big.bin"); }
};

Site& TheSite()
{
    static Site site;
    return site;
}

// curl run as a person runs it, quiet; its exit status.
int RunCurl(const std::string& url, const std::string& path)
{
    std::vector<std::string> args{"curl", "-s", "-o", path, url};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool FetchedWhole(const std::string& path)
{
    std::error_code ec;
    const bool whole = fs::file_size(path, ec) == kDocumentBytes;
    fs::remove(path, ec);
    return whole;
}

void BM_Download(benchmark::State& state)
{
    Site& site = TheSite();
    if (!site.ready) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        std::string path;
        if (DownloadUrl(site.Url(), (site.root / "down").string(), &path) != lc::kNoErr ||
            !FetchedWhole(path)) {
            state.SkipWithError("the download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocumentBytes));
}

void BM_Curl(benchmark::State& state)
{
    Site& site = TheSite();
    if (!site.ready) {
        state.SkipWithError("no server");
        return;
    }
    const std::string path = (site.root / "down" / "curl.bin").string();
    for (auto _ : state)
        if (RunCurl(site.Url(), path) != 0 || !FetchedWhole(path)) {
            state.SkipWithError("curl failed");
            return;
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocumentBytes));
}

BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

}  // namespace

int main(int argc, char** argv)
{
    BestTimeReporter report;
    if (!RunBenchmarksForBestTimes(&argc, argv, &report))
        return 1;
    const auto ours = report.times.find("BM_Download");
    const auto curl = report.times.find("BM_Curl");
    if (ours == report.times.end() || curl == report.times.end())
        return 0;   // filtered out
    if (ours->second <= 0 || curl->second <= 0) {
        std::printf("100 MB download: did not run\n");
        return 1;
    }
    const double ratio = ours->second / curl->second;
    std::printf("100 MB download, best of each: ours %.1f ms, curl %.1f ms: %.2fx (goal %.1fx)\n",
                ours->second, curl->second, ratio, kGoal);
    return ratio <= kGoal ? 0 : 1;
}
