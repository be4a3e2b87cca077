// The page display's side of text block drawing: the view-table entries that compose/'s
// text block walk asks for (the redraw interruption poll, invalidation of the publication
// window, page <-> device conversion of the current view), the screen's text drawing device
// (the run drawer and anchored-object drawer of ScreenText.h, the grey bar of greeked lines,
// the highlight, the placeholder of a block whose story is in a story editor window, the
// output DC made ready for text), and the screen's drawing-procedure slot of text blocks,
// which hands that device to the text-block drawer.
//
//   ViewServices table = ...;
//   FillTextBlockViewServices(table);       // before RegisterServices(table)
//   // the text block slot (9) of the screen and printer tables, and of the PostScript table:
//   case 9: return outputKind == kSegDrawPostScript ? &DrawTextBlockPSSlot : &DrawTextBlockSlot;
#pragma once

#include "compose/TextDrawCallbacks.h"
#include "foundation/Geometry.h"
#include "store/services/ViewServices.h"

#include <cstdint>

struct SEGMENT;

// Sets the text block entries of the view table.
void FillTextBlockViewServices(ViewServices& table);
// The screen's text drawing device, drawing into the current drawing DC.
[[nodiscard]] TextDrawDevice ScreenTextDevice();

// The drawing-procedure slot of text blocks: draws the block over `area` (page units); 0 when
// drawn, else the failure's code.
std::uint16_t DrawTextBlockSlot(SEGMENT* seg, const ShortRect* area);
// The same slot of the PostScript table: the block's runs and objects go to the PostScript
// writers.
std::uint16_t DrawTextBlockPSSlot(SEGMENT* seg, const ShortRect* area);

// The look of a greeked line: a grey bar from the line's left to its right edge, a third of
// the line's height, resting on the baseline (at least one pixel high).
[[nodiscard]] ShortRect GreekBarRect(const ShortRect& deviceLine, std::int16_t baseline);
