// What users wait for in the store library over the program's storage callbacks: filling a
// large store, finding records by key, saving it into a compound file and opening it again,
// beside the compound-file layer's own write of the same bytes.
//
//   store_file_bench --benchmark_counters_tabular=true
#include "store/StorageCallbacks.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/ole/Storage.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Times the store library by building stores in memory, copying them to files in a temporary
// folder and opening or saving them again. Build makes the fixture for each benchmark, Spec turns
// a bare name into a file in that folder, and Check ends the process on an error code, so failed
// work never yields a time. main sets the folder and registers the storage callbacks before the
// benchmarks run, and undoes both afterwards. Where the clock is paused, the work in between is
// preparation or clean-up that the figure leaves out.
constexpr int kRecords = 100000;
// Gives 100,000 / 500 = 200 records a list; BM_SaveInPlace relies on that 200 for its element
// index, so change the two together.
constexpr int kLists = 500;
constexpr std::uint8_t kSegmentType = 4;   // 258-byte records with a key, 31 per block

// Empty until main stores the path, so Spec may only be called from then on.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

// desc.types points at the type member of the same object. A copied Desc would still point into
// the one it was copied from, so each benchmark keeps a single Desc in place as a local.
struct Desc {
    STORETYPEENTRY type{0x000B, 5, 8, 258, 31, 7, 0, 0};
    STOREDESC desc{};
    Desc()
    {
        desc.signature = kStoreSignature;
        desc.formatWord = 0x8632;
        desc.typeCount = 1;
        desc.types = &type;
        desc.spec.mark = kFileSpecMark;
    }
};

void Check(lc::ErrCode err, const char* what)
{
    if (err != lc::kNoErr) {
        std::fprintf(stderr, "%s failed: %d\n", what, err);
        std::abort();
    }
}

struct Built {
    HSTORE store = 0;
    std::vector<std::int16_t> lists;
    // The handles are those of the lists Build left open, so a key can be looked up without
    // opening its list again.
    std::vector<std::pair<HSTORELIST, std::int32_t>> keys;   // filled when asked
};

// A store of `lists` lists holding `records` records in all, appended one at a time in turn.
Built Build(const Desc& d, int lists, int records, bool keepOpen)
{
    Built b;
    Check(FSCreateStore(&d.desc, &b.store), "create");
    std::vector<HSTORELIST> open(lists);
    for (int i = 0; i < lists; ++i) {
        std::int16_t id = -1;
        Check(FSNewList(b.store, kSegmentType, &id), "new list");
        b.lists.push_back(id);
        Check(FSOpenList(b.store, id, 1, &open[i]), "open list");
    }
    // Record i goes to list i % lists and lands at index i / lists: with 500 lists, record 1003 is
    // index 2 of list 3. Neighbouring inserts therefore hit different lists.
    for (int i = 0; i < records; ++i) {
        const HSTORELIST list = open[i % lists];
        std::uint8_t* p = nullptr;
        Check(FSInsertElements(list, -2, 1, 1, &p), "insert");
        // Fills 254 of the 258 bytes and leaves the last four as the insert set them.
        std::memset(p, i & 0xFF, 254);
        Check(FSMarkModified(FSGetListCurrentBlock(list)), "mark");
        // Reads the key straight after the insert, while the list's current index still names the
        // new record.
        if (keepOpen)
            b.keys.emplace_back(list, FSIdAtIndex(list, FSCurrentIndex(list)));
    }
    if (!keepOpen)
        for (HSTORELIST list : open)
            Check(FSCloseList(list), "close list");
    return b;
}

_FILESPEC Spec(const std::string& name)
{
    // Success is 1 here, not kNoErr, so Check can't be used on this call.
    _FILESPEC spec{};
    if (MakeFileSpec(&spec, (Folder() + "/" + name).c_str(), VMMakeFileType("G65")) != 1)
        std::abort();
    return spec;
}

void BM_InsertRecords(benchmark::State& state)
{
    const Desc d;
    for (auto _ : state) {
        // The time covers creating the store and its 500 lists, the inserts and closing the lists;
        // just the closing of the store is left out.
        Built b = Build(d, kLists, kRecords, false);
        state.PauseTiming();
        Check(FSCloseStore(b.store, 1), "close");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_InsertRecords)->Unit(benchmark::kMillisecond);

// The same number of keys in lists of 200, 2,000 and 20,000 records: a lookup costs the same.
void BM_IndexOfId(benchmark::State& state)
{
    const Desc d;
    // 200, 2,000 and 20,000 records a list give 500, 50 and 5 lists, so the total stays at
    // 100,000.
    const int perList = static_cast<int>(state.range(0));
    Built b = Build(d, kRecords / perList, kRecords, true);
    // The fixed seed gives the same sequence of lookups in every run.
    std::mt19937 rng(7);
    // The picks are drawn beforehand to keep the generator out of the time. The size, 65,536, is a
    // power of two, so the mask in the loop wraps the index: lookup 65,536 uses entry 0 again.
    // Another size must be a power of two as well.
    std::vector<std::size_t> order(1 << 16);
    for (std::size_t& o : order)
        o = rng() % b.keys.size();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [list, key] = b.keys[order[i++ & (order.size() - 1)]];
        benchmark::DoNotOptimize(FSIndexOfId(list, key));
    }
    state.SetItemsProcessed(state.iterations());
    Check(FSCloseStore(b.store, 1), "close");
}
BENCHMARK(BM_IndexOfId)->Arg(200)->Arg(2000)->Arg(20000);

