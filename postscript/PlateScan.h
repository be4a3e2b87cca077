// The scan of a separated job's pages ahead of the job: the spot colours each sheet's pages
// paint, so that the job knows its plates (and the status its sheet total) before anything is
// written, and a job that asks for no process plate prints the spot plates alone.
//
// The scan is a walk of its own over the objects that print, as the page writers choose them
// (the master's objects, then the page's own, layers, non-printing marks): the fills and
// strokes of the shapes, the colours of every text run, rule and range box of the text blocks,
// the content of frames, the colour a placed graphic or picture is given and a picture's own
// inks (the colours a placed graphic names in its own data are not read yet). It writes nothing, downloads no font and marks no ink usage; the
// publication is back on its page afterwards.
//
//   std::vector<std::vector<std::int16_t>> spots;
//   err = ScanSheetSpotPlates(job, sheets, &spots);   // spots[i]: sheet i's spot plates
#pragma once

#include "print/PostScriptJob.h"
#include "print/PrintJob.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <span>
#include <vector>

// The spot plates of each sheet in `sheets` (SpotColorPlatePS: an ink's plate, or the
// colour's own), in the order their colours are met, one plate for each output name (a tint
// prints on its base colour's plate) and each plate once; none for a spot colour named by an
// ink whose plate is not to print. None for
// composite output, separations the printer makes, spots converted to
// process, blank sheets and thumbnail sheets. The first code of a page turn or a colour that
// cannot be read ends the scan (the publication turned back still).
[[nodiscard]] lc::ErrCode ScanSheetSpotPlates(const PostScriptJob& job,
                                              std::span<const PrintSheet> sheets,
                                              std::vector<std::vector<std::int16_t>>* plates);
