/*
 * Builds the child windows of a list palette and turns their messages into drawing, scrolling,
 * button presses and row drags. A view window paints the header and holds the list and an optional
 * footer; each window keeps the pane's pointer in its user data, which is how the three window
 * procedures reach the object. The first row shown, m_top, ties painting, hit testing and the
 * scroll bar together. SetUpPane has to run before layout and mouse handling, since it sets the
 * row height they calculate with.
 */
#include "color/ListPane.h"

#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/win/Controls.h"
#include "platform/win/ListControls.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kViewClass = "LcListPaneView";
constexpr const char* kListClass = "LcListPaneList";
constexpr const char* kFooterClass = "LcListPaneFooter";
constexpr int kHeaderHeight = 22;
constexpr int kButtonWidth = 44;
constexpr int kButtonHeight = 17;
constexpr UINT_PTR kAutoScrollTimer = 100;
constexpr UINT kAutoScrollMs = 100;

bool RegisterClasses(WNDPROC view, WNDPROC list, WNDPROC footer)
{
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kViewClass, view}, {kListClass, list}, {kFooterClass, footer}};
    for (const auto& c : classes) {
        WNDCLASSA existing{};
        // A class stays registered for later panes, and registering the same name twice would
        // fail, so an existing one is kept.
        if (GetClassInfoA(0, c.name, &existing))
            continue;
        // With no background brush Windows erases nothing, so the draw methods fill their own
        // ground.
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc))
            return false;
    }
    return true;
}

// Null until WM_CREATE has stored the pointer; earlier messages such as WM_NCCREATE therefore go
// on to DefWindowProcA.
ListPane* PaneOf(HWND hwnd)
{
    return reinterpret_cast<ListPane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LRESULT Created(HWND hwnd, LPARAM lParam)
{
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
}

}  // namespace

// Puts `name` (null counts as empty) in place of the first "%s" and cuts the result to fit with
// its terminator. "Delete %s" with "Red" gives "Delete Red", or just "Delete " in a buffer of 8.
// Nothing is interpreted as a printf format, so a percent sign in a name is harmless to the
// result.
void FormatMenuLabel(char* out, std::size_t size, const std::string& format, const char* name)
{
    if (!out || size == 0)
        return;
    std::string text;
    const std::size_t at = format.find("%s");
    if (at == std::string::npos) {
        text = format;
    } else {
        text = format.substr(0, at) + (name ? name : "") + format.substr(at + 2);
    }
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The row under a drag at list y `y`, moving `*top` by one row when the point is above or below
// the list. With height 100, row height 16, 20 rows and top 3, a point below moves top to 4 and
// returns row 10. Inside the list a point under the last row gives the last row, where RowAt gives
// -1.
int AutoScrollRow(int y, int height, int rowHeight, int rows, int* top)
{
    if (rows <= 0 || rowHeight <= 0)
        return -1;
    // Whole rows limit the scrolling, while rows that are partly visible count for the one
    // returned: height 100 at 16 a row gives a page of 6 but 7 shown.
    const int page = std::max(1, height / rowHeight);
    const int shown = std::max(1, (height + rowHeight - 1) / rowHeight);
    if (y < 0) {
        *top = std::max(0, *top - 1);
        return *top;
    }
    if (y >= height) {
        *top = std::clamp(*top + 1, 0, std::max(0, rows - page));
        return std::min(*top + shown - 1, rows - 1);
    }
    return std::min(*top + y / rowHeight, rows - 1);
}

ListPane::ListPane(std::int16_t id, std::string title, std::uint16_t modeFlags,
                   std::vector<std::string> buttons, ListPaneShape shape)
    : PalettePane(id, std::move(title), 0, modeFlags), m_buttons(std::move(buttons)),
      m_shape(shape)
{
}

ListPane::~ListPane()
{
    if (m_font)
        DeleteObject(m_font);
}

bool ListPane::SetUpPane()
{
    if (!RegisterClasses(&ViewProc, &ListProc, &FooterProc) || !Handle())
        return false;
    LOGFONTA font = PaletteLogFont(false);
    m_font = CreateFontIndirectA(&font);
    // The minimum of 16 also keeps the divisions by the row height in RowAt and VisibleRows from
    // dividing by zero.
    m_rowHeight = std::max(GetPaletteRowHeight(), 16);
    m_view = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kDefaultWidth,
                             kDefaultHeight, Handle(), 0, 0, this);
    if (!m_view)
        return false;
    m_list = CreateWindowExA(0, kListClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0,
                             m_shape.header + m_shape.gap, kDefaultWidth, 40, m_view, 0, 0,
                             this);
    if (m_list && m_shape.footer)
        m_footer = CreateWindowExA(0, kFooterClass, "", WS_CHILD | WS_VISIBLE, 0, 0,
                                   kDefaultWidth, m_rowHeight, m_view, 0, 0, this);
    // A missing footer is a failure only when the shape asks for one.
    return m_list != 0 && (m_footer != 0 || !m_shape.footer);
}

