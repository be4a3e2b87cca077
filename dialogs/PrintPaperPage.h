// The paper page of the Print dialog (pane 104, template 10104) for printers used as
// PostScript: the paper size and paper source of the printer description, tiling off,
// automatic or manual with its overlap, scaling by a percentage, reduce to fit or thumbnails,
// and the printer's marks and page information. Which control is enabled by which follows the
// dialog's control-state rows and rules (print/ControlStates, rows 17-32).
//
//   PaperPageSetup setup{.papers = ListPaperSizes(ppd), .sources = ListPaperPageChoices(ppd, kPPDListInputSlot)};
//   PaperPageValues values = LoadPaperValues(record, caps, setup, unit);
//   values.paper = 3;
//   if (int item = StorePaperValues(values, setup, unit, &record, &caps, &reason)) ... alert ...
#pragma once

#include "dialogs/PrintNonPSOptions.h"
#include "print/PPDData.h"
#include "print/PrintOptions.h"
#include "print/PrintRecord.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kPaperPage = 10104;          // pane 104 of the Print dialog
inline constexpr int kPaperPageButton = 10;       // its button in dialog 101
inline constexpr std::int16_t kPaperPane = 104;

// Items of pane 104.
inline constexpr int kPaperItemSize = 2;          // pop-up: the paper sizes
inline constexpr int kPaperItemSource = 4;        // pop-up: the paper sources
inline constexpr int kPaperItemMarks = 5;         // printer's marks, their option, their style
inline constexpr int kPaperItemMarksOption = 6;
inline constexpr int kPaperItemMarksCjk = 7;
inline constexpr int kPaperItemMarksPlain = 8;
inline constexpr int kPaperItemPageInfo = 9;
inline constexpr int kPaperItemTiling = 10;       // pop-up: off, automatic, manual
inline constexpr int kPaperItemOverlap = 11;
inline constexpr int kPaperItemUnitName = 12;
inline constexpr int kPaperItemScaled = 13;       // radio: scale by the percentage in 14
inline constexpr int kPaperItemScale = 14;
inline constexpr int kPaperItemReduce = 15;       // radio: reduce to fit
inline constexpr int kPaperItemFitScale = 16;     // "(fit scale %)"
inline constexpr int kPaperItemThumbnails = 17;   // check box, the number a sheet in 18
inline constexpr int kPaperItemThumbnailCount = 18;
inline constexpr int kPaperItemPreview = 22;      // the tiling and marks preview
inline constexpr int kPaperItemOffsetGroup = 25;  // the legend's offset choice: centre the page
inline constexpr int kPaperItemUsePaper = 23;     // on the paper, or
inline constexpr int kPaperItemUsePrintable = 24; // on the printable area
inline constexpr int kPaperItemOK = 30;
inline constexpr int kPaperItemCancel = 31;

// Strings of the page: the custom paper size item, the one source of a printer without input
// slots (custom sizes allowed, or not), the manual feed item, the tiling pop-up's entries.
inline constexpr std::uint32_t kPaperCustomString = 10144;
inline constexpr std::uint32_t kPaperAutoSourceString = 10154;
inline constexpr std::uint32_t kPaperDefaultSourceString = 10142;
inline constexpr std::uint32_t kPaperManualFeedString = 10143;
inline constexpr std::uint32_t kPaperTilingOffString = 11480;   // 11481 automatic, 11482 manual

// One paper of the description: its PageSize name, the text listed, its sheet and imageable
// area (twips, as GetPaperDimension and GetImageableArea give them).
struct PaperSize {
    std::string name;
    std::string label;
    std::uint16_t width = 0, height = 0;
    std::int16_t area[4] = {};
};
// The description's papers in the order the list shows them (ListPaperPageChoices).
std::vector<PaperSize> ListPaperSizes(PPDView ppd);

// What the page lists: the description's papers and input slots and what the printer allows.
struct PaperPageSetup {
    std::vector<PaperSize> papers;
    std::vector<PaperListChoice> sources;
    std::uint32_t capFlags = 0;
    std::int32_t pageWidth = 12240, pageHeight = 15840;   // the publication's page (twips)
    std::int32_t spreadWidth = 0;                        // its spread's (0: as wide as the page)
    // The PageSize names the constraints forbid with the options chosen on the features page:
    // such a paper is not taken.
    std::vector<std::string> forbidden;
};
// Whether item `index` of PaperItems is a paper the constraints forbid.
bool PaperForbidden(const PaperPageSetup& setup, int index);

// The texts of the two pop-ups: the custom item first when the printer takes custom sizes;
// without input slots one source item (kPaperAutoSourceString with custom sizes, else
// kPaperDefaultSourceString), and the manual feed item last when the printer has one.
std::vector<std::string> PaperItems(const PaperPageSetup& setup);
std::vector<std::string> SourceItems(const PaperPageSetup& setup);

// What the page shows, as its controls hold it; the scaling, tiling and marks as the options
// page of other printers holds them (its two-sided choice is the record's, left alone).
struct PaperPageValues {
    int paper = 0;      // index in PaperItems
    int source = 0;     // index in SourceItems
    NonPSValues options;
};

// The page's values for `record`: the custom item for a custom paper the printer takes, else
// the paper the record names, else the first real paper (a forbidden paper gives way to the
// first allowed one); the record's input slot, else the first source; lengths in `unit`.
PaperPageValues LoadPaperValues(const PRINTREC& record, const PaperPageSetup& setup, std::int16_t unit);
// Checks `values` and writes them into *record and the chosen sheet into *caps (both left
// alone on a refusal, a forbidden paper among them): 0, or the item to select with *reason
// the alert's reason.
int StorePaperValues(const PaperPageValues& values, const PaperPageSetup& setup, std::int16_t unit,
                     PRINTREC* record, PRINTERCAPS* caps, std::int16_t* reason);
// The scale, thousandths, that reduce to fit would print the page at on the chosen paper (the
// job's FitPageScale over the imageable area; 1000 without a paper). The custom item's sheet is
// `custom`'s (none: no sheet).
std::int16_t PaperFitScale(const PaperPageValues& values, const PaperPageSetup& setup,
                           const PRINTREC* custom = nullptr);
// The question to ask before the page is left with `stored` (the record StorePaperValues
// wrote): a page printed at its scale with marks or the page information that does not fit
// the chosen paper asks kPaperSpreadsFitQuery with spreads, else kPaperFitQuery; 0 when it
// fits, with tiling, or without marks and page information. Spreads reduced to fit for a
// printer of more than 600 dpi ask kPaperSpreadsFitQuery too when the spread at full size (with
// the room of its marks) is larger than the paper.
inline constexpr int kPaperSpreadsFitQuery = 7;
inline constexpr int kPaperFitQuery = 37;
int PaperFitQuery(const PaperPageValues& values, const PaperPageSetup& setup, const PRINTREC& stored);

// What the preview shows for the page's values: the chosen sheet with its printable area
// (transverse for a custom sheet turned so, or a paper whose name says ".TRANSVERSE"), the
// page or with spreads the spread, centred on the paper or with `usePaperSize` clear on the
// printable area. `record` holds the custom sheet and the flags the page does not show.
struct TilingPreviewInput;
TilingPreviewInput PaperPreviewInput(const PaperPageValues& values, const PaperPageSetup& setup,
                                     const PRINTREC& record, std::int16_t unit, bool usePaperSize);

// Runs the page as a dialog of its own: true when it closed with OK and the values were
// stored into *record and *caps.
bool RunPrintPaperPage(PRINTREC* record, PRINTERCAPS* caps, const PaperPageSetup& setup,
                       std::int16_t unit);
