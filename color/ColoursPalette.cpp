/*
 * Keeps one palette state and one name list that the functions here share. Rows arrive through the
 * row entries bound at registration, and the name list turns a row number into a colour index.
 * Synchronising first reloads the rows when the current publication has another list, then reads
 * the page selection or the text and sets the buttons, selected row, tint and swatches from it. A
 * click on a row applies its colour to the chosen target and then synchronises again. The plain
 * setters only store values, so their callers send the notification that tells a view to redraw.
 */
#include "color/ColoursPalette.h"

#include "color/ColorApply.h"
#include "color/ColorEdit.h"
#include "color/ColorList.h"
#include "color/PaletteRows.h"

#include "app/framework/Alerts.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "text/AttrRuns.h"
#include "text/NameList.h"
#include "text/TextSpecs.h"

#include <iterator>

namespace {

ColoursPaletteState g_state;
NameList g_names{nullptr, kNameViewColorsPalette};
// Holds a single listener; setting another replaces it, and null means that only the change count
// moves.
void (*g_listener)() = nullptr;

bool InRange(std::int32_t row) { return row >= 0 && row < static_cast<std::int32_t>(g_state.rows.size()); }

// False when the services cannot be had or the entry is empty, so callers then treat the layout as
// being in front.
bool StoryEditorInFront()
{
    const StoryEditorServices* editor = nullptr;
    return GetServices(&editor) == lc::kNoErr && editor->isStoryEditorActive &&
           editor->isStoryEditorActive();
}

// Searches the rows in order for the colour, asking the name list for each one. A colour that no
// row has leaves nothing selected, the same result as a negative index.
void SelectRowOfColour(std::int32_t color)
{
    if (color < 0 || !g_names.list) {
        lc::IgnoreCode(SelectNoneInNameList(&g_names), "the palette shows no row");
        g_state.selected = -1;
        return;
    }
    char name[32] = {};
    std::int32_t found = -1;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(g_state.rows.size()); ++r)
        if (ColourOfRow(r) == color) {
            found = r;
            break;
        }
    static_cast<void>(name);
    g_state.selected = found;
}

// The text's colour and tint shown: the story editor's range or the layout selection.
void SyncColorsPaletteToText(std::int16_t toolState)
{
    // Text takes its colour through the line target, so only that button is enabled. The both
    // button needs both flags and is therefore off limits too.
    SetColourTargetButtons(kTargetLine, false, true);
    lc::TypeSpec spec{}, mask{};
    const std::int16_t kind = toolState == 5 ? kSpecSourceTextRange : kSpecSourceTextSelection;
    const lc::ErrCode err = StoryEditorInFront() ? GetSelTypeSpec(kind, &spec, &mask)
                                                 : GetLayoutTypeSpec(kind, &spec, &mask);
    if (err != lc::kNoErr) {
        SelectRowOfColour(-1);
        SetPaletteTintField(-1);
        return;
    }
    // A mask of -1 has every bit set, meaning that the whole range has one colour. A mixed range
    // shows no row and no line swatch, and its tint is judged separately by its own mask.
    const bool colourUniform = mask.color == -1;
    SelectRowOfColour(colourUniform ? spec.color : -1);
    if (colourUniform && spec.color == 2)
        SetPaletteTintField(kNoTint);
    else
        SetPaletteTintField(mask.tint == -1 ? spec.tint : -1);
    SetTargetSwatches(-1, colourUniform ? spec.color : -1);
}

}  // namespace

ColoursPaletteState& ColoursPalette() { return g_state; }
NameList* ColoursPaletteNames() { return &g_names; }

void SetColoursPaletteListener(void (*changed)()) { g_listener = changed; }

// The count goes up before the listener runs, so a view that compares counts inside the call
// already sees the new one.
void NotifyColoursPalette()
{
    ++g_state.changes;
    if (g_listener)
        g_listener();
}

// The row is checked against the palette's own rows before the name list is asked, so -1 covers a
// bad row, a missing list and a failed lookup alike.
std::int32_t ColourOfRow(std::int32_t row)
{
    if (!InRange(row) || !g_names.list)
        return -1;
    std::int32_t value = -1;
    if (GetNameListValue(&g_names, row, &value) != lc::kNoErr)
        return -1;
    return value;
}

// The both flag is tested first because it can be set together with the fill and line flags. With
// no button on, the target is both.
std::int16_t GetColourTarget()
{
    if (g_state.bothOn)
        return kTargetBoth;
    if (g_state.lineOn)
        return kTargetLine;
    if (g_state.fillOn)
        return kTargetFill;
    return kTargetBoth;
}

