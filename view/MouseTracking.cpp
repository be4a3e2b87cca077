/*
 * Drives the mouse side of modal drag loops straight from the thread's message queue: a message is
 * first peeked without removal, then taken, dispatched or left queued according to its kind. A
 * drag spans many polling calls, tied together by one static state that holds the buttons, the
 * saved capture, the pending snap offsets and the space-bar flag. GetDragState and
 * GetDragStateNoDispatch open with BeginDragRound, which settles buttons, capture and modifiers
 * before the queue is read, and both end in EndDragCapture. The click tests share ReadClickStep
 * and leave the capture alone.
 */
#include "view/MouseTracking.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/Rulers.h"

#include "store/PageRecords.h"

#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"

#include <cstdlib>

namespace {

// The cursor may drift this far (|dx| + |dy|) after a message was posted and still count as
// near it for PlaceCursorOnSnap.
constexpr int kNearSlack = 4;

struct TrackingGlobals {
    DragState drag;
    std::int16_t spaceUp = 1;
};

// The returned reference stays valid across a dispatch, but a window procedure called there may
// poll too and change the fields behind it.
TrackingGlobals& G()
{
    static TrackingGlobals globals;
    return globals;
}

// Non-client mouse messages lie outside this range, so the drag loops dispatch them like other
// messages.
bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

bool IsButtonUp(UINT message)
{
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

int Distance(const MSG& msg, const PressRecord& press)
{
    // The macros sign-extend, so a captured move left of or above the window gives negative
    // coordinates rather than values near 65535.
    return std::abs(GET_X_LPARAM(msg.lParam) - press.x) +
           std::abs(GET_Y_LPARAM(msg.lParam) - press.y);
}

ShortPoint MessagePoint(const MSG& msg)
{
    return ShortPoint(static_cast<std::int16_t>(GET_X_LPARAM(msg.lParam)),
                      static_cast<std::int16_t>(GET_Y_LPARAM(msg.lParam)));
}

// Takes the message just peeked off the queue: the first message of its number is the one
// the unfiltered peek saw, since the peek answered the first message of all.
void TakePeeked(const MSG& peeked)
{
    MSG taken;
    PeekMessageA(&taken, 0, peeked.message, peeked.message, PM_REMOVE);
}

// A nested paint must not leave its DC as the caller's drawing DC.
void DispatchKeepingDrawDC(const MSG& msg)
{
    const HDC dc = CurrentDrawDC();
    const HWND window = CurrentDrawWindow();
    DispatchMessageA(&msg);
    SetCurrentDrawDC(dc);
    SetCurrentDrawWindow(window);
}

// Other keys give 0, which leaves the buttons unchanged both when ORed in and when its complement
// is ANDed.
std::uint16_t ModifierBit(WPARAM key)
{
    if (key == VK_SHIFT)
        return kDragShift;
    if (key == VK_CONTROL)
        return kDragCtrl;
    return 0;
}

// Counts a key message into the drag state; false when it is not a key message.
bool NoteKeyMessage(const MSG& msg)
{
    TrackingGlobals& g = G();
    // True is answered for every WM_KEYDOWN and WM_KEYUP, whatever the key. The callers dispatch
    // only on false, so during a drag other keys are taken without reaching a window.
    if (msg.message == WM_KEYDOWN) {
        g.drag.buttons = static_cast<std::uint16_t>(g.drag.buttons | ModifierBit(msg.wParam));
        if (msg.wParam == VK_SPACE)
            g.spaceUp = 0;
        return true;
    }
    if (msg.message == WM_KEYUP) {
        g.drag.buttons = static_cast<std::uint16_t>(g.drag.buttons & ~ModifierBit(msg.wParam));
        if (msg.wParam == VK_SPACE)
            g.spaceUp = 1;
        return true;
    }
    return false;
}

// The space bar's key messages keep the space-bar flag; the message itself is left alone.
void TrackSpaceBar(const MSG& msg)
{
    if (msg.wParam == VK_SPACE && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP))
        G().spaceUp = msg.message == WM_KEYDOWN ? 0 : 1;
}

bool AsyncDown(int key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// The opening of GetDragState and GetDragStateNoDispatch: false when no button is down.
bool BeginDragRound(HWND window)
{
    TrackingGlobals& g = G();
    // Nonzero buttons carry over from the previous round; the key state is consulted only to start
    // a drag.
    if (g.drag.buttons == 0) {
        std::uint16_t buttons = 0;
        if (lc::win::IsKeyDown(VK_LBUTTON))
            buttons |= kDragLeft;
        if (lc::win::IsKeyDown(VK_RBUTTON))
            buttons |= kDragRight;
        if (lc::win::IsKeyDown(VK_MBUTTON))
            buttons |= kDragMiddle;
        if (buttons == 0) {
            EndDragCapture();
            return false;
        }
        g.drag.buttons = buttons;
    }
    const HWND previous = GetCapture();
    if (previous != window) {
        // Once a window is saved it stays saved: if another window grabs the capture in mid-drag,
        // it is taken back here without losing the one to restore at the end.
        if (g.drag.savedCapture == 0)
            g.drag.savedCapture = previous;
        SetCapture(window);
    }
    // The modifiers are read afresh each round, so a key message that went elsewhere cannot leave
    // one stuck. With left and Shift stored (0x0005), Shift now up and Ctrl down, the word becomes
    // 0x0001, then 0x0009.
    g.drag.buttons = static_cast<std::uint16_t>(g.drag.buttons & ~(kDragShift | kDragCtrl));
    if (AsyncDown(VK_SHIFT))
        g.drag.buttons |= kDragShift;
    if (AsyncDown(VK_CONTROL))
        g.drag.buttons |= kDragCtrl;
    g.spaceUp = AsyncDown(VK_SPACE) ? 0 : 1;
    return true;
}

// Empty is kept apart from Continue so that RunClickLoop asks the idle driver for input only when
// nothing was read. The code is written only with Stop.
enum class ClickStep { Empty, Continue, Stop };

ClickStep ReadClickStep(const PressRecord& press, std::int16_t* code)
{
    MSG msg;
    // The range also takes in key messages and WM_TIMER, so the timer set by IsPressAndHold is
    // drained by the default branch below.
    if (!PeekMessageA(&msg, 0, WM_NCMOUSEMOVE, WM_MOUSELAST, PM_NOREMOVE))
        return ClickStep::Empty;
    switch (msg.message) {
    // Releases and double clicks stay queued for whoever reads the queue after the click test.
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        *code = 1;
        return ClickStep::Stop;
    case WM_MOUSEMOVE:
        TakePeeked(msg);
        // The distance runs from the press, not from the last move, so slow drift adds up. For a
        // press at (50, 50), a move to (53, 53) gives 6 and reading goes on; (54, 53) gives 7 and
        // stops with 2.
        if (Distance(msg, press) < kDragThreshold)
            return ClickStep::Continue;
        *code = 2;
        return ClickStep::Stop;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_PAINT:
        *code = 0;
        return ClickStep::Stop;
    default:
        TakePeeked(msg);
        TrackSpaceBar(msg);
        DispatchKeepingDrawDC(msg);
        return ClickStep::Continue;
    }
}

// The loop of TrackClick and IsPressAndHold; *held is set when the hold time ran out first
// (only when `timed`). Answers the code ReadClickMessage stopped with; 1 (released) when no
// more input can come.
std::int16_t RunClickLoop(const PressRecord& press, bool timed, bool* held)
{
    TrackingGlobals& g = G();
    // Offsets left by an earlier drag would otherwise be added to the first point
    // FollowScrollWithCursor gets after this press.
    g.drag.pendingX = 0;
    g.drag.pendingY = 0;
    for (;;) {
        // Unsigned subtraction survives the wrap of the tick count: a press at 0xFFFFFFF0 seen at
        // 0x00000120 gives 304 ms.
        if (timed && GetTickCount() - press.time >= kPressHoldMs) {
            *held = true;
            return 0;
        }
        std::int16_t code = 1;
        const ClickStep step = ReadClickStep(press, &code);
        if (step == ClickStep::Stop)
            return code;
        if (step == ClickStep::Empty && !lc::win::RunIdleDriver())
            return 1;
    }
}

bool CursorInClient(HWND window, POINT* out)
{
    if (!GetCursorPos(out))
        return false;
    if (window != 0)
        ScreenToClient(window, out);
    return true;
}

}  // namespace

const DragState& CurrentDragState()
{
    return G().drag;
}

// Forgets a saved capture without restoring it; a live drag is ended with EndDragCapture.
void ResetDragState()
{
    G().drag = DragState{};
    G().spaceUp = 1;
}

std::int16_t SpaceBarUp()
{
    return G().spaceUp;
}

void EndDragCapture()
{
    TrackingGlobals& g = G();
    // The state is cleared before the capture changes, because that change sends WM_CAPTURECHANGED
    // at once, and a handler that looks here must find no drag.
    g.drag.buttons = 0;
    const HWND saved = g.drag.savedCapture;
    g.drag.savedCapture = 0;
    // The saved window may have been destroyed during the drag.
    if (saved != 0 && IsWindow(saved))
        SetCapture(saved);
    else if (GetCapture() != 0)
        ReleaseCapture();
}

// Handles at most one mouse message per call, so queued moves reach the caller one by one.
std::uint16_t GetDragState(HWND window, ShortPoint* point)
{
    if (!BeginDragRound(window))
        return 0;
    TrackingGlobals& g = G();
    MSG msg;
    for (;;) {
        if (!PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE))
            return g.drag.buttons;
        if (IsMouseMessage(msg.message))
            break;
        if (msg.message == WM_PAINT)
            return g.drag.buttons;
        TakePeeked(msg);
        if (!NoteKeyMessage(msg))
            DispatchKeepingDrawDC(msg);
    }
    // Only a move sets the point: a wheel message is in the mouse range too, but carries screen
    // coordinates.
    if (msg.message == WM_MOUSEMOVE && point)
        *point = MessagePoint(msg);
    const std::uint16_t flags = static_cast<std::uint16_t>(msg.wParam & 0xFFFF);
    // Any button-up ends the drag, even with another button still held. So does a mouse message
    // without button flags, which means the release was never seen here.
    if (!IsButtonUp(msg.message) && (flags & kDragButtonMask) != 0) {
        TakePeeked(msg);
        g.drag.buttons = flags;
        return g.drag.buttons;
    }
    EndDragCapture();
    return 0;
}

