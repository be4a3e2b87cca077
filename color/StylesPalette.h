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

// Fills the palettes table's rows of kind 1. Called once at start-up, after the colours
// palette took the rows of its own kind.
[[nodiscard]] lc::ErrCode RegisterStylesPalette();
