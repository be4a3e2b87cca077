// A message box on an X server (Xvfb): milliseconds from the MessageBoxA call until the box's
// pixels are on the server, over a number of boxes (each then answered with Return). Prints
// the first box's time (it makes its fonts too), then min, median, 90th percentile and max of
// the others. With --limit <ms> it fails (exit 1) when the median
// is above the limit; it answers 77 (skipped) when there is no Xvfb.
#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Paint.h"
#include "platform/win/Presenter.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/Window.h"
#include "platform/win/tests/XvfbSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 3;
constexpr int kBoxes = 40;
constexpr unsigned long kInformationBlue = 0x1E5AC8;  // the information icon's disc

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The colour the server shows on the icon's disc, left of the letter.
unsigned long IconPixelOnServer(Display* display, HWND box)
{
    RECT frame{}, icon{};
    GetWindowRect(box, &frame);
    GetWindowRect(GetWindow(box, GW_CHILD), &icon);
    XImage* image = XGetImage(display, lc::win::PresenterWindowId(box),
                              icon.left + (icon.right - icon.left) / 4 - frame.left,
                              (icon.top + icon.bottom) / 2 - frame.top, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

}  // namespace

int main(int argc, char** argv)
{
    double limit = 0;
    if (argc == 3 && std::strcmp(argv[1], "--limit") == 0)
        limit = std::atof(argv[2]);
    if (!lc::win::testing::XvfbSession::Installed()) {
        std::puts("message box bench: no Xvfb, nothing measured");
        return 77;
    }
    lc::win::testing::XvfbSession x;
    std::string why;
    if (!x.Start(&why) || !lc::win::StartPresenter(x.Display().c_str())) {
        std::printf("message box bench: the X server did not come up: %s\n", why.c_str());
        return 77;
    }
    Display* own = XOpenDisplay(x.Display().c_str());
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClassA(&wc);
    const HWND owner = CreateWindowExA(0, "BenchOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       100, 80, 800, 600, 0, 0, 0, nullptr);
    UpdateWindow(owner);
    lc::win::PresenterFlush();
    lc::win::PresenterSync();

    std::vector<double> times;
    double first = 0;  // the first box also makes its fonts
    bool shown = true;
    for (int i = 0; i < kWarmUp + kBoxes; ++i) {
        const auto start = Clock::now();
        bool measured = false;
        lc::win::SetIdleDriver([&] {
            if (measured)
                return false;
            // The first idle turn comes once the box has painted: send it and wait until the
            // server has it.
            lc::win::PresenterFlush();
            lc::win::PresenterSync();
            const double ms = Ms(Clock::now() - start);
            measured = true;
            if (i >= kWarmUp)
                times.push_back(ms);
            else if (i == 0)
                first = ms;
            if (i == 0 && own)
                shown = IconPixelOnServer(own, GetActiveWindow()) == kInformationBlue;
            lc::win::InjectKey(VK_RETURN, true);
            lc::win::InjectKey(VK_RETURN, false);
            return true;
        });
        const int answer = MessageBoxA(owner,
                                       "The story was placed. 312 lines of text flowed into 4 "
                                       "columns on 2 pages; the last column ends the story.",
                                       "Place", MB_OKCANCEL | MB_ICONINFORMATION);
        if (answer != IDOK) {
            std::printf("message box bench: box %d answered %d, not OK\n", i, answer);
            return 1;
        }
    }
    lc::win::SetIdleDriver({});
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("message box from the call to its pixels on the server: the first %.2f ms; then "
                "(%zu boxes) min %.2f ms, median %.2f ms, 90%% %.2f ms, max %.2f ms\n",
                first, times.size(), times.front(), median, times[times.size() * 9 / 10],
                times.back());
    lc::win::StopPresenter();
    if (own)
        XCloseDisplay(own);
    x.Stop();
    if (!shown) {
        std::puts("message box bench: the server does not show the box's icon");
        return 1;
    }
    if (limit > 0 && median > limit) {
        std::printf("message box bench: the median is above %.0f ms\n", limit);
        return 1;
    }
    return 0;
}
