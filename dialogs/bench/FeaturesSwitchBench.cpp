// Switching the Print dialog to the printer description with the most options the driver
// archive holds (85 options, 610 KB): the description compiled, the features page's rows built
// with their choices, its constraints applied both ways and the papers they forbid found, as
// the dialog does when the user picks it. Prints the best of nine switches and exits 1 when it
// is 100 ms or more, 2 when the description cannot be had.
//
//   dialogs_features_switch_bench [FOLDER]     FOLDER keeps the fetched file between runs
#include "dialogs/PrintFeaturesPage.h"
#include "print/PPDParser.h"
#include "print/tests/real/RealPPDs.h"

#include "platform/memory/Memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kMostOptions =
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PS/Ricoh-Pro_C7200S_Light_PS.ppd";
constexpr double kGoalMs = 100;

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(LC_REAL_PPD_FOLDER);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / realppd::LocalName(kMostOptions);
    if (!realppd::Fetch(kMostOptions, file)) {
        std::fprintf(stderr, "dialogs_features_switch_bench: %s cannot be had\n", kMostOptions);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    std::size_t options = 0, forbidden = 0;
    for (int round = 0; round < 9; ++round) {
        const auto start = Clock::now();
        HGLOBAL block = 0;
        if (CompilePPD(file.c_str(), &block) != lc::kNoErr) {
            std::fprintf(stderr, "dialogs_features_switch_bench: the description does not compile\n");
            return 2;
        }
        void* data = nullptr;
        if (VMLockHandle(block, &data) != lc::kNoErr) {
            lc::IgnoreCode(VMDisposeHandle(block), "the run ends");
            return 2;
        }
        const PPDView ppd{static_cast<const std::uint8_t*>(data), VMGetHandleSize(block)};
        std::vector<FeatureRow> rows = BuildFeatureRows(ppd, {});
        ApplyFeatureConstraints(ppd, &rows, -1);
        std::vector<FEATURESEL> chosen(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const FeatureRow& row = rows[i];
            std::snprintf(chosen[i].keyword, sizeof chosen[i].keyword, "%s", row.keyword.c_str());
            const std::string& name = row.names.empty() ? std::string() : row.names[static_cast<std::size_t>(row.selected)];
            std::snprintf(chosen[i].choice, sizeof chosen[i].choice, "%s", name.c_str());
        }
        forbidden = ForbiddenPageSizes(ppd, chosen).size();
        options = rows.size();
        lc::IgnoreCode(VMUnlockHandle(block), "measured");
        lc::IgnoreCode(VMDisposeHandle(block), "measured");
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("%zu options (%zu papers forbidden): a switch takes %.1f ms (goal under %.0f ms)\n",
                options, forbidden, best, kGoalMs);
    return best < kGoalMs ? 0 : 1;
}
