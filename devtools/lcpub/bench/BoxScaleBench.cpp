// One page filled with boxes and saved, as lcpub's `box` and `saveas` do it: a new
// publication of one page, n boxes of the current layer, save as a new file, close. Each box
// goes in at the insertion index of its layer, so the time a box costs must not grow with the
// boxes already on the page.
//
//   lcpub_box_scale_bench                  the Google Benchmark runs, 4,000 to 40,000 boxes
//   lcpub_box_scale_bench --check [bound]  4,000 and 40,000 boxes timed in one run; fails when
//                                          40,000 take `bound` (10) times as long as 4,000 or
//                                          more
#include "devtools/lcpub/Script.h"
#include "devtools/lcpub/Session.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& why, const std::string& detail = {})
{
    std::cerr << "lcpub_box_scale_bench: " << why << '\n' << detail << '\n';
    std::exit(2);
}

class BoxSession {
public:
    BoxSession()
    {
        m_folder = fs::temp_directory_path() / ("lc65k-box-bench-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        if (!m_session.Start({.defaultsFile = (m_folder / "defaults").string()}))
            Die("lcpub's start-up failed", m_err.str());
        m_box = Parse("box");
    }
    ~BoxSession()
    {
        static_cast<void>(m_session.Finish());
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    // A page of n boxes made and saved as a new file; the seconds it took.
    double MakeAndSave(int n)
    {
        const fs::path file = m_folder / "boxes.P65";
        std::error_code ignored;
        fs::remove(file, ignored);
        const Clock::time_point start = Clock::now();
        Run(Parse("new 1"));
        for (int i = 0; i < n; ++i)
            Run(m_box);
        Run(Parse("saveas " + file.string()));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Run(Parse("close"));
        m_out.str({});   // the echoed commands
        return seconds;
    }

private:
    ScriptCommand Parse(const std::string& line)
    {
        std::vector<ScriptCommand> commands;
        ScriptError error;
        if (!ParseScript(line, &commands, &error) || commands.size() != 1)
            Die("not a command: " + line);
        return commands.front();
    }
    void Run(const ScriptCommand& command)
    {
        if (!m_session.Run(command))
            Die("\"" + command.text + "\" failed", m_err.str());
    }

    fs::path m_folder;
    std::ostringstream m_out;
    std::ostringstream m_err;
    Session m_session{m_out, m_err};
    ScriptCommand m_box;
};

BoxSession& TheSession()
{
    static BoxSession session;
    return session;
}

void BM_BoxesOnOnePageAndSave(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(TheSession().MakeAndSave(n));
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BoxesOnOnePageAndSave)->Arg(4000)->Arg(10000)->Arg(20000)->Arg(40000)
    ->UseManualTime()->Complexity()->Unit(benchmark::kMillisecond);

// The fastest of `runs` pages of n boxes.
double Fastest(BoxSession& session, int n, int runs)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const double s = session.MakeAndSave(n);
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

int RunCheck(double bound)
{
    BoxSession& session = TheSession();
    // A ratio of two timings on a machine that may be busy: measured again, up to three
    // times, before it counts as missed. A cost that grows with the page misses every time.
    double ratio = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The small page takes a few milliseconds, where one disturbance of the machine
        // counts most: it gets more tries.
        const double small = Fastest(session, 4000, 9);
        const double large = Fastest(session, 40000, 5);
        ratio = large / small;
        std::printf("4,000 boxes and save   %8.3f s\n40,000 boxes and save  %8.3f s  %5.2fx\n",
                    small, large, ratio);
        if (ratio < bound)
            break;
    }
    std::printf("bound %.1fx: %s\n", bound, ratio < bound ? "kept" : "exceeded");
    return ratio < bound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0)
        return RunCheck(argc >= 3 ? std::strtod(argv[2], nullptr) : 10.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
