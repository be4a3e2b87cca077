// What the list box, combo box and scroll bar sources share: the scroll bar's geometry, drawing
// and mouse tracking (used by the SCROLLBAR control and by the bar a list box draws in its
// frame), item drawing helpers, and the private protocol between a combo box and its list.
#pragma once

#include "platform/win/ControlsInternal.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"

#include <string>

namespace lc::win::listctl {

// ---- scroll bars ----
enum class BarPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
enum class Axis { Horizontal, Vertical };
// Which way an arrow points: up / left, or down / right.
enum class Toward { Start, End };
enum class Look { Raised, Pressed };
// What a window holding the mouse for its own reasons does when its bar lets go.
enum class AfterPress { ReleaseMouse, KeepMouse };

// Where the thumb sits inside `rect` for `info`; empty when the track is too short for one.
RECT BarThumbRect(const RECT& rect, Axis axis, const SCROLLINFO& info);
BarPart HitBar(const RECT& rect, Axis axis, const SCROLLINFO& info, POINT p);
// Arrows, track and thumb; `track` fills the page areas, `pressed` is drawn pushed in.
void PaintBar(HDC dc, const RECT& rect, Axis axis, const SCROLLINFO& info, HBRUSH track,
              BarPart pressed);

// The mouse held down on a bar. The window that owns the bar keeps one and feeds it its mouse
// messages (client coordinates), its WM_TIMER and WM_CAPTURECHANGED while active.
struct BarTracker {
    bool active = false;
    BarPart part = BarPart::None;
    int bar = SB_CTL;       // which of the window's bars (Paint.h) holds range and position
    Axis axis = Axis::Vertical;
    RECT rect{};            // the bar, in the window's client coordinates
    HWND notify = 0;        // gets WM_VSCROLL / WM_HSCROLL
    HWND control = 0;       // their lParam: the control, 0 for a window's own bar
    POINT last{};
    int grab = 0;           // pointer offset into the thumb along the bar
    int trackPos = 0;
    bool repeating = false;
    AfterPress after = AfterPress::ReleaseMouse;
};
inline constexpr UINT_PTR kBarTimerId = 0xB0B0;
inline constexpr UINT kBarFirstRepeatMs = 400;
inline constexpr UINT kBarRepeatMs = 50;

// Starts tracking when p is on a part of the bar: captures the mouse, sends the first
// request, arms the repeat timer. False (nothing done) when p is on no part.
bool StartBarTracking(BarTracker& tracker, HWND window, int bar, const RECT& rect, Axis axis,
                      HWND notify, HWND control, POINT p);
void TrackBarMove(BarTracker& tracker, HWND window, POINT p);
void TrackBarTimer(BarTracker& tracker, HWND window);
void EndBarTracking(BarTracker& tracker, HWND window, POINT p);
// Capture taken away: stops without a final request.
void AbandonBarTracking(BarTracker& tracker, HWND window);
// An arrow button: a box with a triangle pointing along the axis.
void DrawArrowBox(HDC dc, const RECT& box, Axis axis, Toward toward, Look look);
// Starts a press on a frame bar at a client point, for a window that already holds the mouse
// and keeps it afterwards (the list a combo box drops). False when p is on no bar.
bool StartFrameBarAt(HWND hwnd, POINT client, AfterPress after);
// Whether p (client coordinates) lies on one of the window's frame bars.
bool OnFrameBar(HWND hwnd, POINT client);
// The bar's own SCROLLINFO (everything but the track position, which the tracker keeps).
SCROLLINFO ReadBar(HWND window, int bar);

// ---- drawing helpers ----
// The line height (cell height) of `font` (0: the system font) in the window's DC; 0 when it
// cannot be read.
int FontLineHeight(HWND window, HFONT font);
// A solid brush of a system colour for one drawing; the caller deletes it.
HBRUSH MakeSysBrush(int colorIndex);
void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// One line of item text, vertically centred, clipped to `rect`.
void DrawItemText(HDC dc, const RECT& rect, const std::string& text, COLORREF color);
// The brush the parent answers to WM_CTLCOLORLISTBOX / WM_CTLCOLORSCROLLBAR (not ours to
// delete), or 0 to use our own.
HBRUSH AskParentBrush(HWND control, UINT message, HDC dc);

// ---- the list box a combo box drops ----
inline constexpr const char* kDroppedListClass = "ComboLBox";
inline constexpr const char* kFileListClass = "SysListView32";
// The list is created with lpParam = the combo box's handle.
// From the list to its combo box: the user picked item wParam (mouse up on it).
inline constexpr UINT kMsgListPicked = WM_USER + 0x7E1;
// From the list to its combo box: the user clicked outside it.
inline constexpr UINT kMsgListCancel = WM_USER + 0x7E2;
// From the combo box to its list: the list is shown, track the mouse (wParam TRUE) or stop.
inline constexpr UINT kMsgListTrack = WM_USER + 0x7E3;
// From the combo box to its list: wParam = virtual key moving the selection; answers the new
// index (LB_ERR for none), sends nothing.
inline constexpr UINT kMsgListMoveKey = WM_USER + 0x7E4;
// From the combo box to its list: wParam = a character; answers the item it would jump to.
inline constexpr UINT kMsgListFindChar = WM_USER + 0x7E5;

// The index a key moves the selection to, from `current` in a list of `count` items showing
// `page` rows; -1 when the key does not move it.
int MoveIndexForKey(int key, int current, int count, int page);

BOOL EnsureListBoxClasses();
BOOL EnsureComboBoxClass();
BOOL EnsureScrollBarClass();
// The same class rules every control uses.
using ctl::EnsureOneClass;

}  // namespace lc::win::listctl
