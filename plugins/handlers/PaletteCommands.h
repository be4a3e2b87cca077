// Palette, window and state commands and queries of scripts and plug-ins.
//
//   showcolors 0          -- the colours pane's group hidden (rows 29, 89, 114, 126, 243 by
//                            their command ids: styles, colours, hyperlinks, layers, masters)
//   showtoolbox 1         -- the toolbox shown; showcontrolpalette the control palette
//   showpalettebytype 3, 0   -- script palettes 1-6 are palette codes -2, -1, 2, -3, -4, -5;
//                            1 hides, 0 shows and redraws
//   colorspalette?        -- the states of QueryStateFlag by command id
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The palette code of a script palette number 1-6; 0 for any other.
[[nodiscard]] std::int16_t PaletteCodeOfScript(std::int16_t script);
// The pane id that a show-palette row's command id names; 0 for another id.
[[nodiscard]] std::int16_t PaneOfShowCommand(std::int16_t commandId);

lc::ErrCode CmdShowPalette(CMDCONTEXT* c);
lc::ErrCode CmdShowToolbox(CMDCONTEXT* c);
lc::ErrCode CmdShowControlPalette(CMDCONTEXT* c);
lc::ErrCode CmdShowPaletteByType(CMDCONTEXT* c);
lc::ErrCode QueryStateFlag(CMDCONTEXT* c);
// selecttool 4 -- toolbox button 1-14 chosen as a click on it chooses it.
lc::ErrCode CmdSelectTool(CMDCONTEXT* c);
// activatewindow "Untitled-1" -- the first document window, front to back, of that title
// brought to the front; 7212 when no window has it.
lc::ErrCode CmdActivateWindow(CMDCONTEXT* c);
// toolboxbutton? -- the toolbox button of the current tool (1-14); 7215 when none shows it.
lc::ErrCode GetToolboxButtonCode(CMDCONTEXT* c);
