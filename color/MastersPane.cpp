/*
 * Draws the master list with its page icons and turns clicks, drops, header buttons and menu
 * choices into calls on the masters palette. The pane keeps no list of its own: rows, marks and
 * the selection are read from MastersPalette() when needed, and the pane refreshes itself after a
 * command or click. Drawing and hit testing share IconRect, so an icon is hit where it is drawn.
 * The Alt key is read as the action happens and passed on as `silent`.
 */
#include "color/MastersPane.h"

#include "color/ListPane.h"
#include "color/MastersPalette.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <vector>

namespace {

// String ids by menu position, 0 for a separator. The order has to match the kMastersMenu
// constants: position 6, for example, is the apply command.
constexpr std::uint32_t kMenuLabels[] = {11302, 11306, 11305, 0, 11303, 0,
                                         11304, 11307, 0,     11308, 11323};

class MastersPane : public ListPane {
public:
    // The header buttons are numbered in this order, "-" 0 and "+" 1, and the handlers below test
    // for 0.
    MastersPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {"-", "+"})
    {
        SetMenuLabels(kMenuLabels);
    }

    bool SetUpPane() override
    {
        if (!ListPane::SetUpPane())
            return false;
        // A list that cannot be read does not fail the pane, which then shows "None" and the
        // document master.
        lc::IgnoreCode(ReloadMasterPalette(0, -1), "no publication: the fixed entries");
        return true;
    }

    // The sync also rebuilds the list if the publication was switched since it was last built.
    void Activate() override { SyncMasterPaletteToPage(); }

    void UpdateMenu(HMENU menu) override
    {
        const MastersPaletteState& s = MastersPalette();
        const bool any = s.selected >= 0 && s.selected < static_cast<std::int32_t>(s.entries.size());
        if (!any) {
            // Covers positions 1 to 9, the separators and the prompt item included; New and the
            // adjust item lie outside and do not depend on a selection.
            for (UINT i = kMastersMenuDelete; i <= kMastersMenuPrompt; ++i)
                EnableMenuItemIf(menu, i, false);
            LabelMenuItem(menu, kMastersMenuDelete, 11328, nullptr);
            LabelMenuItem(menu, kMastersMenuDuplicate, 11327, nullptr);
        } else {
            const char* name = s.entries[static_cast<std::size_t>(s.selected)].name.c_str();
            for (UINT i = kMastersMenuDelete; i <= kMastersMenuPrompt; ++i)
                EnableMenuItemIf(menu, i, true);
            LabelMenuItem(menu, kMastersMenuDelete, 11306, name);
            LabelMenuItem(menu, kMastersMenuDuplicate, 11305, name);
            // Entries 0 and 1 are "None" and the document master, which can be neither deleted nor
            // renamed; the document master still has options. These lines follow the loop because
            // it enables everything first.
            const bool fixed = s.selected < 2;
            EnableMenuItemIf(menu, kMastersMenuDelete, !fixed);
            EnableMenuItemIf(menu, kMastersMenuOptions, s.selected != 0);
            EnableMenuItemIf(menu, kMastersMenuRename, !fixed && s.displayMode != 2);
        }
        EnableMenuItemIf(menu, kMastersMenuNew, CurrentPub().store != 0);
        CheckMenuItemIf(menu, kMastersMenuPrompt, s.prompt);
        CheckMenuItemIf(menu, kMastersMenuAdjust, s.adjustLayout);
    }

    void DoListCommand(UINT command) override
    {
        // The menu position is the command number. Index -1 means the selection, or the current
        // spread's master without one; GetKeyState is negative while the key is down.
        lc::IgnoreCode(ShowMasterFailure(MasterPaletteCommand(static_cast<std::int16_t>(command),
                                                              -1, GetKeyState(VK_MENU) < 0)),
                       "shown to the user");
        Refresh();
    }

protected:
    [[nodiscard]] int RowCount() const override
    {
        return static_cast<int>(MastersPalette().entries.size());
    }

