// The presenter on a real X server: each test starts its own Xvfb (skipped when there is
// none), shows windows on it, and checks what the server has against the window manager.
#include "platform/win/GlobalMemory.h"
#include "platform/win/Menu.h"
#include "platform/win/Presenter.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/WindowSurfaceInternal.h"
#include "platform/win/tests/WmTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/win/Gdi.h"
#include "platform/win/Region.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace lc::win::testing {
namespace {

// Drives the presenter from two sides: windows are made with Win32-style calls, and a second X
// connection, m_display, reads back what the server holds or sends it events. For a PresenterTest,
// the fixture starts a server, opens that connection and then starts the presenter on the same
// display; teardown goes the other way round. Input that reaches a window is recorded in Log(),
// which the tests clear before they provoke something and search afterwards. The presenter reads
// the display while messages are pumped, so waiting is done with PumpUntil. The headless and input
// method tests need no server.
constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// An Xvfb of our own on a free display number, killed at the end.
class Server {
public:
    // Xvfb picks the display number itself and writes it, ended by a newline, to the descriptor
    // named by -displayfd once it is ready. Reading it through a pipe gives both the name and the
    // moment clients may connect: the bytes "99" and a newline give ":99".
    bool Start()
    {
        int fds[2];
        if (access(kXvfb, X_OK) != 0 || pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            // Only the read end is closed in the child. The write end has to stay open across
            // execl, because its number is passed on the command line.
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            // The depth of 24 gives eight bits per colour channel, which the comparisons masked
            // with 0xFFFFFF rely on.
            execl(kXvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp", "-nolisten", "unix", static_cast<char*>(nullptr));
            // Reached only when execl failed. _exit skips the exit handlers and the buffered
            // output copied from the test process; the pipe closes with the child, so the parent
            // reads end of file and returns false.
            _exit(127);
        }
        // The parent's copy of the write end has to go, or the death of the server would not show
        // as end of file and the loop below would sit out its timeout.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // Each byte has up to five seconds to arrive. A timeout, end of file and the newline all
        // end the loop alike, so it is the empty number that marks a server that said nothing.
        while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        // A failed fork (-1) ends here too. A child that started but stayed silent keeps its
        // m_pid, so Kill can still end it.
        if (m_pid <= 0 || number.empty())
            return false;
        m_name = ":" + number;
        return true;
    }
    // May be called repeatedly: m_pid goes back to -1 once the child is reaped, so TearDown and
    // the destructor do not signal a process id that may since belong to something else. Because
    // of waitpid the server is gone when this returns.
    void Kill()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~Server() { Kill(); }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// Runs a program to its end; its exit status.
int RunProgram(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // execv wants a null-terminated array of non-const pointers. They point into args, of
        // which the child has its own copy after fork.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and gives -1, so a caller's check for 0 fails
    // as it does for the 127 of a failed execv.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fills the client area and draws a diagonal across it, so that a picture shown shifted or cropped
// differs from the surface. A child is filled with a fixed blue, a top-level window with the
// colour kept in its GWLP_USERDATA, which a test can change between paints. WM_PAINT ends here and
// does not reach RecordingProc.
LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        const COLORREF colour =
            GetParent(hwnd) ? RGB(0x20, 0x90, 0xE0) : static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, client.right, client.bottom);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return RecordingProc(hwnd, message, wParam, lParam);
}

class PresenterTest : public WmTest {
protected:
    void SetUp() override
    {
        // GoogleTest runs TearDown even after a skip or a failed assertion in SetUp, so TearDown
        // has to cope with a null m_display and a server that never started.
        if (access(kXvfb, X_OK) != 0)
            GTEST_SKIP() << "no Xvfb on this machine (" << kXvfb << ")";
        WmTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintingProc;
        wc.lpszClassName = "PresenterPainted";
        ASSERT_NE(RegisterClassA(&wc), 0);
        ASSERT_TRUE(m_server.Start()) << "Xvfb did not start";
        // A connection apart from the presenter's own, so that the tests see the server's state
        // and not the presenter's idea of it.
        m_display = XOpenDisplay(m_server.Name().c_str());
        ASSERT_NE(m_display, nullptr);
        ASSERT_TRUE(StartPresenter(m_server.Name().c_str()));
    }
    void TearDown() override
    {
        // The presenter stops while its server is still alive; killing the server first would look
        // to it like a lost display.
        StopPresenter();
        // PlainImagePutsWhenSharedMemoryIsOff turns this off, and the next test has to start with
        // it on.
        SetPresenterSharedMemory(true);
        // Null when SetUp stopped early, or when LostDisplayEndsTheLoop has already closed the
        // connection.
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
        m_server.Kill();
        WmTest::TearDown();
    }