std::uint16_t GetDragStateNoDispatch(HWND window, ShortPoint* point)
{
    if (!BeginDragRound(window))
        return 0;
    TrackingGlobals& g = G();
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_PAINT)
            break;
        // Taken before it is judged, so unlike in GetDragState the message that ends the drag is
        // consumed. Each later move overwrites *point, leaving the newest.
        TakePeeked(msg);
        if (IsMouseMessage(msg.message)) {
            if (msg.message == WM_MOUSEMOVE && point)
                *point = MessagePoint(msg);
            const std::uint16_t flags = static_cast<std::uint16_t>(msg.wParam & 0xFFFF);
            if (IsButtonUp(msg.message) || (flags & kDragButtonMask) == 0) {
                EndDragCapture();
                return 0;
            }
            g.drag.buttons = flags;
        } else if (!NoteKeyMessage(msg)) {
            DispatchKeepingDrawDC(msg);
        }
    }
    return g.drag.buttons;
}

std::uint16_t PollMouseDrag(HWND window, ShortPoint* point)
{
    TrackingGlobals& g = G();
    const HWND previous = GetCapture();
    const bool took = previous != window;
    if (took)
        SetCapture(window);
    std::uint16_t buttons = 0;
    bool dispatched = false;
    MSG msg;
    for (;;) {
        if (!PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE)) {
            // Once something has been dispatched, an empty queue ends the wait with 0 instead of
            // asking for more input.
            if (dispatched || !lc::win::RunIdleDriver())
                break;
            continue;
        }
        if (IsMouseMessage(msg.message)) {
            if (msg.message == WM_MOUSEMOVE && point)
                *point = MessagePoint(msg);
            const std::uint16_t flags = static_cast<std::uint16_t>(msg.wParam & 0xFFFF);
            if (!IsButtonUp(msg.message) && (flags & kDragButtonMask) != 0) {
                TakePeeked(msg);
                buttons = flags;
            }
            break;
        }
        TakePeeked(msg);
        TrackSpaceBar(msg);
        DispatchKeepingDrawDC(msg);
        dispatched = true;
    }
    // A 0 stored here makes the next BeginDragRound read the buttons from the key state again.
    g.drag.buttons = buttons;
    if (took) {
        if (previous != 0 && IsWindow(previous))
            SetCapture(previous);
        else
            ReleaseCapture();
    }
    return buttons;
}

