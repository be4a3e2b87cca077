// What a user waits for when a large publication is saved and opened: a 64 MB stream written
// and read through the storage calls in 64 KB pieces, beside the same bytes written to and read
// from a plain file in the same folder. Both writes end durable (the commit's syncs, fsync).
// The folder is $TMPDIR, else /tmp.
#include "platform/ole/Storage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 64 MB is an exact multiple of kChunk, 1024 pieces, so the loops that write in pieces need no
// shorter last piece. A change to either constant must keep that.
constexpr std::size_t kTotal = std::size_t(64) << 20;
constexpr std::uint32_t kChunk = 64 * 1024;

// The bytes are made on the first call and shared by all four benchmarks, so both kinds of file
// hold the same content.
const std::vector<std::uint8_t>& Data()
{
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> bytes(kTotal);
        std::uint32_t x = 2463534242u;
        for (std::uint8_t& b : bytes) {
            // A 32-bit xorshift step: a nonzero state never becomes zero, so the sequence does not
            // die out into zeros.
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        return bytes;
    }();
    return data;
}

// An empty TMPDIR counts as unset. The process id at the end keeps two runs at the same time off
// each other's files.
std::string BenchPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name + "." + std::to_string(::getpid());
}

// Writes the whole compound file once. After a failure the later writes and the commit are
// skipped, but both releases are still called.
bool WriteCompound(const std::string& path)
{
    HSTORAGE root = 0;
    // STGM_CREATE replaces the file of the round before, so each round does the same work. In
    // transacted mode the data becomes part of the file only with StorageCommit.
    if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root)))
        return false;
    HSTREAM stream = 0;
    bool ok = SUCCEEDED(StorageCreateStream(root, "Leafcraft", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream));
    for (std::size_t at = 0; ok && at < kTotal; at += kChunk)
        ok = SUCCEEDED(StreamWrite(stream, Data().data() + at, kChunk, nullptr));
    // The release stands left of && so that it runs even when a write has failed; with the
    // operands swapped, a failure would leave the stream open.
    ok = SUCCEEDED(StreamRelease(stream)) && ok;
    ok = ok && SUCCEEDED(StorageCommit(root, STGC_DEFAULT));
    return SUCCEEDED(StorageRelease(root)) && ok;
}

void BM_CompoundFileWrite(benchmark::State& state)
{
    const std::string path = BenchPath("lc-ole-bench.cfb");
    for (auto _ : state) {
        if (!WriteCompound(path))
            state.SkipWithError("writing the compound file failed");
    }
    // Lets the library report a rate in bytes per second, which makes the compound and plain
    // results directly comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
    ::unlink(path.c_str());
}

void BM_PlainFileWrite(benchmark::State& state)
{
    const std::string path = BenchPath("lc-ole-bench.bin");
    for (auto _ : state) {
        // O_TRUNC empties the file of the round before, as STGM_CREATE does on the compound side.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0;
        // A short write counts as a failure too, because the result must equal the whole piece.
        for (std::size_t at = 0; ok && at < kTotal; at += kChunk)
            ok = ::write(fd, Data().data() + at, kChunk) == static_cast<ssize_t>(kChunk);
        // The fsync belongs to the timed work: without it the plain write could end in the page
        // cache while the compound write pays for its syncs.
        ok = ok && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            state.SkipWithError("writing the plain file failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
    ::unlink(path.c_str());
}

// The file is written once before the timed loop; each round then times open, read to the end and
// release.
void BM_CompoundFileRead(benchmark::State& state)
{
    const std::string path = BenchPath("lc-ole-bench.cfb");
    if (!WriteCompound(path)) {
        state.SkipWithError("writing the compound file failed");
        return;
    }
    std::vector<std::uint8_t> buffer(kChunk);
    for (auto _ : state) {
        HSTORAGE root = 0;
        HSTREAM stream = 0;
        bool ok = SUCCEEDED(StgOpenStorage(path.c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, &root)) &&
                  SUCCEEDED(StorageOpenStream(root, "Leafcraft", STGM_READ | STGM_SHARE_EXCLUSIVE, &stream));
        std::uint64_t total = 0;
        // The loop starts as if a full piece had just arrived and goes on until a read gives less.
        // For 64 MB that is 1024 full reads and one more that gives 0, and total grows after each.
        for (std::uint32_t done = kChunk; ok && done == kChunk; total += done)
            ok = SUCCEEDED(StreamRead(stream, buffer.data(), kChunk, &done));
        benchmark::DoNotOptimize(buffer.data());
        ok = SUCCEEDED(StreamRelease(stream)) && ok;
        ok = SUCCEEDED(StorageRelease(root)) && ok;
        // A stream that ends early makes no call fail, so only the total shows it.
        if (!ok || total != kTotal)
            state.SkipWithError("reading the compound file failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
    ::unlink(path.c_str());
}

void BM_PlainFileRead(benchmark::State& state)
{
    const std::string path = BenchPath("lc-ole-bench.bin");
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, Data().data(), kTotal) != static_cast<ssize_t>(kTotal)) {
        state.SkipWithError("writing the plain file failed");
        return;
    }
    ::close(out);
    std::vector<std::uint8_t> buffer(kChunk);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        ssize_t n = 0;
        // Zero (the end) and -1 (an error) both end the loop; the total check below tells them
        // apart.
        while (fd >= 0 && (n = ::read(fd, buffer.data(), kChunk)) > 0)
            total += static_cast<std::size_t>(n);
        benchmark::DoNotOptimize(buffer.data());
        if (fd >= 0)
            ::close(fd);
        if (total != kTotal)
            state.SkipWithError("reading the plain file failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
    ::unlink(path.c_str());
}

// Real time is measured because waiting for the disk in a sync uses hardly any CPU time. Each
// plain benchmark comes just before its compound one, so the pairs stand together in the output.
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompoundFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompoundFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