    // A captioned top-level window at (100, 80), 320 x 240, with a child at (20, 30).
    HWND MakeShown(const char* title)
    {
        const HWND top = CreateWindowExA(0, "PresenterPainted", title, WS_OVERLAPPEDWINDOW,
                                         100, 80, 320, 240, 0, 0, 0, nullptr);
        // Set while the window is still hidden, because PaintingProc takes the fill colour from
        // here at the first paint.
        SetWindowLongPtrA(top, GWLP_USERDATA, RGB(0xF0, 0xE0, 0x10));
        // For a child window the menu argument carries its id; the tests find this one with
        // GetDlgItem(top, 1).
        CreateWindowExA(0, "PresenterPainted", "child", WS_CHILD | WS_VISIBLE, 20, 30, 100, 60,
                        top, static_cast<HMENU>(1), 0, nullptr);
        ShowWindow(top, 5);
        UpdateWindow(top);
        Pump();
        SetActiveWindow(top);
        SetFocus(top);
        Pump();
        // Flushed after the second Pump, so that anything drawn on activation has also been handed
        // over before a caller compares pixels.
        PresenterFlush();
        return top;
    }

    // Pumps messages (the presenter reads the display as it goes) until `done` or 3 s.
    template <typename Done>
    static bool PumpUntil(Done done)
    {
        // The condition is asked after each Pump, so it may depend on messages just dispatched.
        // The short sleep between rounds leaves the processor to the server and to helper
        // programs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Pixels of the X window that differ from its surface (after the server caught up).
    int DifferingPixels(HWND top)
    {
        cairo_surface_t* surface = WindowSurface(top);
        // cairo may hold drawing back, so it has to be flushed before its pixel memory is read
        // directly.
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        // cairo gives the stride in bytes; divided by four it counts 32-bit pixels, the unit in
        // which rows are indexed below.
        const int stride = cairo_image_surface_get_stride(surface) / 4;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, PresenterWindowId(top), 0, 0,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        // Without an image the whole area counts as differing, so a failed read does not pass for
        // a match.
        if (!image)
            return width * height;
        // Only the low 24 bits are compared, as the top byte carries no colour: 0xFF2090E0 and
        // 0x002090E0 count as equal.
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) != (pixels[y * stride + x] & 0xFFFFFF))
                    ++differing;
        XDestroyImage(image);
        return differing;
    }

