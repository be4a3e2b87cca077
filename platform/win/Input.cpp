// Focus, activation, capture, key state, the cursor, and the injected input events.
//
// Key state is kept twice: the asynchronous state, changed as each event is injected, and the
// state the program sees through GetKeyState, taken from the snapshot carried by each input
// message when that message is removed from the queue.
#include "platform/win/Input.h"

#include "platform/win/Messages.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include "platform/base/ErrCode.h"
#include "platform/base/HandleSeeds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lc::win {

namespace {

// The user's mouse settings, kept as the control panel keeps them: decimal texts.
constexpr const char* kMouseSettings = "Control Panel\\Mouse";
constexpr DWORD kDefaultDoubleClickTime = 500;
constexpr DWORD kDefaultDoubleClickBox = 4;

// A positive whole number under the user's mouse settings (a decimal text or a DWORD);
// `fallback` when it is missing, empty, zero or not a number.
DWORD MouseSetting(const char* name, DWORD fallback)
{
    // Every failure on the way, from a missing key to a malformed text, ends in `fallback`, so
    // callers always get a nonzero value.
    HKEY key = kNullHandle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMouseSettings, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return fallback;
    BYTE data[32] = {};
    DWORD type = 0;
    DWORD size = sizeof data - 1;
    const LONG err = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    (void)RegCloseKey(key);
    if (err != ERROR_SUCCESS)
        return fallback;
    DWORD value = 0;
    if (type == REG_DWORD && size == sizeof value) {
        std::memcpy(&value, data, sizeof value);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        size_t i = 0;
        while (i < size && data[i] == ' ')
            ++i;
        const size_t first = i;
        // The limit on `value` prevents overflow: the largest value that may still grow is
        // 0x0FFFFFFF, and ten times that plus 9 fits a DWORD. A longer number stops with a digit
        // left over, which the next check turns into the fallback.
        for (; i < size && data[i] >= '0' && data[i] <= '9' && value < 0x10000000; ++i)
            value = value * 10 + static_cast<DWORD>(data[i] - '0');
        // Digits must be present and must end at the data's end, a zero byte or a space: " 500"
        // gives 500, while "12x" gives the fallback.
        if (i == first || (i < size && data[i] != 0 && data[i] != ' '))
            return fallback;
    } else {
        return fallback;
    }
    return value == 0 ? fallback : value;
}

// Half of the double-click box either way.
LONG DoubleClickDistance(const char* name)
{
    // The division rounds down: the default box of 4 allows 2 pixels either way, and so does a box
    // of 5.
    return static_cast<LONG>(MouseSetting(name, kDefaultDoubleClickBox) / 2);
}

// A cursor here is only an identity, with no picture: its module plus either a numeric id or a
// name. `name` stays empty for a cursor loaded by id, and LoadCursorA relies on that when it
// matches.
struct Cursor {
    HINSTANCE module = 0;
    std::uintptr_t id = 0;
    std::string name;
};

// Loaded once and kept, as the system keeps its cursors: the reset leaves them.
struct CursorTable : StatePart {
    static constexpr PartId kPart = PartId::Cursors;
    HandleTable<Cursor> table{lc::kCursorSeed};
};

CursorTable& Cursors()
{
    return State().Part<CursorTable>();
}

bool IsStandardCursor(std::uintptr_t id)
{
    switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW:
    case IDC_SIZENWSE: case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL:
    case IDC_NO: case IDC_APPSTARTING:
        return true;
    default:
        return false;
    }
}

void SetKey(std::array<BYTE, 256>& keys, int vk, bool down)
{
    // Bit 0x80 means held, bit 0x01 toggled. The toggle flips only when the key was up, so
    // repeated downs leave it alone. From 0x00 a press gives 0x81, the release 0x01, the next
    // press 0x80 and its release 0x00.
    BYTE& b = keys[static_cast<size_t>(vk & 0xFF)];
    if (down && !(b & 0x80))
        b ^= 0x01;  // toggled on each press
    b = static_cast<BYTE>(down ? (b | 0x80) : (b & ~0x80));
}

// The state an event carries: the asynchronous state plus the modifiers held for it.
std::array<BYTE, 256> SnapshotWith(unsigned modifiers)
{
    // This is a copy, so the extra modifiers mark this one event as held and never reach the
    // asynchronous state. Their toggle bits stay as they are.
    std::array<BYTE, 256> keys = Manager().asyncKeys;
    if (modifiers & kModShift)
        keys[VK_SHIFT] |= 0x80;
    if (modifiers & kModControl)
        keys[VK_CONTROL] |= 0x80;
    if (modifiers & kModAlt)
        keys[VK_MENU] |= 0x80;
    return keys;
}

