// The plate a host-separated sheet is printed on, as the page set-up tells the printer: the
// "%%PlateColor:" comment and the plate line of the separations procset ("(Process Cyan) /c
// e2`65", "(name) /spot e2`65"), after which every colour line of the page prints as the
// plate's grey: a process colour's component for that plate, a spot colour's tint on its own
// plate, nothing of a spot colour on the process plates, registration on every plate. A colour
// without ink on the plate knocks out, unless it overprints. A spot colour named by an ink of
// the ink list prints on that ink's plate (its name and its screen), not on one of its own.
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
#include "print/PrintRecord.h"
#include "store/services/ColorServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Whether the job's current sheet goes to one plate made on the host.
[[nodiscard]] bool IsHostSeparationPlate(const PostScriptJob& job);

// The plate's colorant name: "Cyan", "Magenta", "Yellow", "Black", the ink's name for an ink
// plate, or the spot colour's name; kErrRefused for a composite sheet and an ink the list
// does not have, the colour service's or the ink list's code.
[[nodiscard]] lc::ErrCode GetPSPlateName(const PostScriptJob& job, std::string* name);

// "%%PlateColor: name" for a host-separated plate; nothing otherwise.
[[nodiscard]] lc::ErrCode WritePlateColorComment(const PostScriptJob& job);
// The plate line of the separations procset for a host-separated plate; nothing otherwise.
[[nodiscard]] lc::ErrCode WritePlateSetup(const PostScriptJob& job);
// The screens and transfer functions of the page's plates, for the page set-up. A plate made on
// the host is set at once: its screen from the record (a process plate), its ink or its colour
// (texts that are no number give 60 lines at 0 degrees), with the printer description's spot
// function for the plate (*ColorSepScreenProc, by the plate's name and the record's screen-set
// suffix) or its default *ScreenProc, else the procset's round dot; then its *ColorSepTransfer
// and the negative's inversion where either applies. When the printer separates, every plate it
// makes goes to its halftone with its own screen and transfer ("bill`65"). Nothing for a
// composite sheet. The ink list's and the colour service's codes.
[[nodiscard]] lc::ErrCode WritePlateScreens(const PostScriptJob& job);

// The colorant name of process plate `plate` (0-3: "Cyan", "Magenta", "Yellow", "Black"),
// the same in every language; empty for another.
const char* PSProcessPlateName(int plate);

// One ink of the publication's ink list as the plates use it.
struct PSInk {
    std::int32_t index = -1;   // in the ink list
    std::int32_t id = 0;       // the record's id
    std::string name;
    std::string angle, ruling; // the screen texts of its plate
    bool prints = false;       // its plate is to print
    bool process = false;      // a process ink (its id 0xFF20-0xFF23)
};

// The plate a spot colour (colour index `index`, output name `name`) prints on when the host
// separates: the plate of the ink of its name (kInkPlateFirst + the ink's index) when the ink
// list has one that is no process ink, none (kCompositePlate) when that ink's plate is not to
// print, else the colour's own plate (kSpotPlateFirst + index; none for an index past the
// plates). The ink list's code.
[[nodiscard]] lc::ErrCode SpotColorPlatePS(std::uint16_t index, const std::string& name,
                                           std::int16_t* plate);
// The plates of the inks whose record ids are `ids` (inks that are no process inks and whose
// plates print), added to *plates when not there yet; an id the list does not have is left
// out. The ink list's code.
[[nodiscard]] lc::ErrCode AddInkPlatesPS(std::span<const std::int32_t> ids,
                                         std::vector<std::int16_t>* plates);
// The ink plates a colour mixed of inks prints on (its inks of a nonzero amount that are no
// process inks and whose plates print), added to *plates when not there yet; an ink the list
// does not have is left out. The ink list's code.
[[nodiscard]] lc::ErrCode AddMultiInkPlatesPS(const OutputColor& color,
                                              std::vector<std::int16_t>* plates);
