// Stands in for the window system's painting calls: update regions (invalidate / validate by
// rectangle and region, with the erase flag), WM_PAINT through BeginPaint / EndPaint,
// scrolling a window's pixels, and scroll bars' ranges and positions (stored and reported;
// the scroll bar controls draw themselves).
//
// Update regions are kept per window in client coordinates. Invalidating a window without
// WS_CLIPCHILDREN also invalidates the parts of its visible children under the area, since
// its painting covers them. A window with a non-empty update region gets a synthesized
// WM_PAINT from the queue (lowest priority but timers). Hidden windows collect no update.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Gdi.h"

struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // TRUE when the background still needs erasing (WM_ERASEBKGND answered 0)
    RECT rcPaint; // bounding box of the update region, client coordinates
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using PAINTSTRUCT = tagPAINTSTRUCT;

// GetUpdateRgn and ScrollWindowEx answer the region kinds of Gdi.h: NULLREGION, SIMPLEREGION,
// COMPLEXREGION, or RGN_ERROR.

// A null rectangle / region means the whole client area. FALSE for a stale HWND or HRGN.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// TRUE when the update region is not empty; *lpRect (may be null) gets its bounding box.
// bErase erases the background now (WM_ERASEBKGND) if an erase is pending.
BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase);
// Copies the update region into an existing region; answers its kind, RGN_ERROR for stale handles.
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Sends WM_PAINT at once to the window and its descendants that have an update region.
BOOL UpdateWindow(HWND hWnd);

// Answers a DC clipped to the update region (within the visible region) and validates the
// update region; sends WM_ERASEBKGND first when an erase is pending. 0 for a stale HWND or a
// null lpPaint.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// ScrollWindowEx flags.
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;

// Moves the pixels of prcScroll (null = client area) by (dx, dy), clipped to prcClip (null =
// client area) and to the visible region. The update region inside the scrolled area moves
// with it. The area left uncovered is reported in hrgnUpdate / prcUpdate (each may be null)
// and, with SW_INVALIDATE, added to the update region. SW_SCROLLCHILDREN also moves the
// children that intersect prcScroll (all children when it is null). Answers the kind of the
// uncovered region, RGN_ERROR for stale handles.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                   HRGN hrgnUpdate, RECT* prcUpdate, UINT flags);
// ScrollWindowEx with SW_INVALIDATE | SW_ERASE, moving all children when lpRect is null.
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);

// Scroll bars: SB_HORZ and SB_VERT of a window, SB_CTL of a scroll bar control window.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

// WM_HSCROLL / WM_VSCROLL codes (low word of wParam).
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using SCROLLINFO = tagSCROLLINFO;

// Positions are kept within [nMin, nMax - max(nPage - 1, 0)]. Answers the new position
// (SetScrollInfo) or the previous one (SetScrollPos); 0 for a stale HWND or a bad bar.
int SetScrollInfo(HWND hwnd, int nBar, const SCROLLINFO* lpsi, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int nBar, SCROLLINFO* lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int GetScrollPos(HWND hWnd, int nBar);
// FALSE for nMin > nMax, a stale HWND or a bad bar.
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
