// The open-publication dialog over a folder of 10,000 files: from the call until its list
// holds every row, then cancelled, headless, against `ls -l` on the same folder (the best of
// five runs each). Exit 1 when the dialog takes more than three times as long, or when the
// list misses a file.
//
//   dialogs_file_list_bench <resource library>
#include "dialogs/FileDialogBase.h"
#include "dialogs/FileDialogFamily.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/win/ListControls.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/tests/BigFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 5;
constexpr double kGoal = 3.0;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialogs_file_list_bench <resource library>\n");
        return 2;
    }
    HMODULE library = 0;
    if (ResLoadModuleFile(argv[1], &library) != lc::kNoErr) {
        std::fprintf(stderr, "%s: not a resource library\n", argv[1]);
        return 2;
    }
    lc::SetResourceModules(library, 0);
    const lc::win::testing::BigFolder folder(kFiles);

    const std::string ls = "ls -l '" + folder.path + "' > /dev/null";
    double lsBest = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        if (std::system(ls.c_str()) != 0) {
            std::fprintf(stderr, "ls -l failed\n");
            return 2;
        }
        lsBest = std::min(lsBest, Milliseconds(Clock::now() - start));
    }

    double dialogBest = 1e9;
    LRESULT rows = 0;
    for (int i = 0; i < kRuns; ++i) {
        OpenDialogRecord record;
        InitOpenDialogRecord(&record);
        std::snprintf(record.spec.path, sizeof record.spec.path, "%s/", folder.path.c_str());
        lc::win::PushModalResponder(lc::win::ModalKind::FileChooser, [&](const lc::win::ModalCall& call) {
            rows = SendDlgItemMessageA(call.owner, lc::win::kFileList, LB_GETCOUNT, 0, 0);
            SendMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
            return LRESULT{0};
        });
        const auto start = Clock::now();
        RunOpenPubFileDialog(&record);
        dialogBest = std::min(dialogBest, Milliseconds(Clock::now() - start));
    }
    std::printf("dialogs_file_list_bench: %d files: open dialog %.1f ms, ls -l %.1f ms (%.2fx, goal %.1fx)\n",
                kFiles, dialogBest, lsBest, dialogBest / lsBest, kGoal);
    // The list holds "..", the folders and the files.
    if (rows != kFiles + 1) {
        std::printf("dialogs_file_list_bench: the list holds %ld rows, not %d\n", static_cast<long>(rows), kFiles + 1);
        return 1;
    }
    if (dialogBest > kGoal * lsBest) {
        std::printf("dialogs_file_list_bench: the goal is missed\n");
        return 1;
    }
    return 0;
}
