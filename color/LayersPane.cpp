/*
 * Draws the layer rows and turns mouse gestures, buttons and menu items into calls on the layers
 * list and the layer commands. The pane keeps no layer data, reading LayersList whenever it draws
 * or tests a position; its own state describes the mouse gesture in progress. A press decides what
 * is being dragged, moves change row states or shift an insertion marker, and the release writes
 * to the layers. Menu items, buttons, Alt clicks in the two columns and double clicks all go
 * through DoLayersCommand, which runs one command at a time. The free functions hold the geometry
 * and must agree with the positions DrawRow uses.
 */
#include "color/LayersPane.h"

#include "color/ColoursPalette.h"
#include "color/LayersList.h"
#include "color/ListPane.h"

#include "app/framework/Alerts.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/LayerCommands.h"
#include "store/Layers.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A drop of reordered rows that could not move its layers.
constexpr std::int16_t kAlertLayerOrderFailed = 7374;

constexpr std::uint32_t kMenuLabels[] = {11365, 11358, 11372, 0, 11362, 0,
                                         11354, 11355, 0,     11366, 11367, 11368};

// One gesture is described by m_pressRow, m_column and m_dragging, which are set by the press and
// reset by the release. In between, the list's rows can change, so the gesture keeps row numbers
// and no references to rows.
class LayersPane : public ListPane {
public:
    LayersPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {"-", "+"},
                   ListPaneShape{.autoScroll = true})
    {
        SetMenuLabels(kMenuLabels);
    }

    bool SetUpPane() override
    {
        if (!ListPane::SetUpPane())
            return false;
        // A failed load leaves an empty list, and the pane still opens.
        lc::IgnoreCode(ReloadLayerRows(0, -1), "no publication: no rows");
        return true;
    }

    void Activate() override { UpdateLayersPalette(); }

    void UpdateMenu(HMENU menu) override
    {
        const LayersListState& s = LayersList();
        const std::int16_t tool = ToolStateOfTools();
        const std::int32_t selected = CountSelectedLayerRows();
        // With exactly one selected row the search must find it, so `row` can be used without
        // comparing it to end().
        if (selected == 1) {
            const auto row = std::find_if(s.rows.begin(), s.rows.end(),
                                          [](const LayerRow& r) { return r.selected; });
            LabelMenuItem(menu, kLayersMenuDelete, tool == 1 ? 11360 : 11358, row->name.c_str());
        } else {
            LabelMenuItem(menu, kLayersMenuDelete, tool == 1 ? 11361 : 11359, nullptr);
        }
        EnableMenuItemIf(menu, kLayersMenuDelete, !NoDeletableLayerSelected());
        EnableMenuItemIf(menu, kLayersMenuMerge, selected > 1);
        const bool several = s.rows.size() > 1 && tool != 1;
        // The labels use the same two tests as DoLayersCommand, so what the item says matches what
        // it will do.
        LabelMenuItem(menu, kLayersMenuHideOthers, AllLayerRowsShown() ? 11354 : 11352, nullptr);
        LabelMenuItem(menu, kLayersMenuLockOthers, AllLayerRowsUnlocked() ? 11355 : 11353,
                      nullptr);
        EnableMenuItemIf(menu, kLayersMenuHideOthers, several);
        EnableMenuItemIf(menu, kLayersMenuLockOthers, several);
        CheckMenuItemIf(menu, kLayersMenuPasteRemembers, PasteRemembersLayers());
        // Off in tool states 1 to 5, and off when the current layer is not editable, because the
        // command acts on that layer and not on the highlighted rows.
        EnableMenuItemIf(menu, kLayersMenuSelectObjects,
               !(tool >= 1 && tool <= 5) && IsLayerEditable(GetCurLayer()) != 0);
        EnableMenuItemIf(menu, kLayersMenuDeleteUnused, s.rows.size() > 1);
    }

    void DoListCommand(UINT command) override
    {
        // GetKeyState is negative while a key is down. Alt becomes the no-dialog argument of the
        // commands that take one; Shift matters to the select objects command.
        const lc::ErrCode err = DoLayersCommand(static_cast<std::int16_t>(command),
                                                GetKeyState(VK_MENU) < 0,
                                                GetKeyState(VK_SHIFT) < 0);
        static_cast<void>(err);
        Refresh();
    }

