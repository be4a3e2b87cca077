// Compiling the catalogue's most descriptions (474), taken from the driver archives, against
// the printing system's own reader opening the same files. Prints both times and exits 1
// when ours is not the faster, 2 when the descriptions cannot be had.
//
//   print_ppd_bench [FOLDER]     FOLDER keeps the fetched files between runs
#include "print/PPDCatalogue.h"
#include "print/PPDParser.h"
#include "print/tests/real/RealPPDs.h"

#include "platform/memory/Memory.h"

#include <cups/ppd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(LC_REAL_PPD_FOLDER);
    std::vector<std::string> uris;
    for (const char* archive : {"openprinting-ppds", "postscript-hp"}) {
        const std::vector<std::string> listed = realppd::ListArchive(archive);
        // An even spread over each archive, half the files from each.
        const std::size_t want = kPPDCatalogueMax / 2;
        for (std::size_t i = 0; i < want && !listed.empty(); ++i)
            uris.push_back(listed[i * listed.size() / want]);
    }
    const std::vector<std::filesystem::path> files = realppd::FetchAll(uris, folder);
    if (files.size() < kPPDCatalogueMax * 9 / 10) {
        std::fprintf(stderr, "print_ppd_bench: only %zu descriptions could be had\n", files.size());
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    double best[2] = {1e30, 1e30};
    int refused[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        refused[0] = refused[1] = 0;
        auto start = Clock::now();
        for (const std::filesystem::path& file : files) {
            HGLOBAL block = 0;
            if (CompilePPD(file.c_str(), &block) == lc::kNoErr)
                lc::IgnoreCode(VMDisposeHandle(block), "measured");
            else
                ++refused[0];
        }
        best[0] = std::min(best[0], std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        for (const std::filesystem::path& file : files) {
            if (ppd_file_t* ppd = ppdOpenFile(file.c_str()))
                ppdClose(ppd);
            else
                ++refused[1];
        }
        best[1] = std::min(best[1], std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("%zu descriptions: ours %.1f ms (%d refused), reference reader %.1f ms (%d refused)\n",
                files.size(), best[0] * 1000, refused[0], best[1] * 1000, refused[1]);
    return best[0] < best[1] ? 0 : 1;
}