// Answers 1 both for an empty queue and for a message it consumed. It neither waits nor runs the
// idle driver, which is left to the calling loop.
std::int16_t ReadClickMessage(const PressRecord& press, std::int16_t* code)
{
    std::int16_t local = 1;
    return ReadClickStep(press, code ? code : &local) == ClickStep::Stop ? 0 : 1;
}

bool TrackClick(const PressRecord& press)
{
    bool held = false;
    return RunClickLoop(press, false, &held) == 2;
}

bool IsPressAndHold(const PressRecord& press)
{
    // A thread timer due at the end of the hold wakes a loop that waits on the display.
    const DWORD elapsed = GetTickCount() - press.time;
    // After 120 ms the timer is set to 180. A hold already over gets 10, since 300 - 350 would
    // wrap to a huge unsigned wait.
    const UINT wait = elapsed >= kPressHoldMs ? 10 : static_cast<UINT>(kPressHoldMs - elapsed);
    // Without a window the system picks the timer's id, so the returned value is the one to kill.
    const UINT_PTR timer = SetTimer(0, 0, wait, nullptr);
    bool held = false;
    const std::int16_t code = RunClickLoop(press, true, &held);
    if (timer != 0)
        KillTimer(0, timer);
    return held || code == 2;
}

std::int16_t WaitHoldStill(const PressRecord& press)
{
    const HWND window = PubWindow();
    for (;;) {
        POINT cursor{};
        // A distance of 6 still counts as still, 7 does not. Movement and buttons are tested
        // before the time, so they win when both apply.
        if (CursorInClient(window, &cursor) &&
            std::abs(cursor.x - press.x) + std::abs(cursor.y - press.y) > kHoldStillSlack)
            return 0;
        MSG msg;
        // Only space messages at the head of the key messages are taken; another key stays queued
        // and ends this inner loop.
        while (PeekMessageA(&msg, 0, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE) &&
               msg.wParam == VK_SPACE) {
            TakePeeked(msg);
            TrackSpaceBar(msg);
        }
        // The range starts after WM_MOUSEMOVE, as movement is judged by the cursor position above.
        if (PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_MOUSELAST, PM_NOREMOVE))
            return 0;
        if (GetTickCount() - press.time >= kHoldStillMs)
            return 1;
        // Nothing more will come: the mouse stays where it is while the time passes.
        if (!lc::win::RunIdleDriver())
            Sleep(10);
    }
}

