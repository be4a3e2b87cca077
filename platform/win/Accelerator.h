// Stands in for the window system's accelerator tables: key combinations that stand for menu
// commands, turned into WM_COMMAND by TranslateAcceleratorA before the message loop translates
// and dispatches the key.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

#include <cstddef>

// ACCEL.fVirt bits.
inline constexpr BYTE FVIRTKEY = 0x01;  // key is a virtual key; otherwise a character code
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// One entry, in the layout callers build arrays of:
//   offset 0  BYTE fVirt   the F* bits above
//   offset 2  WORD key     virtual key (FVIRTKEY) or character code
//   offset 4  WORD cmd     the command id sent in WM_COMMAND
struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using ACCEL = tagACCEL;
using LPACCEL = ACCEL*;
static_assert(sizeof(ACCEL) == 6);
static_assert(offsetof(ACCEL, fVirt) == 0);
static_assert(offsetof(ACCEL, key) == 2);
static_assert(offsetof(ACCEL, cmd) == 4);

// Copies the entries; unknown fVirt bits are dropped. 0 for a null array, a count below 1 or
// above 32767, or a full table.
HACCEL CreateAcceleratorTableA(const ACCEL* paccel, int cAccel);
// FALSE for a stale table.
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Copies up to cAccelEntries entries and answers how many were copied; with a null array,
// the table's entry count. 0 for a stale table.
int CopyAcceleratorTableA(HACCEL hAccelSrc, ACCEL* lpAccelDst, int cAccelEntries);

// For a WM_KEYDOWN / WM_SYSKEYDOWN whose key and Shift, Ctrl and Alt state (GetKeyState, as
// of the message) match a virtual-key entry exactly, or a WM_CHAR (WM_SYSCHAR with FALT) whose
// character matches a character entry: sends WM_COMMAND (wParam: cmd in the low word, 1 in the
// high word; lParam 0) to hWnd and answers TRUE, the caller then neither translates nor
// dispatches the message. When the command is an item of hWnd's menu bar, hWnd first gets
// WM_INITMENU, and a command the bar then shows disabled or grayed is swallowed without
// WM_COMMAND. FALSE for no match, a stale window or table, or a null message.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg);