    Server m_server;
    Display* m_display = nullptr;
};

TEST(PresenterHeadless, NoDisplayStaysHeadless)
{
    EXPECT_FALSE(StartPresenter(":65000"));
    EXPECT_FALSE(IsPresenting());
    EXPECT_EQ(PresenterWindowId(1), 0u);
    // The headless wait still gives up when nothing more can come.
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
}

// An input method's commit, delivered as the presenter does for a window with the focus
// inside it (no display needed).
class ImeCommitTest : public WmTest {};

TEST_F(ImeCommitTest, StringsComeAsAReportBlockAndCharactersWhenNotTaken)
{
    // How the focus window answers the report: Takes reads the block and returns 1, Declines
    // leaves the message to the default handling, and the last one takes it but omits
    // GlobalUnlock.
    enum Receiver { Takes, Declines, TakesLeavingItLocked };
    struct Case {
        const char* name;
        const char* utf8;
        Receiver receiver;
        bool reported;  // a WM_IME_REPORT came
        bool characters;  // the WM_IME_CHAR messages came
    };
    // Text of two or more characters is offered as one report first and falls back to a
    // WM_IME_CHAR per character when that is declined. A single character skips the report.
    const Case cases[] = {
        {"a word the window takes", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", Takes, true, false},
        {"a word the window leaves", "\xED\x95\x9C\xEA\xB5\xAD", Declines, true, true},
        {"mixed text, block left locked", "a\xED\x95\x9C", TakesLeavingItLocked, true, false},
        {"one character", "\xED\x95\x9C", Takes, false, true},
    };
    const HWND top = MakeTop(0, 0, 200, 100);
    const HWND child = MakeChild(top, 10, 10, 50, 20);
    SetActiveWindow(top);
    SetFocus(child);
    Pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        if (Utf8ToCodePage(c.utf8, GetSystemCodePage(), &bytes) != kNoErr)
            GTEST_SKIP() << "the system code page has no Korean";
        std::string reportedText;
        // Returning true means the message is handled, with its reply in *result. The lambda
        // refers to c and reportedText, which live for one round only, so the hook is cleared
        // before the round ends.
        Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_IME_REPORT || wParam != IR_STRING || c.receiver == Declines)
                return false;
            const HGLOBAL block = static_cast<HGLOBAL>(lParam);
            const char* text = static_cast<const char*>(GlobalLock(block));
            // The length is bounded by the block's size, so a missing terminator cannot lead the
            // read past its end.
            if (text)
                reportedText.assign(text, strnlen(text, GlobalSize(block)));
            if (c.receiver != TakesLeavingItLocked)
                GlobalUnlock(block);
            *result = 1;
            return true;
        };
        const std::size_t blocks = GlobalBlockCount();
        Log().seen.clear();
        // Delivered to the top-level window although the focus is in its child; the loop below
        // expects each recorded message at the child.
        DeliverImeText(top, c.utf8);
        Pump();
        Log().hook = {};
        EXPECT_EQ(GlobalBlockCount(), blocks);  // freed after the call, whatever the receiver did
        std::vector<WPARAM> characters;
        bool reported = false;
        for (const Seen& s : Log().seen) {
            EXPECT_EQ(s.hwnd, child);
            if (s.message == WM_IME_REPORT) {
                reported = true;
                EXPECT_TRUE(characters.empty());  // the report comes first
            }
            if (s.message == WM_IME_CHAR)
                characters.push_back(s.wParam);
        }
        EXPECT_EQ(reported, c.reported);
        // When the report is declined the hook copies nothing, so there is text to compare only
        // when it was taken.
        if (c.reported && c.receiver != Declines) {
            EXPECT_EQ(reportedText, bytes);
        }
        if (c.characters) {
            std::vector<WPARAM> expected;
            // Rebuilds the wParam expected for each character. A byte below 0x80 stands alone, so
            // 0x61 stays 0x61; a higher one is a lead byte and takes the next byte as its low
            // half, so 0xB0 0xA1 becomes 0xB0A1 and i moves on by two.
            for (size_t i = 0; i < bytes.size(); ++i) {
                WPARAM code = static_cast<unsigned char>(bytes[i]);
                if (code >= 0x80)
                    code = (code << 8) | static_cast<unsigned char>(bytes[++i]);
                expected.push_back(code);
            }
            EXPECT_EQ(characters, expected);
        } else {
            EXPECT_TRUE(characters.empty());
        }
    }
}

