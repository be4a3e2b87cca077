// What the button, static and edit sources and the dialog manager share: notifications, the
// colours a control asks its parent for, 3-D frames, and the items of a radio group.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Controls.h"

#include <string>
#include <vector>

namespace lc::win::ctl {

// Registers a global class of the standard controls unless it is registered already (a reset
// window manager forgets them).
BOOL EnsureOneClass(const char* name, WNDPROC proc, UINT style, int extraBytes = 0);

// WM_COMMAND to the parent with the control's id and `code`.
void Notify(HWND control, WORD code);
// Esc and Enter belong to the dialog holding the control: sends them to the parent and
// answers true for those two keys (when the message was dispatched past IsDialogMessageA).
bool ForwardDialogKey(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// The colours of one paint: asks the parent with `message`; its brush (not ours to delete), or
// a brush of `fallbackColor` owned by this object, with the text colour set to
// `fallbackText` and a transparent background.
class PaintColours {
public:
    PaintColours(HWND control, HDC dc, UINT message, int fallbackColor, int fallbackText);
    ~PaintColours();
    PaintColours(const PaintColours&) = delete;
    PaintColours& operator=(const PaintColours&) = delete;
    HBRUSH Brush() const { return m_brush; }

private:
    HBRUSH m_brush = 0;
    bool m_owned = false;
};

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// A frame one pixel wide: top and left in `topLeft`, bottom and right in `bottomRight`.
void DrawFrame(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
// The 3-D edges of buttons and fields, two pixels deep.
void DrawRaisedEdge(HDC dc, const RECT& rect);
void DrawSunkenEdge(HDC dc, const RECT& rect);
// A dotted rectangle, as the focus is shown.
void DrawFocusFrame(HDC dc, const RECT& rect);
// The WS_BORDER frame around the client area (drawn through the window DC).
void DrawBorderIfAny(HWND control);

// The window text as code-page bytes.
std::string TextOf(HWND window);
// The class name compared without regard to case.
bool IsClass(HWND window, const char* name);

// Every item of the dialog group that holds `control` (WS_GROUP starts a group), in order,
// whatever its visibility and enable state.
std::vector<HWND> GroupOf(HWND control);

}  // namespace lc::win::ctl
