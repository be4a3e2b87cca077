/*
 * Serves the standard controls' window procedures with class registration, messages to the parent,
 * colours, edges and group lookup. A control that paints builds a PaintColours, which asks the
 * parent for a brush and falls back to a system colour, and must keep it alive until the last use
 * of that brush. The edge and frame helpers all reduce to FillSolid, apart from the dotted focus
 * frame, which needs a pen. Nothing is stored between calls: styles, text, parent and siblings are
 * read from the window each time.
 */
#include "platform/win/Controls.h"

#include "platform/win/ControlsInternal.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <strings.h>

namespace lc::win {

// Defined beside each class's procedure.
BOOL EnsureButtonClass();
BOOL EnsureStaticClass();
BOOL EnsureEditClass();

BOOL EnsureControlClasses()
{
    // The chain stops at the first class that fails, so later ones stay unregistered; calling
    // again is harmless because EnsureOneClass accepts classes that exist.
    const bool ok = EnsureButtonClass() && EnsureStaticClass() && EnsureEditClass() &&
                    EnsureListControlClasses();
    return ok ? TRUE : FALSE;
}

}  // namespace lc::win

namespace lc::win::ctl {

void Notify(HWND control, WORD code)
{
    const HWND parent = GetParent(control);
    if (parent == 0)
        return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 static_cast<LPARAM>(control));
}

bool ForwardDialogKey(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_KEYDOWN || (wParam != VK_ESCAPE && wParam != VK_RETURN))
        return false;
    const HWND parent = GetParent(control);
    if (parent != 0)
        SendMessageA(parent, message, wParam, lParam);
    // The key counts as handled even when there is no parent to receive it.
    return true;
}

PaintColours::PaintColours(HWND control, HDC dc, UINT message, int fallbackColor,
                           int fallbackText)
{
    // The defaults go into the DC before the parent is asked, so whatever colours the parent sets
    // in its answer win.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(fallbackText));
    SetBkColor(dc, GetSysColor(fallbackColor));
    const HWND parent = GetParent(control);
    if (parent != 0) {
        const LRESULT answer = SendMessageA(parent, message, static_cast<WPARAM>(dc),
                                            static_cast<LPARAM>(control));
        // A parent may answer nonzero without meaning a brush, so the handle's type is checked
        // before it is used; otherwise a brush is made here and marked as owned.
        if (answer != 0 && GetObjectType(static_cast<HGDIOBJ>(answer)) == OBJ_BRUSH) {
            m_brush = static_cast<HBRUSH>(answer);
            return;
        }
    }
    m_brush = CreateSolidBrush(GetSysColor(fallbackColor));
    m_owned = true;
}

PaintColours::~PaintColours()
{
    if (m_owned && m_brush != 0)
        DeleteObject(m_brush);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void DrawFrame(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return;
    // The order decides the corners: the bottom and right strips come last, so the top-right and
    // bottom-left pixels take bottomRight.
    FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void DrawRaisedEdge(HDC dc, const RECT& r)
{
    DrawFrame(dc, r, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DDKSHADOW));
    // The inner frame is inset by one pixel; for a rectangle two pixels wide it has no width left
    // and DrawFrame skips it.
    DrawFrame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
              GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DSHADOW));
}

void DrawSunkenEdge(HDC dc, const RECT& r)
{
    DrawFrame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    DrawFrame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
              GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
}

void DrawFocusFrame(HDC dc, const RECT& r)
{
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    const HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNTEXT));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, since a pen should not be deleted while it is selected into a
    // DC.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

BOOL EnsureOneClass(const char* name, WNDPROC proc, UINT style, int extraBytes)
{
    WNDCLASSA existing{};
    if (GetClassInfoA(0, name, &existing))
        return TRUE;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extraBytes;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0 ? TRUE : FALSE;
}

void DrawBorderIfAny(HWND control)
{
    if ((static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & WS_BORDER) == 0)
        return;
    const HDC dc = GetWindowDC(control);
    if (dc == 0)
        return;
    RECT window{};
    GetWindowRect(control, &window);
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to start
    // at 0, 0.
    const RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    DrawFrame(dc, whole, frame, frame);
    ReleaseDC(control, dc);
}

std::string TextOf(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    if (length <= 0)
        return {};
    // The extra byte holds the terminating NUL that GetWindowTextA writes; the resize then cuts
    // the string to the bytes really copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

bool IsClass(HWND window, const char* name)
{
    char className[64];
    if (GetClassNameA(window, className, sizeof className) <= 0)
        return false;
    return strcasecmp(className, name) == 0;
}

std::vector<HWND> GroupOf(HWND control)
{
    std::vector<HWND> group;
    const HWND parent = GetParent(control);
    if (parent == 0 || !IsChild(parent, control))
        return group;
    // The group starts at the last WS_GROUP item at or before the control.
    std::vector<HWND> current;
    bool found = false;
    for (HWND child = GetWindow(parent, GW_CHILD); child != 0;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        // For siblings A (WS_GROUP), B, C (WS_GROUP), D, E (WS_GROUP) and control D, the list {A,
        // B} is dropped at C, and E ends the walk with {C, D}. Items before the first WS_GROUP
        // form a group too.
        if ((style & WS_GROUP) != 0 && !current.empty()) {
            if (found)
                break;
            current.clear();
        }
        current.push_back(child);
        if (child == control)
            found = true;
    }
    if (found)
        group = std::move(current);
    return group;
}

}  // namespace lc::win::ctl
