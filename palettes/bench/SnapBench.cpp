// One mouse move of a caption drag among 20 palette windows: the frames of the visible
// palettes read and the outline snapped to them and to the work area, as the drag loop does at
// each move. Prints the mean and the slowest move; exits 1 when a move takes 16 ms or more
// (one frame at 60 Hz).
#include "palettes/PaletteManager.h"
#include "palettes/ToolboxWindow.h"

#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

int main()
{
    lc::win::ResetWindowManager();
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = &DefWindowProcA;
    frameClass.lpszClassName = "lcSnapBenchMain";
    RegisterClassA(&frameClass);
    const HWND main = CreateWindowExA(0, "lcSnapBenchMain", "main",
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600, 1200, 0, 0, 0,
                                      nullptr);
    PaletteHost host;
    host.mainWindow = main;
    PaletteManager* m = CreatePaletteManager(host);
    m->Settings() = PaletteSettings{};
    if (!main || m->CreatePalettes() != 0) {
        std::fprintf(stderr, "palettes_snap_bench: the palettes cannot be made\n");
        return 1;
    }
    m->ShowPalettesAfterStartup();
    // Twenty palette windows: the toolbox, the control palette and groups up to twenty.
    while (m->SnapFrames(nullptr).size() < 20) {
        PaletteGroupWindow* group = m->NewPaletteGroup();
        if (!group)
            return 1;
        const LONG i = static_cast<LONG>(m->GroupsInUse().size());
        group->SetFrame(RECT{100 + (i % 6) * 230, 80 + (i / 6) * 140, 308 + (i % 6) * 230,
                             196 + (i / 6) * 140});
        group->Show(true);
    }
    PaletteWindow* dragged = m->GroupsInUse()[0];
    const RECT frame = dragged->ScreenFrame();
    const RECT area = m->ScreenWorkArea();
    constexpr int kMoves = 20000;
    double worst = 0;
    double total = 0;
    long snapped = 0;
    for (int i = 0; i < kMoves; ++i) {
        const POINT cursor{200 + (i * 7) % 1300, 100 + (i * 3) % 900};
        const auto start = std::chrono::steady_clock::now();
        const std::vector<RECT> frames = m->SnapFrames(dragged);
        const RECT outline{cursor.x, cursor.y, cursor.x + frame.right - frame.left,
                           cursor.y + frame.bottom - frame.top};
        const PaletteSnap snap = ComputePaletteSnap(outline, area, frames, false, cursor);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        snapped += snap.kind != 0;
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf("palettes_snap_bench: %zu palette windows, %d moves (%ld snapped): mean %.4f ms, "
                "slowest %.4f ms per move (goal under 16 ms)\n",
                m->SnapFrames(nullptr).size(), kMoves, snapped, total / kMoves, worst);
    DestroyPaletteManager();
    return worst < 16.0 ? 0 : 1;
}