WPARAM MouseFlags(const std::array<BYTE, 256>& keys)
{
    // Built from the event's own snapshot rather than the current keys, because more events may
    // have been injected before this one is converted.
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

void Push(InputEvent event)
{
    // Must come before the stamp, which is read from the manager's clock.
    FollowRealTime();
    event.time = static_cast<DWORD>(Manager().now);
    Manager().rawInput.push_back(event);
}

// Turns a raw mouse event into at most one queued message. True means the event was used up, even
// when no window took it. With a live capture window the hit test, WM_SETCURSOR and activation are
// all skipped, and the message is a client one wherever the point lies.
bool ConvertMouse(const InputEvent& event)
{
    WindowManager& wm = Manager();
    HWND target = LookupWindow(wm.capture) ? wm.capture : 0;
    LRESULT hit = HTCLIENT;
    UINT message = WM_MOUSEMOVE;
    // The button messages lie in threes (down, up, double click) from WM_LBUTTONDOWN, 0x201. The
    // right button, index 1, going up gives 0x201 + 3 + 1 = 0x205, WM_RBUTTONUP.
    if (event.kind == InputEvent::Kind::MouseButton)
        message = static_cast<UINT>(WM_LBUTTONDOWN + 3 * event.button + (event.down ? 0 : 1));
    if (event.kind == InputEvent::Kind::MouseButton && event.down)
        EndLoneAlt();
    if (!target) {
        target = WindowFromPoint(event.point);
        if (!target || !IsWindowEnabled(target))
            return true;
        const LPARAM at = MAKELPARAM(event.point.x, event.point.y);
        hit = SendMessageA(target, WM_NCHITTEST, 0, at);
        // The window's procedure runs inside each of these sends and may destroy the window, so
        // the handle is looked up again after every one.
        if (!LookupWindow(target))
            return true;
        SendMessageA(target, WM_SETCURSOR, target,
                     MAKELPARAM(static_cast<int>(hit), static_cast<int>(message)));
        if (!LookupWindow(target))
            return true;
        if (event.kind == InputEvent::Kind::MouseButton && event.down) {
            // A press activates the top-level window before its message is queued, so the program
            // sees the activation first.
            const HWND top = TopLevelOf(target);
            if (top != wm.active)
                SetActiveWindow(top);
            if (!LookupWindow(target))
                return true;
        }
    }
    if (event.kind == InputEvent::Kind::MouseButton && event.down) {
        const Window* window = LookupWindow(target);
        const bool wantsDouble = window->windowClass && (window->windowClass->style & CS_DBLCLKS);
        // A double click needs the same window and button, a class with CS_DBLCLKS, and a second
        // press close enough in time and place. The unsigned time difference stays right when the
        // DWORD clock wraps.
        if (wantsDouble && wm.lastClickWindow == target && wm.lastClickButton == event.button &&
            event.time - wm.lastClickTime <= GetDoubleClickTime() &&
            std::abs(event.point.x - wm.lastClickPoint.x) <= DoubleClickDistance("DoubleClickWidth") &&
            std::abs(event.point.y - wm.lastClickPoint.y) <= DoubleClickDistance("DoubleClickHeight")) {
            message += 2;  // the double-click message follows the up message
            // Forgetting the click makes a third quick press start a new pair instead of counting
            // as another double click.
            wm.lastClickWindow = 0;
        } else {
            wm.lastClickWindow = target;
            wm.lastClickButton = event.button;
            wm.lastClickTime = event.time;
            wm.lastClickPoint = event.point;
        }
    }
    MSG msg{target, message, 0, 0, event.time, event.point};
    if (hit == HTCLIENT) {
        POINT client = event.point;
        ScreenToClient(target, &client);
        msg.wParam = MouseFlags(event.keyState);
        msg.lParam = MAKELPARAM(client.x, client.y);
    } else {
        // Non-client messages keep the same order from another base: WM_LBUTTONDOWN becomes 0x201
        // - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN. They carry the hit code and screen coordinates
        // instead of key flags and client ones.
        msg.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = MAKELPARAM(event.point.x, event.point.y);
    }
    wm.inputMessages.push_back(InputMessage{msg, event.keyState});
    return true;
}

bool ConvertKey(const InputEvent& event)
{
    WindowManager& wm = Manager();
    // Keys go to the focus window, or to the active window when nothing has the focus; with
    // neither, the event is dropped but still counts as used up.
    HWND target = LookupWindow(wm.focus) ? wm.focus : 0;
    if (!target)
        target = LookupWindow(wm.active) ? wm.active : 0;
    if (!target)
        return true;
    const bool alt = (event.keyState[VK_MENU] & 0x80) != 0;
    const bool control = (event.keyState[VK_CONTROL] & 0x80) != 0;
    if (event.down && event.virtualKey != VK_MENU)
        EndLoneAlt();
    // Alt with Control gives ordinary key messages, since that pair is how AltGr arrives. Alt
    // itself is named separately because on its release the snapshot no longer shows it held.
    const bool system = (alt && !control) || event.virtualKey == VK_F10 ||
                        event.virtualKey == VK_MENU;
    UINT message = event.down ? WM_KEYDOWN : WM_KEYUP;
    // The system messages sit at a fixed distance from the plain ones, so one offset serves both
    // down and up: WM_KEYUP 0x101 becomes WM_SYSKEYUP 0x105.
    if (system)
        message += WM_SYSKEYDOWN - WM_KEYDOWN;
    // Bit 29 is Alt held, bit 30 the key's earlier state, bit 31 a release. Letting go of a held
    // key without Alt gives 0xC0000001. The scan code bits stay 0.
    DWORD flags = 1;  // repeat count
    if (alt)
        flags |= 1u << 29;
    if (event.wasDown)
        flags |= 1u << 30;
    if (!event.down)
        flags |= 1u << 31;
    MSG msg{target, message, static_cast<WPARAM>(event.virtualKey),
            static_cast<LPARAM>(flags), event.time, wm.cursorPos};
    wm.inputMessages.push_back(InputMessage{msg, event.keyState});
    return true;
}

}  // namespace

