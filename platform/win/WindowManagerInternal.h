// The window manager's state, shared by the files of the window side of platform/win:
// classes, windows, the message queue, timers, the clock, and input. One per process, a part
// of the process state (ProcessStateInternal.h).
#pragma once

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Clock.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include <cairo.h>
#include <pixman.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lc::win {

struct WindowClass {
    ATOM atom = 0;
    std::string name;  // as registered; looked up case-insensitively
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    int windowCount = 0;
};

// A region that owns its pixman storage.
class OwnedRegion {
public:
    OwnedRegion() { pixman_region32_init(&m_region); }
    ~OwnedRegion() { pixman_region32_fini(&m_region); }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    pixman_region32_t* Get() { return &m_region; }
    const pixman_region32_t* Get() const { return &m_region; }
    bool IsEmpty() const { return !pixman_region32_not_empty(&m_region); }
    void Clear() { pixman_region32_clear(&m_region); }
    void SetRect(const RECT& rect);
    void UnionRect(const RECT& rect);
    void IntersectRect(const RECT& rect);
    void SubtractRect(const RECT& rect);
    void Translate(int dx, int dy) { pixman_region32_translate(&m_region, dx, dy); }
    RECT Extents() const;

private:
    pixman_region32_t m_region;
};

struct Window {
    WindowClass* windowClass = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0;  // children only
    HWND owner = 0;   // popups and overlapped windows only
    std::vector<HWND> children;  // top of the z-order first
    RECT rect{};      // parent's client coordinates for a child, screen coordinates otherwise
    std::string text;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::map<std::string, HANDLE> properties;
    OwnedRegion update;       // client coordinates
    bool erasePending = false;
    bool destroying = false;
    bool minimized = false;
    bool maximized = false;
    RECT normalRect{};  // the place to restore a maximised top-level window to
    std::array<SCROLLINFO, 3> scroll{};
    bool menuBar = false;  // a top-level window with a menu bar: its band sits above the client
    bool frameDirty = true;  // WM_NCPAINT is due before the next WM_PAINT
    cairo_surface_t* surface = nullptr;  // top-level windows, made on first use

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

struct Timer {
    HWND window = 0;
    UINT_PTR id = 0;
    UINT elapse = 0;
    using Proc = void (*)(HWND, UINT, UINT_PTR, DWORD);
    Proc proc = nullptr;
    std::uint64_t due = 0;
};

// A raw injected event, turned into a message when the queue reaches it.
struct InputEvent {
    enum class Kind { MouseMove, MouseButton, Key } kind = Kind::MouseMove;
    int button = 0;  // 0 left, 1 right, 2 middle
    bool down = false;
    bool wasDown = false;  // keys: the key was down before the event
    int virtualKey = 0;
    POINT point{};
    DWORD time = 0;
    std::array<BYTE, 256> keyState{};  // the key state just after the event
};

struct InputMessage {
    MSG msg{};
    std::array<BYTE, 256> keyState{};
};

inline constexpr std::uint64_t kNoTimerOnlyRun = ~std::uint64_t{0};

struct WindowManager : StatePart {
    static constexpr PartId kPart = PartId::WindowManager;
    // Drops every window without a message to its procedure (their ids stay refused), every
    // class, message, timer and input event, and starts the clock, focus, capture, cursor
    // and key state afresh.
    void Reset() override;

    HandleTable<Window> windows{lc::kWindowSeed};
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<HWND> topLevel;  // top of the z-order first
    ATOM nextClassAtom = 0xC000;

    // The queue.
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::deque<InputEvent> rawInput;
    std::deque<InputMessage> inputMessages;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    std::vector<std::string> registeredMessages;
    DWORD lastMessageTime = 0;
    DWORD lastMessagePos = 0;

    // Clock.
    std::uint64_t now = 0;
    // Headless: the virtual time at which only timers began to carry the message loop on
    // (kNoTimerOnlyRun while messages or the idle driver do).
    std::uint64_t timerOnlySince = kNoTimerOnlyRun;
    IdleDriver idleDriver;

