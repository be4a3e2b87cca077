// The document page of the Print dialog (pane 103 of the control-state table, shown on the
// dialog itself): the rows that carry the job's page choices (rows 3-16 of the table: the
// program's copies, reverse order, all pages or ranges, spreads, odd or even pages, the
// options pages' job flags and the orientation), how they load from and store into the print
// record, the spreads' own orientation and the first page a job prints.
//
//   ControlStates states;  // loaded from the resource library
//   LoadDocumentRows(record, setup, &states);
//   states.SetValue(kDocRowSpreads, 1); SpreadsChanged(setup, &states);
//   StoreDocumentRows(states, &record);
#pragma once

#include "print/ControlStates.h"
#include "print/PrintRecord.h"

#include <cstdint>

inline constexpr std::int16_t kDocumentPane = 103;

// The page's rows of the control-state table.
inline constexpr int kDocRowDescription = 1;
inline constexpr int kDocRowPrinter = 2;
inline constexpr int kDocRowProgramCopies = 3;   // job flags 0x0080
inline constexpr int kDocRowReverse = 4;         // job flags 0x0100
inline constexpr int kDocRowAllPages = 6;        // job flags 0x0002; row 7 its negation
inline constexpr int kDocRowRanges = 7;
inline constexpr int kDocRowRangeText = 8;
inline constexpr int kDocRowSpreads = 9;         // file flags 0x0200
inline constexpr int kDocRowOddEven = 10;        // 0 both, 1 even only, 2 odd only
inline constexpr int kDocRowFile80 = 11;         // file flags 0x0080
inline constexpr int kDocRowJob800 = 12;         // job flags 0x0800
inline constexpr int kDocRowBookList = 13;       // job flags 0x0200
inline constexpr int kDocRowBookListShared = 14; // job flags 0x0400, inverted
inline constexpr int kDocRowPortrait = 15;       // job flags 0x8000 clear
inline constexpr int kDocRowLandscape = 16;      // job flags 0x8000 set

// What the rows depend on besides the record.
struct DocumentSetup {
    bool editingStyle = false;       // the dialog edits a printer style
    bool bookListed = false;         // the publication has a book list
    bool usedAsPostScript = true;
    bool doubleSided = false;
    bool portrait = true;            // the publication's own orientation
    // The spread: left edge of the left page to the right edge of the right page (a
    // single-sided publication: twice the page), and the page's height (twips).
    std::int32_t spreadWidth = 24480;
    std::int32_t spreadHeight = 15840;
};

// Rows 3-16 (but 5) from `record`, each marked pending; spreads disabled (and off) while
// thumbnails or tiling are on, for a single-sided publication unless a style is edited, and
// for PostScript to an EPS file a page (file mode 2).
void LoadDocumentRows(const PRINTREC& record, const DocumentSetup& setup, ControlStates* states);
// The rows into `record`'s job and file flags (row 10 leaves one of the odd and even flags); a
// disabled spreads or book-list row leaves its bit alone. The range text and the copies are
// the dialog's (StoreMainValues).
void StoreDocumentRows(const ControlStates& states, PRINTREC* record);

// A spread at most as wide as it is high prints portrait.
bool SpreadIsPortrait(std::int32_t width, std::int32_t height);
// The user turned spreads (row 9) on or off: the orientation rows follow the spread (on) or
// the publication (off).
void SpreadsChanged(const DocumentSetup& setup, ControlStates* states);
// The portrait (row 15) or landscape (row 16) radio chosen: the other turns off.
void OrientationChosen(bool landscape, ControlStates* states);

// The page a job starts on: with reverse order the last page of the selection, else its
// first; all pages are first .. first + count - 1. A range text that cannot be read counts
// as all pages.
std::int16_t FirstPageToPrint(bool allPages, const char* rangeText, bool reverse, std::int16_t first,
                              std::int16_t count);
