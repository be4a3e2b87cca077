// The menu bar as a user works it: the band above the client area, a click on one of its
// titles, Alt pressed and released alone, F10, and Alt with a title's mnemonic letter. All of
// them become WM_SYSCOMMAND SC_KEYMENU (keys) or go straight to TrackMenuBar (mouse), so a
// window procedure that handles WM_SYSCOMMAND sees the keyboard's way in first, as customary.
// The default procedure also carries out the window commands of the system menu.
#include "platform/win/Menu.h"

#include "platform/win/Input.h"
#include "platform/win/MenuInternal.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include <cctype>
#include <string>

namespace lc::win {

namespace {

// Headless titles have no font to be measured with: each byte of a title is taken as 7 pixels
// and a title is padded by 8 pixels on either side. The layout is only used to find the title
// under the pointer, and GetMenuItemRect answers the same rectangles.
constexpr LONG kTitleBytePixels = 7;
constexpr LONG kTitlePadding = 8;

// altAlone is true while Alt is down and no other key has been pressed since: releasing it
// then enters the menu bar.
struct MenuBarKeys : StatePart {
    static constexpr PartId kPart = PartId::MenuBar;
    bool altAlone = false;
    void Reset() override { altAlone = false; }
};

bool& AltAlone()
{
    return State().Part<MenuBarKeys>().altAlone;
}

std::string TitleOf(HMENU bar, int position)
{
    char text[256] = {};
    if (GetMenuStringA(bar, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION) <= 0)
        return {};
    return text;
}

LONG TitleWidth(const std::string& title)
{
    LONG bytes = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '&' && i + 1 < title.size() && title[i + 1] != '&')
            continue;  // the mnemonic marker is not shown
        ++bytes;
    }
    return bytes * kTitleBytePixels + 2 * kTitlePadding;
}

}  // namespace

bool MenuBarTitleRect(HWND hwnd, int position, RECT* out)
{
    const HMENU bar = GetMenu(hwnd);
    const RECT band = MenuBarBand(hwnd);
    const int count = bar ? GetMenuItemCount(bar) : 0;
    if (position < 0 || position >= count || band.bottom <= band.top)
        return false;
    LONG left = band.left;
    for (int i = 0; i < position; ++i)
        left += TitleWidth(TitleOf(bar, i));
    *out = RECT{left, band.top, left + TitleWidth(TitleOf(bar, position)), band.bottom};
    return true;
}

namespace {

int TitleAt(HWND hwnd, POINT windowPoint)
{
    const HMENU bar = GetMenu(hwnd);
    const int count = bar ? GetMenuItemCount(bar) : 0;
    for (int i = 0; i < count; ++i) {
        RECT r{};
        if (MenuBarTitleRect(hwnd, i, &r) && windowPoint.x >= r.left && windowPoint.x < r.right &&
            windowPoint.y >= r.top && windowPoint.y < r.bottom)
            return i;
    }
    return -1;
}

// The bar title whose mnemonic ("&F") is `letter`, compared without case; -1 when none.
int TitleWithMnemonic(HMENU bar, char letter)
{
    const int count = bar ? GetMenuItemCount(bar) : 0;
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (int i = 0; i < count; ++i) {
        const std::string title = TitleOf(bar, i);
        for (std::size_t k = 0; k + 1 < title.size(); ++k) {
            if (title[k] != '&')
                continue;
            if (title[k + 1] == '&') {
                ++k;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(title[k + 1])) == wanted)
                return i;
            break;
        }
    }
    return -1;
}

HWND TopLevelWindowOf(HWND hwnd)
{
    HWND top = hwnd;
    while (GetWindowLongA(top, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) {
        const HWND parent = GetParent(top);
        if (parent == 0)
            break;
        top = parent;
    }
    return top;
}

// SC_KEYMENU: lParam 0 is Alt or F10 (the bar's first title opens), a character is Alt with a
// mnemonic. A window without a bar, or a letter no title carries, only beeps.
LRESULT KeyMenu(HWND hwnd, LPARAM lParam)
{
    const HMENU bar = GetMenu(hwnd);
    int position = -1;
    if (bar != 0)
        position = lParam == 0 ? 0 : TitleWithMnemonic(bar, static_cast<char>(lParam & 0xFF));
    if (position < 0) {
        if (lParam != 0)
            MessageBeep(0);
        return 0;
    }
    TrackMenuBar(hwnd, position, true);
    return 0;
}

LRESULT SystemCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    switch (wParam & 0xFFF0) {
    case SC_KEYMENU:
        return KeyMenu(hwnd, lParam);
    case SC_CLOSE:
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_MAXIMIZE);
        return 0;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

void EndLoneAlt()
{
    AltAlone() = false;
}

bool HandleMenuBarMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* answer)
{
    *answer = 0;
    switch (msg) {
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_MENU)) {
            // A repeat keeps the state; only the first press starts a lone Alt.
            if (!(lParam & (LPARAM{1} << 30)))
                AltAlone() = true;
            return true;
        }
        AltAlone() = false;
        if (wParam == static_cast<WPARAM>(VK_F10))
            SendMessageA(TopLevelWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
    case WM_KEYDOWN:
        AltAlone() = false;
        return false;
    case WM_SYSKEYUP:
        if (wParam == static_cast<WPARAM>(VK_MENU) && AltAlone()) {
            AltAlone() = false;
            SendMessageA(TopLevelWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return true;
    case WM_SYSCHAR:
        AltAlone() = false;
        SendMessageA(TopLevelWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU,
                     static_cast<LPARAM>(wParam & 0xFF));
        return true;
    case WM_SYSCOMMAND:
        *answer = SystemCommand(hwnd, wParam, lParam);
        return true;
    case WM_NCLBUTTONDOWN: {
        if (static_cast<LRESULT>(wParam) != HTMENU)
            return false;
        RECT screen{};
        GetWindowRect(hwnd, &screen);
        const POINT p{GET_X_LPARAM(lParam) - screen.left, GET_Y_LPARAM(lParam) - screen.top};
        const int position = TitleAt(hwnd, p);
        if (position >= 0)
            TrackMenuBar(hwnd, position);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace lc::win

BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, RECT* lprcItem)
{
    if (lprcItem && hMenu != 0 && IsWindow(hWnd) &&
        lc::win::ShownMenuItemRect(hMenu, static_cast<int>(uItem), lprcItem))
        return TRUE;
    if (!lprcItem || hMenu == 0 || GetMenu(hWnd) != hMenu)
        return FALSE;
    RECT r{};
    if (!lc::win::MenuBarTitleRect(hWnd, static_cast<int>(uItem), &r))
        return FALSE;
    RECT screen{};
    GetWindowRect(hWnd, &screen);
    *lprcItem = RECT{r.left + screen.left, r.top + screen.top, r.right + screen.left,
                     r.bottom + screen.top};
    return TRUE;
}