    // Input state.
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    std::array<BYTE, 256> asyncKeys{};
    std::array<BYTE, 256> syncKeys{};
    POINT cursorPos{};
    int cursorCount = 0;
    HCURSOR cursor = 0;
    std::vector<UINT> beeps;
    // Double-click tracking.
    HWND lastClickWindow = 0;
    int lastClickButton = -1;
    DWORD lastClickTime = 0;
    POINT lastClickPoint{};
};

WindowManager& Manager();
Window* LookupWindow(HWND hwnd);

// Frame thickness of a style: client rectangle = window rectangle inset by these.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menuBar = false);
// The insets of a live window, its menu bar band included.
RECT WindowInsets(const Window& window);
// Menus tell the window manager when a window gains or loses its menu bar: the client area
// shrinks or grows by the band and the window hears WM_SIZE.
void SetMenuBarBand(HWND hwnd, bool shown);
// The menu bar band in the window's own window coordinates (empty without a bar).
RECT MenuBarBand(HWND hwnd);
// A bar title's rectangle in the window's own window coordinates; false when out of range.
bool MenuBarTitleRect(HWND hwnd, int position, RECT* out);
// DefWindowProcA's WM_NCPAINT: the border, the caption with the window text and the menu bar.
void PaintNonClient(HWND hwnd);
// Whether the window manager draws the window's frame on WM_NCPAINT: a top-level window's, and
// a child's with a caption of its own (a document window inside the main window). Other
// children (controls) draw their own borders.
[[nodiscard]] bool DrawsOwnFrame(const Window& window);
// Marks such a window's frame for drawing before its next WM_PAINT.
void InvalidateFrame(HWND hwnd);
// DefWindowProcA's handling of the menu bar: the mouse on the band, Alt, F10, Alt+letter and
// WM_SYSCOMMAND SC_KEYMENU. True when the message was the menu bar's, with its answer.
bool HandleMenuBarMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* answer);
// Another key or a mouse button pressed while Alt is down: releasing Alt then does not enter
// the menu bar, whether or not a window procedure passed the press on to the default one.
void EndLoneAlt();
// The sizing edge or corner of a WS_THICKFRAME window's rectangle `screen` under `p`
// (HTLEFT .. HTBOTTOMRIGHT): the outer `band` pixels, a corner reaching `corner` pixels along
// each side; HTNOWHERE elsewhere.
LRESULT FrameEdgeAt(const RECT& screen, POINT p, LONG band, LONG corner);
// The cursor over sizing edge or corner `hit` (IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE or
// IDC_SIZENESW); 0 for any other hit-test code.
WORD SizingCursorOf(LRESULT hit);
// DefWindowProcA's WM_NCLBUTTONDOWN on a sizing edge `hit`, pressed at `screen`: the edge
// follows the mouse until the button is released (Escape puts the window back), the window
// kept at least its WM_GETMINMAXINFO size (the frame alone when it answers nothing).
void TrackFrameSize(HWND hwnd, LRESULT hit, POINT screen);
// Client rectangle in the window's own client coordinates.
RECT ClientRectOf(const Window& window);
// Window rectangle / client origin in screen coordinates.
RECT ScreenRectOf(HWND hwnd);
POINT ScreenClientOrigin(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
bool IsDescendantOrSelf(HWND ancestor, HWND hwnd);
bool IsShownWithAncestors(HWND hwnd);

// Paint side.
void InvalidateInternal(HWND hwnd, const pixman_region32_t* clientRegion, bool erase);
void ValidateInternal(HWND hwnd, const pixman_region32_t* clientRegion);
// After the client area changed size: the part of the update region outside it goes (an update
// region lies within the client area, or validating the whole area would leave it waiting).
void ClipUpdateToClient(Window& window);
// The first window (parents first, z-order) with an update region within the filter.
HWND FindWindowNeedingPaint(HWND filter);

// Queue side.
void DropWindowFromQueue(HWND hwnd);
void ResetQueue();
// Input side.
void DropWindowFromInput(HWND hwnd);
// Turns the next raw input event into an input message; false when none is left.
bool ConvertNextInput();

inline RECT MakeRect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// The double-click box of the mouse settings (DoubleClickWidth / DoubleClickHeight under the
// user's Control Panel\Mouse key; 4 when unset), in pixels (Input.cpp).
LONG DoubleClickBoxSetting(bool horizontal);

}  // namespace lc::win
