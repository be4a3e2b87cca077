// Dialogs from decoded templates (platform/resources/Templates.h): the dialog window and its
// items, the dialog procedure's protocol, keyboard navigation among the items, the modal loop
// with its message-filter hooks, and the item calls.
//
// Units. A template with DS_SETFONT names a face and a size in points: the dialog makes that
// font (Fonts.h, at 96 pixels to the inch), gives it to every item (WM_SETFONT) and answers it
// to WM_GETFONT. The dialog's base units are that font's (lc::win::GetFontBaseUnits; the
// system font's without DS_SETFONT): a horizontal dialog unit is a quarter of the average
// character width, a vertical one an eighth of the character height (MapDialogRect).
//
// Navigation. Items are in template order. After WM_INITDIALOG the first visible, enabled
// WS_TABSTOP item gets the focus, unless the procedure answered FALSE (it set the focus
// itself). In IsDialogMessageA, and so in the modal loop: Tab / Shift+Tab move through the
// WS_TABSTOP items; the arrow keys move inside the group of the focus (a WS_GROUP item starts a
// group; a radio button reached this way is clicked); Enter clicks the focused push button or
// else the default one (DM_GETDEFID; IDOK when none); Esc clicks IDCANCEL; Alt+letter, or the
// letter alone when the focus does not want characters, goes to the item whose text marks
// that letter with '&': a push button is clicked, a check box or radio button focused and
// clicked, a label passes the focus to the next item after it, anything else gets the focus.
// Each item says what it wants of the keyboard by WM_GETDLGCODE (a list box, combo box or
// scroll bar that answers nothing keeps the arrows and characters). While the focus is on a
// push button that button is drawn as the default; elsewhere the default button is.
//
// Modal loop. The modal call first takes the next lc::win::ModalKind::Dialog responder, if one
// is queued, as a driver. The modal loop starts by calling it, with ModalCall::owner set to
// the DIALOG window (not its owner), caption and style from the template; then it runs each
// message through the WH_MSGFILTER hooks (code MSGF_DIALOGBOX) and IsDialogMessageA before
// dispatching it, until the dialog ends or nothing more comes. So input the driver injects
// (Input.h) reaches the dialog as a user's would; a driver that wants to look between steps
// calls lc::win::PumpDialogMessages. When the loop runs dry without EndDialog, the driver's
// answer is the result.
// Without a responder, on a display (Presenter.h), the dialog is the user's: it shows and the
// same loop runs, waiting on the display whenever the queue is empty, until EndDialog. A
// modal call made from inside it (a dialog procedure's message box or dialog) runs a loop of
// its own and returns to this one. When the display goes away (or a WM_QUIT comes) the loop
// ends, the quit is posted again for the program's loop, and the call answers IDCANCEL.
// Headless without a responder the call answers IDCANCEL at once, shows nothing and logs why.
// EndDialog enables the owner again before it hides the dialog, so the owner is active again
// when the dialog is gone.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"
#include "platform/win/Controls.h"
#include "platform/win/Messages.h"

#include <cstdint>

using INT_PTR = std::intptr_t;
// Answers TRUE for a message it handled, FALSE to leave it to the dialog's default handling.
// For WM_CTLCOLOR* messages the answer is the brush itself (0: the default colours).
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_INITDIALOG = 0x0110;
// DM_GETDEFID answers MAKELONG(id, DC_HASDEFID), or 0 without a default button; DM_SETDEFID
// (wParam = id) makes that button the default and redraws both buttons.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// The dialog's extra bytes a procedure answers through where its TRUE alone says too little
// (SetWindowLongA(dialog, DWL_MSGRESULT, value)); the caller that asks reads it back.
inline constexpr int DWL_MSGRESULT = 0;

inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;

