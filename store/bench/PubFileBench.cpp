// Open and save of a large publication file as the user waits for them, beside a plain write
// of the same number of bytes with write() and fsync() into a fresh file.
//
// The publication has 500 pages of 100 objects each (boxes, lines, ellipses and one text block
// of its own story a page), 50,000 in all. Measured:
//   open       the File menu's open (OpenPub): the store read, the publication prepared for
//              use and its first page entered; closed again (DiscardPub) outside the timing
//   in place   Save after one object of the current page was changed (the store saved in
//              place)
//   save as    Save as into a file of a new name (the store copied into a new file)
//
//   store_pub_file_bench --benchmark_counters_tabular=true
//   store_pub_file_bench --check [bound]   each timed (the fastest of five runs), the ratios
//                                          to the plain write printed; fails when one
//                                          exceeds the bound (5)
#include "store/AppDefaults.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 500;
constexpr int kObjectsPerPage = 100;
constexpr std::uint8_t kShapes[] = {kSegKindBox, kSegKindLine, kSegKindEllipse};

[[noreturn]] void Die(const char* what, lc::ErrCode err)
{
    std::fprintf(stderr, "%s failed: %d\n", what, err);
    std::exit(2);
}

void Check(lc::ErrCode err, const char* what)
{
    if (err != lc::kNoErr)
        Die(what, err);
}

struct Files {
    std::string folder;
    std::string pub;             // the publication the benchmarks open
    std::string saveAs[2];       // the new names a save as takes in turn
    std::string plain;           // the plain write's file
    std::uint64_t bytes = 0;     // the size of the publication file
    double buildMs = 0;
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// The file the save-as dialog chooses.
std::string& DialogTarget()
{
    static std::string path;
    return path;
}

// The publication file: the fixture's pages, filled, saved into its file.
void BuildPublication(const std::string& path)
{
    const Clock::time_point start = Clock::now();
    PubFixture pub;
    // The fixture's file keeps its own first page before the others.
    Check(pub.BuildPaged({.pages = kPages - 1, .path = path}), "build");
    const std::vector<std::int16_t>& lists = pub.PageObjectListIds();
    if (lists.size() != static_cast<std::size_t>(kPages))
        Die("the page count", lc::kErrRefused);
    for (std::int16_t id : lists) {
        HSTORELIST list = 0;
        Check(FSOpenList(pub.Store(), id, 1, &list), "open a page's objects");
        const PubFixture::Story story = pub.AddStory({});
        if (story.id == -1 || pub.AddTextBlock(list, story.id, 1, story.inlineId) == 0)
            Die("a text block", lc::kErrRefused);
        for (int i = 1; i < kObjectsPerPage; ++i)
            if (pub.AddObject(list, kShapes[i % std::size(kShapes)]) == 0)
                Die("an object", lc::kErrRefused);
        Check(FSCloseList(list), "close a page's objects");
    }
    Check(pub.SaveToFile(), "save the built publication");
    TheFiles().buildMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the open and the saves ask of the folders around the store: quiet tables, the window
// opening the publication's entry, the save-as dialog choosing DialogTarget(); the storage
// callbacks, the application defaults in their store and the open-publication list.
void StartProgram()
{
    servicetest::RegisterQuietServices();
    ShellServices shell = servicetest::QuietShell();
    shell.countOpenPubs = [] { return CountOpenPubs(); };
    shell.openPubWindow = [] { return lc::kNoErr; };
    shell.runSaveAsDialog = [](SaveAsDialogRecord* record) {
        if (MakeFileSpec(&record->spec, DialogTarget().c_str(), VMMakeFileType("G65")) != 1)
            return false;
        record->chosenType = kSaveAsTypePublication;
        return true;
    };
    Check(RegisterServices(shell), "the shell's services");
    Check(RegisterStorageCallbacks(), "the storage callbacks");
    HSTORE defaults = 0;
    Check(CreateDefaultsStore(&defaults), "the defaults store");
    *CurrentPubChange() = DocumentState{};
    CurrentPubChange()->defaultsStore = defaults;
    Check(LoadAppDefaults(&CurrentPubChange()->settings, nullptr), "the application defaults");
    Check(CreateOpenPubList(), "the open-publication list");
}

std::uint64_t FileSize(const std::string& path)
{
    std::error_code ignored;
    return static_cast<std::uint64_t>(fs::file_size(path, ignored));
}

// ---- The operations ------------------------------------------------------------------------

// The tool state the commands keep, as the shell would.
std::int16_t& ToolState()
{
    static std::int16_t state = 1;
    return state;
}

void OpenPubFile(const std::string& path)
{
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    if (MakeFileSpec(&record.spec, path.c_str(), VMMakeFileType("G65")) != 1)
        Die("the file spec", lc::kErrRefused);
    Check(OpenPub(&ToolState(), &record, 0), "open");
}

void ClosePubFile()
{
    DiscardPub(&ToolState());
}

// One object of the current page moved: the small change before a save in place.
void ChangeOneObject(std::int16_t step)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, kObjectsPerPage / 2, 0));
    if (!seg)
        Die("the object to change", FSIterStatus(list));
    seg->bounds = ShortRect{step, 0, static_cast<std::int16_t>(step + 10), 10};
    Check(MarkListDirty(list), "mark the change");
    Check(FSReleaseElement(list), "release the object");
}

void SaveInPlace()
{
    Check(SavePub(&ToolState()), "save");
}

// Save as into `path`, which must not exist yet.
void SaveAsNewFile(const std::string& path)
{
    DialogTarget() = path;
    Check(SaveAsPubCommand(&ToolState()), "save as");
}