    void DrawRow(HDC dc, int row, const RECT& r) override
    {
        const MastersPaletteState& s = MastersPalette();
        const MasterListEntry& e = s.entries[static_cast<std::size_t>(row)];
        const int mid = (r.top + r.bottom) / 2;
        const bool selected = row == s.selected;
        // The highlight starts at 38, right of the second icon's edge at 32, so the icons keep
        // their own colours; the row's last pixel line stays free.
        if (selected)
            Fill(dc, RECT{38, r.top, r.right, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        // The page icons: one for a one-page master, two for a pair; filled when the current
        // spread's page of that side uses it.
        const int icons = e.onePage ? 1 : 2;
        for (int side = 0; side < icons; ++side) {
            const RECT icon = IconRect(side, mid);
            const std::int32_t id = e.onePage ? e.rightId : (side == 0 ? e.leftId : e.rightId);
            // A one-page master's single icon is filled when either side uses it. With the spread
            // on 7 and 12, a pair 7 and 8 has its left icon filled and its right one empty.
            const bool used = (e.onePage ? (s.leftId == id || s.rightId == id)
                                         : (side == 0 ? s.leftId == id : s.rightId == id)) &&
                              s.displayMode != 0;
            Fill(dc, icon, used ? RGB(0, 0, 0) : RGB(255, 255, 255));
            Frame(dc, icon, RGB(0, 0, 0));
        }
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        RECT text{40, r.top, r.right - 4, r.bottom};
        // DT_NOPREFIX draws an "&" in a master's name as it is instead of underlining the next
        // letter.
        DrawTextA(dc, e.name.c_str(), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    void ListMouse(UINT message, int row, POINT at, WPARAM) override
    {
        MastersPaletteState& s = MastersPalette();
        // Outside master editing a double click falls through to the next test and is ignored; the
        // click before it has already acted.
        if (message == WM_LBUTTONDBLCLK && row >= 0 && s.displayMode == 2) {
            lc::IgnoreCode(TurnToMasterEntry(row), "an unknown master beeps");
            Refresh();
            return;
        }
        if (message != WM_LBUTTONDOWN || row < 0)
            return;
        const MasterListEntry& e = s.entries[static_cast<std::size_t>(row)];
        // Finds the row's middle from the mouse position: at y 40 with rows of 18 it is 2 * 18 + 9
        // = 45. Only x is compared below, so the icon's column counts over the row's full height.
        const int mid = (at.y / RowHeight()) * RowHeight() + RowHeight() / 2;
        for (int side = 0; side < (e.onePage ? 1 : 2); ++side) {
            const RECT icon = IconRect(side, mid);
            if (at.x >= icon.left && at.x < icon.right) {
                // A one-page master goes to both sides, the right one only if the left succeeded.
                // A click on an icon leaves the selection as it was.
                lc::ErrCode err = ApplyMasterToCurrentSide(row, e.onePage ? 0 : side);
                if (err == lc::kNoErr && e.onePage)
                    err = ApplyMasterToCurrentSide(row, 1);
                lc::IgnoreCode(ShowMasterFailure(err), "shown to the user");
                Refresh();
                return;
            }
        }
        s.selected = row;
        Refresh();
    }

    // A master dragged onto the trash deletes it (without the question with Alt), onto the new
    // button duplicates it (without the dialog with Alt).
    bool RowDroppedOnButton(int row, int button, WPARAM) override
    {
        if (row < 0 || row >= static_cast<int>(MastersPalette().entries.size()))
            return false;
        // DropMasterRow shows a failure itself, so wrapping it in ShowMasterFailure would raise
        // the alert twice.
        lc::IgnoreCode(DropMasterRow(row, button, GetKeyState(VK_MENU) < 0), "shown to the user");
        Refresh();
        return true;
    }

    void ButtonPressed(int button, WPARAM) override
    {
        // Pressed, the second button makes a new master; only a row dropped on it is duplicated.
        lc::IgnoreCode(ShowMasterFailure(MasterPaletteCommand(
                           button == 0 ? kMastersMenuDelete : kMastersMenuNew, -1,
                           GetKeyState(VK_MENU) < 0)),
                       "shown to the user");
        Refresh();
    }

private:
    PaneRoster<MastersPane, &SetMastersPaletteListener> m_roster{this};
    static RECT IconRect(int side, int mid)
    {
        // Side 0 spans x 6 to 18 and side 1 spans 20 to 32, both 14 high around `mid`.
        const int left = 6 + side * 14;
        return RECT{left, mid - 7, left + 12, mid + 7};
    }

};

}  // namespace

std::unique_ptr<PalettePane> MakeMastersPane(std::int16_t id, std::string title,
                                             std::uint16_t modeFlags)
{
    return std::make_unique<MastersPane>(id, std::move(title), modeFlags);
}