void ListPane::LayOut(SIZE area)
{
    if (!m_view)
        return;
    MoveWindow(m_view, 0, 0, area.cx, area.cy, TRUE);
    const int listTop = m_shape.header + m_shape.gap;
    if (m_footer) {
        // The footer takes one row at the bottom but never starts above the list's top. With a
        // height of 112, a list top of 22 and rows of 16, it starts at 96 and the list gets 74.
        const int footerTop = std::max<int>(listTop, area.cy - m_rowHeight);
        MoveWindow(m_list, 0, listTop, area.cx, footerTop - listTop, TRUE);
        MoveWindow(m_footer, 0, footerTop, area.cx, area.cy - footerTop, TRUE);
    } else {
        MoveWindow(m_list, 0, listTop, area.cx, std::max<LONG>(0, area.cy - listTop), TRUE);
    }
    // The new height changes the page size, so the scroll bar has to be set again.
    UpdateScroll();
}

PaneSizeLimits ListPane::SizeLimits() const
{
    PaneSizeLimits limits;
    limits.least = SIZE{168, m_shape.header + 2 * m_rowHeight};
    limits.most = SIZE{720, 2000};
    return limits;
}

SIZE ListPane::DefaultSize() const { return SIZE{208, 112}; }

bool ListPane::CollapsedSize(SIZE* size) const
{
    *size = SIZE{208, 0};
    return false;
}

// Sized for the present rows, but for no fewer than two, so an empty list still gets some room. A
// 22-pixel header and five rows of 16 give 22 + 80 - 3 = 99.
bool ListPane::FitSize(SIZE* size) const
{
    *size = SIZE{208, m_shape.header + std::max(RowCount(), 2) * m_rowHeight - 3};
    return true;
}

// To be called after the rows change: it first pulls m_top back into range, since a list that went
// from 20 rows to 5 could otherwise start past its end, then repaints all the windows.
void ListPane::Refresh()
{
    if (!m_list)
        return;
    const int page = std::max(1, VisibleRows());
    m_top = std::clamp(m_top, 0, std::max(0, RowCount() - page));
    UpdateScroll();
    InvalidateRect(m_view, nullptr, FALSE);
    InvalidateRect(m_list, nullptr, FALSE);
    if (m_footer)
        InvalidateRect(m_footer, nullptr, FALSE);
}

// A row out of view becomes the last whole row shown, whichever side it was on: row 9 with a page
// of 4 sets the top to 6. A negative row moves nothing, but the refresh still happens.
void ListPane::KeepRowInView(int row)
{
    const int page = std::max(1, VisibleRows());
    if (row >= 0 && (row < m_top || row >= m_top + page))
        m_top = std::max(0, row - page + 1);
    Refresh();
}

int ListPane::HeaderHeight() { return kHeaderHeight; }

// Buttons stand 47 pixels apart, in view coordinates: button 1 runs from x 50 to 94 and y 2 to 19.
// Drawing and hit testing both use this, so they cannot drift apart.
RECT ListPane::ButtonRect(int button)
{
    const int left = 3 + button * (kButtonWidth + 3);
    return RECT{left, 2, left + kButtonWidth, 2 + kButtonHeight};
}

int ListPane::RowAt(int y) const
{
    // Integer division rounds towards zero, so without this test y -5 would count as the top row.
    if (y < 0)
        return -1;
    const int row = m_top + y / m_rowHeight;
    return row < RowCount() ? row : -1;
}

void ListPane::Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void ListPane::Frame(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

lc::ErrCode ListPane::BuildPaletteMenu()
{
    if (m_menuLabels.empty())
        return lc::kNoErr;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return lc::Fail(lc::kErrRefused);
    for (UINT i = 0; i < m_menuLabels.size(); ++i) {
        // A zero label is a separator, yet it still uses up an index. Item numbers therefore count
        // the separators, and the command numbers must do the same.
        if (m_menuLabels[i] == 0)
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu, MF_STRING, MenuItemId(i), lc::ResText(m_menuLabels[i]).c_str());
    }
    SetPaletteMenu(menu);
    return lc::kNoErr;
}

void ListPane::UpdatePaletteMenu()
{
    if (HMENU menu = PaletteMenu())
        UpdateMenu(menu);
}

void ListPane::DoPaletteCommand(UINT command)
{
    // Lower ids are not list commands, and the unsigned subtraction would wrap for them.
    if (command >= MenuItemId(0))
        DoListCommand(command - MenuItemId(0));
}

