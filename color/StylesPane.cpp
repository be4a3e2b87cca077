/*
 * Shows the style rows of StylesPalette() in a list pane and turns clicks and menu picks into
 * style commands. The pane keeps no rows or selection of its own: drawing, menu and mouse work on
 * the one shared state, so the row a click selects is the row the next menu command acts on. A
 * click goes straight to ApplyStyleCommand, while a menu pick goes through DoStylesCommand, which
 * g_commandRunning holds to one at a time. The list is refreshed after either.
 */
#include "color/StylesPane.h"

#include "color/ColoursPalette.h"
#include "color/ListPane.h"
#include "color/StylesPalette.h"

#include "app/framework/Alerts.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "store/services/PaletteServices.h"
#include "text/StyleCommands.h"

#include <algorithm>
#include <vector>

namespace {

// String numbers by item position, so their order must match the kStylesMenu constants: index 4 is
// 10517, the remove item. The zeros at 3, 5 and 8 are the separators.
constexpr std::uint32_t kMenuLabels[] = {10514, 10515, 10516, 0, 10517, 0,
                                         10518, 10519, 0,     10522, 10523};
constexpr std::int16_t kToolContext = 8521;
// Shared by every styles pane, so a command started from one also holds off the menu of another.
bool g_commandRunning = false;

// Builds the same record as a double click in ListMouse, so both ways of editing a style take one
// path.
lc::ErrCode RunStyleRowCommand(std::int32_t row)
{
    const StyleCommandRecord command{kSourceStylesPalette, kCmdFlagEditChosen | kCmdFlagEditWith,
                                     static_cast<std::int16_t>(row)};
    return ApplyStyleCommand(command, ToolStateOfTools());
}

class StylesPane : public ListPane {
public:
    StylesPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {})
    {
        SetMenuLabels(kMenuLabels);
    }

    // The selection can be -1 or lie past the rows, so it is checked at both ends before a name is
    // read. Without a style the labels that take no name, 10520 and 10521, are used.
    void UpdateMenu(HMENU menu) override
    {
        const StylesPaletteState& s = StylesPalette();
        const std::int32_t row = s.selected;
        // Row 0 is the current formatting's entry, no style.
        const bool style = row > 0 && row < static_cast<std::int32_t>(s.rows.size());
        for (const UINT item : {kStylesMenuEdit, kStylesMenuDuplicate, kStylesMenuRemove})
            EnableMenuItemIf(menu, item, style);
        if (style) {
            const char* name = s.rows[static_cast<std::size_t>(row)].c_str();
            LabelMenuItem(menu, kStylesMenuEdit, 10515, name);
            LabelMenuItem(menu, kStylesMenuDuplicate, 10516, name);
        } else {
            LabelMenuItem(menu, kStylesMenuEdit, 10520, nullptr);
            LabelMenuItem(menu, kStylesMenuDuplicate, 10521, nullptr);
        }
        CheckMenuItemIf(menu, kStylesMenuOption1, s.options[0]);
        CheckMenuItemIf(menu, kStylesMenuOption2, s.options[1]);
    }

    void DoListCommand(UINT command) override
    {
        static_cast<void>(DoStylesCommand(command));
        Refresh();
    }

protected:
    [[nodiscard]] int RowCount() const override
    {
        return static_cast<int>(StylesPalette().rows.size());
    }

    void DrawRow(HDC dc, int row, const RECT& r) override
    {
        const StylesPaletteState& s = StylesPalette();
        const bool selected = row == s.selected;
        if (selected)
            Fill(dc, RECT{r.left + 1, r.top + 1, r.right, r.bottom - 1},
                 GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        RECT text{8, r.top, r.right - 4, r.bottom};
        // DT_NOPREFIX makes an ampersand in a style name show as itself instead of underlining the
        // next letter.
        DrawTextA(dc, s.rows[static_cast<std::size_t>(row)].c_str(), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    void ListMouse(UINT message, int row, POINT, WPARAM) override
    {
        if (row < 0 || (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK))
            return;
        StylesPalette().selected = row;
        // A click applies the style of the row; a double click edits it.
        StyleCommandRecord command{kSourceStylesPalette, 0, static_cast<std::int16_t>(row)};
        // Windows sends a plain button-down before the double click, so the first click has
        // already applied the style when the second asks to edit it.
        if (message == WM_LBUTTONDBLCLK)
            command.flags = kCmdFlagEditChosen | kCmdFlagEditWith;
        ApplyStyleCommand(command, ToolStateOfTools());
        Refresh();
    }

private:
    PaneRoster<StylesPane, &SetStylesPaletteListener> m_roster{this};
};

}  // namespace

std::unique_ptr<PalettePane> MakeStylesPane(std::int16_t id, std::string title,
                                            std::uint16_t modeFlags)
{
    return std::make_unique<StylesPane>(id, std::move(title), modeFlags);
}

bool IsStylesCommandRunning() { return g_commandRunning; }

lc::ErrCode DoStylesCommand(UINT command)
{
    // An open dialog still lets messages through, so a second pick can arrive while the first
    // command waits. It is answered with kNoErr.
    if (g_commandRunning)
        return lc::kNoErr;
    const RunningFlag running(g_commandRunning);
    StylesPaletteState& s = StylesPalette();
    lc::ErrCode err = lc::kNoErr;
    switch (command) {
    case kStylesMenuNew:
        err = EditOneStyle(ToolStateOfTools(), kNoStyleKey, false);
        break;
    case kStylesMenuEdit:
        if (s.selected > 0)
            err = RunStyleRowCommand(s.selected);
        break;
    case kStylesMenuDuplicate:
    case kStylesMenuRemove:
    case kStylesMenuSecond:
        // Nothing selected (-1) and the current formatting (0) are no style: the command ends with
        // kNoErr and without an alert.
        if (s.selected <= 0)
            break;
        err = command == kStylesMenuDuplicate ? DuplicatePaletteStyle(s.selected)
              : command == kStylesMenuRemove  ? RemovePaletteStyle(s.selected, true)
                                              : ResetPaletteStyleBase(s.selected);
        if (err != lc::kNoErr)
            ErrorAlert(0, kAlertEditStyle, static_cast<std::int16_t>(err));
        break;
    case kStylesMenuTool:
        err = StartStyleTool();
        if (err != lc::kNoErr)
            ErrorAlert(0, kToolContext, static_cast<std::int16_t>(err));
        return err;
    case kStylesMenuOption1: s.options[0] = !s.options[0]; break;
    case kStylesMenuOption2: s.options[1] = !s.options[1]; break;
    default: break;
    }
    return err;
}