TEST_F(PresenterTest, WindowHasTitleSizeAndTheSurfacePixels)
{
    std::string title;
    // CreateWindowExA takes the title in the system code page, while _NET_WM_NAME holds UTF-8, so
    // the check below covers the conversion back as well.
    ASSERT_EQ(Utf8ToCodePage("Pages \xED\x8E\xB8\xEC\xA7\x91", GetSystemCodePage(), &title), kNoErr);
    const HWND top = MakeShown(title.c_str());
    const auto id = PresenterWindowId(top);
    ASSERT_NE(id, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(m_display, id, &attributes));
    // The X window has the full outer size given to CreateWindowExA, caption and borders included,
    // not just the client area.
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 240);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_FALSE(attributes.override_redirect);

    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length of 256 counts 32-bit units, so up to 1024 bytes of title are read. The server
    // library allocates data, which is why it is released with XFree.
    ASSERT_EQ(XGetWindowProperty(m_display, id, XInternAtom(m_display, "_NET_WM_NAME", False), 0,
                                 256, False, AnyPropertyType, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Pages \xED\x8E\xB8\xEC\xA7\x91");
    XFree(data);

    EXPECT_EQ(DifferingPixels(top), 0);

    // A later change sends its damage; a move and a title change follow the calls.
    SetWindowLongPtrA(top, GWLP_USERDATA, RGB(0x10, 0x30, 0x50));
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    MoveWindow(top, 200, 150, 400, 300, TRUE);
    SetWindowTextA(top, "renamed");
    Pump();
    PresenterFlush();
    EXPECT_EQ(DifferingPixels(top), 0);
    ASSERT_TRUE(XGetWindowAttributes(m_display, id, &attributes));
    // X gives the position relative to the parent window; on this server without a window manager
    // that is the root, so x is the screen position.
    EXPECT_EQ(attributes.x, 200);
    EXPECT_EQ(attributes.width, 400);
    char* name = nullptr;
    // XFetchName reads the older WM_NAME property, so between them the two title checks cover both
    // names.
    ASSERT_TRUE(XFetchName(m_display, id, &name));
    EXPECT_STREQ(name, "renamed");
    XFree(name);

    // 0 is SW_HIDE. Hiding unmaps the X window but does not destroy it: the same id still answers
    // below.
    ShowWindow(top, 0);
    PresenterFlush();
    XSync(m_display, False);
    ASSERT_TRUE(XGetWindowAttributes(m_display, id, &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);
}

TEST_F(PresenterTest, PlainImagePutsWhenSharedMemoryIsOff)
{
    // Switched off before the window is made, so that its very first picture already goes the
    // plain way.
    SetPresenterSharedMemory(false);
    const HWND top = MakeShown("plain");
    EXPECT_EQ(DifferingPixels(top), 0);
}

TEST_F(PresenterTest, PopupsWithoutCaptionAreOverrideRedirect)
{
    // With override redirect a window manager neither frames nor moves the window, so a drop-down
    // list stays where the program put it. WS_VISIBLE shows it at creation, without ShowWindow.
    const HWND popup = CreateWindowExA(0, "PresenterPainted", "list", WS_POPUP | WS_BORDER | WS_VISIBLE,
                                       10, 10, 80, 120, 0, 0, 0, nullptr);
    Pump();
    PresenterFlush();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(m_display, PresenterWindowId(popup), &attributes));
    EXPECT_TRUE(attributes.override_redirect);
}

TEST_F(PresenterTest, KeysAndClicksFromTheDisplayArrive)
{
    if (access(kXdotool, X_OK) != 0)
        GTEST_SKIP() << "no xdotool";
    const HWND top = MakeShown("input");
    const std::string id = std::to_string(PresenterWindowId(top));
    Log().seen.clear();
    // xdotool finds the server through DISPLAY, which it inherits across the fork in RunProgram.
    setenv("DISPLAY", m_server.Name().c_str(), 1);
    ASSERT_EQ(RunProgram({kXdotool, "key", "--window", id, "a"}), 0);
    const auto saw = [](UINT message, WPARAM wParam) {
        for (const Seen& s : Log().seen)
            if (s.message == message && s.wParam == wParam)
                return true;
        return false;
    };
    // One key press has to give both the virtual key, which is the capital letter, and the
    // translated character, which is lower case.
    EXPECT_TRUE(PumpUntil([&] { return saw(WM_KEYDOWN, 'A') && saw(WM_CHAR, 'a'); }));

    const HWND child = GetDlgItem(top, 1);
    POINT inChild{7, 9};
    ClientToScreen(child, &inChild);
    RECT rect;
    GetWindowRect(top, &rect);
    // With --window the pointer position is relative to that window's corner, hence the
    // subtraction of the window's screen origin.
    ASSERT_EQ(RunProgram({kXdotool, "mousemove", "--window", id, std::to_string(inChild.x - rect.left),
                   std::to_string(inChild.y - rect.top), "click", "1"}),
              0);
    // Stays zero when no click arrives, so the two checks on it fail as well.
    Seen down{};
    EXPECT_TRUE(PumpUntil([&] {
        for (const Seen& s : Log().seen)
            if (s.message == WM_LBUTTONDOWN) {
                down = s;
                return true;
            }
        return false;
    }));
    EXPECT_EQ(down.hwnd, child);
    EXPECT_EQ(down.lParam, MAKELPARAM(7, 9));
}

// A key pressed in one window and let go after that window is gone (Alt+U closing a dialog)
// ends its hold all the same: the release reaches the window that has the focus now, and the
// key reads as up, so that a Ctrl+S typed next is not taken for Ctrl+Alt+S.
TEST_F(PresenterTest, AKeyLetGoAfterItsWindowWentIsUpAgain)
{
    const HWND top = MakeShown("main");
    const HWND dialog = MakeShown("dialog");
    const ::Window gone = PresenterWindowId(dialog);
    // The events are built by hand rather than typed, so that the test decides where the release
    // falls relative to DestroyWindow.
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = m_display;
    event.xkey.window = gone;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.keycode = XKeysymToKeycode(m_display, XK_Alt_L);
    event.xkey.same_screen = True;
    XSendEvent(m_display, gone, True, KeyPressMask, &event);
    XSync(m_display, False);
    // The high bit of the key state means held. This has to be seen first, or the later check that
    // Alt is up would prove nothing.
    ASSERT_TRUE(PumpUntil([] { return (GetKeyState(VK_MENU) & 0x8000) != 0; }));

    // The release is on its way while the dialog goes.
    event.xkey.type = KeyRelease;
    // The state field of an X key event describes the modifiers just before it, so Alt is still
    // set in its own release.
    event.xkey.state = Mod1Mask;
    XSendEvent(m_display, gone, True, KeyReleaseMask, &event);
    XSync(m_display, False);
    // Nothing is pumped between sending the release and this call, so the presenter meets the
    // event only after its window has gone.
    DestroyWindow(dialog);
    SetActiveWindow(top);
    SetFocus(top);
    Log().seen.clear();
    EXPECT_TRUE(PumpUntil([] { return (GetKeyState(VK_MENU) & 0x8000) == 0; }))
        << "Alt still reads as held";
    EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
    bool released = false;
    for (const Seen& s : Log().seen)
        released = released || (s.hwnd == top && s.message == WM_SYSKEYUP && s.wParam == VK_MENU);
    EXPECT_TRUE(released) << "the focus window saw no release of Alt";
}

// Drawing through GetDC outside any paint (a live preview, a control's feedback) reaches the
// display on the loop's next turn, whichever drawing call put the pixels there.
TEST_F(PresenterTest, DrawingOutsidePaintReachesTheDisplay)
{
    const HWND top = MakeShown("drawn");
    const HWND child = GetDlgItem(top, 1);
    const COLORREF colour = RGB(0xC0, 0x20, 0x60);
    const RECT area{10, 12, 40, 32};  // client coordinates of the child
    struct Case {
        const char* name;
        void (*draw)(HDC dc, const RECT& area, COLORREF colour);
    };
    const Case cases[] = {
        {"FillRect",
         [](HDC dc, const RECT& r, COLORREF c) {
             HBRUSH brush = CreateSolidBrush(c);
             FillRect(dc, &r, brush);
             DeleteObject(brush);
         }},
        {"BitBlt from a memory bitmap",
         [](HDC dc, const RECT& r, COLORREF c) {
             const int w = r.right - r.left;
             const int h = r.bottom - r.top;
             HDC memory = CreateCompatibleDC(dc);
             HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
             HGDIOBJ old = SelectObject(memory, bitmap);
             HBRUSH brush = CreateSolidBrush(c);
             const RECT all{0, 0, w, h};
             FillRect(memory, &all, brush);
             DeleteObject(brush);
             BitBlt(dc, r.left, r.top, w, h, memory, 0, 0, SRCCOPY);
             // A bitmap cannot be deleted properly while it is selected into a context, so the
             // former one goes back first.
             SelectObject(memory, old);
             DeleteObject(bitmap);
             DeleteDC(memory);
         }},
        {"StretchDIBits",
         [](HDC dc, const RECT& r, COLORREF c) {
             BITMAPINFO info{};
             info.bmiHeader.biSize = sizeof info.bmiHeader;
             info.bmiHeader.biWidth = 1;
             info.bmiHeader.biHeight = 1;
             info.bmiHeader.biPlanes = 1;
             info.bmiHeader.biBitCount = 32;
             info.bmiHeader.biCompression = BI_RGB;
             // A 32-bit BI_RGB pixel has blue in its lowest byte, whereas a COLORREF has red
             // there: RGB(0xC0, 0x20, 0x60) is 0x006020C0 as a COLORREF and 0x00C02060 here. This
             // single pixel is stretched over the whole area.
             const std::uint32_t pixel = (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                                         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
             StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 1, 1, &pixel,
                           &info, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"FillRgn",
         [](HDC dc, const RECT& r, COLORREF c) {
             HRGN region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
             HBRUSH brush = CreateSolidBrush(c);
             FillRgn(dc, region, brush);
             DeleteObject(brush);
             DeleteObject(region);
         }},
    };
    // The middle of the area, (25, 22) in the child, is taken to the screen and then to the
    // top-level window's corner, from which XGetImage counts.
    POINT inside{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ClientToScreen(child, &inside);
    RECT window{};
    GetWindowRect(top, &window);
    const int x = inside.x - window.left;
    const int y = inside.y - window.top;
    const unsigned long wanted = (static_cast<unsigned long>(GetRValue(colour)) << 16) |
                                 (static_cast<unsigned long>(GetGValue(colour)) << 8) | GetBValue(colour);
    const auto shownPixel = [&] {
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, PresenterWindowId(top), x, y, 1, 1, AllPlanes, ZPixmap);
        // This value lies outside the 24-bit range, so a failed read never equals the wanted
        // colour.
        if (!image)
            return 0xFFFFFFFFUL;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    };
    for (const Case& c : cases) {
        // Painted over first, so that each case starts from the child's own colour.
        InvalidateRect(child, nullptr, TRUE);
        UpdateWindow(child);
        PresenterFlush();
        ASSERT_NE(shownPixel(), wanted) << c.name;
        HDC dc = GetDC(child);
        ASSERT_NE(dc, 0u) << c.name;
        c.draw(dc, area, colour);
        ReleaseDC(child, dc);
        // PresenterFlush is deliberately absent here: pumping alone has to bring the pixels to the
        // display.
        EXPECT_TRUE(PumpUntil([&] { return shownPixel() == wanted; })) << c.name;
        EXPECT_EQ(DifferingPixels(top), 0) << c.name;
    }
}

// The window manager's close button, as it arrives from another client: a close command for
// an enabled window, nothing for a disabled one (the owner of a modal dialog).
TEST_F(PresenterTest, WindowManagerCloseSendsTheCloseCommand)
{
    const HWND top = MakeShown("closing");
    const ::Window id = PresenterWindowId(top);
    const auto sendDelete = [&] {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events it selected. A failed ASSERT leaves only this lambda, not the
        // test.
        ASSERT_NE(XSendEvent(m_display, id, False, NoEventMask, &event), 0);
        XSync(m_display, False);
    };
    // The low four bits of a WM_SYSCOMMAND's wParam are for the system's own use and are masked
    // off, so 0xF063 counts as SC_CLOSE (0xF060). For other messages wParam is not looked at.
    const auto count = [](UINT message, WPARAM wParam) {
        int n = 0;
        for (const Seen& s : Log().seen)
            if (s.message == message && (message != WM_SYSCOMMAND || (s.wParam & 0xFFF0) == wParam))
                ++n;
        return n;
    };
    EnableWindow(top, FALSE);
    Log().seen.clear();
    sendDelete();
    // Events are handled in order: once the second request (to the enabled window) has
    // arrived, the first was seen and dropped.
    EnableWindow(top, TRUE);
    sendDelete();
    EXPECT_TRUE(PumpUntil([&] { return count(WM_CLOSE, 0) > 0; }));
    EXPECT_EQ(count(WM_SYSCOMMAND, SC_CLOSE), 1);
    EXPECT_EQ(count(WM_CLOSE, 0), 1);
    EXPECT_FALSE(IsWindow(top));  // the default close destroys it
}

TEST_F(PresenterTest, TimersFollowRealTime)
{
    const HWND top = MakeShown("timer");
    SetTimer(top, 7, 60, nullptr);
    const auto start = std::chrono::steady_clock::now();
    MSG msg;
    do
        ASSERT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
    while (msg.message != WM_TIMER);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound lets the 60 ms timer come up to 10 ms early; the upper one leaves room for a
    // busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST_F(PresenterTest, LostDisplayEndsTheLoop)
{
    MakeShown("lost");
    // Closed while the server still lives, because Xlib by default ends the whole process when it
    // uses a connection that has broken.
    XCloseDisplay(m_display);
    m_display = nullptr;
    // GetMessageA blocks this thread, so the kill has to come from another one; the delay gives
    // the loop time to settle into its wait.
    std::thread killer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_server.Kill();
    });
    MSG msg;
    const auto start = std::chrono::steady_clock::now();
    BOOL got = TRUE;
    // Both 0 for WM_QUIT and -1 for an error end this loop, which is why got is compared with
    // FALSE afterwards.
    while ((got = GetMessageA(&msg, 0, 0, 0)) == TRUE)
        DispatchMessageA(&msg);
    // A thread still joinable when destroyed would terminate the process, and TearDown must not
    // call Kill while the other thread may be in it.
    killer.join();
    EXPECT_EQ(got, FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(IsPresenting());
}

}  // namespace
}  // namespace lc::win::testing
