// The list controls: "LISTBOX", "COMBOBOX" (a field with a dropped list in a popup window) and
// "SCROLLBAR", with their messages, styles and notifications; the owner-draw protocol shared
// by every owner-drawn control (buttons too); the system colours the controls paint with.
//
// Each control answers WM_SETFONT / WM_GETFONT (rows and fields then take the font's line
// height, unless owner-drawn) and WM_GETDLGCODE (Controls.h) for the dialog manager.
//
// Notifications reach the parent as WM_COMMAND (wParam = MAKEWPARAM(id, code), lParam = the
// control) and scroll requests as WM_HSCROLL / WM_VSCROLL (wParam = MAKEWPARAM(code, pos),
// lParam = the control). Item indexes are 0-based; every call given a bad index answers LB_ERR
// / CB_ERR and changes nothing. Item texts are copied in; LB_GETTEXT / CB_GETLBTEXT copy the
// whole text and its terminator into the caller's buffer, which must hold GETTEXTLEN + 1 bytes.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

// ---- messages shared by the controls ----
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;  // wParam = the DC, lParam = the control
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;

// ---- list box ----
// Rows are 16 pixels at first; WM_SETFONT makes them the font's line height, LB_SETITEMHEIGHT
// sets them, and an owner-drawn list takes its owner's answer to WM_MEASUREITEM. A click
// selects the row under it (and gives the list the focus), Up/Down/Home/End/PgUp/PgDn move the
// selection and a typed letter jumps to the next item starting with it. Owner-drawn rows are
// drawn ODA_DRAWENTIRE when painted, ODA_SELECT when the selection leaves or reaches them and
// ODA_FOCUS when the focus comes or goes (on the selected row). With WS_VSCROLL the list shows a bar in its frame while the items overflow and hides it
// otherwise; SB_VERT of the list holds its range (0..count-1), page (rows) and position (top).
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;

// An item is a text (lParam) or, owner-drawn without LBS_HASSTRINGS, the value lParam itself.
// LB_ADDSTRING places it by LBS_SORT (case-insensitively, after equal texts) or last;
// LB_INSERTSTRING at wParam (-1 = last), never sorted. Both answer the index, LB_ERRSPACE when
// the list holds 32767 items already.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;  // answers the count left
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;     // wParam -1 clears the selection (answers LB_ERR)
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;  // wParam = start after (-1 = from the top)
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;    // prefix, case-insensitive, from after wParam
                                                 // (-1 = from the top), wrapping around
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;  // whole text, case-insensitive

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

// Sent only with LBS_NOTIFY, for what the user does (never for the item calls): LBN_SELCHANGE
// when a click (on release), an arrow key or a typed letter moved the selection to another
// item; LBN_DBLCLK after a double-click's own LBN_SELCHANGE, if any.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

// ---- combo box ----
inline constexpr DWORD CBS_DROPDOWN = 0x0002;      // an editable field over the list
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;  // the field shows the selected item only
inline constexpr DWORD CBS_TYPEMASK = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;

// The item calls answer as their LB_ counterparts. A CBS_DROPDOWNLIST's window text is its
// selected item's. A CBS_DROPDOWN's field is an "EDIT" child (id 1001) holding the window
// text: the user's typing there sends CBN_EDITCHANGE, and the text becomes the item's whenever
// the selection changes. The window created is the field, as tall as its item plus 6; the
// height asked at creation is the field and the dropped list together.
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;  // wParam TRUE opens, FALSE closes
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;  // wParam -1 = the field, else the list items
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

// The user's picks: CBN_DROPDOWN as the list opens; while it is open the selection moves in
// the list without a report; it closes with CBN_SELCHANGE (when the item changed) and
// CBN_SELENDOK for a pick (click on an item, Enter, F4, Alt+Up/Down), or CBN_SELENDCANCEL for
// anything else (Esc, a click elsewhere, losing the focus, CB_SHOWDROPDOWN FALSE), then
// CBN_CLOSEUP. Closed, Up/Down/PgUp/PgDn (and, without an edit, Home/End and letters) send
// CBN_SELCHANGE at once. While open the list shows its caret: owner-drawn items draw with
// ODS_FOCUS on the selected one.
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

// ---- scroll bar control (its range and position are the SB_CTL bar of Paint.h) ----
// A press on an arrow or a page area sends that request at once and repeats it while held
// (after 400 ms, then every 50 ms, a page only while the thumb has not reached the pointer);
// a thumb drag sends SB_THUMBTRACK for each new position, then SB_THUMBPOSITION; every press
// ends with SB_ENDSCROLL. The bar never moves itself: the receiver sets the position. Starts
// with the range 0..100.
// A focused bar (a click gives it the focus when it has WS_TABSTOP) takes the arrow keys, Page
// Up/Down and Home/End as the matching requests, each followed by SB_ENDSCROLL on release.
// A size box (SBS_SIZEBOX, with SBS_SIZEGRIP drawn as a grip) sends no requests: dragging it
// resizes its parent window.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
inline constexpr DWORD SBS_SIZEBOX = 0x0008;
inline constexpr DWORD SBS_SIZEGRIP = 0x0010;

inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Hit-test codes of the scroll bars in a WS_HSCROLL / WS_VSCROLL window's frame.
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;

// ---- owner draw ----
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;

inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;  // the combo box's field, not a list item

// lParam of WM_DRAWITEM (wParam = the control's id). itemID is the item's index, or -1 (as
// UINT) for an empty list or field. hDC is valid only during the message.
struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using DRAWITEMSTRUCT = tagDRAWITEMSTRUCT;

// lParam of WM_MEASUREITEM, sent once when a fixed-height owner-drawn control is created; the
// owner may change itemHeight. A combo box asks once with itemID -1 (the field) and once with
// itemID 0 (the list items).
struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using MEASUREITEMSTRUCT = tagMEASUREITEMSTRUCT;

// ---- system colours ----
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;

// The colour of a display element; 0 (black) for an index not listed above.
COLORREF GetSysColor(int nIndex);

namespace lc::win {

// The scroll bars of a WS_VSCROLL / WS_HSCROLL window, in its frame beside and below the
// client area: their range and position are the window's SB_VERT / SB_HORZ (Paint.h), and a
// press on them sends the window itself WM_VSCROLL / WM_HSCROLL (lParam 0) as a scroll bar
// control would its parent. A window procedure whose window has such bars passes every
// message here first: true means the message was the bars' (answer *result); while a bar is
// pressed that includes the mouse messages and the repeat timer. The list box does so.
bool HandleFrameScrollBars(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT* result);
// Draws the window's frame bars (and the corner between two); a window calls it when it
// paints, and the bars redraw themselves while pressed.
void PaintFrameScrollBars(HWND hwnd);

// Registers "LISTBOX", "COMBOBOX" and "SCROLLBAR" (and the dropped list's own class) when they
// are not registered yet (a reset window manager forgets them). FALSE when one could not be.
BOOL EnsureListControlClasses();

}  // namespace lc::win
