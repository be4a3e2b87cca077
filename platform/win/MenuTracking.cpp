// A tracked menu on the display: each open level is a pop-up window of its own (caption-less
// WS_POPUP, so the presenter shows it override-redirect), owned by the menu's owner, with the
// mouse captured by the first of them. The loop reads the queue itself: mouse and key
// messages work the menu and go no further, every other message is dispatched as usual, and
// an empty queue waits on the display (RunIdleDriver).
//
// Items are read through the menu calls when a level opens, so a level shows the states the
// owner set in its WM_INITMENUPOPUP.
#include "platform/win/MenuInternal.h"

#include "platform/win/Clock.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace lc::win {

namespace {

constexpr const char* kMenuClass = "#32768";
// The layout of a level, in pixels: the raised edge and a pixel of space around the items,
// the column of check marks, the column of sub-menu arrows, the space before a shortcut
// text, the height of a separator and the padding of a text row.
constexpr LONG kEdge = 3;
constexpr LONG kCheckColumn = 20;
constexpr LONG kArrowColumn = 16;
constexpr LONG kShortcutGap = 24;
constexpr LONG kSeparatorHeight = 9;
constexpr LONG kRowPadding = 6;
// Every loop turn handles one message or one wait; this bounds a loop whose display went
// quiet for good (a lost display ends it sooner through WM_QUIT).
constexpr int kMaxTurns = 10'000'000;

struct ShownItem {
    UINT state = 0;    // MF_ flags of the item
    UINT id = 0;       // the command; 0 for separators and sub-menus
    HMENU sub = 0;     // the sub-menu of a pop-up item
    std::string text;  // before the tab
    std::string shortcut;  // after the tab
    RECT rect{};       // client coordinates of the level's window
};

struct Level {
    HMENU menu = 0;
    HWND window = 0;
    int hot = -1;
    std::vector<ShownItem> items;
};

struct Tracking {
    HWND owner = 0;
    UINT flags = 0;
    bool done = false;
    UINT command = 0;
    std::vector<Level> levels;
};

// The menu being tracked; one at a time, only while its loop runs.
Tracking* g_tracking = nullptr;

bool IsSeparator(const ShownItem& item)
{
    return (item.state & MF_SEPARATOR) != 0;
}

bool IsEnabled(const ShownItem& item)
{
    return (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
}

Level* LevelOf(HWND window)
{
    if (!g_tracking)
        return nullptr;
    for (Level& level : g_tracking->levels)
        if (level.window == window)
            return &level;
    return nullptr;
}

void ReadItems(Level& level)
{
    const int count = GetMenuItemCount(level.menu);
    for (int i = 0; i < count; ++i) {
        ShownItem item;
        const UINT position = static_cast<UINT>(i);
        item.sub = GetSubMenu(level.menu, i);
        const UINT state = GetMenuState(level.menu, position, MF_BYPOSITION);
        // A pop-up item answers its sub-menu's size in the high bits.
        item.state = item.sub ? (state & 0xFF) : state;
        if (!item.sub)
            item.id = GetMenuItemID(level.menu, i);
        char text[256] = {};
        GetMenuStringA(level.menu, position, text, sizeof text, MF_BYPOSITION);
        item.text = text;
        if (const std::size_t tab = item.text.find('\t'); tab != std::string::npos) {
            item.shortcut = item.text.substr(tab + 1);
            item.text.resize(tab);
        }
        level.items.push_back(std::move(item));
    }
}

LONG TextWidth(HDC dc, const std::string& text)
{
    if (text.empty())
        return 0;
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

// Lays the items out in rows; the client size of the level's window.
SIZE Layout(Level& level, HDC dc)
{
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sample{};
    GetTextExtentPoint32A(dc, "Ag", 2, &sample);
    const LONG rowHeight = sample.cy + kRowPadding;
    LONG textWidth = 0;
    LONG shortcutWidth = 0;
    for (const ShownItem& item : level.items) {
        textWidth = std::max(textWidth, TextWidth(dc, item.text));
        shortcutWidth = std::max(shortcutWidth, TextWidth(dc, item.shortcut));
    }
    SelectObject(dc, oldFont);
    const LONG width = 2 * kEdge + kCheckColumn + textWidth +
                       (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0) + kArrowColumn;
    LONG y = kEdge;
    for (ShownItem& item : level.items) {
        const LONG height = IsSeparator(item) ? kSeparatorHeight : rowHeight;
        item.rect = RECT{kEdge, y, width - kEdge, y + height};
        y += height;
    }
    return SIZE{width, y + kEdge};
}

void DrawCheck(HDC dc, const RECT& row, COLORREF colour)
{
    const LONG x = row.left + 6;
    const LONG y = (row.top + row.bottom) / 2;
    const HPEN pen = CreatePen(PS_SOLID, 1, colour);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    for (LONG dy = 0; dy < 2; ++dy) {
        const POINT tick[] = {{x, y - 1 + dy}, {x + 2, y + 1 + dy}, {x + 7, y - 4 + dy}};
        Polyline(dc, tick, 3);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void DrawArrow(HDC dc, const RECT& row, COLORREF colour)
{
    const LONG x = row.right - kArrowColumn / 2 - 2;
    const LONG y = (row.top + row.bottom) / 2;
    const HPEN pen = CreatePen(PS_SOLID, 1, colour);
    const HBRUSH brush = CreateSolidBrush(colour);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const POINT triangle[] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
    Polygon(dc, triangle, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawLevel(const Level& level, HDC dc, const RECT& client)
{
    ctl::FillSolid(dc, client, GetSysColor(COLOR_MENU));
    ctl::DrawRaisedEdge(dc, client);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < level.items.size(); ++i) {
        const ShownItem& item = level.items[i];
        const RECT& row = item.rect;
        if (IsSeparator(item)) {
            const LONG mid = (row.top + row.bottom) / 2;
            ctl::FillSolid(dc, RECT{row.left + 1, mid - 1, row.right - 1, mid},
                           GetSysColor(COLOR_BTNSHADOW));
            ctl::FillSolid(dc, RECT{row.left + 1, mid, row.right - 1, mid + 1},
                           GetSysColor(COLOR_BTNHIGHLIGHT));
            continue;
        }
        const bool hot = static_cast<int>(i) == level.hot;
        if (hot)
            ctl::FillSolid(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        const COLORREF colour = GetSysColor(!IsEnabled(item) ? COLOR_GRAYTEXT
                                            : hot            ? COLOR_HIGHLIGHTTEXT
                                                             : COLOR_MENUTEXT);
        SetTextColor(dc, colour);
        if (item.state & MF_CHECKED)
            DrawCheck(dc, row, colour);
        RECT text{row.left + kCheckColumn, row.top, row.right - kArrowColumn, row.bottom};
        DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!item.shortcut.empty())
            DrawTextA(dc, item.shortcut.c_str(), static_cast<int>(item.shortcut.size()), &text,
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (item.sub)
            DrawArrow(dc, row, colour);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        if (const Level* level = LevelOf(hwnd); level && dc) {
            RECT client{};
            GetClientRect(hwnd, &client);
            DrawLevel(*level, dc, client);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Redraw(const Level& level)
{
    InvalidateRect(level.window, nullptr, FALSE);
    UpdateWindow(level.window);
}

// Opens a level for `menu` with its window's top-left corner at `at` (moved by the
// alignment bits of `align`, then kept on the screen); false when no window could be made.
bool OpenLevel(Tracking& t, HMENU menu, POINT at, UINT align)
{
    Level level;
    level.menu = menu;
    ReadItems(level);
    const HWND window = CreateWindowExA(WS_EX_TOPMOST, kMenuClass, "", WS_POPUP, at.x, at.y, 1, 1,
                                        t.owner, 0, 0, nullptr);
    if (!window)
        return false;
    const HDC dc = GetDC(window);
    if (!dc) {
        DestroyWindow(window);
        return false;
    }
    const SIZE size = Layout(level, dc);
    ReleaseDC(window, dc);
    LONG x = at.x;
    LONG y = at.y;
    if (align & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (align & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (align & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (align & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    x = std::max<LONG>(0, std::min<LONG>(x, GetSystemMetrics(SM_CXSCREEN) - size.cx));
    y = std::max<LONG>(0, std::min<LONG>(y, GetSystemMetrics(SM_CYSCREEN) - size.cy));
    level.window = window;
    t.levels.push_back(std::move(level));
    SetWindowPos(window, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (IsWindow(window))
        Redraw(t.levels.back());
    return true;
}

// Closes the levels deeper than `keep` (the first level is 0).
void CloseAbove(Tracking& t, std::size_t keep)
{
    while (t.levels.size() > keep + 1) {
        const HWND window = t.levels.back().window;
        t.levels.pop_back();
        if (IsWindow(window))
            DestroyWindow(window);
    }
}

void SetHot(Tracking& t, std::size_t levelIndex, int hot)
{
    Level& level = t.levels[levelIndex];
    if (level.hot == hot)
        return;
    level.hot = hot;
    Redraw(level);
}

int FirstSelectable(const Level& level)
{
    for (std::size_t i = 0; i < level.items.size(); ++i)
        if (!IsSeparator(level.items[i]))
            return static_cast<int>(i);
    return -1;
}

// Opens the sub-menu of the hot item of level `levelIndex` to the right of it, unless it is
// open already; `keyboard` highlights its first item.
void OpenHotSub(Tracking& t, std::size_t levelIndex, bool keyboard)
{
    const Level& level = t.levels[levelIndex];
    if (level.hot < 0)
        return;
    const ShownItem item = level.items[static_cast<std::size_t>(level.hot)];
    if (!item.sub || !IsEnabled(item))
        return;
    if (t.levels.size() > levelIndex + 1 && t.levels[levelIndex + 1].menu == item.sub)
        return;
    CloseAbove(t, levelIndex);
    const int position = level.hot;
    RECT frame{};
    GetWindowRect(level.window, &frame);
    if ((t.flags & TPM_NONOTIFY) == 0) {
        SendMessageA(t.owner, WM_INITMENUPOPUP, item.sub, MAKELPARAM(position, 0));
        if (t.done || !IsWindow(t.owner) || GetMenuItemCount(item.sub) < 0)
            return;
    }
    if (!OpenLevel(t, item.sub, POINT{frame.right - kEdge, frame.top + item.rect.top - kEdge}, 0))
        return;
    if (keyboard)
        SetHot(t, t.levels.size() - 1, FirstSelectable(t.levels.back()));
}

// The level and item under a screen point, deepest level first; false when the point is on
// no level. *item is -1 on a level's edge.
bool HitTest(const Tracking& t, POINT screen, std::size_t* levelIndex, int* item)
{
    for (std::size_t k = t.levels.size(); k-- > 0;) {
        RECT frame{};
        if (!GetWindowRect(t.levels[k].window, &frame) || screen.x < frame.left ||
            screen.x >= frame.right || screen.y < frame.top || screen.y >= frame.bottom)
            continue;
        *levelIndex = k;
        *item = -1;
        const POINT p{screen.x - frame.left, screen.y - frame.top};
        const std::vector<ShownItem>& items = t.levels[k].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const RECT& r = items[i].rect;
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                *item = static_cast<int>(i);
        }
        return true;
    }
    return false;
}

// The user chose the item (from the mouse or the keyboard): a command ends the loop, a
// sub-menu opens, a greyed item or a separator does nothing.
void Choose(Tracking& t, std::size_t levelIndex, int index, bool keyboard)
{
    const ShownItem& item = t.levels[levelIndex].items[static_cast<std::size_t>(index)];
    if (IsSeparator(item) || !IsEnabled(item))
        return;
    if (item.sub) {
        OpenHotSub(t, levelIndex, keyboard);
        return;
    }
    t.command = item.id;
    t.done = true;
}

void OnMouseMove(Tracking& t, POINT screen)
{
    std::size_t k = 0;
    int item = -1;
    if (!HitTest(t, screen, &k, &item) || item < 0)
        return;
    const ShownItem& shown = t.levels[k].items[static_cast<std::size_t>(item)];
    SetHot(t, k, IsSeparator(shown) ? -1 : item);
    if (shown.sub)
        OpenHotSub(t, k, false);
    else
        CloseAbove(t, k);
}

// The position of a mnemonic ("&N") of the level, compared without case; -1 when none.
int ItemWithMnemonic(const Level& level, int key)
{
    for (std::size_t i = 0; i < level.items.size(); ++i) {
        const std::string& text = level.items[i].text;
        for (std::size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != '&')
                continue;
            if (text[k + 1] == '&') {
                ++k;
                continue;
            }
            if (std::toupper(static_cast<unsigned char>(text[k + 1])) == key)
                return static_cast<int>(i);
            break;
        }
    }
    return -1;
}

void MoveHot(Tracking& t, int step)
{
    const std::size_t k = t.levels.size() - 1;
    const Level& level = t.levels[k];
    const int count = static_cast<int>(level.items.size());
    if (count == 0)
        return;
    int hot = level.hot;
    for (int tries = 0; tries < count; ++tries) {
        hot = hot < 0 ? (step > 0 ? 0 : count - 1) : (hot + step + count) % count;
        if (!IsSeparator(level.items[static_cast<std::size_t>(hot)]))
            break;
    }
    CloseAbove(t, k);
    SetHot(t, k, hot);
}

void OnKey(Tracking& t, int key)
{
    const std::size_t k = t.levels.size() - 1;
    const Level& level = t.levels[k];
    switch (key) {
    case VK_ESCAPE:
    case VK_LEFT:
        if (k > 0)
            CloseAbove(t, k - 1);
        else if (key == VK_ESCAPE)
            t.done = true;
        return;
    case VK_MENU:
    case VK_F10:
        t.done = true;
        return;
    case VK_UP:
        MoveHot(t, -1);
        return;
    case VK_DOWN:
        MoveHot(t, 1);
        return;
    case VK_RIGHT:
        OpenHotSub(t, k, true);
        return;
    case VK_RETURN:
        if (level.hot >= 0)
            Choose(t, k, level.hot, true);
        return;
    default:
        break;
    }
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        const int item = ItemWithMnemonic(level, key);
        if (item < 0) {
            MessageBeep(0);
            return;
        }
        SetHot(t, k, item);
        Choose(t, k, item, true);
    }
}

bool IsMouseMessage(UINT message)
{
    return (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMOUSEMOVE + 9);
}

bool IsKeyMessage(UINT message)
{
    return message >= WM_KEYDOWN && message <= WM_SYSKEYUP + 2;
}

// Works the menu with one input message; false for a message that is not input.
bool HandleInput(Tracking& t, const MSG& msg)
{
    if (IsKeyMessage(msg.message)) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            OnKey(t, static_cast<int>(msg.wParam));
        return true;
    }
    if (!IsMouseMessage(msg.message))
        return false;
    // Mouse messages of the menu come through the capture; their point is msg.pt.
    const UINT base = msg.message >= WM_MOUSEMOVE ? msg.message - WM_MOUSEMOVE
                                                  : msg.message - WM_NCMOUSEMOVE;
    if (base == 0) {
        OnMouseMove(t, msg.pt);
        return true;
    }
    const bool down = base % 3 == 1 || base % 3 == 0;  // down or double-click
    std::size_t k = 0;
    int item = -1;
    const bool onMenu = HitTest(t, msg.pt, &k, &item);
    if (down) {
        // A press off the menu dismisses it; the press itself goes nowhere else.
        if (!onMenu)
            t.done = true;
        return true;
    }
    if (onMenu && item >= 0)
        Choose(t, k, item, false);
    return true;
}

}  // namespace

UINT TrackMenuOnDisplay(HMENU menu, HWND owner, UINT flags, POINT at, bool keyboard)
{
    if (g_tracking || !IsWindow(owner) || GetMenuItemCount(menu) < 0)
        return 0;
    if (!ctl::EnsureOneClass(kMenuClass, MenuWindowProc, 0))
        return 0;
    Tracking t;
    t.owner = owner;
    t.flags = flags;
    g_tracking = &t;
    if (!OpenLevel(t, menu, at, flags)) {
        g_tracking = nullptr;
        return 0;
    }
    if (keyboard)
        SetHot(t, 0, FirstSelectable(t.levels[0]));
    const HWND previousCapture = GetCapture();
    SetCapture(t.levels[0].window);
    MSG msg;
    for (int turn = 0; turn < kMaxTurns && !t.done; ++turn) {
        if (!IsWindow(owner) || !IsWindow(t.levels[0].window))
            break;
        if (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!HandleInput(t, msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (!IsPresenting() || !RunIdleDriver()) {
            break;
        }
    }
    const UINT command = t.done ? t.command : 0;
    if (!t.levels.empty() && GetCapture() == t.levels[0].window) {
        ReleaseCapture();
        if (previousCapture && IsWindow(previousCapture))
            SetCapture(previousCapture);
    }
    CloseAbove(t, 0);
    if (!t.levels.empty() && IsWindow(t.levels[0].window))
        DestroyWindow(t.levels[0].window);
    t.levels.clear();
    g_tracking = nullptr;
    // The clicks of a menu start no double-click with the next click after it.
    Manager().lastClickWindow = 0;
    return command;
}

bool ShownMenuTexts(HWND window, std::vector<std::string>* out)
{
    const Level* level = LevelOf(window);
    if (!level || !out)
        return false;
    out->clear();
    for (const ShownItem& item : level->items)
        if (!IsSeparator(item))
            out->push_back(item.shortcut.empty() ? item.text : item.text + "\t" + item.shortcut);
    return true;
}

bool ShownMenuItemRect(HMENU menu, int position, RECT* out)
{
    if (!g_tracking || !out)
        return false;
    for (const Level& level : g_tracking->levels) {
        if (level.menu != menu || position < 0 ||
            static_cast<std::size_t>(position) >= level.items.size())
            continue;
        RECT frame{};
        if (!GetWindowRect(level.window, &frame))
            return false;
        const RECT& r = level.items[static_cast<std::size_t>(position)].rect;
        *out = RECT{frame.left + r.left, frame.top + r.top, frame.left + r.right,
                    frame.top + r.bottom};
        return true;
    }
    return false;
}

}  // namespace lc::win
