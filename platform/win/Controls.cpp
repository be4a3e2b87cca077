#include "platform/win/Controls.h"

#include "platform/win/Input.h"
#include "platform/win/Window.h"

namespace {

// A button's check state lives in its window's extra bytes.
constexpr int kCheckOffset = 0;

void Notify(HWND control, WORD code)
{
    const HWND parent = GetParent(control);
    if (parent == 0)
        return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 static_cast<LPARAM>(control));
}

// Esc and Enter belong to the dialog holding the control, whichever item has the keyboard.
bool ForwardDialogKey(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_KEYDOWN || (wParam != VK_ESCAPE && wParam != VK_RETURN))
        return false;
    const HWND parent = GetParent(control);
    if (parent != 0)
        SendMessageA(parent, message, wParam, lParam);
    return true;
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    const DWORD kind = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    switch (message) {
    case BM_GETCHECK:
        return GetWindowLongA(hwnd, kCheckOffset);
    case BM_SETCHECK:
        if (wParam > BST_INDETERMINATE)
            return 0;
        SetWindowLongA(hwnd, kCheckOffset, static_cast<LONG>(wParam));
        return 0;
    case BM_CLICK: {
        if (!IsWindowEnabled(hwnd))
            return 0;
        const LONG check = GetWindowLongA(hwnd, kCheckOffset);
        if (kind == BS_AUTOCHECKBOX)
            SetWindowLongA(hwnd, kCheckOffset, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        else if (kind == BS_AUTO3STATE)
            SetWindowLongA(hwnd, kCheckOffset, (check + 1) % 3);
        else if (kind == BS_AUTORADIOBUTTON)
            SetWindowLongA(hwnd, kCheckOffset, BST_CHECKED);
        Notify(hwnd, BN_CLICKED);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_SETTEXT && result)
        Notify(hwnd, EN_CHANGE);
    return result;
}

BOOL EnsureClass(const char* name, WNDPROC proc, int extraBytes)
{
    WNDCLASSA existing{};
    if (GetClassInfoA(0, name, &existing))
        return TRUE;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extraBytes;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0 ? TRUE : FALSE;
}

}  // namespace

namespace lc::win {

BOOL EnsureControlClasses()
{
    const bool ok = EnsureClass("BUTTON", ButtonProc, 4) && EnsureClass("STATIC", StaticProc, 0) &&
                    EnsureClass("EDIT", EditProc, 0);
    return ok ? TRUE : FALSE;
}

}  // namespace lc::win