void ListPane::EnableMenuItemIf(HMENU menu, UINT item, bool on)
{
    EnableMenuItem(menu, MenuItemId(item), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void ListPane::CheckMenuItemIf(HMENU menu, UINT item, bool on)
{
    CheckMenuItem(menu, MenuItemId(item), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// ModifyMenuA replaces the item's state along with its text, leaving it enabled and unchecked, so
// graying or checking has to come after this call. The text is cut to 63 bytes.
void ListPane::LabelMenuItem(HMENU menu, UINT item, std::uint32_t id, const char* name)
{
    char text[64];
    FormatMenuLabel(text, sizeof text, lc::ResText(id), name);
    ModifyMenuA(menu, MenuItemId(item), MF_BYCOMMAND | MF_STRING, MenuItemId(item), text);
}

void ListPane::DrawHeader(HDC dc, const RECT& client)
{
    Fill(dc, RECT{0, 0, client.right, m_shape.header}, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (std::size_t b = 0; b < m_buttons.size(); ++b) {
        RECT r = ButtonRect(static_cast<int>(b));
        Fill(dc, r, RGB(255, 255, 255));
        Frame(dc, r, RGB(0, 0, 0));
        DrawTextA(dc, m_buttons[b].c_str(), -1, &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

// Right and bottom edges are outside a button, and the 3-pixel gaps between buttons give -1.
int ListPane::HeaderButtonAt(POINT at) const
{
    for (std::size_t b = 0; b < m_buttons.size(); ++b) {
        const RECT r = ButtonRect(static_cast<int>(b));
        if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
            return static_cast<int>(b);
    }
    return -1;
}

void ListPane::HeaderMouse(POINT at, WPARAM keys)
{
    if (const int button = HeaderButtonAt(at); button >= 0)
        ButtonPressed(button, keys);
}

// Runs one draw method between BeginPaint and EndPaint. BeginPaint validates the update region;
// without it Windows would keep sending WM_PAINT.
void ListPane::PaintWith(HWND hwnd, void (ListPane::*draw)(HDC, const RECT&))
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    (this->*draw)(dc, client);
    EndPaint(hwnd, &ps);
}

void ListPane::PaintList(HDC dc, const RECT& client)
{
    Fill(dc, client, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    const int rows = RowCount();
    for (int r = m_top; r < rows; ++r) {
        const int y = (r - m_top) * m_rowHeight;
        // Stops only at a row that starts below the client area, so a partly visible last row is
        // still drawn.
        if (y >= client.bottom)
            break;
        const RECT row{0, y, client.right, y + m_rowHeight};
        DrawRow(dc, r, row);
        // The rule is drawn after DrawRow and covers the row's lowest pixel line; it is black
        // under the last row and grey under the others.
        HPEN pen = CreatePen(PS_SOLID, 1, r == rows - 1 ? RGB(0, 0, 0) : RGB(192, 192, 192));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, 0, row.bottom - 1, nullptr);
        LineTo(dc, client.right, row.bottom - 1);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    SelectObject(dc, old);
    // Comes last so that the overlay lies on top of the rows.
    DrawOverlay(dc, client);
}

// Whole rows only, and 0 in a list lower than one row, which is why callers raise it to at least
// 1.
int ListPane::VisibleRows() const
{
    RECT r{};
    GetClientRect(m_list, &r);
    return r.bottom / m_rowHeight;
}

void ListPane::UpdateScroll()
{
    if (!m_list)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // Windows lets the thumb go as far as nMax - nPage + 1. For 20 rows and a page of 6 that is 19
    // - 6 + 1 = 14, the same limit as the clamp in Scroll.
    info.nMax = std::max(0, RowCount() - 1);
    info.nPage = static_cast<UINT>(std::max(1, VisibleRows()));
    info.nPos = m_top;
    SetScrollInfo(m_list, SB_VERT, &info, TRUE);
}

void ListPane::Scroll(int code, int pos)
{
    const int page = std::max(1, VisibleRows());
    int top = m_top;
    switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = pos; break;
    // Other codes, such as SB_ENDSCROLL, leave the position alone.
    default: break;
    }
    m_top = std::clamp(top, 0, std::max(0, RowCount() - page));
    UpdateScroll();
    InvalidateRect(m_list, nullptr, FALSE);
}

LRESULT ListPane::ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Created(hwnd, lParam);
    ListPane* pane = PaneOf(hwnd);
    if (pane) {
        switch (message) {
        case WM_PAINT: {
            pane->PaintWith(hwnd, &ListPane::DrawHeader);
            return 0;
        }
        case WM_LBUTTONDOWN:
            pane->HeaderMouse(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
            return 0;
        case WM_COMMAND:
            pane->HeaderCommand(wParam, lParam);
            return 0;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Decides whether a release ends a drag of a row onto a header button; true means the release is
// used up. RowDroppedOnButton has the last word, and is asked only if the press was on a row and
// the point moved at least kListDragSlop along one axis.
bool ListPane::DroppedOnButton(POINT at, WPARAM keys)
{
    const int row = m_dropRow;
    // Cleared on every release, so a later release without its own press, as after a double click,
    // cannot drop the old row again.
    m_dropRow = -1;
    // A press that stayed within the slop is a click, wherever it ends.
    if (row < 0 || (std::abs(at.x - m_dropFrom.x) < kListDragSlop &&
                    std::abs(at.y - m_dropFrom.y) < kListDragSlop))
        return false;
    // The point is relative to the list and the buttons to the view. With the list at view y 22, a
    // release at list y -10 becomes y 12, inside a button's height.
    POINT header = at;
    MapWindowPoints(m_list, m_view, &header, 1);
    const int button = HeaderButtonAt(header);
    return button >= 0 && RowDroppedOnButton(row, button, keys);
}

LRESULT ListPane::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Created(hwnd, lParam);
    ListPane* pane = PaneOf(hwnd);
    if (pane) {
        switch (message) {
        case WM_PAINT:
            pane->PaintWith(hwnd, &ListPane::PaintList);
            return 0;
        case WM_TIMER:
            if (wParam != kAutoScrollTimer)
                return 0;
            if (GetCapture() != hwnd) {
                KillTimer(hwnd, kAutoScrollTimer);   // the press ended elsewhere
                return 0;
            }
            // The timer repeats the last mouse position as a move, so the list goes on scrolling
            // while the pointer rests outside it.
            message = WM_MOUSEMOVE;
            lParam = MAKELPARAM(pane->m_held.x, pane->m_held.y);
            // wParam held the timer id, and 100 has the MK_SHIFT bit (4) set, so the keys are
            // built afresh from the keyboard. Such a move carries no MK_LBUTTON.
            wParam = 0;
            if (GetKeyState(VK_CONTROL) < 0)
                wParam |= MK_CONTROL;
            if (GetKeyState(VK_SHIFT) < 0)
                wParam |= MK_SHIFT;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            // Moves count only during a captured press; plain hovering never reaches ListMouse.
            if (message == WM_MOUSEMOVE && GetCapture() != hwnd)
                return 0;
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const bool autoScroll = pane->m_shape.tracks && pane->m_shape.autoScroll;
            if (message == WM_LBUTTONDOWN && pane->m_shape.tracks) {
                // Capture keeps moves and the release coming here when the pointer leaves the
                // list, which both scrolling and a drop on the header need.
                SetCapture(hwnd);
                if (autoScroll)
                    SetTimer(hwnd, kAutoScrollTimer, kAutoScrollMs, nullptr);
            }
            pane->m_held = at;
            int row = pane->RowAt(at.y);
            if (message == WM_LBUTTONDOWN) {
                pane->m_dropFrom = at;
                // Kept as a row index, not a position, so scrolling during the drag does not
                // change which row is dropped.
                pane->m_dropRow = row;
            }
            if (message == WM_MOUSEMOVE && autoScroll) {
                RECT client{};
                GetClientRect(hwnd, &client);
                const int top = pane->m_top;
                // Replaces RowAt's answer, which is -1 outside the rows. Real moves outside the
                // list scroll it too, on top of the timer's.
                row = AutoScrollRow(at.y, client.bottom, pane->m_rowHeight, pane->RowCount(),
                                    &pane->m_top);
                if (pane->m_top != top) {
                    pane->UpdateScroll();
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            const bool release = message == WM_LBUTTONUP;
            if (release && autoScroll)
                KillTimer(hwnd, kAutoScrollTimer);
            // Asked before ListMouse, which is not told of a release that a button has taken.
            if (release && pane->DroppedOnButton(at, wParam)) {
                if (GetCapture() == hwnd)
                    ReleaseCapture();
                return 0;
            }
            pane->ListMouse(message, row, at, wParam);
            // Capture lasts through ListMouse and is given up only if the list still holds it.
            if (release && GetCapture() == hwnd)
                ReleaseCapture();
            return 0;
        }
        case WM_VSCROLL:
            pane->Scroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
            return 0;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The footer only paints; its mouse messages get the default handling.
LRESULT ListPane::FooterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Created(hwnd, lParam);
    ListPane* pane = PaneOf(hwnd);
    if (pane && message == WM_PAINT) {
        pane->PaintWith(hwnd, &ListPane::DrawFooter);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
