// Writing and reading a 64 MB store stream through the storage callbacks, beside the same
// bytes written to and read from a plain file, in the same call sizes. The store moves at
// most 65,535 bytes a call; the benchmarks run with 32 KB calls (what a store of 32 KB blocks
// moves) and with the 65,535-byte maximum. Both writers end with their data durable: the
// callbacks with smCDFlush (the compound file's commit syncs), the plain file with fsync.
#include "store/StorageCallbacks.h"

#include "platform/memory/FileSpecOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 67,108,864 bytes, a multiple of 32,768 but not of 65,535, so the loops below clip their last
// call. An offset stays below this value and grows by at most 65,535, so it cannot overflow 32
// bits.
constexpr std::uint32_t kStreamBytes = 64u << 20;

// One scratch folder per benchmark run, removed when the object goes.
class Scratch {
public:
    Scratch()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string that ends
        // in them.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lc-store-bench-XXXXXX").string();
        // m_dir is set only once the folder exists; empty therefore means failure, both for Ok()
        // and for the destructor.
        if (mkdtemp(pattern.data()))
            m_dir = pattern;
    }
    ~Scratch()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool Ok() const { return !m_dir.empty(); }
    std::string Path(const char* name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
};

// One call's worth of bytes, written again at every offset. callBytes must not be zero, since the
// write loops advance by the payload's size.
std::vector<std::uint8_t> Payload(std::uint32_t callBytes)
{
    std::vector<std::uint8_t> bytes(callBytes);
    // The values start 7, 138, 13 (269 cut to a byte) and repeat every 256 bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

// A failure to build the spec is not reported here; the spec then comes back without the mark
// being set.
_FILESPEC MarkedSpec(const std::string& path)
{
    _FILESPEC spec{};
    if (VMMakeFileSpec(&spec, path.c_str(), VMMakeFileType("G65")) == lc::kNoErr)
        spec.mark = kFileSpecMark;
    return spec;
}

bool WriteThroughCallbacks(const std::string& path, const std::vector<std::uint8_t>& payload)
{
    _FILESPEC spec = MarkedSpec(path);
    if (smCDOpenCreate(&spec) != lc::kNoErr)
        return false;
    const auto count = static_cast<std::uint32_t>(payload.size());
    bool ok = true;
    for (std::uint32_t at = 0; ok && at < kStreamBytes; at += count) {
        // With 65,535-byte calls, 1,024 full calls reach 67,107,840 and the last one carries the
        // remaining 1,024 bytes.
        const std::uint32_t n = std::min(count, kStreamBytes - at);
        ok = smCDWrite(&spec, at, n, payload.data()) == lc::kNoErr;
    }
    ok = ok && smCDFlush(&spec) == lc::kNoErr;
    // The close stands first in the condition so that it runs after a failed write or flush too.
    return smCDClose(&spec) == lc::kNoErr && ok;
}

bool WritePlain(const std::string& path, const std::vector<std::uint8_t>& payload)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    const auto count = static_cast<std::uint32_t>(payload.size());
    bool ok = true;
    for (std::uint32_t at = 0; ok && at < kStreamBytes; at += count) {
        const std::uint32_t n = std::min(count, kStreamBytes - at);
        // A short write counts as a failure; it is not continued.
        ok = pwrite(fd, payload.data(), n, at) == static_cast<ssize_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

void CallbacksWrite(benchmark::State& state)
{
    Scratch scratch;
    const auto payload = Payload(static_cast<std::uint32_t>(state.range(0)));
    // Every iteration includes opening, flushing and closing; from the second on, the path already
    // holds the previous iteration's file.
    for (auto _ : state) {
        if (!scratch.Ok() || !WriteThroughCallbacks(scratch.Path("pub.g65"), payload)) {
            state.SkipWithError("write through the callbacks failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStreamBytes);
}

void PlainFileWrite(benchmark::State& state)
{
    Scratch scratch;
    const auto payload = Payload(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        if (!scratch.Ok() || !WritePlain(scratch.Path("plain.bin"), payload)) {
            state.SkipWithError("plain write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStreamBytes);
}

void CallbacksRead(benchmark::State& state)
{
    Scratch scratch;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const std::string path = scratch.Path("pub.g65");
    // The file is made before the loop, so its writing is not timed. Nothing drops the system's
    // file cache afterwards, so the reads may be served from memory.
    if (!scratch.Ok() || !WriteThroughCallbacks(path, Payload(count))) {
        state.SkipWithError("could not make the file to read");
        return;
    }
    std::vector<std::uint8_t> buffer(count);
    for (auto _ : state) {
        _FILESPEC spec = MarkedSpec(path);
        bool ok = smCDOpen(&spec, 0) == lc::kNoErr;
        for (std::uint32_t at = 0; ok && at < kStreamBytes; at += count) {
            const std::uint32_t n = std::min(count, kStreamBytes - at);
            ok = smCDRead(&spec, at, n, buffer.data()) == lc::kNoErr;
        }
        // Nothing looks at the bytes read, so this keeps the buffer observable to the optimizer.
        benchmark::DoNotOptimize(buffer.data());
        if (smCDClose(&spec) != lc::kNoErr || !ok) {
            state.SkipWithError("read through the callbacks failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStreamBytes);
}

void PlainFileRead(benchmark::State& state)
{
    Scratch scratch;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const std::string path = scratch.Path("plain.bin");
    if (!scratch.Ok() || !WritePlain(path, Payload(count))) {
        state.SkipWithError("could not make the file to read");
        return;
    }
    std::vector<std::uint8_t> buffer(count);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        bool ok = fd >= 0;
        for (std::uint32_t at = 0; ok && at < kStreamBytes; at += count) {
            const std::uint32_t n = std::min(count, kStreamBytes - at);
            ok = pread(fd, buffer.data(), n, at) == static_cast<ssize_t>(n);
        }
        benchmark::DoNotOptimize(buffer.data());
        // A failed open is tested first so that close never gets a negative descriptor; after a
        // failed read the file is still closed.
        if (fd < 0 || close(fd) != 0 || !ok) {
            state.SkipWithError("plain read failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStreamBytes);
}

}  // namespace

// Waiting for the disk uses little processor time, so the rates are taken from wall-clock time.
// The two sizes make 2,048 and 1,025 calls per stream.
BENCHMARK(CallbacksWrite)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainFileWrite)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CallbacksRead)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainFileRead)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();
