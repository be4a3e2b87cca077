// The colours palette's state: its rows (the current publication's colour name index, one row
// per colour), the selected row, the fill / line / both target buttons, the tint field, the
// swatches of the buttons and the information line's colour; what the rest of the program
// calls to reload it (ReloadColorList) and to have it follow the selection
// (SyncColorsPaletteToSelection); and what a click on a row or a change of the tint field
// applies (ApplyPaletteColour, ApplyPaletteTint). The pane (ColoursPane.h) shows this state
// and calls back into it; without a pane the state is kept all the same.
//
// Rows come and go through the palettes' row entries (kind 2) that the name list of the
// palette drives (text/NameList.h); RegisterColoursPalette installs them over the palettes'
// table.
#pragma once

#include "color/ColorRecords.h"

#include "foundation/IconFontGlyphs.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <string>
#include <vector>

struct NameList;

// The current colour choice: none known yet, or no choice.
inline constexpr std::int16_t kColourChoiceNone = -6;
inline constexpr std::int16_t kColourChoiceCleared = -1;

// The modifier bits of a click's mouse record.
inline constexpr std::uint16_t kClickShift = 0x20;
inline constexpr std::uint16_t kClickControl = 0x40;
inline constexpr std::uint16_t kClickAlt = 0x80;

struct ColoursPaletteState {
    std::vector<std::string> rows;   // the rows' texts, in order
    std::int32_t selected = -1;      // the selected row (-1: none)
    std::vector<std::int32_t> tintRows;   // rows selected beside it: a colour's tints
    bool redraw = true;              // drawing of the rows on
    // The buttons: on, enabled; the swatches (colour index, -1 none).
    bool fillOn = false, lineOn = false, bothOn = true;
    bool fillEnabled = true, lineEnabled = true;
    std::int32_t fillSwatch = -1, lineSwatch = -1;
    // The tint field: its value (-1 cleared, 0xEEEE disabled and empty) and whether enabled.
    std::int32_t tint = -1;
    bool tintEnabled = true;
    std::int16_t choice = kColourChoiceNone;
    // The colour the information line shows (-1: the selected row's).
    std::int32_t infoColor = -1;
    // Counts a view reads to know it must draw again.
    std::uint32_t changes = 0;
};

// The state, and the palette's name list over the current publication's colour name index.
[[nodiscard]] ColoursPaletteState& ColoursPalette();
[[nodiscard]] NameList* ColoursPaletteNames();

// The row tests by index: a user colour's row; a row that may show a tint and its icons.
[[nodiscard]] constexpr bool IsUserColourRow(std::int32_t row) { return row < 0 || row > 3; }
[[nodiscard]] constexpr bool RowTakesTint(std::int32_t row)
{
    return row != 0 && row != 1 && row != 3;
}

// The colour index of row `row` (-1 for none or a row past the list).
[[nodiscard]] std::int32_t ColourOfRow(std::int32_t row);

// 0 fill, 1 line, 2 both, by the buttons.
[[nodiscard]] std::int16_t GetColourTarget();
// Type 12 keeps the buttons' states; 0-2 turn on fill (0, 2), line (1, 2), both (2), the others
// off (so -1 turns all off). Then the fill and line buttons are enabled by the flags, the both
// button when both are.
void SetColourTargetButtons(std::int16_t type, bool enableFill, bool enableLine);
// Colour indexes or -1 (none).
void SetTargetSwatches(std::int32_t fill, std::int32_t line);
// -1 clears the field and enables it; 0xEEEE disables it and shows nothing; another value
// enables it and shows that tint. Get answers the field's tint, 100 when empty.
void SetPaletteTintField(std::int32_t value);
[[nodiscard]] std::int16_t GetPaletteTintField();
// Every row whose colour is a tint based on colour `color` selected beside the selected row
// (ColoursPaletteState::tintRows), in row order; a reload, a click on a row and a
// synchronisation that selects another row clear them. Answers the first such row, -1 for none.
std::int32_t SelectTintRowsOfColour(std::int32_t color);

// The button clicks of the header: fill (id 3), line (id 2), both (id 5); Shift on a fill or
// line button that is off acts as both.
inline constexpr std::int16_t kLineButton = 2;
inline constexpr std::int16_t kFillButton = 3;
inline constexpr std::int16_t kTintField = 4;
inline constexpr std::int16_t kBothButton = 5;
void ClickTargetButton(std::int16_t id, bool shift);

// The icons drawn at the right of a colour's row (icon ids 800-806, 0 none): 806 when placed
// graphics use the colour; with the model icons on, 800 (model 1, CMYK), 802 (model 2), 801
// (model 3) or 803 (model 4, an ink mix) by bits 3-5 of the second flag word; with the kind
// icons on, 804 for a spot colour and 805 for a process or ink-mix colour.
struct ColourRowIcons {
    std::int16_t graphic = 0;
    std::int16_t model = 0;
    std::int16_t kind = 0;
};
[[nodiscard]] ColourRowIcons RowIconsOf(const ColorRecord& record, bool modelIcons,
                                        bool kindIcons);
// The character of icon `id` (800-806) in the program's icon font.
[[nodiscard]] constexpr char IconFontChar(std::int16_t id)
{
    return IconFontCharOfIcon(id);
}

// The rows rebuilt from `names` (a colour name index; 0 empties them), the choice -6 and no
// row selected. Answers the name list's code.
[[nodiscard]] lc::ErrCode ReloadColorList(HSTORELIST names);

// The rows, buttons, tint field and swatches set from the selection (page objects, or the
// text when a text tool or a story editor is in front). Answers `argument`.
std::int32_t SyncColorsPaletteToSelection(std::int32_t argument);

// A click on row `row` (-1: none) with the modifier bits of `modifiers`; the error is shown
// with its context and answered.
lc::ErrCode ApplyPaletteColour(std::int32_t row, std::uint16_t modifiers,
                               std::int16_t toolState);
void ApplyPaletteTint(std::int16_t toolState);

// The tool state as the tools' table answers it (0 without one).
[[nodiscard]] std::int16_t ToolStateOfTools();

// A row clicked in the pane: the undo record committed, the colour applied, the information
// line back to the selection's colour, the palette synchronised.
void ClickColourRow(std::int32_t row, std::uint16_t modifiers);

// Installs the palettes' row entries of kind 2 and the redraw, hide and show entries of the
// colours palette over the registered palettes table (the other kinds keep theirs).
[[nodiscard]] lc::ErrCode RegisterColoursPalette();

// Who is told when the state changed (the pane: to draw again); null for nobody.
void SetColoursPaletteListener(void (*changed)());
void NotifyColoursPalette();
