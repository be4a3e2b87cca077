// Stands in for the window system's menus: menus and pop-ups with their items, a window's
// menu bar and system menu, and TrackPopupMenu. Headless, a tracked menu is answered by the
// next pop-up-menu responder (ModalResponder.h) after the owner has had WM_INITMENUPOPUP for
// the menu and every sub-menu in it, so the responder sees the states the owner set.
//
// Items are found by command (MF_BYCOMMAND, the first item with that id, searching sub-menus
// depth first) or by position (MF_BYPOSITION, 0-based, in that menu only). Every call refuses
// a stale or unknown HMENU (FALSE, 0 or -1 as each says) and changes nothing.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

// Item flags (AppendMenuA, InsertMenuA, ModifyMenuA) and states (GetMenuState).
inline constexpr UINT MF_INSERT = 0x00000000;
inline constexpr UINT MF_CHANGE = 0x00000080;
inline constexpr UINT MF_APPEND = 0x00000100;
inline constexpr UINT MF_DELETE = 0x00000200;
inline constexpr UINT MF_REMOVE = 0x00001000;
inline constexpr UINT MF_BYCOMMAND = 0x00000000;
inline constexpr UINT MF_BYPOSITION = 0x00000400;
inline constexpr UINT MF_SEPARATOR = 0x00000800;
inline constexpr UINT MF_ENABLED = 0x00000000;
inline constexpr UINT MF_GRAYED = 0x00000001;
inline constexpr UINT MF_DISABLED = 0x00000002;
inline constexpr UINT MF_UNCHECKED = 0x00000000;
inline constexpr UINT MF_CHECKED = 0x00000008;
inline constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
inline constexpr UINT MF_STRING = 0x00000000;
inline constexpr UINT MF_BITMAP = 0x00000004;
inline constexpr UINT MF_OWNERDRAW = 0x00000100;
inline constexpr UINT MF_POPUP = 0x00000010;
inline constexpr UINT MF_MENUBARBREAK = 0x00000020;
inline constexpr UINT MF_MENUBREAK = 0x00000040;
inline constexpr UINT MF_UNHILITE = 0x00000000;
inline constexpr UINT MF_HILITE = 0x00000080;
inline constexpr UINT MF_DEFAULT = 0x00001000;
inline constexpr UINT MF_SYSMENU = 0x00002000;
inline constexpr UINT MF_HELP = 0x00004000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;
inline constexpr UINT MF_MOUSESELECT = 0x00008000;

// Menu messages.
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;

// System-menu commands (WM_SYSCOMMAND wParam).
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_PREVWINDOW = 0xF050;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_RESTORE = 0xF120;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// GetMenuState, EnableMenuItem and CheckMenuItem answer this for a missing item or menu.
inline constexpr UINT kNoMenuItem = 0xFFFFFFFFu;

// An empty menu bar / pop-up; 0 when the table is full.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus, and takes it off any window it is the bar of.
BOOL DestroyMenu(HMENU hMenu);

// Adds an item. uFlags picks the kind: MF_STRING (lpNewItem the text; null is empty text),
// MF_SEPARATOR, MF_BITMAP (lpNewItem carries the HBITMAP, stored, not drawn here),
// MF_OWNERDRAW (lpNewItem is the caller's item data), MF_POPUP (uIDNewItem is the sub-menu,
// which must be live, must not contain hMenu and must not already hang under another item);
// plus the state flags. FALSE for a stale menu,
// a bad sub-menu, or a missing item to insert before (MF_BYCOMMAND).
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, const char* lpNewItem);
// Inserts before the item named by uPosition; by position, -1 or past the end appends.
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                 const char* lpNewItem);
// Replaces the item; a sub-menu it had is destroyed unless it is the new item's sub-menu too.
BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                 const char* lpNewItem);
// Takes the item out; RemoveMenu keeps its sub-menu alive, DeleteMenu destroys it.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);