void SetColourTargetButtons(std::int16_t type, bool enableFill, bool enableLine)
{
    if (type != 12) {
        g_state.fillOn = type == kTargetFill || type == kTargetBoth;
        g_state.lineOn = type == kTargetLine || type == kTargetBoth;
        g_state.bothOn = type == kTargetBoth;
    }
    g_state.fillEnabled = enableFill;
    g_state.lineEnabled = enableLine;
}

void SetTargetSwatches(std::int32_t fill, std::int32_t line)
{
    g_state.fillSwatch = fill;
    g_state.lineSwatch = line;
}

void SetPaletteTintField(std::int32_t value)
{
    // The disabling value is stored as -1 like an empty field, and only the enabled flag tells the
    // two apart. For example, 40 gives tint 40 and enabled, -1 gives -1 and enabled, 0xEEEE gives
    // -1 and disabled.
    g_state.tint = value == static_cast<std::int32_t>(kNoTint) ? -1 : value;
    g_state.tintEnabled = value != static_cast<std::int32_t>(kNoTint);
}

std::int16_t GetPaletteTintField()
{
    return static_cast<std::int16_t>(g_state.tint < 0 || g_state.tint > 100 ? 100 : g_state.tint);
}

void ClickTargetButton(std::int16_t id, bool shift)
{
    // Worked out before any flag changes. With fill on, Shift on the line button finds line off
    // and switches to both, while Shift on the fill button leaves fill alone on.
    const bool off = (id == kFillButton && !g_state.fillOn) || (id == kLineButton && !g_state.lineOn);
    if (id == kBothButton || (shift && off && (id == kFillButton || id == kLineButton))) {
        g_state.fillOn = g_state.lineOn = false;
        g_state.bothOn = true;
    } else if (id == kFillButton || id == kLineButton) {
        g_state.fillOn = id == kFillButton;
        g_state.lineOn = id == kLineButton;
        g_state.bothOn = false;
    }
    // The new target can change which colour of the selection is shown, so the row, tint and
    // swatches are read again.
    SyncColorsPaletteToSelection(0);
}

std::int32_t SelectTintRowsOfColour(std::int32_t color)
{
    g_state.tintRows.clear();
    const HSTORELIST colors = CurrentPub().colors;
    // Starts at row 4, the first user colour row. Without a colour list, or with a negative
    // colour, the loop does not run and the earlier tint rows stay cleared.
    for (std::int32_t r = 4; colors && color >= 0 && InRange(r); ++r) {
        ColorRecord record{};
        const std::int32_t index = ColourOfRow(r);
        if (index >= 0 && ReadColorRecord(colors, index, &record) == lc::kNoErr &&
            (record.flags & kColorIsTint) && record.tintBase == color)
            g_state.tintRows.push_back(r);
    }
    NotifyColoursPalette();
    return g_state.tintRows.empty() ? -1 : g_state.tintRows.front();
}

ColourRowIcons RowIconsOf(const ColorRecord& record, bool modelIcons, bool kindIcons)
{
    ColourRowIcons icons;
    if (record.useCount != 0)
        icons.graphic = 806;
    if (modelIcons) {
        constexpr std::int16_t kModelIcons[] = {0, 800, 802, 801, 803};
        // The model number indexes the table directly: model 2 gives icon 802, model 0 gives no
        // icon, and a number past 4 is left without one.
        const std::uint16_t model = (record.flags2 & kColorOriginMask) >> kColorOriginShift;
        if (model < std::size(kModelIcons))
            icons.model = kModelIcons[model];
    }
    if (kindIcons) {
        const std::uint16_t kind = (record.flags & kColorKindMask) >> kColorKindShift;
        if (kind == kColorKindSpot)
            icons.kind = 804;
        else if (kind == kColorKindProcess || kind == kColorKindTint)
            icons.kind = 805;
    }
    return icons;
}

lc::ErrCode ReloadColorList(HSTORELIST names)
{
    // The old rows go before the name list is set up, because setting it up adds the new rows
    // through the palette's row entries. The choice and selection are reset even when that fails,
    // and the failure is answered at the end.
    g_state.rows.clear();
    g_state.tintRows.clear();
    g_names = NameList{nullptr, kNameViewColorsPalette};
    lc::ErrCode err = lc::kNoErr;
    if (names)
        err = InitNameList(&g_names, nullptr, kNameViewColorsPalette, names, nullptr, 0);
    g_state.choice = kColourChoiceNone;
    lc::IgnoreCode(SelectNoneInNameList(&g_names), "the selection's own result is not answered");
    g_state.selected = -1;
    NotifyColoursPalette();
    return err;
}

std::int16_t ToolStateOfTools()
{
    const ToolsServices* tools = nullptr;
    return GetServices(&tools) == lc::kNoErr && tools->toolState ? tools->toolState() : 0;
}