// The same number of bytes written into a fresh file and made durable.
void PlainWrite(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die("the plain file", lc::kErrRefused);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            Die("the plain write", lc::kErrRefused);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        Die("the plain fsync", lc::kErrRefused);
    ::close(fd);
}

std::vector<std::uint8_t> SameSizeBytes()
{
    std::vector<std::uint8_t> bytes(TheFiles().bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    return bytes;
}

// ---- Google benchmarks -----------------------------------------------------------------------

void SetFileCounters(benchmark::State& state)
{
    state.counters["MB"] = static_cast<double>(TheFiles().bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheFiles().bytes));
}

void BM_PlainWriteAndFsync(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = SameSizeBytes();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove(TheFiles().plain, ignored);
        state.ResumeTiming();
        PlainWrite(bytes, TheFiles().plain);
    }
    SetFileCounters(state);
}
BENCHMARK(BM_PlainWriteAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Open(benchmark::State& state)
{
    for (auto _ : state) {
        OpenPubFile(TheFiles().pub);
        state.PauseTiming();
        ClosePubFile();
        state.ResumeTiming();
    }
    SetFileCounters(state);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveInPlace(benchmark::State& state)
{
    OpenPubFile(TheFiles().pub);
    std::int16_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeOneObject(++step);
        state.ResumeTiming();
        SaveInPlace();
    }
    ClosePubFile();
    SetFileCounters(state);
}
BENCHMARK(BM_SaveInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveAsNewFile(benchmark::State& state)
{
    // The publication moves to each new file; the one it left is removed for the next turn.
    fs::copy_file(TheFiles().pub, TheFiles().saveAs[1], fs::copy_options::overwrite_existing);
    OpenPubFile(TheFiles().saveAs[1]);
    int turn = 0;
    for (auto _ : state) {
        const std::string& target = TheFiles().saveAs[turn & 1];
        state.PauseTiming();
        std::error_code ignored;
        fs::remove(target, ignored);
        ChangeOneObject(static_cast<std::int16_t>(++turn));
        state.ResumeTiming();
        SaveAsNewFile(target);
    }
    ClosePubFile();
    SetFileCounters(state);
}
BENCHMARK(BM_SaveAsNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The check -------------------------------------------------------------------------------

// The fastest of `runs` timings of `body`, each after its own `prepare`, in milliseconds.
double Fastest(int runs, const std::function<void()>& prepare, const std::function<void()>& body,
               const std::function<void()>& after)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const Clock::time_point start = Clock::now();
        body();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        after();
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

int RunCheck(double bound)
{
    constexpr int kRuns = 5;
    const Files& f = TheFiles();
    const std::vector<std::uint8_t> bytes = SameSizeBytes();
    auto nothing = [] {};
    auto removePlain = [&] {
        std::error_code ignored;
        fs::remove(f.plain, ignored);
    };
    const double plain = Fastest(kRuns, removePlain, [&] { PlainWrite(bytes, f.plain); }, nothing);
    const double open = Fastest(kRuns, nothing, [&] { OpenPubFile(f.pub); }, ClosePubFile);

    OpenPubFile(f.pub);
    std::int16_t step = 0;
    const double inPlace =
        Fastest(kRuns, [&] { ChangeOneObject(++step); }, SaveInPlace, nothing);
    ClosePubFile();

    fs::copy_file(f.pub, f.saveAs[1], fs::copy_options::overwrite_existing);
    OpenPubFile(f.saveAs[1]);
    int turn = 0;
    const double saveAs = Fastest(
        kRuns,
        [&] {
            std::error_code ignored;
            fs::remove(f.saveAs[turn & 1], ignored);
            ChangeOneObject(static_cast<std::int16_t>(turn + 1));
        },
        [&] { SaveAsNewFile(f.saveAs[turn & 1]); }, [&] { ++turn; });
    ClosePubFile();

    std::printf("publication: %d pages, %d objects, %.2f MB, built in %.0f ms\n", kPages,
                kPages * kObjectsPerPage, static_cast<double>(f.bytes) / 1e6, f.buildMs);
    std::printf("%-34s %9.2f ms\n", "plain write + fsync, same bytes", plain);
    bool within = true;
    const struct {
        const char* name;
        double ms;
    } rows[] = {{"open (to the first page)", open},
                {"save in place after one change", inPlace},
                {"save as into a new file", saveAs}};
    for (const auto& row : rows) {
        const double ratio = row.ms / plain;
        within = within && ratio <= bound;
        std::printf("%-34s %9.2f ms  %5.2fx%s\n", row.name, row.ms, ratio,
                    ratio <= bound ? "" : "  over the bound");
    }
    std::printf("bound %.1fx: %s\n", bound, within ? "kept" : "exceeded");
    return within ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool check = false;
    double bound = 5.0;
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) {
        check = true;
        if (argc >= 3)
            bound = std::strtod(argv[2], nullptr);
    }
    char pattern[] = "/tmp/lc-pubfile-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 2;
    Files& f = TheFiles();
    f.folder = pattern;
    f.pub = f.folder + "/large.G65";
    f.saveAs[0] = f.folder + "/saved-a.G65";
    f.saveAs[1] = f.folder + "/saved-b.G65";
    f.plain = f.folder + "/plain.bin";
    BuildPublication(f.pub);   // the fixture closes everything it made when it goes
    f.bytes = FileSize(f.pub);
    StartProgram();

    int result = 0;
    if (check) {
        result = RunCheck(bound);
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::AddCustomContext("publication",
                                    std::to_string(kPages) + " pages, " +
                                        std::to_string(kPages * kObjectsPerPage) + " objects, " +
                                        std::to_string(f.bytes) + " bytes");
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ignored;
    fs::remove_all(f.folder, ignored);
    return result;
}
