// The base of the list panes of the colours, layers, master pages and styles palettes: a header
// strip with a row of small buttons, an owner-drawn list of rows of the palette row height
// below it with a vertical scroll bar, an optional footer line of one row below the list, the
// palette font, and the pane sizes these palettes share (minimum 168 x header + two rows,
// maximum 720 x 2000, default 208 x 112, fit 208 x header + max(rows, 2) x row height - 3). A
// pane derived from it says how many rows it has, draws one row and takes the mouse on its rows
// and buttons; a pane with a header of its own (the colours pane's target buttons and tint
// field) draws the header and takes its clicks itself.
#pragma once

#include "palettes/PaletteWindows.h"

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Set for as long as it lives: a palette's command running. A command's dialog lets its
// palette be used again meanwhile, and a second command would change the list under the first
// one, so a command that finds its palette's flag set does nothing.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
};

// How far a press moves before it becomes a drag, in pixels either way.
inline constexpr int kListDragSlop = 3;

// How a list pane is laid out: the header's height, the gap between the header and the list,
// whether a footer line of one row follows the list, and whether a press on the list holds the
// mouse until its release (moves and the release then reach ListMouse); with `autoScroll` a
// held press also repeats its last point every 100 ms, and a point above or below the list
// scrolls it one row and reaches the first or last row shown (AutoScrollRow).
struct ListPaneShape {
    int header = 22;
    int gap = 0;
    bool footer = false;
    bool tracks = true;
    bool autoScroll = false;
};

// The row a held drag reaches at list y `y` in a list `height` pixels high of `rows` rows
// `rowHeight` high whose first row shown is *top: inside the list the row under the point
// (the last row past the rows); above the list *top moves up one row (not above 0) and the
// first row shown is reached; below it *top moves down one row (not past the last page) and
// the last row shown is reached. -1 without rows.
[[nodiscard]] int AutoScrollRow(int y, int height, int rowHeight, int rows, int* top);

class ListPane : public PalettePane {
public:
    ListPane(std::int16_t id, std::string title, std::uint16_t modeFlags,
             std::vector<std::string> buttons, ListPaneShape shape = {});
    ~ListPane() override;

    bool SetUpPane() override;
    void LayOut(SIZE area) override;
    // The palette menu of the labels given to SetMenuLabels (none: no menu), and its update
    // through UpdateMenu.
    lc::ErrCode BuildPaletteMenu() override;
    void UpdatePaletteMenu() override;
    [[nodiscard]] PaneSizeLimits SizeLimits() const override;
    [[nodiscard]] SIZE DefaultSize() const override;
    [[nodiscard]] bool CollapsedSize(SIZE* size) const override;
    [[nodiscard]] bool FitSize(SIZE* size) const override;

    // The palette menu's item chosen: its command id turned back into the item's number for
    // DoListCommand.
    void DoPaletteCommand(UINT command) final;
    // The command id of menu item `item`: the item's number plus one, since a pop-up menu
    // answers 0 when it is dismissed (item 0 would never run).
    [[nodiscard]] static UINT MenuItemId(UINT item) { return item + 1; }

    // The list shown again (rows added, removed or changed).
    void Refresh();

