// The Print dialog (template 101): the printer, the number of copies, all pages or a page-range
// text, both, even or odd pages, and reverse order. It works on a copy of the publication's
// print record and hands it back only when Print is pressed and every check has passed.
//
//   PrintDialogData data{.record = record, .firstPage = 1, .pageCount = 8};
//   if (RunPrintDialog(&data)) { SavePrintRecord(store, &settings, &data.record); ... }
#pragma once

#include "dialogs/PrintColorPage.h"
#include "dialogs/PrintDocumentPage.h"
#include "dialogs/PrintFeaturesPage.h"
#include "dialogs/PrintPaperPage.h"
#include "print/PrintRecord.h"
#include "store/services/PrintServices.h"

#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kPrintDialog = 101;

// Items of dialog 101.
inline constexpr int kPrintItemPrint = 1;
inline constexpr int kPrintItemCancel = 2;
inline constexpr int kPrintItemPrinter = 1033;     // the printer pop-up
inline constexpr int kPrintItemCopies = 1036;
inline constexpr int kPrintItemReverse = 1038;
inline constexpr int kPrintItemAllPages = 1040;    // radio pair with the ranges
inline constexpr int kPrintItemRanges = 1041;
inline constexpr int kPrintItemRangeText = 1042;
inline constexpr int kPrintItemOddEven = 1045;     // pop-up: both, even only, odd only
inline constexpr int kPrintItemPlaceholders = 1047;  // placed graphics print as boxes (a proof)
inline constexpr int kPrintItemSpreads = 1054;     // the document page's rows on the dialog
inline constexpr int kPrintItemPortrait = 1055;    // radio pair with landscape
inline constexpr int kPrintItemLandscape = 1056;
inline constexpr int kPrintItemDescription = 1057; // the printer description pop-up
inline constexpr int kPrintItemPSOptions = 6;      // the PostScript options page
inline constexpr int kPrintItemOptions = 7;        // the options page of other printers
inline constexpr int kPrintItemColor = kColorPageButton;   // the colour page
inline constexpr int kPrintItemCustomPaper = 9;    // the custom paper size, when it may have one
inline constexpr int kPrintItemPaper = kPaperPageButton;   // the paper page
inline constexpr int kPrintItemFeatures = kFeaturesPageButton;   // the features page

// Strings of the odd/even pop-up's entries, in its order.
inline constexpr std::uint32_t kPrintBothPagesString = 10178;
inline constexpr std::uint32_t kPrintEvenPagesString = 10179;
inline constexpr std::uint32_t kPrintOddPagesString = 10180;

// The alert of a refused entry in the dialog, and the reasons of CheckIntegerText.
inline constexpr std::int16_t kPrintEntryAlert = 8503;
inline constexpr std::int16_t kPrintReasonNotNumber = 109;
inline constexpr std::int16_t kPrintReasonOutOfRange = 102;
inline constexpr std::int16_t kPrintCopiesMax = 32000;

// 0 when `text` is one run of digits with blanks around it whose value is within
// minimum..maximum (an empty text counts as 0); kPrintReasonNotNumber for anything else than
// one such run; kPrintReasonOutOfRange outside the bounds.
std::int16_t CheckIntegerText(const char* text, std::uint16_t minimum, std::uint16_t maximum);
// The message an alert shows for a check's reason: 98, 99, 101 and 102 are 5206 (out of range),
// 100 and 103-109 are 5205 (not a number); others are themselves.
std::int16_t PrintDialogReason(std::int16_t reason);

// The unit the print pages show a length in: the inches of the fraction form show as decimal
// inches.
std::int16_t PrintShownUnit(std::int16_t unit);

// A refused entry of a print dialog or page: alert kPrintEntryAlert with the check's reason
// (PrintDialogReason), then the item focused with its whole text selected.
void RefusePrintEntry(HWND dialog, int item, std::int16_t reason);

// The controls of the print dialog and its pages: a button's check, an item's text (at most
// 255 bytes), a pop-up filled with `texts` and `selected` chosen, a pop-up's choice (0 for none).
bool PrintItemChecked(HWND dialog, int item);
void CheckPrintItem(HWND dialog, int item, bool on);
std::string PrintItemText(HWND dialog, int item);
void FillPrintPopup(HWND dialog, int item, const std::vector<std::string>& texts, int selected);
int PrintPopupSelection(HWND dialog, int item);

// 0 both, 1 even only, 2 odd only, from the record's job flags (both flags or neither: both).
int OddEvenChoice(std::uint16_t jobFlags);
std::uint16_t WithOddEvenChoice(std::uint16_t jobFlags, int choice);

// What the user set on the main page, as the controls hold it.
struct PrintMainValues {
    int printer = 0;            // index in the printer pop-up
    std::string copies;         // the copies text
    bool ranges = false;        // the ranges radio (else all pages)
    std::string rangeText;
    int oddEven = 0;            // OddEvenChoice
    bool reverse = false;
    bool placeholders = false;  // the record's kFilePlaceholders
};
// The values the dialog shows for `record`: the record's page ranges when valid for pages
// first .. first + count - 1, else "first-".
PrintMainValues MainValuesOf(const PRINTREC& record, std::int16_t firstPage, std::int16_t pageCount);
// Checks `values` and writes them into *record (left alone on a refusal). 0, or the item to
// focus with *reason the alert's reason (the range text: kPrintReasonOutOfRange; the copies:
// CheckIntegerText's reason).
int StoreMainValues(const PrintMainValues& values, std::int16_t firstPage, std::int16_t pageCount,
                    PRINTREC* record, std::int16_t* reason);

struct PrintDialogData {
    PRINTREC record{};
    std::int16_t firstPage = 1;
    std::int16_t pageCount = 1;
    std::vector<std::string> printers;  // the printer pop-up's texts
    // The printers behind them: a printer chosen in the pop-up that cannot be opened is
    // refused (alert 8513 with its code, device and port) and the one before is chosen again;
    // the dialog does not open over one. None: not checked.
    std::vector<PRINTERDEV> devices;
    int printer = 0;                    // in: the current one; out: the chosen one
    // Printing to a file (the PostScript options page): the file's path, the publication's
    // file name without folder or extension and the folder a bare name goes to.
    std::string outputFile;
    std::string fileBase;
    std::string fileFolder;
    // What the printer allows (its paper limits the tiles' overlap) and the publication's
    // measurement unit, for the options page.
    PRINTERCAPS caps{};
    std::int16_t measureUnit = 0;
    std::int32_t pageWidth = 12240, pageHeight = 15840;   // the publication's page (twips)
    // The screen sets of the record's printer description, for the colour page.
    std::vector<ScreenSetChoice> screenSets;
    // Its papers and input slots, for the paper page (the page's size comes from pageWidth
    // and pageHeight when it runs).
    PaperPageSetup paper;
    // The record's option selections (the features page, from the publication's feature list);
    // featuresChosen when the page closed with OK, so that they are stored.
    std::vector<FEATURESEL> features;
    bool featuresChosen = false;
    // The publication's page arrangement and whether a printer style is being edited, for
    // the spreads and orientation rows.
    DocumentSetup document;
};

// What the record's printer description tells the dialog's pages: its screen sets, papers
// and input slots and what it allows (custom paper sizes among them). False, with *data left
// alone, when the record names no description that can be read; *err its code.
bool DescribePrinter(const PRINTREC& record, PrintDialogData* data, lc::ErrCode* err = nullptr);

// Runs dialog 101 on `data`: true when Print was pressed and the values were stored. A printer
// that cannot be opened is named in alert 8513 and the dialog does not open.
bool RunPrintDialog(PrintDialogData* data);