// The operands of a colour mixed of inks after its CMYK: " (ink) amount" for each of its inks
// the list has (a process ink as "Process Cyan" .. "Process Black", the names the plates are
// set up with; amounts 0-1) and *count of them. The ink list's code.
[[nodiscard]] lc::ErrCode MultiInkOperandsPS(const OutputColor& color, std::string* operands,
                                             unsigned* count);

// The job set-up of separations the printer makes: the "*Separations True" feature with the
// colorants by their standard names, then the publication's inks and its spot colours (no
// tints), each name once. Nothing is written when a colour or an ink cannot be read (its code).
[[nodiscard]] lc::ErrCode WriteSeparationsFeature();

// The plates a page of a separated job prints on, by their colorant names, in the order they
// are made: the process plates the record keeps, the inks whose plates print (no process
// inks), then the spot colours with a plate of their own (no tints, none an ink's name).
// The ink list's or the colour service's code.
[[nodiscard]] lc::ErrCode SeparationPlateNamesPS(const PRINTREC& record,
                                                 std::vector<std::string>* names);
// Each page of separations the printer makes: the "*Separations True" feature telling the
// printer which plates to make and in what order ("<</SeparationOrder [()" and a name a
// line). Nothing is written when a colour or an ink cannot be read (its code).
[[nodiscard]] lc::ErrCode WriteSeparationOrder(const PRINTREC& record);
// The job set-up's number of plates each page prints on ("n opus`65"): 1 for a composite
// job, else the plates SeparationPlateNamesPS names.
[[nodiscard]] lc::ErrCode WritePlateCount(const PRINTREC& record);
// The job set-up's spot colours for the separations procset: with `onePlate` "1 c2`65";
// otherwise their number ("n c2`65") and each spot colour that is no tint ("(name) null
// d2`65"). Nothing is written when a colour cannot be read (its code).
[[nodiscard]] lc::ErrCode WriteSpotColorSetup(bool onePlate);
// The job set-up's colours that placed graphics name, for the graphics' own colour
// operators: their number ("n f2`65"), then each as "(own name) tint h2`65" (paper and
// registration) or its colour line with its own name before "_process", "_spot" or "_hifi"
// and "g2`65". Nothing for a publication whose placed graphics name no colour; nothing is
// written when a colour or an ink cannot be read (its code).
[[nodiscard]] lc::ErrCode WritePlacedColorDefs();

// The plate of the page being begun: the spot colours noted so far are forgotten when it is a
// process plate (or composite).
void BeginPSPlate(const PostScriptJob& job);
// Whether `color` at `share` (0-1, its tint included) puts ink on the current page's plate as
// the separations procset prints it: always on a composite page, and for the paper and the
// registration colours (white and every plate); a process colour's component for a process
// plate, a spot colour on its own plate only.
[[nodiscard]] bool HasInkOnPSPlate(const OutputColor& color, double share);
// Whether the current page is a plate made on the host.
[[nodiscard]] bool IsPSPlateSeparated();
// The colorant name of the current page's plate ("Cyan" ... "Black", a spot colour's or an ink's
// name); empty for a composite page.
[[nodiscard]] std::string CurrentPSPlateName();
// The publication's spot colour (no tint, not paper or registration) named `name`: its index
// and output form; kErrRefused for none, the colour service's code.
[[nodiscard]] lc::ErrCode FindSpotColorPS(const std::string& name, std::uint16_t* index,
                                          OutputColor* color);
// Whether spot colours print as process colours on the current page's plate.
[[nodiscard]] bool ArePSSpotsConverted();
// The spot colours a sheet paints: noted by the colour writers (colour index `color`, as
// `output`), answered in the order they were met as plates (kSpotPlateFirst + colour index),
// one plate for each output name: a tint prints on its base colour's plate.
void NoteSpotColorUsed(std::uint16_t color, const OutputColor& output);
void SheetSpotPlates(std::vector<std::int16_t>* plates);