    [[nodiscard]] int RowHeight() const { return m_rowHeight; }
    [[nodiscard]] static int HeaderHeight();
    // A button's rectangle in the header (pane coordinates), 0-based.
    [[nodiscard]] static RECT ButtonRect(int button);
    // The row under a point of the list window (-1: none).
    [[nodiscard]] int RowAt(int y) const;
    [[nodiscard]] HWND ListWindow() const { return m_list; }
    [[nodiscard]] HWND ViewWindow() const { return m_view; }
    [[nodiscard]] HWND FooterWindow() const { return m_footer; }
    [[nodiscard]] HFONT Font() const { return m_font; }
    // The first row shown.
    [[nodiscard]] int TopRow() const { return m_top; }

protected:
    [[nodiscard]] virtual int RowCount() const = 0;
    // Draws row `row` into `r` (list window coordinates).
    virtual void DrawRow(HDC dc, int row, const RECT& r) = 0;
    // The mouse on the list: a press, a move while the button is held, a release, a double
    // click (message WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK), with the
    // row under the point (-1: past the rows) and the point.
    virtual void ListMouse(UINT message, int row, POINT at, WPARAM keys) = 0;
    // A header button pressed.
    virtual void ButtonPressed(int /*button*/, WPARAM /*keys*/) {}
    // A row pressed, dragged 3 pixels or more and released over header button `button`
    // (HeaderButtonAt): true when the pane took the drop (the release then reaches ListMouse
    // no more). By default nothing takes a drop.
    virtual bool RowDroppedOnButton(int /*row*/, int /*button*/, WPARAM /*keys*/) { return false; }
    // The header button under a point of the header view (-1: none): by default the button
    // row's.
    [[nodiscard]] virtual int HeaderButtonAt(POINT at) const;
    // The header drawn (`client` is the view's client rectangle) and a press on it: by default
    // the button row and a press on one of its buttons.
    virtual void DrawHeader(HDC dc, const RECT& client);
    virtual void HeaderMouse(POINT at, WPARAM keys);
    // A notification of a control of the header (WM_COMMAND's words).
    virtual void HeaderCommand(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
    // The footer line drawn (its client rectangle), with ListPaneShape::footer.
    virtual void DrawFooter(HDC /*dc*/, const RECT& /*client*/) {}
    // Drawn over the rows after every paint of the list (a drag's marker).
    virtual void DrawOverlay(HDC /*dc*/, const RECT& /*client*/) {}

    // The list scrolled so that row `row` is shown (-1: left as it is); then Refresh.
    void KeepRowInView(int row);

    // Helpers for the rows: a filled and a framed rectangle.
    static void Fill(HDC dc, const RECT& r, COLORREF colour);
    static void Frame(HDC dc, const RECT& r, COLORREF colour);
    // The palette menu's labels: string ids, 0 for a separator; item i runs DoListCommand(i).
    template <std::size_t N>
    void SetMenuLabels(const std::uint32_t (&labels)[N])
    {
        m_menuLabels.assign(labels, labels + N);
    }
    // The palette menu brought up to date before it opens.
    virtual void UpdateMenu(HMENU /*menu*/) {}
    // Menu item `item` chosen.
    virtual void DoListCommand(UINT /*item*/) {}
    // Menu item `item` (its number, as everywhere in the panes) enabled or greyed, checked or
    // not.
    static void EnableMenuItemIf(HMENU menu, UINT item, bool on);
    static void CheckMenuItemIf(HMENU menu, UINT item, bool on);
    // A menu's item `item` labelled with string `id` formatted with `name` (a bounded buffer
    // of 64 characters; a longer text is cut).
    static void LabelMenuItem(HMENU menu, UINT item, std::uint32_t id, const char* name);

private:
    static LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT FooterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // A release at list point `at` ending a drag of the pressed row over a header button:
    // true when the pane took it (RowDroppedOnButton).
    bool DroppedOnButton(POINT at, WPARAM keys);
    // A WM_PAINT of `hwnd` drawn by `draw` with the window's client rectangle.
    void PaintWith(HWND hwnd, void (ListPane::*draw)(HDC, const RECT&));
    void PaintList(HDC dc, const RECT& client);
    void Scroll(int code, int pos);
    void UpdateScroll();
    [[nodiscard]] int VisibleRows() const;

    std::vector<std::string> m_buttons;
    std::vector<std::uint32_t> m_menuLabels;
    ListPaneShape m_shape;
    HWND m_view = 0, m_list = 0, m_footer = 0;
    HFONT m_font = 0;
    int m_rowHeight = 22;
    int m_top = 0;
    POINT m_held{};   // the last point of a held press, repeated by the timer
    POINT m_dropFrom{};   // where the held press began, and on which row (-1: none)
    int m_dropRow = -1;
};

// Keeps the live panes of one palette and points the palette's listener at them: a pane joins
// when it is made and leaves when it goes; the listener refreshes every pane (its Refresh).
template <class Pane, void (*SetListener)(void (*)())>
class PaneRoster {
public:
    explicit PaneRoster(Pane* pane) : m_pane(pane)
    {
        Panes().push_back(pane);
        SetListener(&AllChanged);
    }
    ~PaneRoster()
    {
        std::erase(Panes(), m_pane);
        if (Panes().empty())
            SetListener(nullptr);
    }
    PaneRoster(const PaneRoster&) = delete;
    PaneRoster& operator=(const PaneRoster&) = delete;

private:
    static std::vector<Pane*>& Panes()
    {
        static std::vector<Pane*> panes;
        return panes;
    }
    static void AllChanged()
    {
        for (Pane* pane : Panes())
            pane->Refresh();
    }
    Pane* m_pane;
};

// Formats string `format` (one %s or %d the caller names) with `name` into `out` of
// `size` bytes, cut at the end of the buffer: what the palette menus' labels take.
void FormatMenuLabel(char* out, std::size_t size, const std::string& format, const char* name);
