// The frame of a top-level window as the default procedure draws it on WM_NCPAINT: the border,
// the caption band with the window's text, and the menu bar band with its titles. Child
// controls draw their own borders; this is only for windows with a frame of their own (a
// child with a caption has one: it is drawn when the child asks for WM_NCPAINT's default),
// and its frame scroll bars.
#include "platform/win/ControlsInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include <string>

namespace lc::win {

namespace {

using ctl::DrawFrame;
using ctl::DrawRaisedEdge;
using ctl::FillSolid;
using ctl::TextOf;

// Set on a window whose caption FlashWindow has turned to the inactive look.
constexpr const char* kFlashedProperty = "lc.CaptionFlashed";

bool CaptionFlashed(HWND hwnd)
{
    return GetPropA(hwnd, kFlashedProperty) != 0;
}

void DrawCaption(HWND hwnd, HDC dc, const RECT& band)
{
    const bool flashed = CaptionFlashed(hwnd);
    FillSolid(dc, band, GetSysColor(flashed ? COLOR_INACTIVECAPTION : COLOR_ACTIVECAPTION));
    const std::string title = TextOf(hwnd);
    if (title.empty())
        return;
    RECT text = band;
    text.left += 4;
    text.right -= 4;
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor =
        SetTextColor(dc, GetSysColor(flashed ? COLOR_INACTIVECAPTIONTEXT : COLOR_CAPTIONTEXT));
    DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void DrawMenuTitles(HWND hwnd, HDC dc, const RECT& band)
{
    FillSolid(dc, band, GetSysColor(COLOR_MENU));
    const HMENU bar = GetMenu(hwnd);
    const int count = bar ? GetMenuItemCount(bar) : 0;
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < count; ++i) {
        RECT title{};
        if (!MenuBarTitleRect(hwnd, i, &title))
            break;
        char text[256] = {};
        const int length =
            GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const bool greyed = (GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) &
                             (MF_GRAYED | MF_DISABLED)) != 0;
        SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        DrawTextA(dc, text, length, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

}  // namespace

void PaintNonClient(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !DrawsOwnFrame(*window))
        return;
    const DWORD style = window->style;
    const LONG width = window->rect.right - window->rect.left;
    const LONG height = window->rect.bottom - window->rect.top;
    const HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    const RECT whole{0, 0, width, height};
    const RECT frameOnly = FrameInsets(style, window->exStyle & ~WS_EX_CLIENTEDGE, false);
    // The border: a raised edge for thick and dialog frames, a plain line for WS_BORDER.
    if (frameOnly.left > 1) {
        FillSolid(dc, RECT{0, 0, width, frameOnly.top}, GetSysColor(COLOR_BTNFACE));
        FillSolid(dc, RECT{0, 0, frameOnly.left, height}, GetSysColor(COLOR_BTNFACE));
        FillSolid(dc, RECT{width - frameOnly.right, 0, width, height}, GetSysColor(COLOR_BTNFACE));
        FillSolid(dc, RECT{0, height - frameOnly.bottom, width, height},
                  GetSysColor(COLOR_BTNFACE));
        DrawRaisedEdge(dc, whole);
    } else if (frameOnly.left == 1) {
        DrawFrame(dc, whole, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    }
    const LONG border = frameOnly.left;
    if ((style & WS_CAPTION) == WS_CAPTION)
        DrawCaption(hwnd, dc,
                    RECT{border, border, width - border, border + GetSystemMetrics(SM_CYCAPTION)});
    const RECT band = MenuBarBand(hwnd);
    if (band.bottom > band.top)
        DrawMenuTitles(hwnd, dc, band);
    ReleaseDC(hwnd, dc);
    PaintFrameScrollBars(hwnd);
}

}  // namespace lc::win

bool lc::win::IsCaptionFlashed(HWND hWnd)
{
    return IsWindow(hWnd) && CaptionFlashed(hWnd);
}

BOOL FlashWindow(HWND hWnd, BOOL bInvert)
{
    using namespace lc::win;
    if (!IsWindow(hWnd))
        return FALSE;
    const bool wasFlashed = CaptionFlashed(hWnd);
    if (bInvert && !wasFlashed)
        SetPropA(hWnd, kFlashedProperty, 1);
    else
        RemovePropA(hWnd, kFlashedProperty);
    if (CaptionFlashed(hWnd) != wasFlashed)
        PaintNonClient(hWnd);
    return wasFlashed ? FALSE : TRUE;
}
