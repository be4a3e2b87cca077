/*
 * Draws the colours palette from its shared state and turns mouse, menu and tint field input into
 * calls that change that state. Three target buttons and a tint list sit in the header, colour
 * rows fill the middle, and the footer describes one colour. A row is applied on release of the
 * mouse, or runs a command when dropped on a target button. Commands synchronise the palette
 * first, then refresh the controls and select the tints of the colour, an order that keeps those
 * tints from being cleared. Button geometry and the drop rules are free functions used by the pane
 * itself.
 */
#include "color/ColoursPane.h"

#include "color/ColorApply.h"
#include "color/ColorConvert.h"
#include "color/ColorEdit.h"
#include "color/ColorInfoLine.h"
#include "color/ColorList.h"
#include "color/ColoursPalette.h"
#include "color/ListPaletteOptions.h"
#include "color/ListPane.h"
#include "color/UnusedColors.h"

#include "app/framework/Alerts.h"
#include "foundation/IconFontGlyphs.h"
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
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The header's parts fit inside 28 pixels: buttons run from 5 to 22, their bar from 3 to 24, and
// the tint field from 3 to 24.
constexpr int kHeaderHeight = 28;
constexpr int kButtonSize = 17;
constexpr int kSwatchSize = 14;
// The swatch covers x 6 to 20, which leaves 4 pixels before the text at 24.
constexpr int kSwatchLeft = 6;
constexpr int kTextLeft = 24;
constexpr int kTintFieldHeight = 21;
// The row icons: 12 pixels of the program's icon font.
constexpr int kIconSize = 12;
constexpr std::uint32_t kMenuLabels[] = {10395, 10396, 10397, 0, 10398, 10400, 0,
                                         10413, 10412, 0,     10411, 10402};

// The screen colour of a colour index at full strength (white for none).
COLORREF SwatchColour(std::int32_t color)
{
    std::uint32_t rgb = 0x00FFFFFF;
    // White is set again on failure so that nothing a failed call may have written is used.
    if (color >= 0 && GetColorRGB(static_cast<std::int16_t>(color), 100, &rgb) != lc::kNoErr)
        rgb = 0x00FFFFFF;
    return rgb;
}

