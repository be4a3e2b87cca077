// The standard controls dialogs are built from: "BUTTON" (push, default push, check boxes,
// radio buttons, group boxes, user and owner-drawn buttons), "STATIC" (text and frames) and the
// single-line "EDIT". Each draws itself on WM_PAINT in the system colours, asking its parent
// for the brush and text colour first (WM_CTLCOLORBTN / STATIC / EDIT: a nonzero answer is a
// brush the parent keeps, and the DC then holds the colours it set). Each draws its text in the
// font given by WM_SETFONT (the DC's system font before that) and answers WM_GETFONT and
// WM_GETDLGCODE, so that the dialog manager (Dialog.h) can navigate among them.
//
// Notifications reach the parent as WM_COMMAND, wParam = MAKEWPARAM(id, code), lParam = the
// control. Texts are code-page bytes; the edit moves and deletes whole double-byte characters.
// The edit has no clipboard keys: this window system has no clipboard yet.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

// ---- messages every control answers ----
inline constexpr UINT WM_SETFONT = 0x0030;   // wParam = HFONT (0: the system font), lParam = redraw
inline constexpr UINT WM_GETFONT = 0x0031;   // answers the HFONT, 0 for the system font
inline constexpr UINT WM_GETDLGCODE = 0x0087;  // answers DLGC_* (wParam = key, lParam = MSG*)
// Sent to the parent before painting: wParam = the control's DC, lParam = the control.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// What a control wants of the keyboard in a dialog.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- button ----
// Styles: the low four bits are the kind.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
// Drawn as a push button; the parent hears BN_PAINT after each paint, BN_HILITE / BN_UNHILITE
// when it is pressed and released, BN_DISABLE when disabled, BN_DOUBLECLICKED.
inline constexpr DWORD BS_USERBUTTON = 0x0008;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
// The parent draws it on WM_DRAWITEM (ODT_BUTTON; ODA_DRAWENTIRE on paint, ODA_SELECT when
// pressed or released, ODA_FOCUS when the focus comes or goes; ODS_SELECTED, ODS_FOCUS,
// ODS_DISABLED). It behaves as a push button.
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;  // the box or circle right of the text
inline constexpr DWORD BS_NOTIFY = 0x4000;    // BN_SETFOCUS / BN_KILLFOCUS / BN_DOUBLECLICKED

// BM_GETCHECK / BM_SETCHECK: the check state of check boxes and radio buttons (0 for others); a
// radio button takes WS_TABSTOP when checked and gives it up when cleared.
// BM_GETSTATE: check state | BST_PUSHED | BST_FOCUS. BM_SETSTATE: wParam TRUE draws the button
// pushed in. BM_SETSTYLE: wParam the new kind and button bits (the window bits stay), lParam
// TRUE to redraw. BM_CLICK: as a click of the mouse (nothing when disabled).
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;
inline constexpr UINT BST_PUSHED = 4;
inline constexpr UINT BST_FOCUS = 8;

// A click is a press and a release inside the button (the mouse is captured meanwhile; a
// release outside does nothing), or Space pressed and released while it has the focus.
// Automatic kinds change their check first: an auto check box toggles, an auto 3-state box
// steps through unchecked, checked, indeterminate, an auto radio button checks itself and
// clears the other radio buttons of its group (WS_GROUP, see Dialog.h). Then BN_CLICKED.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
inline constexpr WORD BN_HILITE = 2;
inline constexpr WORD BN_UNHILITE = 3;
inline constexpr WORD BN_DISABLE = 4;
inline constexpr WORD BN_DOUBLECLICKED = 5;
inline constexpr WORD BN_SETFOCUS = 6;
inline constexpr WORD BN_KILLFOCUS = 7;

// ---- static: a text, word-wrapped, left, centred or right; '&' marks a mnemonic ----
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
// Every '&' of the text is shown as it is, and the text marks no mnemonic.
inline constexpr DWORD SS_NOPREFIX = 0x0080;

// ---- edit (single line) ----
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
// Without it the text may not grow wider than the control: a character that would not fit
// is refused (EN_MAXTEXT). With it the text scrolls to keep the caret in view.
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;  // the selection shows without the focus
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_NUMBER = 0x2000;     // typed characters other than digits refused

// Positions are byte offsets, never inside a double-byte character (a position inside one
// moves back to its start). EM_SETSEL: wParam the anchor, lParam the caret (-1 = the end);
// wParam -1 removes the selection and leaves the caret. EM_GETSEL: the selection's start and
// end into *(DWORD*)wParam and *(DWORD*)lParam (either may be 0), and answers
// MAKELONG(start, end). EM_REPLACESEL: lParam the text, put in place of the selection with
// the caret after it, cut (at a character boundary) to the limit. EM_LIMITTEXT: wParam the
// most bytes the user may type (0: 0x7FFFFFFE); 30000 at creation.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;   // TRUE once the user changed the text
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = 0x00C5;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// A change of the text (typing, deleting, EM_REPLACESEL, WM_SETTEXT) sends EN_UPDATE before
// the control is redrawn and EN_CHANGE after. EN_MAXTEXT: typing refused by the limit or the
// width.
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;

namespace lc::win {

// Registers "BUTTON", "STATIC" and "EDIT", and the list controls (ListControls.h), when they
// are not registered yet (a reset window manager forgets them). FALSE when a class could not be
// registered.
BOOL EnsureControlClasses();

}  // namespace lc::win
