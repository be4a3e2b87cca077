// The options page of the Print dialog for printers not used as PostScript (pane 107,
// template 10107): scaling or reduce-to-fit, thumbnails, tiling with its overlap, printer's
// marks and page information, and two-sided printing. The two-sided rows are what the job
// asks of the printing system as its "sides" option.
//
//   NonPSValues values = LoadNonPSValues(record, caps, unit);
//   if (int item = StoreNonPSValues(values, caps, unit, &record, &reason)) ... alert, focus item ...
#pragma once

#include "print/PrintRecord.h"

#include <cstdint>
#include <string>

inline constexpr int kNonPSOptionsPage = 10107;   // pane 107 of the Print dialog
inline constexpr int kNonPSOptionsPageButton = 7;

// Items of pane 107.
inline constexpr int kNonPSItemScaled = 1;        // radio: scale by the percentage in 2
inline constexpr int kNonPSItemScale = 2;
inline constexpr int kNonPSItemReduce = 3;        // radio: reduce to fit
inline constexpr int kNonPSItemThumbnails = 4;    // check box, the number a sheet in 5
inline constexpr int kNonPSItemThumbnailCount = 5;
inline constexpr int kNonPSItemOneSided = 7;      // radios: one-sided, two-sided turned on
inline constexpr int kNonPSItemTumble = 8;        // the short edge, or on the long edge
inline constexpr int kNonPSItemLongEdge = 9;
inline constexpr int kNonPSItemMarks = 10;        // printer's marks, their option, their style
inline constexpr int kNonPSItemMarksOption = 11;
inline constexpr int kNonPSItemPageInfo = 12;
inline constexpr int kNonPSItemTiling = 13;       // check box; 14 manual, 15 automatic with
inline constexpr int kNonPSItemManual = 14;       // the overlap in 16 (unit named in 17)
inline constexpr int kNonPSItemAutomatic = 15;
inline constexpr int kNonPSItemOverlap = 16;
inline constexpr int kNonPSItemUnitName = 17;
inline constexpr int kNonPSItemMarksCjk = 18;     // radios: the marks' style
inline constexpr int kNonPSItemMarksPlain = 19;
inline constexpr int kNonPSItemPreview = 22;      // the tiling and marks preview
inline constexpr int kNonPSItemOK = 30;
inline constexpr int kNonPSItemCancel = 31;

// What the page shows, as its controls hold it.
struct NonPSValues {
    bool reduceToFit = false;
    std::string scale;              // a factor shown in percent
    bool thumbnails = false;
    std::string thumbnailCount;
    int sides = 0;                  // 0 one-sided, 1 short edge (tumble), 2 long edge
    bool tiling = false;
    bool manualTiling = false;
    std::string overlap;            // in the publication's unit
    bool marks = false;
    bool marksOption = false;
    bool marksCjk = false;
    bool pageInfo = false;
};

// The page's values for `record`, lengths in `unit` (foundation/Units.h).
NonPSValues LoadNonPSValues(const PRINTREC& record, std::int16_t unit);
// Checks `values` and writes them into *record, left alone on a refusal: 0, or the item to
// select with *reason the alert's reason. The overlap of automatic tiling is at most half the
// smaller side of the paper (30240 twips while the paper is not known); thumbnails 1 to 1000 a
// sheet; the scale 5 % to 1600 %.
int StoreNonPSValues(const NonPSValues& values, const PRINTERCAPS& caps, std::int16_t unit,
                     PRINTREC* record, std::int16_t* reason);


struct TilingPreviewInput;
// The preview's picture of what the page's values would print: a page of `pageWidth` x
// `pageHeight` twips on the printer's paper (a Letter sheet while it is not known).
TilingPreviewInput NonPSPreviewInput(const NonPSValues& values, const PRINTREC& record,
                                     const PRINTERCAPS& caps, std::int16_t unit,
                                     std::int32_t pageWidth, std::int32_t pageHeight);

// Runs the page as a dialog of its own over *record for a page of that size: true when it
// closed with OK and the values were stored. The preview follows every change.
bool RunPrintNonPSOptionsPage(PRINTREC* record, const PRINTERCAPS& caps, std::int16_t unit,
                              std::int32_t pageWidth = 12240, std::int32_t pageHeight = 15840);
