// Presenting under Xvfb: milliseconds per full-window frame at 2560 x 1440 with and without
// shared memory, and the time from a key event sent to the window until the pixels its
// handler drew are on the server. Prints its numbers; needs /usr/bin/Xvfb.
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Presenter.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowSurfaceInternal.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Starts Xvfb as a child that picks a free display and writes its number to a pipe. Answers the
// child's pid with ":<number>" in *name, or -1 when the pipe or the fork failed or no number came.
pid_t StartXvfb(std::string* name)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // The write end stays open across execl, so the server can be told its descriptor number.
        const std::string fd = std::to_string(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2600x1500x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit skips the parent's exit handlers and stdio
        // buffers, which fork copied; the pipe then closes and the parent reads its end.
        _exit(127);
    }
    // While the parent held its own write end, read would never report the end of the pipe after
    // the child died.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    // Each byte is waited for at most 5 seconds. The bytes '9', '9', newline give the name ":99".
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    *name = ":" + number;
    return number.empty() ? -1 : pid;
}

// Counts the WM_KEYDOWN messages handled. It sets the paint colour and tells the loop in main that
// its key has arrived.
int g_keys = 0;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN) {
        ++g_keys;
        RECT r{10, 10, 40, 40};
        InvalidateRect(hwnd, &r, FALSE);
        // Paints within this call instead of waiting for a later WM_PAINT, so the pixels are drawn
        // by the time the key's dispatch returns.
        UpdateWindow(hwnd);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The red part moves by 40 modulo 256 with each key (the 6th gives 240, the 7th 280 - 256
        // = 24), so each key really changes the pixels.
        HBRUSH brush = CreateSolidBrush(RGB(g_keys * 40 % 256, 80, 160));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Average time of one full frame. The whole window is marked as damaged without being painted, so
// the figure covers presenting and not drawing. The sync in each round keeps frames from piling up
// unmeasured.
double FrameMs(HWND top, int frames)
{
    pixman_region32_t all;
    pixman_region32_init_rect(&all, 0, 0, 2560, 1440);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        lc::win::NoteSurfaceDamage(top, &all);
        lc::win::PresenterFlush();
        lc::win::PresenterSync();
    }
    pixman_region32_fini(&all);
    return Ms(Clock::now() - start) / frames;
}

}  // namespace

int main()
{
    std::string name;
    const pid_t server = StartXvfb(&name);
    if (server < 0 || !lc::win::StartPresenter(name.c_str())) {
        std::puts("presenter bench: no Xvfb, nothing measured");
        return 0;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchWindow";
    RegisterClassA(&wc);
    const HWND top = CreateWindowExA(0, "BenchWindow", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 2560,
                                     1440, 0, 0, 0, nullptr);
    UpdateWindow(top);
    SetActiveWindow(top);
    SetFocus(top);
    lc::win::PresenterFlush();
    lc::win::PresenterSync();

    // When shared memory is absent, the first figure is labelled so, as it does not measure that
    // path.
    const bool shm = lc::win::PresenterUsesSharedMemory();
    std::printf("2560x1440 full frame, shared memory%s: %.2f ms\n", shm ? "" : " (absent)",
                FrameMs(top, 30));
    lc::win::SetPresenterSharedMemory(false);
    std::printf("2560x1440 full frame, plain image puts: %.2f ms\n", FrameMs(top, 30));
    // Switched back on so that the key timing below does not run with the plain puts forced above.
    lc::win::SetPresenterSharedMemory(true);

    // Key to screen: another client sends the key; the loop takes it, the handler paints,
    // and the damage reaches the server.
    Display* sender = XOpenDisplay(name.c_str());
    std::vector<double> latencies;
    for (int i = 0; i < 50 && sender; ++i) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = sender;
        event.xkey.window = lc::win::PresenterWindowId(top);
        event.xkey.root = DefaultRootWindow(sender);
        // The keysyms of Latin-1 characters equal their character codes, so 'a' serves as one.
        event.xkey.keycode = XKeysymToKeycode(sender, 'a');
        event.xkey.same_screen = True;
        // Read before the key is sent; the loop below ends when Proc has raised the count past it.
        const int before = g_keys;
        const auto start = Clock::now();
        XSendEvent(sender, event.xkey.window, True, KeyPressMask, &event);
        XFlush(sender);
        MSG msg;
        // Polls without sleeping, so no wake-up delay of a blocking wait enters the latency.
        while (g_keys == before) {
            if (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        lc::win::PresenterFlush();
        lc::win::PresenterSync();
        latencies.push_back(Ms(Clock::now() - start));
        // The release goes out after the time is taken. The loop below then clears what is queued,
        // such as the WM_CHAR that TranslateMessage posted, before the next round.
        event.xkey.type = KeyRelease;
        XSendEvent(sender, event.xkey.window, True, KeyReleaseMask, &event);
        XFlush(sender);
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    if (!latencies.empty()) {
        // With 50 samples the median printed is the one at index 25, the upper of the two middle
        // ones.
        std::sort(latencies.begin(), latencies.end());
        std::printf("key to screen: median %.3f ms, worst %.3f ms (%zu keys)\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size());
    }
    if (sender)
        XCloseDisplay(sender);
    // The presenter closes down while its server is still running; waitpid then reaps the child.
    lc::win::StopPresenter();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
}
