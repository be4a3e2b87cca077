// The master pages pane (palette id -3) of the palette framework: the rows of
// color/MastersPalette (a page icon per side, filled where the current spread uses that
// master, and the name), a header with the delete and new buttons, and the palette menu of
// the master commands. A click on a page icon applies that master to the current page's side.
#pragma once

#include "palettes/PaletteWindows.h"

#include <memory>
#include <string>

// The pane's maker for the palette framework (RegisterPaneFactory).
[[nodiscard]] std::unique_ptr<PalettePane> MakeMastersPane(std::int16_t id, std::string title,
                                                           std::uint16_t modeFlags);
