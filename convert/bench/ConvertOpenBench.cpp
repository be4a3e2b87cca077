// Opening a publication of the 6.0 or the 5.x layout (converted on the way in) beside opening
// the same publication saved in the current layout: 500 pages, 10,000 objects and 2 MB of text.
//
//   convert_open_bench [bound [runs [60|5x]]]
//                                the fastest of three (runs) opens of each, their ratio printed;
//                                exit 1 when the conversion takes more than bound (2) times
//                                the plain open, 2 when a step fails
#include "convert/ConvertDriver.h"
#include "convert/fixture/Old5xFixture.h"
#include "convert/fixture/Old60Fixture.h"

#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const char* what, lc::ErrCode err)
{
    std::fprintf(stderr, "convert_open_bench: %s failed: %d\n", what, err);
    std::exit(2);
}

void Check(lc::ErrCode err, const char* what)
{
    if (err != lc::kNoErr)
        Die(what, err);
}

// Opens the file as File > Open does (a copy, through the conversion when its layout is
// older), answers the store.
HSTORE Open(const std::string& path, std::uint32_t type)
{
    STOREDESC desc;
    Check(InitStoreDesc(&desc, true, true), "the description");
    _FILESPEC spec;
    if (MakeFileSpec(&spec, path.c_str(), type) != 1)
        Die("the file spec", 0);
    HSTORE store = 0;
    std::uint16_t found = 0;
    Check(FSOpenStore(&spec, 0, 1, &desc, &store, &found), "the open");
    FreeStoreDesc(&desc);
    return store;
}

double FastestOpenMs(const std::string& path, std::uint32_t type, int runs)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        HSTORE store = Open(path, type);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        Check(FSCloseStore(store, 1), "the close");
        *CurrentPubChange() = DocumentState{};
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const double bound = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool fiveX = argc > 3 && std::string(argv[3]) == "5x";
    const char* layout = fiveX ? "5.x" : "6.0";
    const std::uint32_t oldType = VMMakeFileType(fiveX ? "LC5" : "LC6");
    servicetest::RegisterQuietServices();
    Check(RegisterConvertServices(), "the conversion's registration");
    Check(RegisterStorageCallbacks(), "the storage callbacks");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("convert_open_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string old = (folder / (fiveX ? "big.lc5" : "big.lc6")).string();
    const std::string current = (folder / "big.g65").string();

    if (fiveX) {
        Old5xOptions options;
        options.pageCount = 500;
        options.objectsPerPage = 20;
        options.storyChars = 2 * 1024 * 1024;
        Check(WriteOld5xFile(options, old.c_str()), "writing the 5.x file");
    } else {
        Old60Options options;
        options.pageCount = 500;
        options.pageRecords = 500;
        options.objectsPerPage = 20;
        options.storyChars = 2 * 1024 * 1024;
        Check(WriteOld60File(options, old.c_str()), "writing the 6.0 file");
    }
    {
        HSTORE converted = Open(old, oldType);
        _FILESPEC file;
        if (MakeFileSpec(&file, current.c_str(), VMMakeFileType("G65")) != 1)
            Die("the saved file's spec", 0);
        Check(FSCopyStoreTo(converted, nullptr, &file, current.c_str()), "saving it");
        Check(FSCloseStore(converted, 1), "the close");
        *CurrentPubChange() = DocumentState{};
    }
    const double convertMs = FastestOpenMs(old, oldType, runs);
    const double plainMs = FastestOpenMs(current, VMMakeFileType("G65"), runs);
    const double ratio = convertMs / std::max(plainMs, 0.001);
    std::printf("open of the %s file %.1f ms, of the same publication in the current layout "
                "%.1f ms: %.2fx (bound %.2fx)\n",
                layout, convertMs, plainMs, ratio, bound);
    if (!std::getenv("CONVERT_BENCH_KEEP"))
        std::filesystem::remove_all(folder);
    return ratio <= bound ? 0 : 1;
}
