#include "color/ColoursPane.h"

#include "color/ColorApply.h"
#include "color/ColorConvert.h"
#include "color/ColorEdit.h"
#include "color/ColorInfoLine.h"
#include "color/ColorList.h"
#include "color/ColoursPalette.h"
#include "color/UnusedColors.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/win/Controls.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "text/NameList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kViewClass = "LcColoursView";
constexpr const char* kListClass = "LcColoursList";
constexpr const char* kInfoClass = "LcColoursInfo";
constexpr int kHeaderHeight = 28;
constexpr int kButtonSize = 17;
constexpr int kSwatchSize = 14;
constexpr int kSwatchLeft = 6;
constexpr int kTextLeft = 24;
constexpr int kTintFieldHeight = 21;

class ColoursPane;
std::vector<ColoursPane*> g_panes;

// The screen colour of a colour index at full strength (white for none).
COLORREF SwatchColour(std::int32_t color)
{
    std::uint32_t rgb = 0x00FFFFFF;
    if (color >= 0 && GetColorRGB(static_cast<std::int16_t>(color), 100, &rgb) != lc::kNoErr)
        rgb = 0x00FFFFFF;
    return rgb;
}

void FillWith(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Frame(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

class ColoursPane : public PalettePane {
public:
    ColoursPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : PalettePane(id, std::move(title), 0, modeFlags)
    {
        g_panes.push_back(this);
        SetColoursPaletteListener(&ColoursPane::AllChanged);
    }
    ~ColoursPane() override
    {
        std::erase(g_panes, this);
        if (g_panes.empty())
            SetColoursPaletteListener(nullptr);
        if (m_font)
            DeleteObject(m_font);
        if (m_italic)
            DeleteObject(m_italic);
    }

    bool SetUpPane() override
    {
        if (!RegisterClasses() || !Handle())
            return false;
        LOGFONTA font = PaletteLogFont(false);
        m_font = CreateFontIndirectA(&font);
        font.lfItalic = 1;
        m_italic = CreateFontIndirectA(&font);
        m_rowHeight = std::max(GetPaletteRowHeight(), 16);
        m_view = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kDefaultWidth,
                                 kDefaultHeight, Handle(), 0, 0, this);
        if (!m_view)
            return false;
        m_list = CreateWindowExA(0, kListClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0,
                                 kHeaderHeight + 1, kDefaultWidth, 40, m_view, 0, 0, this);
        m_info = CreateWindowExA(0, kInfoClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kDefaultWidth,
                                 m_rowHeight, m_view, 0, 0, this);
        m_tint = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                                 kDefaultWidth - 70, 3, 57, kTintFieldHeight, m_view,
                                 static_cast<HMENU>(kTintField),
                                 0, nullptr);
        if (!m_list || !m_info || !m_tint)
            return false;
        SendMessageA(m_tint, WM_SETFONT, static_cast<WPARAM>(m_font), 0);
        for (int t = 0; t <= 100; t += 10)
            AddTint(t);
        Refresh();
        return true;
    }

    void LayOut(SIZE area) override
    {
        if (!m_view)
            return;
        MoveWindow(m_view, 0, 0, area.cx, area.cy, TRUE);
        MoveWindow(m_tint, area.cx - 70, 3, 57, kTintFieldHeight, TRUE);
        const int listTop = kHeaderHeight + 1;
        const int infoTop = std::max<int>(listTop, area.cy - m_rowHeight);
        MoveWindow(m_list, 0, listTop, area.cx, infoTop - listTop, TRUE);
        MoveWindow(m_info, 0, infoTop, area.cx, area.cy - infoTop, TRUE);
        UpdateScroll();
    }

    [[nodiscard]] PaneSizeLimits SizeLimits() const override
    {
        PaneSizeLimits limits;
        limits.least = SIZE{168, kHeaderHeight + m_rowHeight + 2 * m_rowHeight};
        limits.most = SIZE{720, 2000};
        return limits;
    }
    [[nodiscard]] SIZE DefaultSize() const override
    {
        return SIZE{208, kHeaderHeight + m_rowHeight + 10 * m_rowHeight - 2};
    }
    [[nodiscard]] bool FitSize(SIZE* size) const override
    {
        const int rows = std::max<int>(static_cast<int>(ColoursPalette().rows.size()), 2);
        *size = SIZE{208, kHeaderHeight + m_rowHeight + rows * m_rowHeight - 2};
        return true;
    }

    lc::ErrCode BuildPaletteMenu() override
    {
        HMENU menu = CreatePopupMenu();
        if (!menu)
            return lc::Fail(lc::kErrRefused);
        const std::uint32_t labels[] = {10395, 10396, 10397, 0, 10398, 10400, 0,
                                        10413, 10412, 0,     10411, 10402};
        for (UINT i = 0; i < std::size(labels); ++i) {
            if (labels[i] == 0)
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuA(menu, MF_STRING, i, lc::ResText(labels[i]).c_str());
        }
        SetPaletteMenu(menu);
        return lc::kNoErr;
    }

    void UpdatePaletteMenu() override
    {
        HMENU menu = PaletteMenu();
        if (!menu)
            return;
        const ColoursPaletteState& s = ColoursPalette();
        const std::int32_t row = s.selected;
        const std::int32_t color = ColourOfRow(row);
        ColorRecord record{};
        const bool have = color >= 0 && CurrentPub().colors &&
                          ReadColorRecord(CurrentPub().colors, color, &record) == lc::kNoErr;
        const auto enable = [&](UINT item, bool on) {
            EnableMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
        };
        const auto label = [&](UINT item, std::uint32_t id, const char* name) {
            char text[300];
            const std::string format = lc::ResText(id);
            std::snprintf(text, sizeof text, format.c_str(), name ? name : "");
            ModifyMenuA(menu, item, MF_BYCOMMAND | MF_STRING, item, text);
        };
        if (!have) {
            for (UINT i = kColoursMenuRemove; i <= kColoursMenuKind; ++i)
                enable(i, false);
            label(kColoursMenuRemove, 10414, nullptr);
            label(kColoursMenuEdit, 10415, nullptr);
        } else {
            char name[33] = {};
            std::memcpy(name, record.name, 32);
            label(kColoursMenuRemove, 10396, name);
            label(kColoursMenuEdit, 10397, name);
            enable(kColoursMenuRemove, IsUserColourRow(row) && record.useCount == 0);
            enable(kColoursMenuEdit, row != 0 && row != 1 && row != 3);
            const bool tintable = row != 0 && row != 2 && row != 3;
            enable(kColoursMenuTint, tintable);
            enable(kColoursMenuKind, tintable && !(record.flags & kColorIsTint));
            const bool spot = (record.flags & kColorKindMask) == 0;
            label(kColoursMenuKind, spot ? 10400 : 10401, nullptr);
        }
        enable(kColoursMenuNew, true);
        enable(kColoursMenuCopy, true);
        enable(kColoursMenuRemoveUnused, true);
        CheckMenuItem(menu, kColoursMenuModelIcons,
                      MF_BYCOMMAND | (m_modelIcons ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(menu, kColoursMenuKindIcons,
                      MF_BYCOMMAND | (m_kindIcons ? MF_CHECKED : MF_UNCHECKED));
    }

    void DoPaletteCommand(UINT command) override
    {
        const std::int32_t color = ColourOfRow(ColoursPalette().selected);
        const bool alt = GetKeyState(VK_MENU) < 0;
        lc::ErrCode err = lc::kNoErr;
        switch (command) {
        case kColoursMenuNew: err = RunColourCommand(kColourCommandNew, color, false); break;
        case kColoursMenuEdit: err = RunColourCommand(kColourCommandEdit, color, alt); break;
        case kColoursMenuTint: err = RunColourCommand(kColourCommandTint, color, false); break;
        case kColoursMenuKind: err = RunColourCommand(kColourCommandKind, color, false); break;
        case kColoursMenuRemove: err = RemovePaletteColour(color, alt); break;
        case kColoursMenuRemoveUnused: err = RemoveUnusedPaletteColours(); break;
        case kColoursMenuModelIcons: m_modelIcons = !m_modelIcons; break;
        case kColoursMenuKindIcons: m_kindIcons = !m_kindIcons; break;
        default: break;
        }
        if (err != lc::kNoErr)
            ErrorAlert(0, 8521, static_cast<std::int16_t>(err));
        SyncColorsPaletteToSelection(0);
        Refresh();
    }

    // ---- drawing ----
    void PaintHeader(HDC dc)
    {
        RECT client{};
        GetClientRect(m_view, &client);
        RECT header{0, 0, client.right, kHeaderHeight};
        FillWith(dc, header, GetSysColor(COLOR_BTNFACE));
        const ColoursPaletteState& s = ColoursPalette();
        RECT bar{2, 3, 2 + 3 * (kButtonSize + 3) + 4, 3 + kButtonSize + 4};
        Frame(dc, bar, GetSysColor(COLOR_BTNSHADOW));
        for (const std::int16_t id : {kFillButton, kLineButton, kBothButton}) {
            const RECT r = ColoursButtonRect(id);
            const bool on = id == kFillButton ? s.fillOn && !s.bothOn
                            : id == kLineButton ? s.lineOn && !s.bothOn
                                                : s.bothOn;
            const bool enabled = id == kFillButton ? s.fillEnabled
                                 : id == kLineButton ? s.lineEnabled
                                                     : s.fillEnabled && s.lineEnabled;
            FillWith(dc, r, on ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255));
            Frame(dc, r, enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
            // The fill button shows a filled square, the line button a framed one, both both.
            RECT inner{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            if (id != kLineButton)
                FillWith(dc, inner, SwatchColour(s.fillSwatch));
            if (id != kFillButton) {
                Frame(dc, inner, SwatchColour(s.lineSwatch < 0 ? 3 : s.lineSwatch));
                RECT in2{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
                Frame(dc, in2, SwatchColour(s.lineSwatch < 0 ? 3 : s.lineSwatch));
            }
        }
        MoveToEx(dc, 0, kHeaderHeight, nullptr);
        LineTo(dc, client.right, kHeaderHeight);
    }

    void PaintList(HDC dc)
    {
        RECT client{};
        GetClientRect(m_list, &client);
        FillWith(dc, client, RGB(255, 255, 255));
        const ColoursPaletteState& s = ColoursPalette();
        if (!CurrentPub().store)
            return;
        HGDIOBJ old = SelectObject(dc, m_font);
        SetBkMode(dc, TRANSPARENT);
        const int rows = static_cast<int>(s.rows.size());
        for (int r = m_top; r < rows; ++r) {
            const int y = (r - m_top) * m_rowHeight;
            if (y >= client.bottom)
                break;
            RECT row{0, y, client.right, y + m_rowHeight};
            const bool selected = r == s.selected;
            if (selected)
                FillWith(dc, RECT{row.left + 1, row.top + 1, row.right, row.bottom - 1},
                         GetSysColor(COLOR_HIGHLIGHT));
            const std::int32_t color = ColourOfRow(r);
            ColorRecord record{};
            if (color >= 0 && CurrentPub().colors &&
                ReadColorRecord(CurrentPub().colors, color, &record) == lc::kNoErr) {
                SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
                const int textRight = client.right - 26 - (m_modelIcons ? 13 : 0) -
                                      (m_kindIcons ? 13 : 0);
                RECT text{kTextLeft, y, textRight, y + m_rowHeight};
                DrawTextA(dc, s.rows[static_cast<std::size_t>(r)].c_str(), -1, &text,
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                const int top = y + (m_rowHeight - kSwatchSize) / 2;
                RECT swatch{kSwatchLeft, top, kSwatchLeft + kSwatchSize, top + kSwatchSize};
                FillWith(dc, swatch, SwatchColour(kPaperColor));
                FillWith(dc, swatch, SwatchColour(color));
                Frame(dc, swatch, RGB(0, 0, 0));
                if (RowTakesTint(r) || r == 2) {
                    int right = client.right - 13;
                    if (record.useCount != 0) {
                        RECT g{right, y, right + 12, y + m_rowHeight};
                        DrawTextA(dc, "G", 1, &g, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                        right -= 13;
                    }
                    if (record.flags & kColorIsTint) {
                        RECT p{right, y, right + 12, y + m_rowHeight};
                        DrawTextA(dc, "%", 1, &p, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                    }
                }
            }
            const bool last = r == rows - 1;
            HPEN pen = CreatePen(PS_SOLID, 1, last ? RGB(0, 0, 0) : RGB(192, 192, 192));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            MoveToEx(dc, 0, row.bottom - 1, nullptr);
            LineTo(dc, client.right, row.bottom - 1);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        SelectObject(dc, old);
    }

    void PaintInfo(HDC dc)
    {
        RECT client{};
        GetClientRect(m_info, &client);
        FillWith(dc, client, GetSysColor(COLOR_BTNFACE));
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, client.right, 0);
        const ColoursPaletteState& s = ColoursPalette();
        const std::int32_t row = s.infoColor >= 0 ? -1 : s.selected;
        const std::int32_t color = s.infoColor >= 0 ? s.infoColor : ColourOfRow(row);
        if (!CurrentPub().store || color < 0)
            return;
        ColorInfo info;
        if (DescribeColorRow(CurrentPub().colors, row, color,
                             static_cast<std::uint16_t>(GetPaletteTintField()), &info) !=
            lc::kNoErr)
            return;
        std::string text;
        if (info.textOnly) {
            text = lc::ResText(info.textOnly);
        } else {
            text = info.prefix + (info.parenthesised ? "(" : "") + info.values +
                   (info.parenthesised ? ")" : "");
            if (info.suffix)
                text += " " + lc::ResText(info.suffix);
        }
        HGDIOBJ old = SelectObject(dc, info.italic ? m_italic : m_font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT swatch{4, (client.bottom - kSwatchSize) / 2, 4 + kSwatchSize,
                    (client.bottom - kSwatchSize) / 2 + kSwatchSize};
        FillWith(dc, swatch, SwatchColour(color));
        Frame(dc, swatch, RGB(0, 0, 0));
        RECT r{kTextLeft, 0, client.right - 2, client.bottom};
        DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }

    // ---- input ----
    void ClickHeader(POINT at, WPARAM keys)
    {
        for (const std::int16_t id : {kFillButton, kLineButton, kBothButton}) {
            const RECT r = ColoursButtonRect(id);
            if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom)
                continue;
            const ColoursPaletteState& s = ColoursPalette();
            const bool enabled = id == kFillButton ? s.fillEnabled
                                 : id == kLineButton ? s.lineEnabled
                                                     : s.fillEnabled && s.lineEnabled;
            if (enabled)
                ClickTargetButton(id, (keys & MK_SHIFT) != 0);
            return;
        }
    }

    void ClickList(POINT at, WPARAM keys)
    {
        const int row = m_top + at.y / m_rowHeight;
        if (row >= static_cast<int>(ColoursPalette().rows.size()))
            return;
        std::uint16_t modifiers = 0;
        if (keys & MK_SHIFT)
            modifiers |= kClickShift;
        if (keys & MK_CONTROL)
            modifiers |= kClickControl;
        if (GetKeyState(VK_MENU) < 0)
            modifiers |= kClickAlt;
        ClickColourRow(row, modifiers);
    }

    void TintChosen()
    {
        const LRESULT item = SendMessageA(m_tint, CB_GETCURSEL, 0, 0);
        if (item == CB_ERR)
            return;
        char text[16] = {};
        SendMessageA(m_tint, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        SetPaletteTintField(std::atoi(text));
        ApplyPaletteTint(ToolStateOfTools());
        SyncColorsPaletteToSelection(0);
    }

    void Scroll(int code, int pos)
    {
        const int rows = static_cast<int>(ColoursPalette().rows.size());
        const int page = std::max(1, VisibleRows());
        int top = m_top;
        switch (code) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = pos; break;
        default: break;
        }
        m_top = std::clamp(top, 0, std::max(0, rows - page));
        UpdateScroll();
        InvalidateRect(m_list, nullptr, FALSE);
    }

    void Refresh()
    {
        if (!m_view)
            return;
        const ColoursPaletteState& s = ColoursPalette();
        // The tint field.
        EnableWindow(m_tint, s.tintEnabled ? TRUE : FALSE);
        if (s.tint < 0) {
            SendMessageA(m_tint, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        } else {
            const LRESULT item = AddTint(s.tint);
            SendMessageA(m_tint, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        }
        // The selected row kept in view.
        const int page = std::max(1, VisibleRows());
        if (s.selected >= 0 && (s.selected < m_top || s.selected >= m_top + page))
            m_top = std::max(0, s.selected - page + 1);
        m_top = std::clamp(m_top, 0, std::max(0, static_cast<int>(s.rows.size()) - page));
        UpdateScroll();
        InvalidateRect(m_view, nullptr, FALSE);
        InvalidateRect(m_list, nullptr, FALSE);
        InvalidateRect(m_info, nullptr, FALSE);
    }

    static void AllChanged()
    {
        for (ColoursPane* pane : g_panes)
            pane->Refresh();
    }

    static LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT InfoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static bool RegisterClasses()
    {
        const struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{kViewClass, &ViewProc}, {kListClass, &ListProc}, {kInfoClass, &InfoProc}};
        for (const auto& c : classes) {
            WNDCLASSA existing{};
            if (GetClassInfoA(0, c.name, &existing))
                continue;
            WNDCLASSA wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = c.proc;
            wc.lpszClassName = c.name;
            if (!RegisterClassA(&wc))
                return false;
        }
        return true;
    }

    LRESULT AddTint(std::int32_t tint)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(tint));
        const LRESULT found = SendMessageA(m_tint, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
        if (found != CB_ERR)
            return found;
        const LRESULT count = SendMessageA(m_tint, CB_GETCOUNT, 0, 0);
        LRESULT at = 0;
        for (; at < count; ++at) {
            char item[16] = {};
            SendMessageA(m_tint, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
            if (std::atoi(item) > tint)
                break;
        }
        return SendMessageA(m_tint, CB_INSERTSTRING, static_cast<WPARAM>(at),
                            reinterpret_cast<LPARAM>(text));
    }

    int VisibleRows() const
    {
        RECT r{};
        GetClientRect(m_list, &r);
        return r.bottom / m_rowHeight;
    }

    void UpdateScroll()
    {
        if (!m_list)
            return;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = std::max(0, static_cast<int>(ColoursPalette().rows.size()) - 1);
        info.nPage = static_cast<UINT>(std::max(1, VisibleRows()));
        info.nPos = m_top;
        SetScrollInfo(m_list, SB_VERT, &info, TRUE);
    }

    lc::ErrCode RemovePaletteColour(std::int32_t color, bool alt);
    lc::ErrCode RemoveUnusedPaletteColours();

    HWND m_view = 0, m_list = 0, m_info = 0, m_tint = 0;
    HFONT m_font = 0, m_italic = 0;
    int m_rowHeight = 22;
    int m_top = 0;
    bool m_modelIcons = false, m_kindIcons = false;
};

ColoursPane* PaneOf(HWND hwnd)
{
    return reinterpret_cast<ColoursPane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LRESULT Created(HWND hwnd, LPARAM lParam)
{
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
}

LRESULT ColoursPane::ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Created(hwnd, lParam);
    ColoursPane* pane = PaneOf(hwnd);
    if (pane) {
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            pane->PaintHeader(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            pane->ClickHeader(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kTintField && HIWORD(wParam) == CBN_SELCHANGE)
                pane->TintChosen();
            return 0;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT ColoursPane::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Created(hwnd, lParam);
    ColoursPane* pane = PaneOf(hwnd);
    if (pane) {
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            pane->PaintList(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            pane->ClickList(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
            return 0;
        case WM_VSCROLL:
            pane->Scroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
            return 0;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT ColoursPane::InfoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Created(hwnd, lParam);
    ColoursPane* pane = PaneOf(hwnd);
    if (pane && message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        pane->PaintInfo(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

lc::ErrCode ColoursPane::RemovePaletteColour(std::int32_t color, bool alt)
{
    return RemoveColourCommand(color, alt, nullptr);
}

lc::ErrCode ColoursPane::RemoveUnusedPaletteColours()
{
    return RemoveUnusedColoursCommand(ToolStateOfTools(), nullptr);
}

}  // namespace

std::unique_ptr<PalettePane> MakeColoursPane(std::int16_t id, std::string title,
                                             std::uint16_t modeFlags)
{
    return std::make_unique<ColoursPane>(id, std::move(title), modeFlags);
}

int ColoursHeaderHeight() { return kHeaderHeight; }

RECT ColoursButtonRect(std::int16_t id)
{
    const int slot = id == kFillButton ? 0 : id == kLineButton ? 1 : 2;
    const int left = 4 + slot * (kButtonSize + 3);
    return RECT{left, 5, left + kButtonSize, 5 + kButtonSize};
}