// Gives the whole box, unlike DoubleClickDistance, which gives the reach to one side.
LONG DoubleClickBoxSetting(bool horizontal)
{
    return static_cast<LONG>(
        MouseSetting(horizontal ? "DoubleClickWidth" : "DoubleClickHeight", kDefaultDoubleClickBox));
}

// True means a raw event was taken, not that a message was queued, so a caller waiting for a
// message has to look at the queue as well.
bool ConvertNextInput()
{
    WindowManager& wm = Manager();
    if (wm.rawInput.empty())
        return false;
    // The event is copied and removed before conversion, because converting sends messages whose
    // handlers may inject further events or convert the next one.
    const InputEvent event = wm.rawInput.front();
    wm.rawInput.pop_front();
    return event.kind == InputEvent::Kind::Key ? ConvertKey(event) : ConvertMouse(event);
}

void DropWindowFromInput(HWND hwnd)
{
    WindowManager& wm = Manager();
    // Only converted messages name a window. Raw events stay, as their target is chosen when they
    // are converted.
    for (auto it = wm.inputMessages.begin(); it != wm.inputMessages.end();)
        it = it->msg.hwnd == hwnd ? wm.inputMessages.erase(it) : it + 1;
    if (wm.lastClickWindow == hwnd)
        wm.lastClickWindow = 0;
}

void InjectMouseMove(POINT screen, unsigned modifiers)
{
    WindowManager& wm = Manager();
    // The position changes at injection, so GetCursorPos may run ahead of the mouse messages the
    // program has handled.
    wm.cursorPos = screen;
    InputEvent event;
    event.kind = InputEvent::Kind::MouseMove;
    event.point = screen;
    event.keyState = SnapshotWith(modifiers);
    Push(event);
}

void InjectMouseButton(MouseButton button, bool down, POINT screen, unsigned modifiers)
{
    WindowManager& wm = Manager();
    static constexpr int kKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const int index = static_cast<int>(button);
    wm.cursorPos = screen;
    // The key changes before the snapshot is taken, so a press carries its own button as held and
    // a release does not.
    SetKey(wm.asyncKeys, kKeys[index], down);
    InputEvent event;
    event.kind = InputEvent::Kind::MouseButton;
    event.button = index;
    event.down = down;
    event.point = screen;
    event.keyState = SnapshotWith(modifiers);
    Push(event);
}

void InjectClick(POINT screen, MouseButton button, unsigned modifiers)
{
    InjectMouseButton(button, true, screen, modifiers);
    InjectMouseButton(button, false, screen, modifiers);
}