// The list pane with the target buttons and the tint field in its header and the information
// line as its footer; a press on a row applies the colour at once (no drag follows it).
class ColoursPane : public ListPane {
public:
    ColoursPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {},
                   ListPaneShape{kHeaderHeight, 1, true, true})
    {
        SetMenuLabels(kMenuLabels);
    }
    ~ColoursPane() override
    {
        // Only the two fonts made by this pane are deleted; the one from Font() belongs to the
        // base.
        if (m_italic)
            DeleteObject(m_italic);
        if (m_icons)
            DeleteObject(m_icons);
    }

    bool SetUpPane() override
    {
        // The base goes first because the tint field needs its view window as parent and its font.
        if (!ListPane::SetUpPane())
            return false;
        LOGFONTA font = PaletteLogFont(false);
        font.lfItalic = 1;
        m_italic = CreateFontIndirectA(&font);
        // The icon font needs the symbol character set, since its characters are pictures. If it
        // cannot be made the pane still opens, and rows are drawn without icons.
        m_icons = CreateFontA(kIconSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 3,
                              CLIP_DEFAULT_PRECIS, 2, VARIABLE_PITCH, kIconFontFace);
        // The control id comes back in the low word of the command message, where HeaderCommand
        // looks for it. The field starts 70 pixels from the right edge and is 57 wide, leaving a
        // margin of 13, and LayOut must keep the same numbers.
        m_tint = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                                 kDefaultWidth - 70, 3, 57, kTintFieldHeight, ViewWindow(),
                                 static_cast<HMENU>(kTintField),
                                 0, nullptr);
        if (!m_tint)
            return false;
        SendMessageA(m_tint, WM_SETFONT, static_cast<WPARAM>(Font()), 0);
        // Fills in eleven steps, 0% to 100%. Other tints are added later, when the state holds
        // one.
        for (int t = 0; t <= 100; t += 10)
            AddTint(t);
        Refresh();
        return true;
    }

    void LayOut(SIZE area) override
    {
        // A layout can be asked for before the window exists, and there is then nothing to move.
        if (!ViewWindow())
            return;
        ListPane::LayOut(area);
        MoveWindow(m_tint, area.cx - 70, 3, 57, kTintFieldHeight, TRUE);
    }

    [[nodiscard]] PaneSizeLimits SizeLimits() const override
    {
        PaneSizeLimits limits;
        // The height is the header, one row height beside the list, and two rows. With a row
        // height of 16 that is 28 + 16 + 32 = 76.
        limits.least = SIZE{168, kHeaderHeight + RowHeight() + 2 * RowHeight()};
        limits.most = SIZE{720, 2000};
        return limits;
    }
    [[nodiscard]] SIZE DefaultSize() const override
    {
        return SIZE{208, kHeaderHeight + RowHeight() + 10 * RowHeight() - 2};
    }
    [[nodiscard]] bool FitSize(SIZE* size) const override
    {
        // Counts at least two rows, so an empty or very short list does not shrink the pane below
        // its least height by more than the 2 pixels taken off.
        const int rows = std::max<int>(static_cast<int>(ColoursPalette().rows.size()), 2);
        *size = SIZE{208, kHeaderHeight + RowHeight() + rows * RowHeight() - 2};
        return true;
    }

    void UpdateMenu(HMENU menu) override
    {
        const ColoursPaletteState& s = ColoursPalette();
        const std::int32_t row = s.selected;
        const std::int32_t color = ColourOfRow(row);
        ColorRecord record{};
        const bool have = color >= 0 && CurrentPub().colors &&
                          ReadColorRecord(CurrentPub().colors, color, &record) == lc::kNoErr;
        // Puts the colour's name into the resource text and replaces the item under the same id. A
        // missing name becomes an empty string, because the format may still ask for one.
        const auto label = [&](UINT item, std::uint32_t id, const char* name) {
            char text[300];
            const std::string format = lc::ResText(id);
            std::snprintf(text, sizeof text, format.c_str(), name ? name : "");
            ModifyMenuA(menu, MenuItemId(item), MF_BYCOMMAND | MF_STRING, MenuItemId(item), text);
        };
        if (!have) {
            for (UINT i = kColoursMenuRemove; i <= kColoursMenuKind; ++i)
                EnableMenuItemIf(menu, i, false);
            label(kColoursMenuRemove, 10414, nullptr);
            label(kColoursMenuEdit, 10415, nullptr);
        } else {
            // One byte longer than the record's name and zeroed, so a name that fills all 32 bytes
            // still ends with a null.
            char name[33] = {};
            std::memcpy(name, record.name, 32);
            label(kColoursMenuRemove, 10396, name);
            label(kColoursMenuEdit, 10397, name);
            // Only a user colour that no placed graphic uses can be removed from the menu.
            EnableMenuItemIf(menu, kColoursMenuRemove,
                             IsUserColourRow(row) && record.useCount == 0);
            EnableMenuItemIf(menu, kColoursMenuEdit, row != 0 && row != 1 && row != 3);
            // This is not the edit rule above: row 1 passes here and fails there, while row 2
            // fails here and passes there.
            const bool tintable = row != 0 && row != 2 && row != 3;
            EnableMenuItemIf(menu, kColoursMenuTint, tintable);
            // A tint has no kind of its own to switch, since it follows its base colour.
            EnableMenuItemIf(menu, kColoursMenuKind, tintable && !(record.flags & kColorIsTint));
            const bool spot = (record.flags & kColorKindMask) == 0;
            label(kColoursMenuKind, spot ? 10400 : 10401, nullptr);
        }
        // Set outside both branches, so these three are enabled with or without a selected colour.
        EnableMenuItemIf(menu, kColoursMenuNew, true);
        EnableMenuItemIf(menu, kColoursMenuCopy, true);
        EnableMenuItemIf(menu, kColoursMenuRemoveUnused, true);
        CheckMenuItemIf(menu, kColoursMenuModelIcons, m_modelIcons);
        CheckMenuItemIf(menu, kColoursMenuKindIcons, m_kindIcons);
    }

    void DoListCommand(UINT command) override
    {
        // The colour is looked up before the command runs, because the command may reload the rows
        // and change their numbers.
        RunCommand(command, ColourOfRow(ColoursPalette().selected));
    }

    // Menu command `command` on colour `color` (-1: none).
    void RunCommand(UINT command, std::int32_t color)
    {
        const bool alt = GetKeyState(VK_MENU) < 0;
        lc::ErrCode err = lc::kNoErr;
        switch (command) {
        case kColoursMenuNew: err = RunColourCommand(kColourCommandNew, color, false); break;
        case kColoursMenuEdit: err = RunColourCommand(kColourCommandEdit, color, alt); break;
        case kColoursMenuTint: err = RunColourCommand(kColourCommandTint, color, false); break;
        case kColoursMenuKind: err = RunColourCommand(kColourCommandKind, color, false); break;
        case kColoursMenuRemove: err = RemovePaletteColour(color, alt); break;
        case kColoursMenuRemoveUnused: err = RemoveUnusedPaletteColours(); break;
        case kColoursMenuCopy: err = CopyColoursCommand(nullptr); break;
        case kColoursMenuModelIcons:
        case kColoursMenuKindIcons: {
            // A reference to the flag being switched lets both items share the code. The options
            // are loaded afresh before the two flags are written, so the other saved options keep
            // their current values.
            bool& shown = command == kColoursMenuModelIcons ? m_modelIcons : m_kindIcons;
            shown = !shown;
            ListPaletteOptions options = LoadListPaletteOptions();
            options.colourModelIcons = m_modelIcons;
            options.colourKindIcons = m_kindIcons;
            SaveListPaletteOptions(options);
            break;
        }
        default: break;
        }
        if (err != lc::kNoErr)
            ErrorAlert(0, 8521, static_cast<std::int16_t>(err));
        // Runs after a failure too, since the command may have changed part of the state before it
        // stopped.
        SyncColorsPaletteToSelection(0);
        Refresh();
        // A new tint, or a kind its tints follow: the colour's tints are selected and shown.
        if (err == lc::kNoErr && (command == kColoursMenuTint || command == kColoursMenuKind)) {
            // Has to follow the synchronisation, which clears the tint rows when the selected row
            // changes. If the tints of the colour are in rows 9 and 12, both are highlighted and
            // row 9 is brought into view; with none, the list stays where it is.
            const std::int32_t first = SelectTintRowsOfColour(color);
            if (first >= 0)
                KeepRowInView(first);
        }
    }

    // The tint field and the list shown from the palette's state, the selected row in view.
    void Refresh()
    {
        if (!ViewWindow())
            return;
        const ColoursPaletteState& s = ColoursPalette();
        EnableWindow(m_tint, s.tintEnabled ? TRUE : FALSE);
        if (s.tint < 0) {
            // Item -1 empties the field, for both a cleared and a disabled tint.
            SendMessageA(m_tint, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        } else {
            // The tint may not be one of the steps, so its entry is added if needed and then
            // selected. Selecting by message sends no selection change back, so this does not
            // apply the tint to anything.
            const LRESULT item = AddTint(s.tint);
            SendMessageA(m_tint, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        }
        KeepRowInView(s.selected);
    }

protected:
    [[nodiscard]] int RowCount() const override
    {
        // Without an open publication no rows are shown, even if the state still holds some.
        return CurrentPub().store ? static_cast<int>(ColoursPalette().rows.size()) : 0;
    }

    void DrawHeader(HDC dc, const RECT& client) override
    {
        Fill(dc, RECT{0, 0, client.right, kHeaderHeight}, GetSysColor(COLOR_BTNFACE));
        const ColoursPaletteState& s = ColoursPalette();
        RECT bar{2, 3, 2 + 3 * (kButtonSize + 3) + 4, 3 + kButtonSize + 4};
        Frame(dc, bar, GetSysColor(COLOR_BTNSHADOW));
        for (const std::int16_t id : {kFillButton, kLineButton, kBothButton}) {
            const RECT r = ColoursButtonRect(id);
            // When both is on, the fill and line flags may be on as well, so they are held back
            // here and only the both button looks pressed.
            const bool on = id == kFillButton ? s.fillOn && !s.bothOn
                            : id == kLineButton ? s.lineOn && !s.bothOn
                                                : s.bothOn;
            Fill(dc, r, on ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255));
            Frame(dc, r, ButtonEnabled(id) ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
            // The fill button shows a filled square, the line button a framed one, both both.
            RECT inner{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            if (id != kLineButton)
                Fill(dc, inner, SwatchColour(s.fillSwatch));
            if (id != kFillButton) {
                // A missing line swatch is drawn in colour 3, whereas a missing fill swatch is
                // white. The second frame, one pixel further in, makes the outline two pixels
                // thick.
                Frame(dc, inner, SwatchColour(s.lineSwatch < 0 ? 3 : s.lineSwatch));
                RECT in2{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
                Frame(dc, in2, SwatchColour(s.lineSwatch < 0 ? 3 : s.lineSwatch));
            }
        }
        MoveToEx(dc, 0, kHeaderHeight, nullptr);
        LineTo(dc, client.right, kHeaderHeight);
    }

    void HeaderMouse(POINT at, WPARAM keys) override
    {
        for (const std::int16_t id : {kFillButton, kLineButton, kBothButton}) {
            const RECT r = ColoursButtonRect(id);
            // The right and bottom edges are outside, as in drawing, and the 3 pixels between two
            // buttons belong to neither.
            if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom)
                continue;
            // A disabled button still takes the click and does nothing with it.
            if (ButtonEnabled(id))
                ClickTargetButton(id, (keys & MK_SHIFT) != 0);
            return;
        }
    }

    [[nodiscard]] int HeaderButtonAt(POINT at) const override
    {
        // Finds disabled buttons as well, because a drop here runs a command on the row and does
        // not depend on the target.
        for (const std::int16_t id : {kFillButton, kLineButton, kBothButton}) {
            const RECT r = ColoursButtonRect(id);
            if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
                return id;
        }
        return -1;
    }

    bool RowDroppedOnButton(int row, int button, WPARAM) override
    {
        const int command = ColourRowDropCommand(row, static_cast<std::int16_t>(button));
        if (command < 0)
            return false;
        // The dropped row becomes the selected one before its command runs, since a drag does not
        // select it. The colour is passed along explicitly, so the command does not depend on the
        // selection staying put.
        ColoursPalette().selected = row;
        RunCommand(static_cast<UINT>(command), ColourOfRow(row));
        ColoursPalette().infoColor = -1;
        NotifyColoursPalette();
        return true;
    }

    void HeaderCommand(WPARAM wParam, LPARAM) override
    {
        // Other notices from the field, such as its list opening, are ignored; only a new choice
        // applies a tint.
        if (LOWORD(wParam) == kTintField && HIWORD(wParam) == CBN_SELCHANGE)
            TintChosen();
    }

    void DrawRow(HDC dc, int r, const RECT& row) override
    {
        const ColoursPaletteState& s = ColoursPalette();
        const int y = row.top;
        const bool selected =
            r == s.selected ||
            std::find(s.tintRows.begin(), s.tintRows.end(), r) != s.tintRows.end();
        // Painted before the record is read, so a selected row whose colour cannot be read still
        // shows its highlight.
        if (selected)
            Fill(dc, RECT{row.left + 1, row.top + 1, row.right, row.bottom - 1},
                 GetSysColor(COLOR_HIGHLIGHT));
        const std::int32_t color = ColourOfRow(r);
        ColorRecord record{};
        if (color < 0 || !CurrentPub().colors ||
            ReadColorRecord(CurrentPub().colors, color, &record) != lc::kNoErr)
            return;
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        // Keeps 26 pixels for the graphic icon and the percent sign, and 13 more for each optional
        // column. With both columns on, the text ends 52 pixels from the right edge, just where
        // the kind icon begins.
        const int textRight = row.right - 26 - (m_modelIcons ? 13 : 0) - (m_kindIcons ? 13 : 0);
        RECT text{kTextLeft, y, textRight, y + RowHeight()};
        DrawTextA(dc, s.rows[static_cast<std::size_t>(r)].c_str(), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        const int top = y + (RowHeight() - kSwatchSize) / 2;
        RECT swatch{kSwatchLeft, top, kSwatchLeft + kSwatchSize, top + kSwatchSize};
        Fill(dc, swatch, SwatchColour(kPaperColor));
        Fill(dc, swatch, SwatchColour(color));
        Frame(dc, swatch, RGB(0, 0, 0));
        // Rows 0, 1 and 3 get no icons and no percent sign.
        if (RowTakesTint(r) || r == 2) {
            const ColourRowIcons icons = RowIconsOf(record, m_modelIcons, m_kindIcons);
            // The rightmost column goes to the graphic icon if there is one, and the percent sign
            // moves 13 pixels left to make room. Without the icon, the percent sign takes the
            // rightmost column itself.
            int right = row.right - 13;
            if (icons.graphic) {
                DrawIcon(dc, icons.graphic, right, y);
                right -= 13;
            }
            if (record.flags & kColorIsTint) {
                RECT p{right, y, right + 12, y + RowHeight()};
                DrawTextA(dc, "%", 1, &p, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
            // The model and kind columns, inside the room the row's text leaves them.
            if (icons.model)
                DrawIcon(dc, icons.model, row.right - 39, y);
            // Takes the model icon's column when model icons are off, and the one to its left when
            // they are on.
            if (icons.kind)
                DrawIcon(dc, icons.kind, row.right - 39 - (m_modelIcons ? 13 : 0), y);
        }
    }

    // A row is applied when the press on it ends as a click (or on the row itself); a row
    // dragged away is not, and one dropped on a target button runs its command instead.
    void ListMouse(UINT message, int row, POINT at, WPARAM keys) override
    {
        if (message == WM_LBUTTONDOWN) {
            // The press is only remembered here. The modifiers are read now, so letting go of a
            // key before the button still counts as held.
            m_pressRow = row;
            m_pressAt = at;
            m_pressModifiers = 0;
            if (keys & MK_SHIFT)
                m_pressModifiers |= kClickShift;
            if (keys & MK_CONTROL)
                m_pressModifiers |= kClickControl;
            if (GetKeyState(VK_MENU) < 0)
                m_pressModifiers |= kClickAlt;
            return;
        }
        if (message != WM_LBUTTONUP)
            return;
        // The row is forgotten before the click is handled, so a second release, perhaps while an
        // alert is open, cannot apply it again.
        const int pressed = m_pressRow;
        m_pressRow = -1;
        const bool click = std::abs(at.x - m_pressAt.x) < kListDragSlop &&
                           std::abs(at.y - m_pressAt.y) < kListDragSlop;
        // Either a small movement or a release on the same row is enough. A pointer that slips
        // just over the border of the next row therefore still applies the row that was pressed.
        if (pressed >= 0 && (click || row == pressed))
            ClickColourRow(pressed, m_pressModifiers);
    }

    void DrawFooter(HDC dc, const RECT& client) override
    {
        Fill(dc, client, GetSysColor(COLOR_BTNFACE));
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, client.right, 0);
        const ColoursPaletteState& s = ColoursPalette();
        // An information colour of its own replaces the selected row, and row -1 then says that
        // the colour comes from no row.
        const std::int32_t row = s.infoColor >= 0 ? -1 : s.selected;
        const std::int32_t color = s.infoColor >= 0 ? s.infoColor : ColourOfRow(row);
        if (!CurrentPub().store || color < 0)
            return;
        ColorInfo info;
        // The tint comes from the field, so an empty field describes the colour at 100 percent.
        if (DescribeColorRow(CurrentPub().colors, row, color,
                             static_cast<std::uint16_t>(GetPaletteTintField()), &info) !=
            lc::kNoErr)
            return;
        std::string text;
        if (info.textOnly) {
            text = lc::ResText(info.textOnly);
        } else {
            // With prefix P, values V, parentheses and a suffix S, the line reads P(V) S.
            text = info.prefix + (info.parenthesised ? "(" : "") + info.values +
                   (info.parenthesised ? ")" : "");
            if (info.suffix)
                text += " " + lc::ResText(info.suffix);
        }
        HGDIOBJ old = SelectObject(dc, info.italic ? m_italic : Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT swatch{4, (client.bottom - kSwatchSize) / 2, 4 + kSwatchSize,
                    (client.bottom - kSwatchSize) / 2 + kSwatchSize};
        Fill(dc, swatch, SwatchColour(color));
        Frame(dc, swatch, RGB(0, 0, 0));
        RECT r{kTextLeft, 0, client.right - 2, client.bottom};
        DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The old font goes back because the device context must not still hold the italic font
        // when the pane deletes it.
        SelectObject(dc, old);
    }

private:
    static bool ButtonEnabled(std::int16_t id)
    {
        const ColoursPaletteState& s = ColoursPalette();
        // The both button has no flag of its own and needs the two others enabled.
        return id == kFillButton   ? s.fillEnabled
               : id == kLineButton ? s.lineEnabled
                                   : s.fillEnabled && s.lineEnabled;
    }

    void TintChosen()
    {
        const LRESULT item = SendMessageA(m_tint, CB_GETCURSEL, 0, 0);
        if (item == CB_ERR)
            return;
        char text[16] = {};
        // The longest entry is a 32-bit number with its percent sign, which fits in 16 characters
        // with the final null.
        SendMessageA(m_tint, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        // Conversion stops at the percent sign, so 40% gives 40. The value must be stored before
        // it is applied, because ApplyPaletteTint reads it from the state; synchronising then
        // shows what the selection really took.
        SetPaletteTintField(std::atoi(text));
        ApplyPaletteTint(ToolStateOfTools());
        SyncColorsPaletteToSelection(0);
    }

    LRESULT AddTint(std::int32_t tint)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(tint));
        // Searches the whole list for the exact text, so a tint is not entered twice.
        const LRESULT found = SendMessageA(m_tint, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
        if (found != CB_ERR)
            return found;
        const LRESULT count = SendMessageA(m_tint, CB_GETCOUNT, 0, 0);
        LRESULT at = 0;
        for (; at < count; ++at) {
            char item[16] = {};
            SendMessageA(m_tint, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
            // Compares numbers, because text order would put 100% before 20%. In the starting
            // list, 45 stops at 50%, item 5, and goes in there; a tint above all the others is
            // added at the end.
            if (std::atoi(item) > tint)
                break;
        }
        return SendMessageA(m_tint, CB_INSERTSTRING, static_cast<WPARAM>(at),
                            reinterpret_cast<LPARAM>(text));
    }

    lc::ErrCode RemovePaletteColour(std::int32_t color, bool alt);
    lc::ErrCode RemoveUnusedPaletteColours();

    PaneRoster<ColoursPane, &SetColoursPaletteListener> m_roster{this};
    HWND m_tint = 0;
    HFONT m_italic = 0;
    HFONT m_icons = 0;   // the icon font at the rows' icon size

    // Icon `id` (800-806) in the 12-pixel column from `left`, centred on the row at `top`.
    void DrawIcon(HDC dc, std::int16_t id, int left, int top)
    {
        if (!m_icons)
            return;
        const HGDIOBJ old = SelectObject(dc, m_icons);
        const char c = IconFontChar(id);
        RECT cell{left, top, left + 12, top + RowHeight()};
        DrawTextA(dc, &c, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    // The row pressed (-1: none), where, and the modifiers held.
    int m_pressRow = -1;
    // Means something only while a row is pressed.
    POINT m_pressAt{};
    std::uint16_t m_pressModifiers = 0;
    // The list's options as last saved (ListPaletteOptions.h).
    ListPaletteOptions m_saved = LoadListPaletteOptions();
    // Members are initialised in the order they are declared, so the saved options must stay above
    // these two flags.
    bool m_modelIcons = m_saved.colourModelIcons;
    bool m_kindIcons = m_saved.colourKindIcons;
};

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

int ColourRowDropCommand(std::int32_t row, std::int16_t button)
{
    // Must come first, because a negative row counts as a user colour row in the test below.
    if (row < 0 || row >= static_cast<std::int32_t>(ColoursPalette().rows.size()))
        return -1;
    if (button == kFillButton)
        return IsUserColourRow(row) ? static_cast<int>(kColoursMenuRemove) : -1;
    // For example, row 5 dropped on the line button is edited, while row 3 opens a new colour, as
    // it cannot be edited. On the fill button row 5 is removed and row 2 does nothing, and the
    // both button accepts no row.
    if (button == kLineButton)
        return static_cast<int>(RowTakesTint(row) ? kColoursMenuEdit : kColoursMenuNew);
    return -1;
}

int ColoursHeaderHeight() { return kHeaderHeight; }

RECT ColoursButtonRect(std::int16_t id)
{
    // Used by drawing and by hit testing, so the two agree. An id other than fill or line takes
    // the third slot: its left edge is 4 + 2 * 20 = 44 and its right edge 61.
    const int slot = id == kFillButton ? 0 : id == kLineButton ? 1 : 2;
    const int left = 4 + slot * (kButtonSize + 3);
    return RECT{left, 5, left + kButtonSize, 5 + kButtonSize};
}
