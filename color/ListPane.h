// The base of the list panes of the layers, master pages and styles palettes: a header strip
// with a row of small buttons, an owner-drawn list of rows of the palette row height below
// it with a vertical scroll bar, the palette font, and the pane sizes these palettes share
// (minimum 168 x header + two rows, maximum 720 x 2000, default 208 x 112, fit 208 x header +
// max(rows, 2) x row height - 3). A pane derived from it says how many rows it has, draws one
// row and takes the mouse on its rows and buttons.
#pragma once

#include "palettes/PaletteWindows.h"

#include <cstdint>
#include <string>
#include <vector>

class ListPane : public PalettePane {
public:
    ListPane(std::int16_t id, std::string title, std::uint16_t modeFlags,
             std::vector<std::string> buttons);
    ~ListPane() override;

    bool SetUpPane() override;
    void LayOut(SIZE area) override;
    [[nodiscard]] PaneSizeLimits SizeLimits() const override;
    [[nodiscard]] SIZE DefaultSize() const override;
    [[nodiscard]] bool CollapsedSize(SIZE* size) const override;
    [[nodiscard]] bool FitSize(SIZE* size) const override;

    // The list shown again (rows added, removed or changed).
    void Refresh();

    [[nodiscard]] int RowHeight() const { return m_rowHeight; }
    [[nodiscard]] static int HeaderHeight();
    // A button's rectangle in the header (pane coordinates), 0-based.
    [[nodiscard]] static RECT ButtonRect(int button);
    // The row under a point of the list window (-1: none).
    [[nodiscard]] int RowAt(int y) const;
    [[nodiscard]] HWND ListWindow() const { return m_list; }
    [[nodiscard]] HFONT Font() const { return m_font; }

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

    // Helpers for the rows: a filled and a framed rectangle, a resource string.
    static void Fill(HDC dc, const RECT& r, COLORREF colour);
    static void Frame(HDC dc, const RECT& r, COLORREF colour);
    [[nodiscard]] static std::string ResText(std::uint32_t id);
    // A menu's item `item` labelled with string `id` formatted with `name` (a bounded buffer
    // of 64 characters; a longer text is cut).
    static void LabelMenuItem(HMENU menu, UINT item, std::uint32_t id, const char* name);

private:
    static LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PaintHeader(HDC dc);
    void PaintList(HDC dc);
    void Scroll(int code, int pos);
    void UpdateScroll();
    [[nodiscard]] int VisibleRows() const;

    std::vector<std::string> m_buttons;
    HWND m_view = 0, m_list = 0;
    HFONT m_font = 0;
    int m_rowHeight = 22;
    int m_top = 0;
};

// Formats string `format` (one %s or %d the caller names) with `name` into `out` of
// `size` bytes, cut at the end of the buffer: what the palette menus' labels take.
void FormatMenuLabel(char* out, std::size_t size, const std::string& format, const char* name);
