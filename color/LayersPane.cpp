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
#include <vector>

namespace {

constexpr std::uint32_t kMenuLabels[] = {11365, 11358, 11372, 0, 11362, 0,
                                         11354, 11355, 0,     11366, 11367, 11368};

class LayersPane : public ListPane {
public:
    LayersPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {"-", "+"})
    {
    }

    bool SetUpPane() override
    {
        if (!ListPane::SetUpPane())
            return false;
        lc::IgnoreCode(ReloadLayerRows(0, -1), "no publication: no rows");
        return true;
    }

    void Activate() override { UpdateLayersPalette(); }

    lc::ErrCode BuildPaletteMenu() override
    {
        return BuildMenuOf(kMenuLabels, std::size(kMenuLabels));
    }

    void UpdatePaletteMenu() override
    {
        HMENU menu = PaletteMenu();
        if (!menu)
            return;
        const LayersListState& s = LayersList();
        const std::int16_t tool = ToolStateOfTools();
        const std::int32_t selected = CountSelectedLayerRows();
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
        LabelMenuItem(menu, kLayersMenuHideOthers, AllLayerRowsShown() ? 11354 : 11352, nullptr);
        LabelMenuItem(menu, kLayersMenuLockOthers, AllLayerRowsUnlocked() ? 11355 : 11353,
                      nullptr);
        EnableMenuItemIf(menu, kLayersMenuHideOthers, several);
        EnableMenuItemIf(menu, kLayersMenuLockOthers, several);
        CheckMenuItem(menu, kLayersMenuPasteRemembers,
                      MF_BYCOMMAND | (PasteRemembersLayers() ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItemIf(menu, kLayersMenuSelectObjects,
               !(tool >= 1 && tool <= 5) && IsLayerEditable(GetCurLayer()) != 0);
        EnableMenuItemIf(menu, kLayersMenuDeleteUnused, s.rows.size() > 1);
    }

    void DoPaletteCommand(UINT command) override
    {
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
        const int h = r.bottom - r.top;
        if (l.selected)
            Fill(dc, RECT{44, r.top, r.right, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        // The eye: a dark oval while the layer is shown.
        const RECT eye{2, r.top + (h - 16) / 2, 18, r.top + (h - 16) / 2 + 16};
        if (!l.hidden) {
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
        for (const int x : {21, 43}) {
            Fill(dc, RECT{x, r.top, x + 1, r.bottom}, RGB(128, 128, 128));
        }
        const int mid = r.top + h / 2;
        const RECT swatch{48, mid - 4, 56, mid + 4};
        Fill(dc, swatch, l.colour);
        Frame(dc, swatch, RGB(0, 0, 0));
        if (l.holdsSelection) {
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
        const std::string name = l.key == kDefaultLayerKey ? "[" + l.name + "]" : l.name;
        RECT text{65, r.top, r.right - 30, r.bottom};
        DrawTextA(dc, name.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    void ListMouse(UINT message, int row, POINT at, WPARAM keys) override
    {
        RECT client{};
        GetClientRect(ListWindow(), &client);
        const bool alt = GetKeyState(VK_MENU) < 0;
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            m_pressRow = row;
            m_column = 0;
            if (row < 0)
                return;
            const int part = HitTestLayerPart(at.x, client.right,
                                              LayersList().rows[static_cast<std::size_t>(row)]
                                                  .holdsSelection != 0);
            if (part == kLayerEye || part == kLayerLock) {
                if (alt) {
                    lc::IgnoreCode(DoLayersCommand(part == kLayerEye ? kLayersMenuHideOthers
                                                                     : kLayersMenuLockOthers,
                                                   false, false),
                                   "the commands show their alerts");
                    return;
                }
                m_column = part;
                const LayerRow& l = LayersList().rows[static_cast<std::size_t>(row)];
                m_on = part == kLayerEye ? l.hidden != 0 : l.locked == 0;
                SetLayerRowsState(row, row, static_cast<LayerColumn>(part), m_on);
            } else if (part == 3) {
                m_column = 3;
            } else if (message == WM_LBUTTONDBLCLK) {
                lc::IgnoreCode(DoLayersCommand(kLayersMenuOptions, false, false),
                               "the command shows its alerts");
            } else {
                ClickLayerRow(row, (keys & (MK_SHIFT | MK_CONTROL)) != 0);
            }
            return;
        }
        case WM_MOUSEMOVE:
            if ((m_column == kLayerEye || m_column == kLayerLock) && m_pressRow >= 0) {
                const int to = row < 0 ? (at.y < 0 ? 0 : RowCount() - 1) : row;
                SetLayerRowsState(m_pressRow, to, static_cast<LayerColumn>(m_column), m_on);
            }
            return;
        case WM_LBUTTONUP:
            if ((m_column == kLayerEye || m_column == kLayerLock) && m_pressRow >= 0) {
                const lc::ErrCode err = ApplyRowFlagsToLayers(static_cast<LayerColumn>(m_column));
                NotifyLayersChanged();
                if (err != lc::kNoErr)
                    ErrorAlert(0, kAlertLayerOpFailed, static_cast<std::int16_t>(err));
            } else if (m_column == 3 && row >= 0 && row != m_pressRow) {
                lc::IgnoreCode(MoveOrCopySelectionToLayer(m_pressRow, row,
                                                          (keys & MK_CONTROL) != 0),
                               "the layer operations show their alerts");
            }
            m_column = 0;
            m_pressRow = -1;
            return;
        default: return;
        }
    }

    void ButtonPressed(int button, WPARAM) override
    {
        lc::IgnoreCode(DoLayersCommand(button == 0 ? kLayersMenuDelete : kLayersMenuNew,
                                       GetKeyState(VK_MENU) < 0, false),
                       "the commands show their alerts");
    }

private:
    PaneRoster<LayersPane, &SetLayersListListener> m_roster{this};

    int m_pressRow = -1;
    int m_column = 0;
    bool m_on = false;
};

}  // namespace

int HitTestLayerPart(int x, int rowRight, bool holdsSelection)
{
    if (x < 22)
        return kLayerEye;
    if (x < 43)
        return kLayerLock;
    if (holdsSelection && x >= rowRight - 15)
        return 3;
    return 0;
}

lc::ErrCode DoLayersCommand(std::int16_t item, bool alt, bool shift)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->commitUndo)
        tools->commitUndo();
    const std::int16_t noDialog = alt ? 1 : 0;
    std::vector<std::int32_t> keys = SelectedLayerKeys();
    const auto count = static_cast<std::int16_t>(keys.size() - 1);
    lc::ErrCode err = lc::kNoErr;
    switch (item) {
    case kLayersMenuNew: err = NewLayer(noDialog); break;
    case kLayersMenuDelete:
        if (count == 0)
            return lc::kNoErr;
        err = DeleteLayers(ToolStateOfTools(), keys.data(), noDialog);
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
    NotifyLayersChanged();
    UpdateLayersPalette();
    return err;
}

std::unique_ptr<PalettePane> MakeLayersPane(std::int16_t id, std::string title,
                                            std::uint16_t modeFlags)
{
    return std::make_unique<LayersPane>(id, std::move(title), modeFlags);
}
