// Dialogs from decoded templates (platform/resources/Templates.h): the dialog window and its
// items, the dialog procedure's protocol, the modal call and the item calls.
//
// Dialog units become pixels with fixed base units of 8 x 16 pixels: a horizontal unit is a
// quarter of 8 pixels, a vertical unit an eighth of 16, so both are 2 pixels. Fixed units keep
// layouts identical whatever fonts the machine has.
//
// Headless, nobody can work a modal dialog, so the modal call takes the next
// lc::win::ModalKind::Dialog responder as a driver: it is called once the dialog has had
// WM_INITDIALOG, with ModalCall::owner set to the DIALOG window (not its owner), caption and
// style from the template. It works the dialog through the item calls (texts, BM_CLICK,
// key messages) and ends it with EndDialog; if it has not, its answer is passed to EndDialog.
// Without a responder the call answers IDCANCEL at once, shows nothing and logs why.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"
#include "platform/win/Controls.h"
#include "platform/win/Messages.h"

#include <cstdint>

using INT_PTR = std::intptr_t;
// Answers TRUE for a message it handled, FALSE to leave it to the dialog's default handling.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;

// Modal: creates the dialog owned by hWndParent (0: none), disables the owner until it ends,
// and answers the value given to EndDialog. -1 for a null template or procedure, a stale owner,
// or a dialog that could not be created; IDCANCEL when no responder drives it.
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// As DialogBoxIndirectParamA with the RT_DIALOG resource `name` of `module`; -1 when it is
// missing or damaged.
INT_PTR DialogBoxParamA(HMODULE hInstance, ResName lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Modeless: the dialog stays until DestroyWindow; 0 on the failures above.
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Ends a dialog with nResult (a modeless one is hidden). FALSE for a window that is no dialog.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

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

namespace lc::win {

// Pixels for dialog units (see above).
inline constexpr int DialogUnitsToPixelsX(int units) { return units * 8 / 4; }
inline constexpr int DialogUnitsToPixelsY(int units) { return units * 16 / 8; }

}  // namespace lc::win