// Modal: creates the dialog owned by hWndParent (0: none), disables the owner until it ends,
// and answers the value given to EndDialog. -1 for a null template or procedure, a stale owner,
// or a dialog that could not be created; IDCANCEL headless when no responder drives it, and
// on a display that went away before the dialog ended.
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// As DialogBoxIndirectParamA with the RT_DIALOG resource `name` of `module`; -1 when it is
// missing or damaged.
INT_PTR DialogBoxParamA(HMODULE hInstance, ResName lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Modeless: the dialog stays until DestroyWindow; 0 on the failures above. A template with
// WS_CHILD makes a child dialog inside hWndParent (the file chooser's hook dialogs). The caller's
// message loop passes its messages through IsDialogMessageA for the keyboard to work.
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// As CreateDialogIndirectParamA with the RT_DIALOG resource `name` of `module`; 0 when it is
// missing or damaged as well.
HWND CreateDialogParamA(HMODULE hInstance, ResName lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Ends a dialog with nResult (a modeless one is hidden). FALSE for a window that is no dialog.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// Handles lpMsg when it is for hDlg or one of its items: the navigation keys above are
// carried out, anything else is translated and dispatched. FALSE (nothing done) for a message
// of another window, a stale dialog or a null message.
BOOL IsDialogMessageA(HWND hDlg, MSG* lpMsg);
// The next (or previous) visible, enabled WS_TABSTOP item after hCtl in template order,
// wrapping around; hCtl 0 starts from the first (or last). hCtl when no other item qualifies;
// 0 for a stale dialog, an hCtl that is not its item, or no such item at all.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// The same inside hCtl's group, over visible, enabled items whatever their WS_TABSTOP.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Checks nIDCheckButton and clears every other button with an id from nIDFirstButton to
// nIDLastButton. FALSE for a stale dialog or a range given backwards.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
// Dialog units of hDlg to pixels, in place. FALSE for a window that is no dialog.
BOOL MapDialogRect(HWND hDlg, RECT* lpRect);
// WM_NEXTDLGCTL: with lParam TRUE, wParam is the item to give the focus to; with lParam FALSE,
// wParam 0 moves to the next tab item and nonzero to the previous. An edit reached this way has
// its whole text selected.

// Item calls; all refuse a stale dialog or an unknown item id (FALSE / 0). GetDlgItem is in
// Window.h.
BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, const char* lpString);
// Characters copied without the terminator; on failure the buffer holds "" (when it has room).
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, char* lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// The item's text as a decimal number (spaces around it allowed, a minus sign when bSigned);
// 0 with *lpTranslated FALSE for anything else, including a value out of range.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);

// ---- message-filter hooks ----
// A WH_MSGFILTER hook sees every message a modal loop of this thread (dialogs: code
// MSGF_DIALOGBOX; menus: MSGF_MENU) is about to handle, lParam = the MSG*, before anything is
// done with it; a nonzero answer means the hook handled it and the loop drops it. Hooks are
// called newest first, each passing on with CallNextHookEx. Hooks belong to the thread, not to
// the window manager: ResetWindowManager leaves them installed.
using HHOOK = std::uint32_t;
using HOOKPROC = LRESULT (*)(int nCode, WPARAM wParam, LPARAM lParam);
inline constexpr int WH_MSGFILTER = -1;
inline constexpr int MSGF_DIALOGBOX = 0;
inline constexpr int MSGF_MENU = 2;

// The id of the calling thread.
DWORD GetCurrentThreadId();
// Installs a hook for dwThreadId (this thread, or 0 for the same); 0 for another kind of hook,
// a null procedure or another thread.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
// FALSE for a stale or unknown hook.
BOOL UnhookWindowsHookEx(HHOOK hhk);
// Calls the hook after hhk in the chain; 0 at its end.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
// Runs the chain for lpMsg with nCode; TRUE when a hook handled it.
BOOL CallMsgFilterA(MSG* lpMsg, int nCode);

namespace lc::win {

// For drivers of modal dialogs: runs the messages waiting now through the innermost modal
// dialog's loop (hooks, IsDialogMessageA, dispatch), stopping when it ends; answers how many.
// 0 outside a modal dialog.
int PumpDialogMessages();

// True while a modal loop of ours runs: a modal dialog, a message box or the colour chooser
// (on the display or answered by a responder), or a file chooser answered by a responder.
// Menus are not dialogs: a pop-up menu's tracking does not count.
[[nodiscard]] bool IsModalLoopRunning();

// The base units of a dialog (see above); kErrBadHandle for a window that is no dialog.
[[nodiscard]] ErrCode GetDialogBaseUnitsOf(HWND dialog, SIZE* out);

}  // namespace lc::win
