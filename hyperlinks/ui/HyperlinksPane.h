// The hyperlinks pane (palette id -5, Window > Hyperlinks): the rows of HyperlinksRows drawn
// with the destinations flush and their hyperlinks indented, a click selecting a row and a
// double click going to its item.
#pragma once

#include "palettes/PaletteWindows.h"

#include "platform/base/ErrCode.h"

#include <memory>
#include <string>

[[nodiscard]] std::unique_ptr<PalettePane> MakeHyperlinksPane(std::int16_t id, std::string title,
                                                              std::uint16_t modeFlags);
// Edit > Cut while the pane has the keyboard focus and a row selected: the pane deletes its
// item (as its Delete command, asking first) and answers 25003, for nothing else is cut then;
// 0 otherwise.
[[nodiscard]] lc::ErrCode CutInHyperlinksPane();
// The pane's maker and its refresh registered with the palette framework.
[[nodiscard]] lc::ErrCode RegisterHyperlinksPane();