void InjectKey(int virtualKey, bool down, unsigned modifiers)
{
    WindowManager& wm = Manager();
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.virtualKey = virtualKey & 0xFF;
    event.down = down;
    // Read before SetKey overwrites it. Injecting a second down without an up in between thus
    // marks the message as a repeat.
    event.wasDown = (wm.asyncKeys[static_cast<size_t>(event.virtualKey)] & 0x80) != 0;
    SetKey(wm.asyncKeys, event.virtualKey, down);
    event.keyState = SnapshotWith(modifiers);
    Push(event);
}

std::size_t PendingInputCount()
{
    // Counts both stages of the queue. The total can fall without a message being delivered, since
    // a raw event may convert to nothing.
    return Manager().rawInput.size() + Manager().inputMessages.size();
}

std::vector<UINT> Beeps()
{
    return Manager().beeps;
}

void ClearBeeps()
{
    Manager().beeps.clear();
}

}  // namespace lc::win

using namespace lc::win;

UINT GetDoubleClickTime()
{
    return MouseSetting("DoubleClickSpeed", kDefaultDoubleClickTime);
}

// ---- focus and activation ----

HWND SetFocus(HWND hwnd)
{
    WindowManager& wm = Manager();
    if (hwnd && !LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    const HWND previous = LookupWindow(wm.focus) ? wm.focus : 0;
    if (hwnd == previous)
        return previous;
    if (hwnd) {
        // Activation comes first, as it takes the focus from the window being left. Its handlers
        // may destroy `hwnd`, hence the check that follows.
        const HWND top = TopLevelOf(hwnd);
        if (top != wm.active)
            SetActiveWindow(top);
        if (!LookupWindow(hwnd))
            return previous;
    }
    // Read again because activation may have cleared the focus or a handler may have moved it. The
    // answer is still `previous`, the focus at entry.
    const HWND old = LookupWindow(wm.focus) ? wm.focus : 0;
    if (old == hwnd)
        return previous;
    // Set before either message, so that a WM_KILLFOCUS handler calling GetFocus already sees the
    // new window.
    wm.focus = hwnd;
    if (old)
        SendMessageA(old, WM_KILLFOCUS, hwnd, 0);
    // If the WM_KILLFOCUS handler moved the focus elsewhere, that later choice stands and this
    // window is not told it has the focus.
    if (hwnd && wm.focus == hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, old, 0);
    return previous;
}

HWND GetFocus()
{
    // The stored handle may outlive its window, so a destroyed one is answered as 0.
    return LookupWindow(Manager().focus) ? Manager().focus : 0;
}

HWND SetActiveWindow(HWND hwnd)
{
    WindowManager& wm = Manager();
    if (hwnd && !LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    const HWND top = hwnd ? TopLevelOf(hwnd) : 0;
    const HWND previous = LookupWindow(wm.active) ? wm.active : 0;
    if (top == previous)
        return previous;
    // Recorded before any message, so a nested call from a handler sees the new state and can
    // override it.
    wm.active = top;
    if (previous) {
        SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(top));
        // The focus may not stay in a window that is no longer active. It is cleared before
        // WM_KILLFOCUS, and nothing here gives it to the new window; SetFocus does that for
        // itself.
        if (LookupWindow(wm.focus) && TopLevelOf(wm.focus) == previous) {
            const HWND old = wm.focus;
            wm.focus = 0;
            SendMessageA(old, WM_KILLFOCUS, 0, 0);
        }
    }
    // The handlers above may have destroyed `top` or activated another window. In that case the
    // order of windows is left alone and no WM_ACTIVATE follows.
    if (top && LookupWindow(top) && wm.active == top) {
        auto& list = wm.topLevel;
        // The list runs from front to back. With A, P, B, where B owns tool window P, activating B
        // first gives B, A, P, and the partition then gives P, B, A.
        list.erase(std::remove(list.begin(), list.end(), top), list.end());
        list.insert(list.begin(), top);
        // The tool windows it owns (floating palettes) stay above it, in their order.
        std::stable_partition(list.begin(), list.end(), [top](HWND w) {
            const Window* window = LookupWindow(w);
            return window && window->owner == top && (window->exStyle & WS_EX_TOOLWINDOW);
        });
        SendMessageA(top, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(previous));
    }
    return previous;
}

HWND GetActiveWindow()
{
    return LookupWindow(Manager().active) ? Manager().active : 0;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    SetActiveWindow(hwnd);
    return TRUE;
}

// ---- capture ----

HWND SetCapture(HWND hwnd)
{
    WindowManager& wm = Manager();
    if (!LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    const HWND previous = LookupWindow(wm.capture) ? wm.capture : 0;
    // The new holder is stored before the old one hears of it, so its handler sees the change in
    // GetCapture. Capturing the same window again sends nothing.
    wm.capture = hwnd;
    if (previous && previous != hwnd)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture()
{
    WindowManager& wm = Manager();
    const HWND previous = LookupWindow(wm.capture) ? wm.capture : 0;
    // Cleared first, so a WM_CAPTURECHANGED handler that calls ReleaseCapture again finds no
    // holder and the messages do not repeat.
    wm.capture = 0;
    if (previous)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return LookupWindow(Manager().capture) ? Manager().capture : 0;
}

// ---- keys ----

namespace {

SHORT KeyWord(BYTE b)
{
    // A held key fills the upper bits, making the result negative as callers test for: 0x81 gives
    // 0xFF81, and 0x01, toggled but up, gives 1.
    const unsigned v = ((b & 0x80) ? 0xFF80u : 0u) | (b & 0x01u);
    return static_cast<SHORT>(static_cast<std::uint16_t>(v));
}

}  // namespace

SHORT GetKeyState(int vk)
{
    return KeyWord(Manager().syncKeys[static_cast<size_t>(vk & 0xFF)]);
}

SHORT GetAsyncKeyState(int vk)
{
    // Only the sign bit is kept, so the toggle state is not reported here: 0xFF81 becomes 0x8000.
    return static_cast<SHORT>(KeyWord(Manager().asyncKeys[static_cast<size_t>(vk & 0xFF)]) &
                              static_cast<SHORT>(0x8000));
}

BOOL GetKeyboardState(BYTE* out)
{
    if (!out) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    // The caller's buffer must hold 256 bytes, one for each virtual key.
    std::memcpy(out, Manager().syncKeys.data(), 256);
    return TRUE;
}

// ---- cursor ----

BOOL GetCursorPos(POINT* out)
{
    if (!out) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    *out = Manager().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Goes through the input queue like a real move, so the window under the new point gets its
    // hit test and mouse message.
    InjectMouseMove(POINT{x, y});
    return TRUE;
}

int ShowCursor(BOOL show)
{
    // Answers the count after the change; it may go below zero.
    return show ? ++Manager().cursorCount : --Manager().cursorCount;
}

HCURSOR LoadCursorA(HINSTANCE module, const char* name)
{
    if (!name) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    // By the Windows convention a value below 0x10000 is a resource id, not a pointer, and must
    // not be read as text. Without a module only the standard ids are accepted.
    const auto raw = reinterpret_cast<std::uintptr_t>(name);
    const bool byId = raw < 0x10000;
    if (!module && (!byId || !IsStandardCursor(raw))) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    // Loading the same cursor again answers the handle it already has, so repeated calls do not
    // grow the table.
    HCURSOR found = 0;
    Cursors().table.ForEach([&](std::uint32_t id, const Cursor& cursor) {
        if (!found && cursor.module == module &&
            (byId ? (cursor.name.empty() && cursor.id == raw) : cursor.name == name))
            found = id;
    });
    if (found)
        return found;
    auto cursor = std::make_unique<Cursor>();
    cursor->module = module;
    if (byId)
        cursor->id = raw;
    else
        cursor->name = name;
    const HCURSOR handle = Cursors().table.Add(std::move(cursor));
    if (!handle)
        lc::Fail(lc::kErrNoMemory);
    return handle;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    WindowManager& wm = Manager();
    // A handle of 0 is accepted and leaves no cursor set; any other must be in the table.
    if (cursor && !Cursors().table.Lookup(cursor)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    const HCURSOR previous = wm.cursor;
    wm.cursor = cursor;
    return previous;
}

HCURSOR GetCursor()
{
    return Manager().cursor;
}

BOOL MessageBeep(UINT type)
{
    // The beep is only recorded, for Beeps to list in order; no sound is made.
    Manager().beeps.push_back(type);
    return TRUE;
}

std::uintptr_t lc::win::StandardCursorId(HCURSOR cursor)
{
    // A cursor from a module answers 0 even when it was loaded by id, since its number means
    // something only within that module.
    const Cursor* found = cursor ? Cursors().table.Lookup(cursor) : nullptr;
    return found && !found->module ? found->id : 0;
}