std::int32_t SyncColorsPaletteToSelection(std::int32_t argument)
{
    // A publication made current whose colours the palette does not show yet.
    const HSTORELIST current = CurrentPub().tempListHandles[kTempColorArray];
    if (current && current != g_names.list)
        lc::IgnoreCode(ReloadColorList(current), "the rows stay as they were");
    // Checked again after the reload, so the selection is only matched against rows that belong to
    // the current publication. Otherwise just the notification below is sent.
    if (g_names.list && g_names.list == current) {
        const std::int32_t wasSelected = g_state.selected;
        const std::int16_t toolState = ToolStateOfTools();
        // The layout view is in front unless a story editor is.
        if (!StoryEditorInFront() && !IsTextToolState(toolState)) {
            SelectionColours s;
            GatherSelectionColours(&s);
            const PaletteTargets t = ChooseTargets(s, toolState, GetColourTarget());
            // Type 12 leaves the pressed buttons alone and changes only which are enabled, so the
            // user's target survives when the selection does not call for another.
            SetColourTargetButtons(t.keepTarget ? 12 : t.target, t.fillEnabled, t.lineEnabled);
            SelectRowOfColour(t.color);
            SetPaletteTintField(t.tint);
            if (t.setSwatches)
                SetTargetSwatches(t.fillSwatch, t.lineSwatch);
        } else {
            SyncColorsPaletteToText(toolState);
        }
        // The tint rows stay selected while the selection's colour does.
        if (g_state.selected != wasSelected)
            g_state.tintRows.clear();
    }
    NotifyColoursPalette();
    return argument;
}

lc::ErrCode ApplyPaletteColour(std::int32_t row, std::uint16_t modifiers, std::int16_t toolState)
{
    // A negative row only resets the choice. A row without a colour is also no error, but leaves
    // the choice as it was.
    if (row < 0) {
        g_state.choice = kColourChoiceNone;
        return lc::kNoErr;
    }
    const std::int32_t color = ColourOfRow(row);
    if (color < 0)
        return lc::kNoErr;
    g_state.choice = static_cast<std::int16_t>(color);
    std::uint16_t context = kContextObjectColour;
    lc::ErrCode err = lc::kNoErr;
    // Control edits the colour instead of applying it, and Shift is then handed to the edit
    // command. The context starts as the object one and is passed on for the other branch to
    // replace, so the alert can name what failed.
    if (modifiers & kClickControl) {
        context = kContextEditColour;
        err = RunColourCommand(kColourCommandEdit, color, (modifiers & kClickShift) != 0);
        g_state.selected = row;
    } else {
        err = ApplyColourTo(static_cast<std::int16_t>(color), GetColourTarget(), toolState,
                            &context);
    }
    if (err != lc::kNoErr)
        ErrorAlert(0, static_cast<std::int16_t>(context), static_cast<std::int16_t>(err));
    return err;
}

void ApplyPaletteTint(std::int16_t toolState)
{
    // An empty tint field counts as 100, and with no row selected the colour passed is -1.
    bool changed = false;
    const lc::ErrCode err = ApplyTintTo(GetPaletteTintField(), GetColourTarget(), toolState,
                                        ColourOfRow(g_state.selected), &changed);
    if (err != lc::kNoErr)
        ErrorAlert(0, static_cast<std::int16_t>(kContextTint), static_cast<std::int16_t>(err));
}

// The pending undo record is committed before anything is applied, so this click does not join the
// previous action. An error has already been shown by the time the result is dropped.
// Synchronising comes last and may move the selected row to whatever the selection now holds.
void ClickColourRow(std::int32_t row, std::uint16_t modifiers)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->commitUndo)
        tools->commitUndo();
    g_state.selected = row;
    g_state.tintRows.clear();
    static_cast<void>(ApplyPaletteColour(row, modifiers, ToolStateOfTools()));
    g_state.infoColor = -1;
    SyncColorsPaletteToSelection(0);
}

lc::ErrCode RegisterColoursPalette()
{
    PaletteRowsBinding rows;
    // The table keeps pointers into the state, which lives as long as the program, so the rows
    // must be changed in place and the state object not replaced.
    rows.rows = &g_state.rows;
    rows.selected = &g_state.selected;
    rows.redraw = &g_state.redraw;
    rows.changed = &NotifyColoursPalette;
    rows.alwaysOnSelect = true;
    PaletteServices table = PaletteRowsTable(kPaletteKindColors, rows);
    table.redrawColorsPalette = [] { NotifyColoursPalette(); };
    // While colours are added the rows are not drawn; afterwards they are drawn again.
    table.hideColorsPalette = [] { g_state.redraw = false; };
    table.showColorsPalette = [] {
        g_state.redraw = true;
        NotifyColoursPalette();
    };
    return RegisterServices(table);
}
