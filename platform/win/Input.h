// Stands in for the window system's input state: focus and activation, mouse capture, key
// state, the cursor, and the beep. Also the headless input source: tests and scripted
// sessions inject mouse and key events, which the message queue (Messages.h) turns into
// mouse messages for the window under the point (or the capture window) and key messages for
// the focus window (or the active window when nothing has the focus).
//
// GetAsyncKeyState and GetCursorPos answer the state after the last injected event;
// GetKeyState answers the state as of the last input message retrieved from the queue.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <vector>

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;

// Mouse message wParam flags.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// WM_ACTIVATE wParam.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// Standard cursors for LoadCursorA(0, MAKEINTRESOURCE(id)).
inline constexpr WORD IDC_ARROW = 32512;
inline constexpr WORD IDC_IBEAM = 32513;
inline constexpr WORD IDC_WAIT = 32514;
inline constexpr WORD IDC_CROSS = 32515;
inline constexpr WORD IDC_UPARROW = 32516;
inline constexpr WORD IDC_SIZENWSE = 32642;
inline constexpr WORD IDC_SIZENESW = 32643;
inline constexpr WORD IDC_SIZEWE = 32644;
inline constexpr WORD IDC_SIZENS = 32645;
inline constexpr WORD IDC_SIZEALL = 32646;
inline constexpr WORD IDC_NO = 32648;
inline constexpr WORD IDC_APPSTARTING = 32650;

// MessageBeep types.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;

// Focus: sends WM_KILLFOCUS to the old window and WM_SETFOCUS to the new one, activating
// its top-level window. Answers the previous focus; 0 (and nothing changes) for a stale HWND.
// SetFocus(0) takes the focus away.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
// Activation is of top-level windows (a child stands for its top-level window): sends
// WM_ACTIVATE (WA_INACTIVE) to the old and WM_ACTIVATE (WA_ACTIVE) to the new window and brings
// it to the top; DefWindowProcA then gives it the focus. Answers the previous active window.
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hWnd);

// Capture: every mouse message goes to the capture window, in its client coordinates,
// whatever window is under the point. The window losing the capture gets WM_CAPTURECHANGED.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// High bit (0x8000): the key is down; low bit: toggled (Caps Lock and the like).
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);
BOOL GetKeyboardState(BYTE* lpKeyState);  // 256 bytes, as GetKeyState sees them

// The cursor. SetCursorPos moves it and queues a mouse move, as a real move would.
BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int X, int Y);
// Adds 1 (bShow) or -1 to the display count (0 at start; the cursor shows while it is >= 0)
// and answers the new count.
int ShowCursor(BOOL bShow);
// Standard cursors by id when hInstance is 0; a module's cursors by id otherwise (the module
// is not checked here). The same handle for the same cursor; 0 for an unknown standard id.
HCURSOR LoadCursorA(HINSTANCE hInstance, const char* lpCursorName);
// Answers the previous cursor; a stale handle is refused (0 answered, nothing changes).
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

// The longest time in milliseconds between the presses of a double click: the user's
// HKEY_CURRENT_USER\Control Panel\Mouse "DoubleClickSpeed" (a decimal text), 500 when it is
// missing or not a positive number. The presses must also lie within "DoubleClickWidth" x
// "DoubleClickHeight" (4 x 4 by default) of each other. Read at each press, so a change to
// the settings counts from the next click.
UINT GetDoubleClickTime();

// Recorded, not played: see lc::win::Beeps.
BOOL MessageBeep(UINT uType);

inline const char* MAKEINTRESOURCEA(WORD id)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id));
}

namespace lc::win {

// Whether the key is down, as GetKeyState sees it.
inline bool IsKeyDown(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// Modifier keys held during an injected event; the event also sets their key state.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModAlt = 4;

enum class MouseButton { Left, Right, Middle };

// Injected events queue in order; their time is the clock's at injection. Positions are
// screen coordinates.
void InjectMouseMove(POINT screen, unsigned modifiers = 0);
void InjectMouseButton(MouseButton button, bool down, POINT screen, unsigned modifiers = 0);
// A press and release at one point.
void InjectClick(POINT screen, MouseButton button = MouseButton::Left, unsigned modifiers = 0);
void InjectKey(int virtualKey, bool down, unsigned modifiers = 0);
// Injected events not yet turned into messages (a converted but unretrieved one counts too).
std::size_t PendingInputCount();

// The MessageBeep types in call order since the last ClearBeeps.
std::vector<UINT> Beeps();
void ClearBeeps();

// A fresh window manager for each test: drops every window (without a message to it),
// class, message, timer, input event, menu, accelerator table, dialog, control record and
// scripted responder, and starts the clock, focus, capture, cursor position and key state
// afresh. Old handles of what it dropped stay refused. What libraries and callers hold across
// tests stays: drawing objects and device contexts, cursors, hooks, memory blocks, modules,
// file searches, the settings (see SetSettingsPath) and the fonts.
void ResetWindowManager();

}  // namespace lc::win