// Set MF_ENABLED, MF_GRAYED or MF_DISABLED / MF_CHECKED or MF_UNCHECKED; answer the previous
// state of the same bits, or kNoMenuItem.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// The item's flags; for a pop-up item, its sub-menu's item count in bits 8-15 and the flags in
// bits 0-7. kNoMenuItem for a missing item.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Copies the item's text (truncated to cchMax - 1 bytes, terminated) and answers the bytes
// copied; with a null lpString, the text's length. 0 for a missing item or a non-text item.
int GetMenuStringA(HMENU hMenu, UINT uIDItem, char* lpString, int cchMax, UINT flags);
// -1 for a stale menu.
int GetMenuItemCount(HMENU hMenu);
// The command id at nPos; kNoMenuItem for a pop-up item or a bad position.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// The sub-menu at nPos; 0 for an item without one or a bad position.
HMENU GetSubMenu(HMENU hMenu, int nPos);

// A top-level window's menu bar: SetMenu attaches (hMenu 0 detaches; the old bar is not
// destroyed). FALSE for a stale window, a child window or a stale menu. A window with a bar
// has a band of SM_CYMENU pixels between its caption and its client area (the client area
// shrinks and the window hears WM_SIZE). DefWindowProcA opens the bar: a click on a title,
// Alt pressed and released alone or F10 (WM_SYSCOMMAND SC_KEYMENU, lParam 0: the first
// title), Alt with a title's mnemonic letter (SC_KEYMENU with the letter; a letter no title
// has beeps). Headless titles are laid out at 7 pixels a byte with 8 pixels either side.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
HMENU GetMenu(HWND hWnd);
// The frame (and with it the bar) is drawn again before the next paint; FALSE for a stale
// window.
BOOL DrawMenuBar(HWND hWnd);
// The screen rectangle of the bar title at position uItem of hWnd's menu bar hMenu, or of item
// uItem of hMenu while it is shown as a pop-up on a display. FALSE when hMenu is neither that
// window's bar nor a shown pop-up, or the position is out of range.
BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, RECT* lprcItem);

// The window's own copy of the system menu, made on first use with SC_RESTORE, SC_MOVE,
// SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, a separator and SC_CLOSE. bRevert TRUE destroys the copy
// and answers 0. Choices from it arrive as WM_SYSCOMMAND. 0 for a stale window.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);

// Runs the pop-up modally for hWnd: sends WM_INITMENUPOPUP for the menu (lParam low word 0,
// high word TRUE for a system menu) and then for each sub-menu (its position), unless
// TPM_NONOTIFY; asks the pop-up-menu responder for a command (on a display with no answer
// queued, the menu opens at (x, y) for the user instead, each sub-menu hearing
// WM_INITMENUPOPUP only as it opens: MenuInternal.h); then posts WM_COMMAND
// (WM_SYSCOMMAND for a system menu) with the command to hWnd, or with TPM_RETURNCMD answers
// the command instead. A choice that is not an enabled command item of the menu counts as
// dismissed. Answers TRUE / the command on a choice; 0 when dismissed, with no responder, or
// for a stale menu or window (logged: see lc::win::ModalLog).
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                    const RECT* prcRect);

namespace lc::win {

// The user opening the bar's pop-up at `position`, from the mouse or the keyboard: sends
// WM_INITMENU with the bar, then runs that pop-up as TrackPopupMenu does (WM_INITMENUPOPUP
// with its position) and posts WM_COMMAND for the choice. The command chosen, or 0. On a
// display the pop-up opens below its title, its first item highlighted when `keyboard`.
UINT TrackMenuBar(HWND hWnd, int position, bool keyboard = false);

// Called when a window is destroyed: its menu bar and system menu go with it, as customary.
void DestroyWindowMenus(HWND window);

// For TranslateAcceleratorA: the state of the command `id` in the window's bar (kNoMenuItem
// when the window has no bar or the bar lacks it).
UINT GetBarCommandState(HWND hWnd, UINT id);

// For TranslateAcceleratorA: WM_INITMENUPOPUP for each pop-up of the window's bar on the way
// to the command `id`, outermost first, as opening them would send, so that the owner brings
// the item up to date before its state is judged. Nothing when the bar lacks the command.
void InitBarCommandPopups(HWND hWnd, UINT id);

}  // namespace lc::win
