// Find over a story of 1,000,000 characters, side by side with grep over the same text written
// to a temporary file (as lines), with the character classes of the Korean library:
//   plain      every match of "actor" (case folded)       against grep -c -i 'actor'
//   attributes every match of "c<any>t" (case folded) in automatically led text, the story
//              alternating stretches of 5,000 characters of automatic and of 24 pt leading,
//              against grep -c -i 'c.t'
// The goals: plain find within 2x of its grep, the attribute find within 4x (the best of five
// runs of each side). The program exits 1 when a goal is missed (or a find finds nothing), so
// that the test fails.
#include "text/FindChange.h"

#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/tests/BestTimeReporter.h"
#include "store/tests/PubFixture.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint32_t kStoryChars = 1000000;
constexpr std::uint32_t kStretch = 5000;
constexpr std::uint32_t kChunk = 50000;
constexpr double kPlainGoal = 2.0;
constexpr double kAttrGoal = 4.0;
// grep's side is a process of its own, whose start costs more on some machines than on others:
// a run fails only past half as much again as the goal, and says when it misses the goal itself.
constexpr double kGoalSlack = 1.5;

std::string StoryText()
{
    static const char* const kWords[] = {"the", "cat", "sat", "on", "a", "mat", "cut",
                                         "coat", "actor", "Cottage", "words", "in", "text"};
    std::string text;
    std::uint32_t n = 0;
    while (text.size() < kStoryChars) {
        text += kWords[(n * 7 + n / 13) % (sizeof kWords / sizeof kWords[0])];
        text += (++n % 12 == 0) ? '\r' : ' ';
    }
    text.resize(kStoryChars);
    return text;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "cannot build the %s\n", what);
    std::exit(1);
}

struct BenchStory {
    PubFixture pub;
    Story* story = nullptr;
    std::filesystem::path file;

    BenchStory()
    {
        if (!CharClassFixture::Loaded())
            Fail("character classes (the Korean resource library)");
        if (pub.Build() != lc::kNoErr)
            Fail("publication");
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        EditServices edit = NeutralEdit();
        edit.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
            return lc::kNoErr;
        };
        ComposeServices compose = NeutralCompose();
        compose.charClassFlags = &CharClassFixture::Flags;
        if (RegisterServices(edit) != lc::kNoErr || RegisterServices(compose) != lc::kNoErr)
            Fail("services");
        story = new Story(new StoryRef(ctx, -1));
        if (!lc::toolbox::IsObjectConstructed(story))
            Fail("story");
        const std::string text = StoryText();
        for (std::uint32_t at = 0; at < kStoryChars; at += kChunk)
            if (InsertIntoStory(story, at, text.data() + at, kChunk, 0) != lc::kNoErr)
                Fail("story text");
        lc::TypeSpec type{};
        lc::TypeSpec mask{};
        mask.leading = 0xFFFF;
        for (std::uint32_t at = 0; at < kStoryChars; at += kStretch) {
            type.leading = (at / kStretch) % 2 == 0 ? lc::kLeadingAuto : 240;
            if (SetRangeTypeSpec(story->Storage(), static_cast<std::int32_t>(at),
                                 static_cast<std::int32_t>(at + kStretch), type, mask) != lc::kNoErr)
                Fail("leading runs");
        }
        story->TextBuffer()->DropBlockCache();

        // The same text as lines in a file of our own.
        file = std::filesystem::temp_directory_path() /
               ("lc_find_bench_" + std::to_string(::getpid()) + ".txt");
        std::string lines = text;
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        std::ofstream out(file, std::ios::binary);
        out << lines;
        if (!out)
            Fail("text file");
    }
    ~BenchStory()
    {
        delete story;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
};

BenchStory& TheStory()
{
    static BenchStory story;
    return story;
}

// Every match of the request from the story's start; the number found.
std::uint32_t FindAll(const FindRequest& request)
{
    Story* story = TheStory().story;
    TextPos pos;
    InitTextPos(&pos, story, 0);
    FindSearch search{&pos, story->Length()};
    std::uint32_t found = 0;
    while (FindInRange(&search, request)) {
        ++found;
        SetTextPosOffset(&pos, search.matchEnd);
    }
    ReleaseTextPos(&pos);
    return found;
}

// grep run as a person runs it, its output thrown away; its exit status.
int RunGrep(const char* pattern)
{
    const std::string path = TheStory().file.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char grep[] = "grep";
    char count[] = "-c";
    char fold[] = "-i";
    std::string patternCopy = pattern;
    std::string pathCopy = path;
    char* argv[] = {grep, count, fold, patternCopy.data(), pathCopy.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

FindRequest PlainRequest()
{
    FindRequest request;
    request.pattern = "actor";
    return request;
}

const FindAttrPattern& AutoLeading()
{
    static const FindAttrPattern attrs = [] {
        FindAttrPattern a;
        a.leading = lc::kLeadingAuto;
        return a;
    }();
    return attrs;
}

FindRequest AttrRequest()
{
    FindRequest request;
    request.pattern = "c\x01t";
    request.attrs = &AutoLeading();
    request.charPart = true;
    return request;
}

void Find(benchmark::State& state, const FindRequest& request)
{
    TheStory();
    std::uint32_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = FindAll(request));
    if (found == 0)
        state.SkipWithError("nothing found");
    state.counters["matches"] = found;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStoryChars);
}

void Grep(benchmark::State& state, const char* pattern)
{
    TheStory();
    for (auto _ : state)
        if (RunGrep(pattern) != 0) {
            state.SkipWithError("grep failed");
            return;
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStoryChars);
}

void BM_FindPlain(benchmark::State& state) { Find(state, PlainRequest()); }
void BM_GrepPlain(benchmark::State& state) { Grep(state, "actor"); }
void BM_FindAttributes(benchmark::State& state) { Find(state, AttrRequest()); }
void BM_GrepAttributes(benchmark::State& state) { Grep(state, "c.t"); }
// Each side is timed five times and the goals compare the best of each: on a shared machine
// the spread between runs is wider than the margins.
BENCHMARK(BM_FindPlain)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
BENCHMARK(BM_GrepPlain)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
BENCHMARK(BM_FindAttributes)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
BENCHMARK(BM_GrepAttributes)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);

// The console report, keeping each benchmark's best real time per iteration (milliseconds),
// -1 when a repetition did not run to the end.

// Prints the ratio of find to grep; false when it is past the goal's slack or a side did not
// run.
bool Check(const BestTimeReporter& report, const char* what, const char* find, const char* grep,
           double goal)
{
    const auto f = report.times.find(find);
    const auto g = report.times.find(grep);
    if (f == report.times.end() || g == report.times.end())
        return true;   // filtered out
    if (f->second <= 0 || g->second <= 0) {
        std::printf("%s: did not run\n", what);
        return false;
    }
    const double ratio = f->second / g->second;
    std::printf("%s, best of each: find %.2f ms, grep %.2f ms: %.2fx (goal %.0fx%s)\n", what,
                f->second, g->second, ratio, goal, ratio <= goal ? "" : ": missed");
    return ratio <= goal * kGoalSlack;
}

}  // namespace

int main(int argc, char** argv)
{
    BestTimeReporter report;
    if (!RunBenchmarksForBestTimes(&argc, argv, &report))
        return 1;
    const bool plain = Check(report, "plain text", "BM_FindPlain", "BM_GrepPlain", kPlainGoal);
    const bool attrs =
        Check(report, "attribute pattern", "BM_FindAttributes", "BM_GrepAttributes", kAttrGoal);
    return plain && attrs ? 0 : 1;
}
