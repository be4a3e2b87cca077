// What a PostScript sheet holds between its page set-up and "showpage": the printer's marks
// around the trim, the frames and labels of thumbnail cells, and the job's deferred warnings
// that the writers raise while they write and the job shows once at its end.
//
//   RaisePSWarning(PSWarning::FontSubstituted);   // the font loader replaced a font
//   ...
//   std::uint16_t warning = PendingPSWarning();   // kWarnFontSubstituted
#pragma once

#include "print/PostScriptJob.h"
#include "print/PrintJob.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

enum class PSWarning : std::uint8_t { RendererFirst, RendererSecond, FontSubstituted };

void ResetPSWarnings();
void RaisePSWarning(PSWarning warning);
// The one warning the job shows: the renderer's first, else its second, else a substituted
// font (kWarn... of print/PostScriptJob.h); 0 for none.
std::uint16_t PendingPSWarning();

// Points of a crop mark's length and of its gap from the trim.
inline constexpr double kCropMarkLength = 18.0;
inline constexpr double kCropMarkGap = 9.0;

// The sheet's content: thumbnail cell frames and their page numbers, and with printer's marks
// the crop marks at the four corners of the trim, centred on the paper, outside the trim.
// The drawn objects of the sheet's page follow (the publication turns to that page).
[[nodiscard]] lc::ErrCode WriteSheetPS(const PostScriptJob& job, const PrintSheet& sheet);
// The publication turned to `page` as printing turns it (the tool state kept in step).
[[nodiscard]] lc::ErrCode TurnToPrintPage(std::int16_t page);
// At the end of a job: the publication back on the page it was on before the job turned
// pages; 0 when the job turned none.
[[nodiscard]] lc::ErrCode ReturnToPageBeforePrinting();
