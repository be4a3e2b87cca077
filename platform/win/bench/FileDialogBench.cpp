// The file dialog over a folder of 10,000 files: from the call until its list holds every
// row, then cancelled, headless (a responder reads the count and cancels). Compare with
// `ls -l` on the same folder.
#include "platform/win/CommonDialogs.h"

#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/tests/BigFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kFiles = 10000;

void BM_ListTenThousandFiles(benchmark::State& state)
{
    static const lc::win::testing::BigFolder folder(kFiles);
    char buffer[260] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Publications\0*.g65\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrInitialDir = folder.path.c_str();
    ofn.Flags = OFN_NOCHANGEDIR;
    LRESULT rows = 0;
    for (auto _ : state) {
        lc::win::ResetModalResponders();
        lc::win::PushModalResponder(lc::win::ModalKind::FileChooser,
                                    [&](const lc::win::ModalCall& call) {
                                        rows = SendDlgItemMessageA(call.owner, lc::win::kFileList,
                                                                   LB_GETCOUNT, 0, 0);
                                        SendMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
                                        return LRESULT{0};
                                    });
        benchmark::DoNotOptimize(GetOpenFileNameA(&ofn));
    }
    if (rows != kFiles + 1)
        state.SkipWithError("the list does not hold every file");
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListTenThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