protected:
    [[nodiscard]] int RowCount() const override
    {
        return static_cast<int>(LayersList().rows.size());
    }

    void DrawRow(HDC dc, int row, const RECT& r) override
    {
        const LayersListState& s = LayersList();
        const LayerRow& l = s.rows[static_cast<std::size_t>(row)];
        // The icons and marks are centred from this height: in a row 20 high, the 16-pixel icons
        // start 2 pixels down. The highlight is painted first, from x 44, so it leaves the two
        // state columns plain and does not cover the swatch or the text.
        const int h = r.bottom - r.top;
        if (l.selected)
            Fill(dc, RECT{44, r.top, r.right, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        // The eye: a dark oval while the layer is shown.
        const RECT eye{2, r.top + (h - 16) / 2, 18, r.top + (h - 16) / 2 + 16};
        if (!l.hidden) {
            // Inside the 16-pixel square this gives an outline 12 wide and 6 high with a filled 4
            // by 4 centre.
            RECT iris{eye.left + 2, eye.top + 5, eye.right - 2, eye.bottom - 5};
            Frame(dc, iris, RGB(0, 0, 0));
            Fill(dc, RECT{eye.left + 6, eye.top + 6, eye.right - 6, eye.bottom - 6},
                 RGB(0, 0, 0));
        }
        // The lock: a filled body with a shackle while the layer is locked.
        const RECT lock{24, eye.top, 40, eye.bottom};
        if (l.locked) {
            Fill(dc, RECT{lock.left + 3, lock.top + 7, lock.right - 3, lock.bottom - 2},
                 RGB(0, 0, 0));
            Frame(dc, RECT{lock.left + 5, lock.top + 2, lock.right - 5, lock.top + 8},
                  RGB(0, 0, 0));
        }
        // The column dividers. HitTestLayerPart splits the row at 22 and 43, so moving a column
        // means changing both places.
        for (const int x : {21, 43}) {
            Fill(dc, RECT{x, r.top, x + 1, r.bottom}, RGB(128, 128, 128));
        }
        const int mid = r.top + h / 2;
        const RECT swatch{48, mid - 4, 56, mid + 4};
        Fill(dc, swatch, l.colour);
        Frame(dc, swatch, RGB(0, 0, 0));
        if (l.holdsSelection) {
            // Lies within the last 15 pixels of the row, the strip HitTestLayerPart takes as the
            // mark when the row has one.
            const RECT mark{r.right - 10, mid - 2, r.right - 6, mid + 2};
            Fill(dc, mark, l.colour);
            Frame(dc, mark, RGB(0, 0, 0));
        }
        if (row == s.current) {
            // The pen of the current layer.
            const RECT pen{r.right - 28, mid - 2, r.right - 14, mid + 2};
            Fill(dc, pen, RGB(0, 0, 0));
        }
        SetTextColor(dc, l.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        // The brackets are added for display; the row's name stays as stored, which matters to
        // RefreshLayerRow's comparison of names.
        const std::string name = l.key == kDefaultLayerKey ? "[" + l.name + "]" : l.name;
        // Stops 30 pixels short of the edge to leave room for the pen and the mark. DT_NOPREFIX
        // shows an ampersand in a layer name as it is instead of underlining the next letter.
        RECT text{65, r.top, r.right - 30, r.bottom};
        DrawTextA(dc, name.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    void ListMouse(UINT message, int row, POINT at, WPARAM keys) override
    {
        // A running command may be changing the rows, so mouse input neither starts nor continues
        // a gesture meanwhile.
        if (IsLayersCommandRunning())
            return;
        RECT client{};
        GetClientRect(ListWindow(), &client);
        const bool alt = GetKeyState(VK_MENU) < 0;
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            m_pressRow = row;
            m_pressAt = at;
            m_column = kDragNone;
            m_dragging = false;
            // A press outside the rows leaves m_column at kDragNone, so the moves and the release
            // that follow do nothing.
            if (row < 0)
                return;
            const int part = HitTestLayerPart(at.x, client.right,
                                              LayersList().rows[static_cast<std::size_t>(row)]
                                                  .holdsSelection != 0);
            if (part == kLayerEye || part == kLayerLock) {
                // With Alt the whole command runs at once. m_column is still kDragNone, so no
                // column drag follows and the release writes nothing more.
                if (alt) {
                    lc::IgnoreCode(DoLayersCommand(part == kLayerEye ? kLayersMenuHideOthers
                                                                     : kLayersMenuLockOthers,
                                                   false, false),
                                   "the commands show their alerts");
                    return;
                }
                m_column = part;
                const LayerRow& l = LayersList().rows[static_cast<std::size_t>(row)];
                // The state is fixed by the pressed row and kept for the whole drag: starting on a
                // hidden layer shows the rows passed over instead of flipping each one. Until the
                // release, just the rows change.
                m_on = part == kLayerEye ? l.hidden != 0 : l.locked == 0;
                SetLayerRowsState(row, row, static_cast<LayerColumn>(part), m_on);
            } else if (part == 3) {
                m_column = kDragMark;
            } else if (message == WM_LBUTTONDBLCLK) {
                lc::IgnoreCode(DoLayersCommand(kLayersMenuOptions, false, false),
                               "the command shows its alerts");
            } else {
                // Shift and Ctrl do the same here: they flip the one row and do not select a
                // range.
                ClickLayerRow(row, (keys & (MK_SHIFT | MK_CONTROL)) != 0);
                m_column = kDragRows;
            }
            return;
        }
        case WM_MOUSEMOVE:
            if ((m_column == kLayerEye || m_column == kLayerLock) && m_pressRow >= 0) {
                // Outside the rows the pointer counts as on the first row when above the list and
                // on the last otherwise. The whole span from the pressed row is set at each move,
                // so rows skipped by a quick drag are included.
                const int to = row < 0 ? (at.y < 0 ? 0 : RowCount() - 1) : row;
                SetLayerRowsState(m_pressRow, to, static_cast<LayerColumn>(m_column), m_on);
            } else if ((m_column == kDragMark || m_column == kDragRows) && m_pressRow >= 0) {
                if (!m_dragging) {
                    // Until the pointer has gone kListDragSlop pixels in one direction the press
                    // is still a click, so a slightly unsteady hand does not reorder layers.
                    if (std::abs(at.x - m_pressAt.x) < kListDragSlop &&
                        std::abs(at.y - m_pressAt.y) < kListDragSlop)
                        return;
                    m_dragging = true;
                    // Ctrl is read once, when the drag begins; pressing or releasing it later does
                    // not switch between move and copy.
                    m_copy = (keys & MK_CONTROL) != 0;
                }
                // The number means a row for the selection mark, but a boundary for dragged rows:
                // 2 is the gap above row 2, and the row count is the end. MarkerY places the two
                // accordingly.
                int target = -1;
                if (m_column == kDragMark)
                    target = SelectionMarkTargetAllowed(m_pressRow, row) ? row : -1;
                else
                    target = LayerDropPosition(at.y, client.bottom, RowHeight(), TopRow(),
                                               RowCount());
                ShowMarker(target);
            }
            return;
        case WM_LBUTTONUP: {
            // Saved before ShowMarker(-1) resets it. m_column has to keep its value until that
            // call is done, because MarkerY uses it to find where the old marker was drawn.
            const int target = m_marker;
            ShowMarker(-1);
            if ((m_column == kLayerEye || m_column == kLayerLock) && m_pressRow >= 0) {
                const lc::ErrCode err = ApplyRowFlagsToLayers(static_cast<LayerColumn>(m_column));
                // Also told after a failure, since the rows above the failing one may have been
                // written already.
                NotifyLayersChanged();
                if (err != lc::kNoErr)
                    ErrorAlert(0, kAlertLayerOpFailed, static_cast<std::int16_t>(err));
            } else if (m_column == kDragMark && m_dragging && target >= 0) {
                // Reached with a real target only: a release where no marker was showing has
                // target -1 and drops nothing.
                lc::IgnoreCode(MoveOrCopySelectionToLayer(m_pressRow, target, m_copy),
                               "the layer operations show their alerts");
            } else if (m_column == kDragRows && m_dragging && target >= 0) {
                const lc::ErrCode err = DropLayerRows(target);
                if (err != lc::kNoErr)
                    ErrorAlert(0, kAlertLayerOrderFailed, static_cast<std::int16_t>(err));
            }
            m_column = kDragNone;
            m_pressRow = -1;
            m_dragging = false;
            return;
        }
        default: return;
        }
    }

    void DrawOverlay(HDC dc, const RECT& client) override
    {
        // Painting the list wipes the marker, so it is drawn again. Were it missing, the next
        // ShowMarker would draw a stray marker where it means to take one off.
        if (m_marker >= 0)
            DrawLayerInsertionMarker(dc, MarkerY(m_marker, client), client.right);
    }

    void ButtonPressed(int button, WPARAM) override
    {
        // Button 0 is the "-" of the constructor's list and deletes; the "+" makes a new layer.
        // Alt is passed on as for the menu.
        lc::IgnoreCode(DoLayersCommand(button == 0 ? kLayersMenuDelete : kLayersMenuNew,
                                       GetKeyState(VK_MENU) < 0, false),
                       "the commands show their alerts");
    }

private:
    PaneRoster<LayersPane, &SetLayersListListener> m_roster{this};

    // The marker's y in the list: mid-row over a selection-mark target, the boundary above a
    // drop position.
    int MarkerY(int marker, const RECT& client) const
    {
        // With rows 20 high and row 3 at the top, marker 5 gives y 40 as a boundary, or 50 in the
        // middle of row 5.
        const int y = (marker - TopRow()) * RowHeight();
        if (m_column == kDragMark)
            return y + RowHeight() / 2;
        // The boundary below the last visible row can fall just past the client area; the clamp
        // keeps the line on the last pixel row.
        return std::clamp(y, 0, std::max(0, static_cast<int>(client.bottom) - 1));
    }

    // Moves the XOR marker to `marker` (-1: none): the old one drawn again to take it off.
    void ShowMarker(int marker)
    {
        // Drawing inverts the pixels, so going on with an unchanged marker would be wasted work
        // and flicker.
        if (marker == m_marker)
            return;
        HWND list = ListWindow();
        HDC dc = GetDC(list);
        if (dc) {
            RECT client{};
            GetClientRect(list, &client);
            if (m_marker >= 0)
                DrawLayerInsertionMarker(dc, MarkerY(m_marker, client), client.right);
            if (marker >= 0)
                DrawLayerInsertionMarker(dc, MarkerY(marker, client), client.right);
            ReleaseDC(list, dc);
        }
        m_marker = marker;
    }

    // What a press on the list started: nothing, an eye or lock drag (kLayerEye, kLayerLock),
    // the selection mark's drag, or a drag of the selected rows.
    static constexpr int kDragNone = 0;
    // These continue after kLayerEye (1) and kLayerLock (2), so m_column can hold a column or a
    // kind of drag without a clash. 3 is also HitTestLayerPart's answer for the mark.
    static constexpr int kDragMark = 3;
    static constexpr int kDragRows = 4;

    int m_pressRow = -1;
    POINT m_pressAt{};
    int m_column = kDragNone;
    bool m_on = false;
    bool m_dragging = false;
    bool m_copy = false;
    int m_marker = -1;   // the row or drop position the marker shows (-1: none)
};

}  // namespace

int LayerDropPosition(int y, int height, int rowHeight, int top, int rows)
{
    // -1 is what ShowMarker takes for no marker, so an empty list offers no place to drop.
    if (rows <= 0 || rowHeight <= 0)
        return -1;
    if (y < 0)
        return top;
    // Below the list the drop goes past the last row in view, counting a partly visible one:
    // height 90, rows of 20 and top 3 give 3 + 5 = 8, or the row count if that is smaller.
    if (y >= height)
        return std::min(top + (height + rowHeight - 1) / rowHeight, rows);
    // Adding half a row rounds to the nearest boundary. With rows of 20 and top 3, y 29 gives 4
    // and y 30 gives 5.
    return std::clamp(top + (y + rowHeight / 2) / rowHeight, 0, rows);
}

// Applies the tests MoveOrCopySelectionToLayer makes on the target, so no marker appears over a
// row where the drop would be ignored.
bool SelectionMarkTargetAllowed(int source, int target)
{
    const auto& rows = LayersList().rows;
    if (target < 0 || target >= static_cast<int>(rows.size()) || target == source)
        return false;
    const LayerRow& l = rows[static_cast<std::size_t>(target)];
    return !(l.hidden && l.locked);
}

void DrawLayerInsertionMarker(HDC dc, int y, int right)
{
    const int left = 45;
    const int end = right - 2;
    // Too narrow for both arrow heads: they would overlap, and pixels drawn twice would turn back.
    if (end <= left + 8)
        return;
    // With a black pen this mode inverts what is on the screen, so a second identical call
    // restores it. ShowMarker depends on that to remove a marker without repainting the rows.
    const int oldMode = SetROP2(dc, R2_NOTXORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // No pixel is drawn twice: the line, then the arrow heads above and below it.
    MoveToEx(dc, left, y, nullptr);
    // LineTo leaves out its end point, so the last pixel is at end - 1; the right arrow head
    // therefore counts from there to mirror the left one.
    LineTo(dc, end, y);
    for (int i = 1; i <= 3; ++i) {
        // The heads shrink inward: 3 pixels above and below the line at the first step, then 2,
        // then 1. The strokes stop short of y and resume at y + 1, leaving the line's own pixel
        // alone.
        const int reach = 4 - i;
        for (const int x : {left + i, end - 1 - i}) {
            MoveToEx(dc, x, y - reach, nullptr);
            LineTo(dc, x, y);
            MoveToEx(dc, x, y + 1, nullptr);
            LineTo(dc, x, y + reach + 1);
        }
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SetROP2(dc, oldMode);
}

int HitTestLayerPart(int x, int rowRight, bool holdsSelection)
{
    if (x < 22)
        return kLayerEye;
    if (x < 43)
        return kLayerLock;
    // Without a mark the strip at the right belongs to the name and acts as an ordinary click.
    // With rowRight 200, x from 185 on hits the mark.
    if (holdsSelection && x >= rowRight - 15)
        return 3;
    return 0;
}

namespace {

bool g_commandRunning = false;

}  // namespace

bool IsLayersCommandRunning() { return g_commandRunning; }

lc::ErrCode DoLayersCommand(std::int16_t item, bool alt, bool shift)
{
    // A command that arrives while another runs is dropped with kNoErr, so the caller cannot tell
    // it from one that was carried out.
    if (g_commandRunning)
        return lc::kNoErr;
    const RunningFlag running(g_commandRunning);
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->commitUndo)
        tools->commitUndo();
    const std::int16_t noDialog = alt ? 1 : 0;
    std::vector<std::int32_t> keys = SelectedLayerKeys();
    // Leaves out the ending 0. The count is also 0 when rows are highlighted but the current one
    // is not, and then delete and options do nothing.
    const auto count = static_cast<std::int16_t>(keys.size() - 1);
    lc::ErrCode err = lc::kNoErr;
    switch (item) {
    case kLayersMenuNew: err = NewLayer(noDialog); break;
    case kLayersMenuDelete:
        if (count == 0)
            return lc::kNoErr;
        err = DeleteLayers(ToolStateOfTools(), keys.data(), noDialog);
        // The deletion may have made another layer current, so the row is found again from the key
        // the store now reports. Merging needs the same.
        lc::IgnoreCode(SelectLayerRow(GetCurLayer()), "the current layer is there");
        break;
    case kLayersMenuMerge:
        if (CountSelectedLayerRows() < 2)
            return lc::kNoErr;
        err = MergeLayers(keys.data());
        lc::IgnoreCode(SelectLayerRow(GetCurLayer()), "the current layer is there");
        break;
    case kLayersMenuOptions:
        if (count == 0)
            return lc::kNoErr;
        err = EditLayersOptions(keys.data());
        break;
    case kLayersMenuHideOthers:
        // While all rows are shown the flags name the other layers; as soon as one is hidden they
        // name all of them. The lock case chooses the same way, without kLayersFlagShown.
        err = SetLayersFlags(keys.data(), static_cast<std::uint16_t>(
                                              kLayersFlagShown | (AllLayerRowsShown()
                                                                      ? kLayersFlagOthers
                                                                      : kLayersFlagAll)));
        break;
    case kLayersMenuLockOthers:
        err = SetLayersFlags(keys.data(), AllLayerRowsUnlocked() ? kLayersFlagOthers
                                                                 : kLayersFlagAll);
        break;
    case kLayersMenuPasteRemembers: SetPasteRemembersLayers(PasteRemembersLayers() ? 0 : 1); break;
    case kLayersMenuSelectObjects:
        err = SelectLayerObjects(GetCurLayer(), shift ? 1 : 0);
        break;
    case kLayersMenuDeleteUnused:
        err = DeleteUnusedLayers(noDialog);
        if (err != lc::kNoErr)
            ErrorAlert(0, kAlertLayerOpFailed, static_cast<std::int16_t>(err));
        break;
    default: return lc::kNoErr;
    }
    // Runs after a failed command too, since part of its work may have been done. The early
    // returns skip it because they have changed no layer.
    NotifyLayersChanged();
    UpdateLayersPalette();
    return err;
}

std::unique_ptr<PalettePane> MakeLayersPane(std::int16_t id, std::string title,
                                            std::uint16_t modeFlags)
{
    return std::make_unique<LayersPane>(id, std::move(title), modeFlags);
}
