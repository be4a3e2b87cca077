// Save As of a large publication in the older forms (6.0 and the plain current layout) beside
// an ordinary Save As of it: the publication of convert_open_bench (500 pages, 10,000 objects
// and 2 MB of text), opened in the current layout.
//
//   convert_saveas_bench [bound [runs]]
//                                the fastest of three (runs) saves of each kind, each ratio
//                                printed; exit 1 when an older form takes more than bound (2)
//                                times the ordinary save, 2 when a step fails
#include "convert/ConvertDriver.h"
#include "convert/SaveAs60.h"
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
    std::fprintf(stderr, "convert_saveas_bench: %s failed: %d\n", what, err);
    std::exit(2);
}

void Check(lc::ErrCode err, const char* what)
{
    if (err != lc::kNoErr)
        Die(what, err);
}

_FILESPEC Spec(const std::string& path, std::uint32_t type)
{
    _FILESPEC spec{};
    Check(VMMakeFileSpec(&spec, path.c_str(), type), "the file spec");
    spec.mark = kFileSpecMark;
    return spec;
}

}  // namespace

int main(int argc, char** argv)
{
    const double bound = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    servicetest::RegisterQuietServices();
    Check(RegisterConvertServices(), "the conversion's registration");
    Check(RegisterStorageCallbacks(), "the storage callbacks");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("convert_saveas_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string old = (folder / "big.lc6").string();

    Old60Options options;
    options.pageCount = 500;
    options.pageRecords = 500;
    options.objectsPerPage = 20;
    options.storyChars = 2 * 1024 * 1024;
    Check(WriteOld60File(options, old.c_str()), "writing the 6.0 file");
    STOREDESC desc;
    Check(InitStoreDesc(&desc, true, true), "the description");
    _FILESPEC from = Spec(old, VMMakeFileType("LC6"));
    HSTORE pub = 0;
    std::uint16_t found = 0;
    Check(FSOpenStore(&from, 0, 1, &desc, &pub, &found), "the open");
    FreeStoreDesc(&desc);

    // The ordinary Save As writes the whole store into a new file; the store then is that
    // file's, so each run takes a new name.
    double ordinaryMs = 1e300;
    for (int run = 0; run < runs; ++run) {
        const std::string path = (folder / ("plain" + std::to_string(run) + ".g65")).string();
        const _FILESPEC to = Spec(path, VMMakeFileType("G65"));
        const auto start = Clock::now();
        Check(FSCopyStoreTo(pub, nullptr, &to, path.c_str()), "the ordinary save as");
        ordinaryMs = std::min(ordinaryMs,
                              std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    int missed = 0;
    for (const OlderForm form : {OlderForm::Variant60, OlderForm::Plain60, OlderForm::PlainCurrent}) {
        const bool current = form == OlderForm::PlainCurrent;
        const char* what = form == OlderForm::Variant60 ? "6.0 with the variant flag"
                           : current                    ? "the plain current layout"
                                                        : "6.0 plain";
        double best = 1e300;
        for (int run = 0; run < runs; ++run) {
            _FILESPEC to = Spec((folder / (form == OlderForm::Variant60 ? "variant.lc6"
                                           : current                    ? "plain.G65"
                                                                        : "plain.lc6"))
                                    .string(),
                                VMMakeFileType(current ? "G65" : "LC6"));
            const auto start = Clock::now();
            Check(current ? WriteSaveAsPlainFile(pub, nullptr, &to)
                          : WriteSaveAs60File(pub, nullptr, form == OlderForm::Variant60, &to),
                  "the save as in an older form");
            best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        const double ratio = best / std::max(ordinaryMs, 0.001);
        std::printf("save as %s %.1f ms, ordinary save as %.1f ms: %.2fx (bound %.2fx)\n", what,
                    best, ordinaryMs, ratio, bound);
        if (ratio > bound)
            ++missed;
    }
    Check(FSCloseStore(pub, 1), "the close");
    if (!std::getenv("CONVERT_BENCH_KEEP"))
        std::filesystem::remove_all(folder);
    return missed == 0 ? 0 : 1;
}
