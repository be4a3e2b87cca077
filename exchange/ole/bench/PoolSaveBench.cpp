// Saving a publication file with 100 embedded objects of 1 MB each, against an fsync'd write of
// the same bytes: prints both times and their ratio, and exits 1 beyond the goal of 2x.
//   exchange_ole_pool_bench [folder]     (default: the system's temporary folder)
#include "exchange/ole/ObjectPool.h"
#include "platform/ole/OleStreams.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The result line prints kObjects as the number of megabytes, which holds as long as each object
// is 1 MB.
constexpr int kObjects = 100;
constexpr std::size_t kObjectBytes = 1u << 20;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes the one buffer kObjects times. The fsync belongs to the measurement, as the save it is
// compared with also ends on the disk. A short write counts as a failure.
bool PlainWrite(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (int i = 0; i < kObjects && ok; ++i)
        ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    return ::close(fd) == 0 && ok;
}

// The objects are written into the pool as Insert Object writes them; the save is the root's
// commit, timed into *saveTime.
bool PoolSave(const std::string& path, const std::vector<std::uint8_t>& bytes, double* saveTime)
{
    // The root is opened transacted, so the inserts wait for the root's commit and the timer
    // around that commit measures the save alone.
    _FILESPEC spec{};
    HSTORAGE root = 0;
    if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE |
                                                  STGM_SHARE_EXCLUSIVE,
                                &root)))
        return false;
    spec.storage = root;
    bool ok = OpenOrCreatePubObjectPool(&spec) == lc::kNoErr;
    OlePackage package{"object.bin", "/tmp/object.bin", bytes};
    for (int id = 1; id <= kObjects && ok; ++id) {
        HSTORAGE object = 0;
        ok = CreateObjectStorage(GetPubObjectPool(&spec), id, &object) == lc::kNoErr &&
             SUCCEEDED(WriteOlePackage(object, package));
        lc::IgnoreCode(ReleaseSubStorage(GetPubObjectPool(&spec), object), "written");
    }
    // The pool is closed before the clock starts, which keeps that work out of the save's time.
    ClosePubObjectPool(&spec);
    const auto start = std::chrono::steady_clock::now();
    ok = ok && SUCCEEDED(StorageCommit(root, STGC_DEFAULT));   // the save: written and synced
    *saveTime = Seconds(start);
    // The release stands first so that the root is let go after a failure too.
    return SUCCEEDED(StorageRelease(root)) && ok;
}

}  // namespace

// Exits 0 within the goal, 1 beyond it and 2 when either write failed. Both files are deleted
// before the results are looked at, so a failed run removes them too.
int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string plain = (folder / "lc-pool-bench.raw").string();
    const std::string pub = (folder / "lc-pool-bench.g65").string();
    std::vector<std::uint8_t> bytes(kObjectBytes);
    // Bits 24 to 31 of the product give varied bytes: i = 1 gives 0x9E, and i = 2 gives 0x13C, cut
    // to 0x3C.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);

    auto start = std::chrono::steady_clock::now();
    const bool wrote = PlainWrite(plain, bytes);
    const double plainTime = Seconds(start);
    start = std::chrono::steady_clock::now();
    double poolTime = 0;
    const bool saved = PoolSave(pub, bytes, &poolTime);
    const double withInserts = Seconds(start);
    std::filesystem::remove(plain);
    std::filesystem::remove(pub);
    if (!wrote || !saved) {
        std::fprintf(stderr, "exchange_ole_pool_bench: the %s failed\n", wrote ? "save" : "plain write");
        return 2;
    }
    // For example, 0.40 s against 0.25 s is 1.6 and exits 0.
    const double ratio = poolTime / plainTime;
    std::printf("fsync'd write of %d MB: %.3f s; save with %d objects of 1 MB: %.3f s; %.2fx "
                "(goal: within 2x); with writing the objects into the pool first: %.3f s\n",
                kObjects, plainTime, kObjects, poolTime, ratio, withInserts);
    return ratio <= 2.0 ? 0 : 1;
}
