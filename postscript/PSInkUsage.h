// What a PostScript job's pages paint, as the colour writers write it: the process plates
// (cyan, magenta, yellow, black) a colour puts ink on, and the spot colours used, for the
// current page and for the whole job. The DSC colour comments of each page trailer and of the
// job trailer name exactly those.
//
// A process colour (and a spot colour the job converts to process) marks the plates of its
// components that are not 0; a spot colour marks itself by its output name (a tint marks the
// colour it tints); a colour at no strength marks nothing; paper and registration are neither.
// A colour image marks all four process plates.
//
//   ClearPSInkUsage(true);                    // a new job
//   ClearPSInkUsage(false);                   // a new page
//   MarkPSColorUsed(index, color, share);     // by the colour line's writer
//   err = WritePSColorComments(record, false); // in the page trailer
#pragma once

#include "print/PrintRecord.h"
#include "store/services/ColorServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

// Forgets the page's marks, and with `job` the job's too.
void ClearPSInkUsage(bool job);

// Marks colour `index` as `color` (its output form) painted at `share` (0-1, tint included).
void MarkPSColorUsed(std::uint16_t index, const OutputColor& color, double share);
// Marks all four process plates.
void MarkAllPSProcessPlates();

// Whether the process plate `plate` (0-3) has ink on the page, or with `job` in the job.
[[nodiscard]] bool IsPSProcessPlateUsed(int plate, bool job);

// The colour comments of a page trailer, or with `job` of the job trailer: the process
// colours used ("%%PageProcessColors:"; not for composite output to a printer), the custom
// colours ("%%PageCustomColors:"), and for the job their CMYK ("%%CMYKCustomColor:"), or
// RGB for composite output to a printer, and the ink lists ("%VLMDocumentInks:").
[[nodiscard]] lc::ErrCode WritePSColorComments(const PRINTREC& record, bool job);
