// Stands in for the window system's message queue: one thread, one queue. Messages, their
// numbers, and the calls that send, post, peek, get, translate and dispatch them.
//
// Retrieval order (PeekMessageA / GetMessageA): posted messages in posting order, then WM_QUIT
// (once PostQuitMessage was called and no posted message matches), then injected input (see
// Input.h) converted to mouse and key messages one event at a time (and only by a peek whose
// filter admits input messages, since the target is decided at conversion), then a synthesized
// WM_PAINT for a window with a non-empty update region (parents before children), then
// WM_TIMER for a due timer. Filters: hwnd 0 = any message; an HWND = that window and its
// descendants (WM_QUIT, which has no window, is then not retrieved); kThreadMessagesOnly =
// only messages posted with no window. min/max 0/0 = every number, otherwise the inclusive
// range.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

using ATOM = WORD;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using MSG = tagMSG;

// What every WM_NOTIFY record starts with: the sender, its id and the notification code.
struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using NMHDR = tagNMHDR;
static_assert(sizeof(NMHDR) == 24);
static_assert(offsetof(NMHDR, idFrom) == 8);
static_assert(offsetof(NMHDR, code) == 16);

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_COMMAND = 0x0111;
// lParam: an NMHDR (or a larger record that starts with one), wParam: the sender's id.
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSELAST = 0x0209;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
// Text from an input method: one character of the system code page, a double-byte one as
// one value with its lead byte high.
inline constexpr UINT WM_IME_CHAR = 0x0286;
// A string committed by an input method, sent before its characters: lParam is a global
// block (GlobalMemory.h) holding the text in the system code page with a final NUL. The block
// is the sender's: the receiver locks it to read during the call, unlocks it, and never frees
// it; it is freed when the call returns. A receiver answering non-zero took the text and the
// WM_IME_CHAR messages do not follow; one answering 0 (DefWindowProcA) gets them.
inline constexpr UINT WM_IME_REPORT = 0x0280;
inline constexpr WPARAM IR_STRING = 0x0140;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Registered messages take numbers from this range.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// PeekMessageA removal flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// The hwnd filter that retrieves only messages posted with no window.
inline constexpr HWND kThreadMessagesOnly = 0xFFFFFFFFu;

// Calls the window's procedure at once and answers its result; 0 for a stale HWND.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Queues the message for hWnd (0 = a message for the thread). FALSE for a stale HWND.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Marks the queue so that WM_QUIT (wParam = nExitCode) is retrieved once posted messages run out.
void PostQuitMessage(int nExitCode);

// TRUE and *lpMsg filled when a message matches; FALSE otherwise (*lpMsg unchanged).
// PM_NOREMOVE leaves the message queued; a synthesized WM_PAINT stays until the update region
// is validated whatever the flag.
BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);

// Removes the next matching message; FALSE for WM_QUIT, -1 for a null lpMsg or a stale hWnd.
// When nothing matches it waits as Clock.h describes: the idle driver runs; if it does
// nothing, the clock jumps to the next due timer; with no timer either, the queue has run
// dry and GetMessageA answers FALSE with a WM_QUIT of exit code 0 (a headless test never hangs).
BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);

// Posts WM_CHAR (or WM_SYSCHAR) ahead of other posted messages for a key-down message whose
// key gives a character; TRUE when it did.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the message's window procedure (or a WM_TIMER's timer procedure); 0 for stale windows.
LRESULT DispatchMessageA(const MSG* lpMsg);

// A number in 0xC000..0xFFFF, the same for the same name (case-insensitive); 0 for an empty
// or null name or a full table.
UINT RegisterWindowMessageA(const char* lpString);

// The time (tick count) and cursor position (screen, packed x low / y high 16 bits) of the last
// message retrieved.
LONG GetMessageTime();
DWORD GetMessagePos();

// Timers. A window timer (hWnd != 0) is named by (hWnd, nIDEvent) and replaces an existing one
// of that name; a thread timer (hWnd 0) gets a fresh id unless nIDEvent names one of its own.
// Elapse below 10 ms becomes 10. When due by the clock (Clock.h), the queue yields one WM_TIMER
// (wParam = id, lParam = the timer procedure) once nothing else is waiting, and the next one
// is due elapse ms after that retrieval. DispatchMessageA calls lpTimerFunc, if any, instead of
// the window procedure. Answers the timer id (never 0); 0 for a stale hWnd.
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// FALSE when there is no such timer.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// The caret blink period in milliseconds (the system's 530).
UINT GetCaretBlinkTime();

// Packing of the two 16-bit halves of a parameter; coordinates are signed.
inline constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline constexpr LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
inline constexpr WPARAM MAKEWPARAM(int low, int high)
{
    return static_cast<WPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
inline constexpr int GET_X_LPARAM(LPARAM v) { return static_cast<SHORT>(v & 0xFFFF); }
inline constexpr int GET_Y_LPARAM(LPARAM v) { return static_cast<SHORT>((v >> 16) & 0xFFFF); }

inline constexpr HWND HWND_BROADCAST = 0xFFFF;