// The whole store written into a new compound file.
void BM_SaveNewFile(benchmark::State& state)
{
    const Desc d;
    Built b = Build(d, kLists, kRecords, false);
    // Two names in turn: the store keeps the file it was copied into as its own.
    const _FILESPEC specs[2] = {Spec("save-a.g65"), Spec("save-b.g65")};
    std::uint64_t bytes = 0;
    int turn = 0;
    for (auto _ : state) {
        const _FILESPEC& spec = specs[turn++ & 1];
        state.PauseTiming();
        // The file removed is the one from two turns ago, never the one the store now holds as its
        // own. On the first turns there is nothing to remove, which is not an error.
        std::filesystem::remove(spec.path);
        state.ResumeTiming();
        Check(FSCopyStoreTo(b.store, nullptr, &spec, spec.path), "copy");
        state.PauseTiming();
        std::uint32_t length = 0;
        // After the copy the store's file spec is that of the new file, so this measures what was
        // just written.
        Check(VMGetStorageCallbacks()->getEOF(FSGetFileSpec(b.store), &length), "size");
        bytes = length;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["stream_bytes"] = static_cast<double>(bytes);
    Check(FSCloseStore(b.store, 1), "close");
}
BENCHMARK(BM_SaveNewFile)->Unit(benchmark::kMillisecond);

void BM_Reopen(benchmark::State& state)
{
    const Desc d;
    const _FILESPEC spec = Spec("reopen.g65");
    {
        Built b = Build(d, kLists, kRecords, false);
        Check(FSCopyStoreTo(b.store, nullptr, &spec, spec.path), "copy");
        Check(FSCloseStore(b.store, 0), "close");
    }
    for (auto _ : state) {
        HSTORE store = 0;
        Check(FSOpenStore(&spec, 0, 0, &d.desc, &store, nullptr), "open");
        state.PauseTiming();
        Check(FSCloseStore(store, 1), "close");
        state.ResumeTiming();
    }
    // Counts the records the opened store holds; the loop itself reads none of them.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond);

// A real save in place after one record in a hundred changed.
void BM_SaveInPlace(benchmark::State& state)
{
    const Desc d;
    const _FILESPEC spec = Spec("inplace.g65");
    Built b = Build(d, kLists, kRecords, false);
    // Gives the store a file of its own, which the saves in the loop then write to.
    Check(FSCopyStoreTo(b.store, nullptr, &spec, spec.path), "copy");
    std::vector<HSTORELIST> open(b.lists.size());
    for (std::size_t i = 0; i < b.lists.size(); ++i)
        Check(FSOpenList(b.store, b.lists[i], 1, &open[i]), "open list");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < kRecords / 100; ++i) {
            // 7 and 500 share no factor, so the 1,000 steps reach each list twice, at records 100
            // apart. In round 1, step 0 changes record 1 of list 1 and step 500 changes record 101
            // of the same list. That makes 1,000 different records a round, and the next round
            // shifts them all.
            const HSTORELIST list = open[(i * 7 + round) % open.size()];
            std::uint8_t* p = FSLockElement(list, (i + round) % 200, 0);
            p[0] = static_cast<std::uint8_t>(round);
            Check(FSMarkModified(FSGetListCurrentBlock(list)), "mark");
        }
        state.ResumeTiming();
        Check(FSSaveStore(b.store, 1, 0), "save");
    }
    Check(FSCloseStore(b.store, 0), "close");
}
BENCHMARK(BM_SaveInPlace)->Unit(benchmark::kMillisecond);

// The compound-file layer alone: the same bytes into a new file's stream, committed.
void BM_RawWrite(benchmark::State& state)
{
    const Desc d;
    const _FILESPEC spec = Spec("raw-source.g65");
    std::vector<std::uint8_t> bytes;
    {
        Built b = Build(d, kLists, kRecords, false);
        Check(FSCopyStoreTo(b.store, nullptr, &spec, spec.path), "copy");
        // The store has to let go of the file before it is opened below for exclusive use.
        Check(FSCloseStore(b.store, 0), "close");
        HSTORAGE root = 0;
        HSTREAM stream = 0;
        std::uint64_t size = 0;
        if (FAILED(StgOpenStorage(spec.path, STGM_READ | STGM_SHARE_EXCLUSIVE, &root)) ||
            FAILED(StorageOpenStream(root, "Leafcraft", STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)) ||
            FAILED(StreamGetSize(stream, &size)))
            std::abort();
        bytes.resize(size);
        std::uint32_t done = 0;
        IgnoreResult(StreamRead(stream, bytes.data(), static_cast<std::uint32_t>(size), &done), "sized");
        IgnoreResult(StreamRelease(stream), "done");
        IgnoreResult(StorageRelease(root), "done");
    }
    const std::string path = Folder() + "/raw.g65";
    for (auto _ : state) {
        HSTORAGE root = 0;
        HSTREAM stream = 0;
        // STGM_CREATE replaces the file of the previous iteration, so one name is enough; the
        // replacing counts towards the time.
        if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root)) ||
            FAILED(StorageCreateStream(root, "Leafcraft", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream)))
            std::abort();
        // Writes pieces of at most 65,535 bytes: 150,000 bytes would go out as 65,535, 65,535 and
        // 18,930.
        for (std::size_t at = 0; at < bytes.size(); at += 0xFFFF) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(0xFFFF, bytes.size() - at));
            IgnoreResult(StreamWrite(stream, bytes.data() + at, n, nullptr), "checked by the commit");
        }
        if (FAILED(StorageCommit(root, STGC_DEFAULT)))
            std::abort();
        IgnoreResult(StreamRelease(stream), "done");
        IgnoreResult(StorageRelease(root), "done");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lcstore-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    Folder() = pattern;
    if (RegisterStorageCallbacks() != lc::kNoErr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lc::IgnoreCode(UnregisterStorageCallbacks(), "at exit");
    // With an error code passed in, a file that can't be removed doesn't throw, and the exit code
    // stays 0.
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
