// The styles palette (palette id -2): the rows of the current publication's style names that
// the style name list hands to the palettes table (kind 1), the selected row, the two display
// options of its menu, and the command that starts the outside style program.
//
// The outside program is file string 10950 inside the program folder that the settings name
// (section string 10103, key string 10044), started with file string 10951 of the same folder
// as its one argument: an argument vector, no shell, no command line to split.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <vector>

struct StylesPaletteState {
    std::vector<std::string> rows;
    std::int32_t selected = -1;
    bool redraw = true;
    bool options[2] = {false, false};   // menu items 9 and 10
};

[[nodiscard]] StylesPaletteState& StylesPalette();
void SetStylesPaletteListener(void (*listener)());

// Starts `program` of `folder` with `argument` of the same folder: both names must be plain
// file names (no "/", not "." or ".."), the folder an absolute path (spaces and all).
// kErrRefused when a name or the folder is not usable or the program cannot be started.
[[nodiscard]] lc::ErrCode StartStyleToolIn(const std::string& folder, const std::string& program,
                                           const std::string& argument);
// Menu command 6: the folder from the settings, the names from strings 10950 and 10951.
[[nodiscard]] lc::ErrCode StartStyleTool();

// The menu's operations on style row `row` (row 0 is the current formatting, no style; a row
// past the list is refused with kErrRefused). Each runs as one definition of styles through
// the style commands (a failure leaves the styles as they were) and tells the plug-ins.
//  - Duplicate (item 2): dialog 23 on a copy of the style under a free name made from its
//    own; OK makes the new style (event 58), Cancel changes nothing.
//  - Remove (item 4): with `ask`, question 69 with the style's name first (anything but OK
//    changes nothing); the style removed, the paragraphs of it and the styles based on it
//    taking its parent (event 136).
//  - Reset the base (item 7): the style no longer based on another, its formatting kept
//    (event 58).
[[nodiscard]] lc::ErrCode DuplicatePaletteStyle(std::int32_t row);
[[nodiscard]] lc::ErrCode RemovePaletteStyle(std::int32_t row, bool ask);
[[nodiscard]] lc::ErrCode ResetPaletteStyleBase(std::int32_t row);

// The style key of the palette's selected row (row 0's is the name list's first fixed value;
// kPaletteValueUnknown with no row selected), and the row of a style key selected (kNoErr
// when it is selected already; kErrNameNotListed for a key no row shows). They serve the
// palettes table's selectedStyleKey and selectNameInList.
[[nodiscard]] std::int32_t SelectedStyleKey();
[[nodiscard]] lc::ErrCode SelectStyleKey(std::int32_t key);

// Fills the palettes table's rows of kind 1 and the style-key entries above. Called once at start-up, after the colours
// palette took the rows of its own kind.
[[nodiscard]] lc::ErrCode RegisterStylesPalette();
