// The plate a host-separated sheet is printed on, as the page set-up tells the printer: the
// "%%PlateColor:" comment and the plate line of the separations procset ("(Process Cyan) /c
// e2`65", "(name) /spot e2`65"), after which every colour line of the page prints as the
// plate's grey: a process colour's component for that plate, a spot colour's tint on its own
// plate, nothing of a spot colour on the process plates, registration on every plate. A colour
// without ink on the plate knocks out, unless it overprints.
//
// The spot colours a sheet's process plates paint are noted while they are written; the print
// job asks for them after the process plates and prints one plate more for each. With the
// record's kOutputSpotsToProcess a spot colour prints as its process components instead and
// has no plate of its own.
//
//   err = WritePlateColorComment(job);     // after "%%Page:"
//   err = WritePlateSetup(job);            // inside the page set-up
#pragma once

#include "print/PostScriptJob.h"
#include "store/services/ColorServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether the job's current sheet goes to one plate made on the host.
[[nodiscard]] bool IsHostSeparationPlate(const PostScriptJob& job);

// The plate's colorant name: "Cyan", "Magenta", "Yellow", "Black", or the spot colour's name;
// kErrRefused for a composite sheet, the colour service's code for a spot colour.
[[nodiscard]] lc::ErrCode GetPSPlateName(const PostScriptJob& job, std::string* name);

// "%%PlateColor: name" for a host-separated plate; nothing otherwise.
[[nodiscard]] lc::ErrCode WritePlateColorComment(const PostScriptJob& job);
// The plate line of the separations procset for a host-separated plate; nothing otherwise.
[[nodiscard]] lc::ErrCode WritePlateSetup(const PostScriptJob& job);

// The colorant name of process plate `plate` (0-3: "Cyan", "Magenta", "Yellow", "Black"),
// the same in every language; empty for another.
const char* PSProcessPlateName(int plate);

// The names of the publication's inks whose plates are not to print (the ink's prints flag
// clear): a spot colour of such a name prints on no plate of its own. The ink list's code.
[[nodiscard]] lc::ErrCode GetInkNamesNotPrinting(std::vector<std::string>* names);

// The job set-up of separations the printer makes: the "*Separations True" feature with the
// colorants by their standard names, then the publication's inks and its spot colours (no
// tints), each name once. Nothing is written when a colour or an ink cannot be read (its code).
[[nodiscard]] lc::ErrCode WriteSeparationsFeature();

// The plate of the page being begun: the spot colours noted so far are forgotten when it is a
// process plate (or composite).
void BeginPSPlate(const PostScriptJob& job);
// Whether `color` at `share` (0-1, its tint included) puts ink on the current page's plate as
// the separations procset prints it: always on a composite page, and for the paper and the
// registration colours (white and every plate); a process colour's component for a process
// plate, a spot colour on its own plate only.
[[nodiscard]] bool HasInkOnPSPlate(const OutputColor& color, double share);
// Whether spot colours print as process colours on the current page's plate.
[[nodiscard]] bool ArePSSpotsConverted();
// The spot colours a sheet paints: noted by the colour writers (colour index `color`, as
// `output`), answered in the order they were met as plates (kSpotPlateFirst + colour index),
// one plate for each output name: a tint prints on its base colour's plate.
void NoteSpotColorUsed(std::uint16_t color, const OutputColor& output);
void SheetSpotPlates(std::vector<std::int16_t>* plates);