std::uint16_t FollowScrollWithCursor(std::int16_t /*unused*/, ShortPoint* point,
                                     std::int16_t mode)
{
    TrackingGlobals& g = G();
    const std::uint16_t options = CurrentPub().settings.options;
    if (!point || (options & (kViewSnapToGuides | kViewSnapToRulers)) == 0)
        return 0;
    // The offset lets the mouse escape a snap although the cursor is held on it. Raw 103 snapped
    // to 100 leaves 3 pending and the cursor at 100; moved by 2 it reports 102, which counts as
    // 105. If that does not snap, the point is 105 and the cursor moves on by 3 to match.
    const std::int32_t rawX = point->h + g.drag.pendingX;
    const std::int32_t rawY = point->v + g.drag.pendingY;
    ShortPoint snapped(static_cast<std::int16_t>(rawX), static_cast<std::int16_t>(rawY));
    const std::uint16_t flags = SnapPointMode(&snapped, mode);
    const bool onX = (flags & kSnapX) != 0;
    const bool onY = (flags & kSnapY) != 0;
    // Copied before the offsets are replaced below: an axis that no longer snaps moves the cursor
    // by the old offset.
    std::int32_t moveX = g.drag.pendingX;
    std::int32_t moveY = g.drag.pendingY;
    if (onX) {
        point->h = snapped.h;
        g.drag.pendingX = rawX - snapped.h;
    } else {
        point->h = static_cast<std::int16_t>(rawX);
        g.drag.pendingX = 0;
    }
    if (onY) {
        point->v = snapped.v;
        g.drag.pendingY = rawY - snapped.v;
    } else {
        point->v = static_cast<std::int16_t>(rawY);
        g.drag.pendingY = 0;
    }

    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return flags;
    POINT target{cursor.x + moveX, cursor.y + moveY};
    if (onX || onY) {
        POINT screen{point->h, point->v};
        const HWND window = PubWindow();
        if (window != 0)
            ClientToScreen(window, &screen);
        if (onX)
            target.x = screen.x;
        if (onY)
            target.y = screen.y;
    }
    MSG waiting;
    // With a newer move already waiting, the cursor is not pulled from under it.
    if ((target.x != cursor.x || target.y != cursor.y) &&
        !PeekMessageA(&waiting, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE))
        SetCursorPos(target.x, target.y);
    return flags;
}

