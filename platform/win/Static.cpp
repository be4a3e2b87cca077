// The "STATIC" class: a word-wrapped text, left, centred or right. The font lives in its extra
// bytes.
#include "platform/win/Controls.h"

#include "platform/win/ControlsInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

namespace {

using namespace lc::win::ctl;

constexpr int kFontOffset = 0;
constexpr int kExtraBytes = 4;

void PaintStatic(HWND hwnd, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD kind = style & SS_TYPEMASK;
    PaintColours colours(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_3DFACE, COLOR_WINDOWTEXT);
    // Fills the whole client area, since WM_ERASEBKGND paints nothing; doing it before the
    // empty-text return wipes the old text when the new one is empty.
    FillRect(dc, &client, colours.Brush());
    const std::string text = TextOf(hwnd);
    if (text.empty())
        return;
    UINT format = DT_EXPANDTABS | DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // The type is one number under SS_TYPEMASK, not flags, so it is compared whole; other types
    // are drawn left-aligned.
    if (kind == SS_CENTER)
        format |= DT_CENTER;
    else if (kind == SS_RIGHT)
        format |= DT_RIGHT;
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const HFONT font = static_cast<HFONT>(GetWindowLongA(hwnd, kFontOffset));
    // Stays 0 when no font was set or selecting failed; the DC's current font is then used and
    // nothing is put back.
    const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    if (oldFont != 0)
        SelectObject(dc, oldFont);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        // Only the handle is stored and it is never deleted here, so the font must outlive its use
        // by this window.
        SetWindowLongA(hwnd, kFontOffset, static_cast<LONG>(wParam));
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        // Going through DWORD keeps a handle with its top bit set, such as 0x80000001, from being
        // sign-extended in a wider LRESULT.
        return static_cast<LRESULT>(static_cast<DWORD>(GetWindowLongA(hwnd, kFontOffset)));
    case WM_SETTEXT: {
        // The default procedure stores the text before the repaint is requested.
        const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        if (dc != 0) {
            PaintStatic(hwnd, dc);
            EndPaint(hwnd, &ps);
        }
        // Drawn after EndPaint, and even when BeginPaint gave no DC.
        DrawBorderIfAny(hwnd);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace lc::win {

BOOL EnsureStaticClass()
{
    return ctl::EnsureOneClass("STATIC", StaticProc, 0, kExtraBytes);
}

}  // namespace lc::win