void PlaceCursorOnSnap(ShortPoint point, std::uint16_t flags, std::int16_t nearOnly)
{
    TrackingGlobals& g = G();
    // Cleared ahead of the early returns, so the offsets are gone even when the cursor is not
    // moved.
    g.drag.pendingX = 0;
    g.drag.pendingY = 0;
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return;
    if (nearOnly) {
        const DWORD posted = GetMessagePos();
        // The cast keeps the sign on a monitor left of the primary one: 0xFFF6 is -10, not 65526.
        const int dx = cursor.x - static_cast<SHORT>(LOWORD(posted));
        const int dy = cursor.y - static_cast<SHORT>(HIWORD(posted));
        if (std::abs(dx) + std::abs(dy) >= kNearSlack)
            return;
    }
    POINT screen{point.h, point.v};
    const HWND window = PubWindow();
    if (window != 0)
        ClientToScreen(window, &screen);
    POINT target = cursor;
    // Either bit of the mask is enough, so flags 0x0004 alone places the x axis. An axis not
    // flagged keeps the cursor's own coordinate.
    if (flags & kSnapX)
        target.x = screen.x;
    if (flags & kSnapY)
        target.y = screen.y;
    if (target.x != cursor.x || target.y != cursor.y)
        SetCursorPos(target.x, target.y);
}

std::int16_t TakeMessageIfButtonDown()
{
    if (!lc::win::IsKeyDown(VK_LBUTTON))
        return 0;
    MSG msg;
    // The message is dropped, not dispatched, whatever its kind. The answer is 1 for an empty
    // queue too, so it tells only that the button is down.
    PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
    return 1;
}
