/*
 * Runs the Print dialog on a private copy of the caller's data and gives the copy back when Print
 * is accepted. RunPrintDialog puts the copy in a PrintDialogWork that the dialog procedure reaches
 * through the window's user data. Two sets of values meet in the record: the main values, read as
 * text and checks and validated by StoreMainValues, and the document rows, kept in a control-state
 * table and moved by the Push, Reload and Store helpers. Before a sub-page opens the rows go into
 * the record, and afterwards they are loaded from it again, because the pages edit that same
 * record. The small control and number helpers at the top have external linkage, so other print
 * pages can call them too.
 */
#include "dialogs/PrintDialog.h"
#include "dialogs/CustomPaperDialog.h"

#include "dialogs/PrintNonPSOptions.h"
#include "dialogs/PrintPSOptions.h"
#include "print/PrintPages.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "print/ControlStates.h"
#include "print/PPDCatalogue.h"
#include "print/PPDParser.h"
#include "print/PrintOptions.h"
#include "print/PrintDevice.h"
#include "view/TargetDevice.h"
#include "print/PageRanges.h"

#include "foundation/ResourceStrings.h"
#include "foundation/Units.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

// Parses by hand so that a malformed text and a number outside the bounds give different reasons.
// Blanks here are spaces; a tab, a sign or a second run of digits ("1 2") ends the parse early and
// counts as not a number.
std::int16_t CheckIntegerText(const char* text, std::uint16_t minimum, std::uint16_t maximum)
{
    if (!text)
        return kPrintReasonNotNumber;
    const char* at = text;
    while (*at == ' ')
        ++at;
    std::uint32_t value = 0;
    bool overflow = false;
    while (*at >= '0' && *at <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(*at - '0');
        // The flag stays set once raised. The value is at most 65535 before a step, so it reaches
        // at most 655359 after it and is caught long before 32 bits could wrap; a longer run of
        // digits may wrap later without harm to the result.
        overflow = overflow || value > 0xFFFF;
        ++at;
    }
    while (*at == ' ')
        ++at;
    // Syntax is judged before size, so "99999x" is reported as not a number and "99999" as out of
    // range.
    if (*at != '\0')
        return kPrintReasonNotNumber;
    // An empty text arrives here as 0: with a minimum of 1, as for the copies, it is refused as
    // out of range.
    if (overflow || value < minimum || value > maximum)
        return kPrintReasonOutOfRange;
    return 0;
}

std::int16_t PrintDialogReason(std::int16_t reason)
{
    switch (reason) {
    case 98: case 99: case 101: case 102: return 5206;
    case 100: return 5205;
    default: return reason >= 103 && reason <= 109 ? std::int16_t{5205} : reason;
    }
}

void RefusePrintEntry(HWND dialog, int item, std::int16_t reason)
{
    // The alert comes before the focus change, so the item has the focus and its text is selected
    // when the user returns to the dialog and can type over it.
    ErrorAlert(dialog, kPrintEntryAlert, PrintDialogReason(reason));
    SetFocus(GetDlgItem(dialog, item));
    SendDlgItemMessageA(dialog, item, EM_SETSEL, 0, -1);
}

std::int16_t PrintShownUnit(std::int16_t unit)
{
    return unit == lc::kUnitInches ? lc::kUnitInchesDecimal : unit;
}

// The result doubles as the position in the odd/even pop-up, so it must keep the order in which
// ShowMainValues adds the entries.
int OddEvenChoice(std::uint16_t jobFlags)
{
    const bool odd = (jobFlags & kJobOddPages) != 0;
    const bool even = (jobFlags & kJobEvenPages) != 0;
    if (odd == even)
        return 0;
    return even ? 1 : 2;
}

std::uint16_t WithOddEvenChoice(std::uint16_t jobFlags, int choice)
{
    // Starts from both flags and takes away the one not wanted: choice 1 (even) clears the odd
    // flag, choice 2 clears the even flag. Any other choice keeps both, so a record that had
    // neither flag comes out with both set, which OddEvenChoice reads the same way.
    std::uint16_t flags = jobFlags | kJobOddPages | kJobEvenPages;
    if (choice == 1)
        flags &= static_cast<std::uint16_t>(~kJobOddPages);
    else if (choice == 2)
        flags &= static_cast<std::uint16_t>(~kJobEvenPages);
    return flags;
}

// Leaves the printer index at its default, since the record doesn't hold it; ShowMainValues takes
// it from the dialog's data.
PrintMainValues MainValuesOf(const PRINTREC& record, std::int16_t firstPage, std::int16_t pageCount)
{
    PrintMainValues values;
    const std::int16_t copies = record.copies;
    // A count of zero or less in the record shows as 1, the smallest count StoreMainValues
    // accepts.
    values.copies = std::to_string(copies < 1 ? 1 : copies);
    values.ranges = (record.jobFlags & kJobAllPages) == 0;
    // One byte longer than the field: a text that fills the field to its last byte has no
    // terminator there, and the zeroed extra byte ends it.
    char ranges[sizeof record.pageRanges + 1] = {};
    std::memcpy(ranges, record.pageRanges, sizeof record.pageRanges);
    // Only a syntax result drops the record's text. Any other result keeps it, the same test
    // StoreMainValues applies to what the user types.
    if (CheckPageRanges(ranges, firstPage, pageCount) != kPageRangeSyntax) {
        values.rangeText = ranges;
    } else {
        // With a first page of 3 the field shows "3-".
        values.rangeText = std::to_string(firstPage) + "-";
    }
    values.oddEven = OddEvenChoice(record.jobFlags);
    values.reverse = (record.jobFlags & kJobReverse) != 0;
    values.placeholders = (record.fileFlags & kFilePlaceholders) != 0;
    return values;
}

// All checks come before the first write, which is what keeps the record whole on a refusal. If
// both entries are bad, the range text is the one reported, as it is checked first.
int StoreMainValues(const PrintMainValues& values, std::int16_t firstPage, std::int16_t pageCount,
                    PRINTREC* record, std::int16_t* reason)
{
    // The range text counts only while ranges are chosen; with all pages chosen a bad text is
    // neither refused nor stored. The length is tested first, so a text too long for the record is
    // refused however well formed it is.
    if (values.ranges && (values.rangeText.size() > static_cast<std::size_t>(kPageRangeMaxLength) ||
                          CheckPageRanges(values.rangeText.c_str(), firstPage, pageCount) ==
                              kPageRangeSyntax)) {
        *reason = kPrintReasonOutOfRange;
        return kPrintItemRangeText;
    }
    // The copies are checked whichever pages are chosen.
    if (const std::int16_t err = CheckIntegerText(values.copies.c_str(), 1, kPrintCopiesMax)) {
        *reason = err;
        return kPrintItemCopies;
    }
    // Built from the record's present flags, so job flags that the main values don't cover pass
    // through unchanged.
    std::uint16_t flags = WithOddEvenChoice(record->jobFlags, values.oddEven);
    flags = values.ranges ? static_cast<std::uint16_t>(flags & ~kJobAllPages)
                          : static_cast<std::uint16_t>(flags | kJobAllPages);
    flags = values.reverse ? static_cast<std::uint16_t>(flags | kJobReverse)
                           : static_cast<std::uint16_t>(flags & ~kJobReverse);
    record->jobFlags = flags;
    record->fileFlags = values.placeholders
                            ? static_cast<std::uint16_t>(record->fileFlags | kFilePlaceholders)
                            : static_cast<std::uint16_t>(record->fileFlags & ~kFilePlaceholders);
    // With all pages chosen the record keeps its earlier range text, which the dialog can show
    // again next time.
    if (values.ranges)
        SetRecordText(record->pageRanges, values.rangeText.c_str());
    // The check above has bounded the value to 1..32000, so it fits 16 bits, and atoi skips the
    // leading spaces the check allows.
    record->copies = static_cast<std::int16_t>(std::atoi(values.copies.c_str()));
    return 0;
}

bool PrintItemChecked(HWND dialog, int item)
{
    // A button in the indeterminate state counts as not checked.
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}

void CheckPrintItem(HWND dialog, int item, bool on)
{
    CheckDlgButton(dialog, item, on ? BST_CHECKED : BST_UNCHECKED);
}

std::string PrintItemText(HWND dialog, int item)
{
    // Zeroed first, so an item whose text can't be read gives an empty string. A text longer than
    // the buffer is cut to 255 bytes.
    char text[256] = {};
    GetDlgItemTextA(dialog, item, text, static_cast<int>(sizeof text));
    return text;
}

// Callers use positions in the pop-up as indexes into their own lists, so the control must keep
// the order of insertion; a sorting style on it would break that link.
void FillPrintPopup(HWND dialog, int item, const std::vector<std::string>& texts, int selected)
{
    SendDlgItemMessageA(dialog, item, CB_RESETCONTENT, 0, 0);
    for (const std::string& text : texts)
        SendDlgItemMessageA(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A selection of -1 is allowed and leaves the pop-up with nothing chosen, as when
    // ShowDescriptions finds no current description.
    SendDlgItemMessageA(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

int PrintPopupSelection(HWND dialog, int item)
{
    // CB_GETCURSEL answers CB_ERR (-1) when nothing is chosen. That becomes 0, so a caller can't
    // tell an empty choice from the first entry.
    const LRESULT at = SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : static_cast<int>(at);
}

bool DescribePrinter(const PRINTREC& record, PrintDialogData* data, lc::ErrCode* err)
{
    const std::uint8_t* base = nullptr;
    // A record without a description name is refused here and the cache isn't asked.
    lc::ErrCode code = record.ppdName[0] == '\0' ? lc::kErrRefused : GetRecordPPD(record.ppdName, &base);
    PPDView ppd{};
    if (code == lc::kNoErr) {
        code = GetCachedPPDView(&ppd);
        if (code == lc::kNoErr) {
            // The data is first written here, once the view has been had; every earlier failure
            // leaves it as it was.
            data->screenSets = ListScreenSets(ppd);
            data->paper.papers = ListPaperSizes(ppd);
            data->paper.sources = ListPaperPageChoices(ppd, kPPDListInputSlot);
            // The caps alone are wanted: the record the dialog shows is left as it is.
            PRINTREC scratch = record;
            lc::IgnoreCode(ApplyPPDDefaults(ppd, {}, &scratch, &data->caps),
                           "a description without paper leaves the caps as far as they came");
        }
        // Pairs with the successful GetRecordPPD, so it runs even when the view could not be had.
        UnlockCachedPPD();
    }
    if (err)
        *err = code;
    return code == lc::kNoErr;
}

namespace {

// The dialog's own state beside the data it edits: the document page's rows.
struct PrintDialogWork {
    // Points to the copy made in RunPrintDialog, not to the caller's data.
    PrintDialogData* data = nullptr;
    // The document rows' values and enabled state between messages; the controls are refreshed
    // from it.
    ControlStates states;
    // While this is false the helpers for the document rows return at once, and the rest of the
    // dialog works without them.
    bool rows = false;          // the control-state table loaded
    // -1 when the record names no description or the catalogue is empty.
    int description = -1;       // the catalogue position the description pop-up shows
};

// The dialog's item of each document row it shows (the table names pane 103's items).
struct DocumentItem {
    int row;
    int item;
};
// Read in both directions, by row and by item. A row added here is also picked up by
// StoreDocumentControls, which reads it as a check box unless it is the odd/even pop-up or the
// range text.
constexpr DocumentItem kDocumentItems[] = {
    {kDocRowReverse, kPrintItemReverse},     {kDocRowAllPages, kPrintItemAllPages},
    {kDocRowRanges, kPrintItemRanges},       {kDocRowRangeText, kPrintItemRangeText},
    {kDocRowSpreads, kPrintItemSpreads},     {kDocRowOddEven, kPrintItemOddEven},
    {kDocRowPortrait, kPrintItemPortrait},   {kDocRowLandscape, kPrintItemLandscape},
};

int DocumentItemOf(int row)
{
    for (const DocumentItem& at : kDocumentItems)
        if (at.row == row)
            return at.item;
    // No listed control has item 0, so PushDocumentRows takes it as a row that the dialog doesn't
    // show.
    return 0;
}

int DocumentRowOf(int item)
{
    for (const DocumentItem& at : kDocumentItems)
        if (at.item == item)
            return at.row;
    // Also the dialog procedure's test for whether a command belongs to a document row.
    return -1;
}

// The pending rows onto their controls: enabled, and the value of buttons and the pop-up.
void PushDocumentRows(HWND dialog, PrintDialogWork& work)
{
    // Setting a check or a pop-up selection by message sends no click or selection-change
    // notification back to the dialog, so pushing doesn't lead into DocumentControlChanged again.
    work.states.Push([dialog](int row, const ControlRow& state) {
        const int item = DocumentItemOf(row);
        HWND control = item != 0 ? GetDlgItem(dialog, item) : HWND{};
        if (!control)
            return;
        EnableWindow(control, (state.flags & kRowEnabled) != 0);
        // Kind 2 is set as a pop-up position and kinds 0, 1 and 3 as checks. A row of another kind
        // is only enabled or disabled, and its contents stay as they are.
        if (state.kind == 2)
            SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(state.value), 0);
        else if (state.kind == 0 || state.kind == 1 || state.kind == 3)
            CheckPrintItem(dialog, item, state.value != 0);
    });
}

// The rows again from the dialog's record (a page may have changed what they depend on),
// the controls' choices kept where the rows still allow them. Spreads that a page's choice
// (thumbnails, tiling, one EPS file a page) now excludes give the publication its own
// orientation back.
void ReloadDocumentRows(HWND dialog, PrintDialogWork& work)
{
    if (!work.rows)
        return;
    // Read before the load below, which sets the rows anew from the record; afterwards the earlier
    // choice could no longer be compared.
    const bool spreads = work.states.Value(kDocRowSpreads) != 0;
    LoadDocumentRows(work.data->record, work.data->document, &work.states);
    // Applies when spreads were on and their row is now disabled. OrientationChosen takes true for
    // landscape, hence the negated portrait flag.
    if (spreads && !work.states.Enabled(kDocRowSpreads))
        OrientationChosen(!work.data->document.portrait, &work.states);
    PushDocumentRows(dialog, work);
}

// The document rows as the controls hold them, into the dialog's record, so that the pages
// opened from here and the job see them.
void StoreDocumentControls(HWND dialog, PrintDialogWork& work, PRINTREC* record)
{
    if (!work.rows)
        return;
    for (const DocumentItem& at : kDocumentItems) {
        // A disabled row keeps the value the table has for it instead of what its greyed control
        // shows. The range text is left to StoreMainValues, which checks it first.
        if (!work.states.Enabled(at.row) || at.row == kDocRowRangeText)
            continue;
        const std::int16_t value = static_cast<std::int16_t>(
            at.row == kDocRowOddEven ? PrintPopupSelection(dialog, at.item) : PrintItemChecked(dialog, at.item));
        work.states.Load(at.row, value);
    }
    // The two page radios are one choice, read from the ranges radio as the main values are:
    // a ranges radio checked without its partner cleared (set by a driver) prints the ranges.
    if (work.states.Enabled(kDocRowRanges))
        work.states.Load(kDocRowAllPages, static_cast<std::int16_t>(work.states.Value(kDocRowRanges) == 0));
    StoreDocumentRows(work.states, record);
}

void ShowMainValues(HWND dialog, const PrintDialogData& data)
{
    const PrintMainValues values = MainValuesOf(data.record, data.firstPage, data.pageCount);
    FillPrintPopup(dialog, kPrintItemPrinter, data.printers, data.printer);
    std::vector<std::string> oddEven;
    // The order both, even, odd must match the numbers 0, 1, 2 of OddEvenChoice.
    for (const std::uint32_t id : {kPrintBothPagesString, kPrintEvenPagesString, kPrintOddPagesString}) {
        char text[64] = {};
        static_cast<void>(lc::GetResString(0, id, text, sizeof text));
        // An entry is added whatever GetResString answered, so the positions of the others don't
        // shift.
        oddEven.emplace_back(text);
    }
    FillPrintPopup(dialog, kPrintItemOddEven, oddEven, values.oddEven);
    SetDlgItemTextA(dialog, kPrintItemCopies, values.copies.c_str());
    SetDlgItemTextA(dialog, kPrintItemRangeText, values.rangeText.c_str());
    // Set outright after the range text. CheckRadioButton clears the items from the first id to
    // the second, so the two radios need neighbouring ids with no other button between them.
    CheckRadioButton(dialog, kPrintItemAllPages, kPrintItemRanges,
                     values.ranges ? kPrintItemRanges : kPrintItemAllPages);
    CheckDlgButton(dialog, kPrintItemReverse, values.reverse ? BST_CHECKED : BST_UNCHECKED);
    CheckPrintItem(dialog, kPrintItemPlaceholders, values.placeholders);
}

// Takes the controls as they stand, with no checks: the texts may be malformed until
// StoreMainValues has accepted them.
PrintMainValues ReadMainValues(HWND dialog)
{
    PrintMainValues values;
    values.printer = PrintPopupSelection(dialog, kPrintItemPrinter);
    values.copies = PrintItemText(dialog, kPrintItemCopies);
    // The ranges radio decides: the range text is what the user typed for it.
    values.ranges = IsDlgButtonChecked(dialog, kPrintItemRanges) == BST_CHECKED;
    values.rangeText = PrintItemText(dialog, kPrintItemRangeText);
    values.oddEven = PrintPopupSelection(dialog, kPrintItemOddEven);
    values.reverse = IsDlgButtonChecked(dialog, kPrintItemReverse) == BST_CHECKED;
    values.placeholders = PrintItemChecked(dialog, kPrintItemPlaceholders);
    return values;
}

// The page works on the dialog's copy of the record; only Print hands it back.
void RunPSOptionsPage(HWND dialog, PrintDialogData* data)
{
    // A scratch record that holds the main values as now shown, used to work out the page count
    // and first page for the options page. The page itself gets the dialog's record, so entries
    // not yet confirmed don't slip into it.
    PRINTREC main = data->record;
    std::int16_t reason = 0;
    // A refused entry raises no alert here. The figures then come from the dialog's record, and
    // the user hears of the entry when pressing Print.
    if (StoreMainValues(ReadMainValues(dialog), data->firstPage, data->pageCount, &main, &reason) != 0)
        main = data->record;
    PrintPSOptionsData page;
    page.record = data->record;
    page.fileName = data->outputFile;
    page.fileBase = data->fileBase;
    page.folder = data->fileFolder;
    // The count is held to 32767 because the field has 16 bits: 40000 pages would be passed as
    // 32767 instead of turning negative.
    page.pagesInRange = static_cast<std::int16_t>(
        std::min<std::int32_t>(CountPagesToPrint(main, data->firstPage, data->pageCount), 0x7FFF));
    // One file a page is named after the page the job starts on.
    char ranges[sizeof main.pageRanges + 1] = {};
    std::memcpy(ranges, main.pageRanges, sizeof main.pageRanges);
    page.firstPage = FirstPageToPrint((main.jobFlags & kJobAllPages) != 0, ranges,
                                      (main.jobFlags & kJobReverse) != 0, data->firstPage, data->pageCount);
    // On a page that isn't confirmed, the record and the file name both stay as they were.
    if (!RunPrintPSOptionsPage(&page))
        return;
    data->record = page.record;
    data->outputFile = page.fileName;
}

// Printer `index` of the data opens (one not listed with its device is not checked); else
// alert 8513 names its device and port with the device's code.
bool PrinterOpens(HWND owner, const PrintDialogData& data, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= data.devices.size())
        return true;
    const PRINTERDEV& device = data.devices[static_cast<std::size_t>(index)];
    const lc::ErrCode err = OpenPrintDevice(device);
    // Opening is only a trial, so the device is closed whether or not it opened.
    ClosePrintDevice();
    if (err == lc::kNoErr)
        return true;
    ErrorAlert(owner, kAlertNoTargetDevice, static_cast<std::int16_t>(err), {device.device, device.port});
    return false;
}

// The printer chosen in the pop-up must open; else the alert names it and the one before stays.
void ChoosePrinter(HWND dialog, PrintDialogData* data)
{
    const int chosen = PrintPopupSelection(dialog, kPrintItemPrinter);
    if (!PrinterOpens(dialog, *data, chosen)) {
        // The data still holds the earlier index, so the pop-up can be set back from it. The
        // message sends no CBN_SELCHANGE, so the earlier printer isn't tried again.
        SendDlgItemMessageA(dialog, kPrintItemPrinter, CB_SETCURSEL, static_cast<WPARAM>(data->printer), 0);
        return;
    }
    data->printer = chosen;
}

// The page lists the options of the record's description; without one that can be read it
// shows that there are none.
void RunFeaturesPage(PrintDialogData* data)
{
    PrintFeaturesPageData page;
    page.features = data->features;
    // The length is limited to the field, since a name that fills it has no terminator.
    const std::string name(data->record.ppdName, strnlen(data->record.ppdName, sizeof data->record.ppdName));
    page.title = name;
    page.catalogued = name.empty() ? -1 : FindPPDByNickName(name.c_str());
    const std::uint8_t* base = nullptr;
    // Remembers whether the lock was taken, because the page runs without a description too and
    // the unlock below must match.
    const bool locked = !name.empty() && GetRecordPPD(name.c_str(), &base) == lc::kNoErr;
    if (locked && GetCachedPPDView(&page.ppd) != lc::kNoErr)
        page.ppd = {};
    // Runs with the description still locked, since the page is given a view of it; unlocking
    // before the page returns would leave that view without its hold on the cache.
    const bool chosen = RunPrintFeaturesPage(&page);
    if (locked)
        UnlockCachedPPD();
    if (!chosen)
        return;
    // The page edited its own copy of the selections, and the dialog's list is replaced only when
    // the page was confirmed.
    data->features = std::move(page.features);
    data->featuresChosen = true;
}

// The papers the record's description forbids with the options chosen for it.
std::vector<std::string> ForbiddenPapersOf(const PrintDialogData& data)
{
    const std::uint8_t* base = nullptr;
    if (data.record.ppdName[0] == '\0' || GetRecordPPD(data.record.ppdName, &base) != lc::kNoErr)
        return {};
    PPDView ppd{};
    std::vector<std::string> forbidden;
    // A failed view gives an empty list, so no paper is marked as forbidden, but the lock is still
    // released below.
    if (GetCachedPPDView(&ppd) == lc::kNoErr)
        forbidden = ForbiddenPageSizes(ppd, data.features);
    UnlockCachedPPD();
    return forbidden;
}

// One of the pages the dialog's buttons open, over the dialog's record.
void RunPage(HWND dialog, PrintDialogData* data, int item)
{
    if (item == kPrintItemPSOptions) {
        RunPSOptionsPage(dialog, data);
    } else if (item == kPrintItemOptions) {
        // The result isn't needed: the page gets a pointer to the dialog's record, and the caller
        // reloads the document rows whatever happened.
        static_cast<void>(RunPrintNonPSOptionsPage(&data->record, data->caps, data->measureUnit,
                                                   data->pageWidth, data->pageHeight));
    } else if (item == kPrintItemColor) {
        // Every job of this build is PostScript (RunPrintJob refuses other printers).
        PrintColorPageData page{&data->record, data->screenSets, data->caps.capFlags, true};
        static_cast<void>(RunPrintColorPage(&page));
    } else if (item == kPrintItemPaper) {
        // A copy, so the page's size, caps and forbidden papers are filled in afresh at each
        // opening and follow a description or option changed in between.
        PaperPageSetup setup = data->paper;
        setup.capFlags = data->caps.capFlags;
        setup.pageWidth = data->pageWidth;
        setup.pageHeight = data->pageHeight;
        setup.spreadWidth = data->document.spreadWidth;
        setup.forbidden = ForbiddenPapersOf(*data);
        static_cast<void>(RunPrintPaperPage(&data->record, &data->caps, setup, data->measureUnit));
    } else if (item == kPrintItemFeatures) {
        RunFeaturesPage(data);
    } else if (item == kPrintItemCustomPaper) {
        // A custom size set here is the paper the job asks for.
        if (RunCustomPaperDialog(&data->record, data->caps, data->measureUnit))
            data->record.colorFlags = static_cast<std::uint16_t>(data->record.colorFlags | kColorCustomPaper);
    }
}

// The description chosen in the pop-up must be readable; else the alert names its file and
// the one before stays. A new description brings its defaults, its papers and screen sets, and
// the features page starts again from them.
void ChooseDescription(HWND dialog, PrintDialogWork& work)
{
    PrintDialogData* data = work.data;
    const int chosen = PrintPopupSelection(dialog, kPrintItemDescription);
    const PPDCATENTRY* entry = GetPPDEntry(chosen);
    // Choosing the entry already shown does nothing, which keeps the option selections; going on
    // would clear them.
    if (chosen == work.description || !entry)
        return;
    // Everything is tried on separate copies first, and the dialog's data changes only after the
    // last step that can fail.
    PRINTREC trial = data->record;
    SetRecordText(trial.ppdName, entry->nickName);
    trial.fileFlags = static_cast<std::uint16_t>(trial.fileFlags & ~kFileOptionsRead);
    PrintDialogData described;
    described.caps = data->caps;
    lc::ErrCode err = lc::kNoErr;
    // Fills the lists and caps but applies the defaults to a scratch record of its own. That is
    // why the description is fetched a second time below, to put the defaults into the trial
    // record.
    if (DescribePrinter(trial, &described, &err)) {
        const std::uint8_t* base = nullptr;
        PPDView ppd{};
        err = GetRecordPPD(trial.ppdName, &base);
        if (err == lc::kNoErr) {
            err = GetCachedPPDView(&ppd);
            // Thrown away after the call; the caps taken over further down are those
            // DescribePrinter filled.
            PRINTERCAPS caps = data->caps;
            if (err == lc::kNoErr)
                err = ApplyPPDDefaults(ppd, {}, &trial, &caps);
            UnlockCachedPPD();
        }
    }
    if (err != lc::kNoErr) {
        ErrorAlert(dialog, kAlertPPDFatal, static_cast<std::int16_t>(err), {entry->fileName});
        SendDlgItemMessageA(dialog, kPrintItemDescription, CB_SETCURSEL,
                            static_cast<WPARAM>(std::max(work.description, 0)), 0);
        return;
    }
    // Comes after the defaults, so the document rows the user has set win over them, and before
    // the trial replaces the dialog's record, so they aren't lost with the old one.
    StoreDocumentControls(dialog, work, &trial);
    data->record = trial;
    data->caps = described.caps;
    data->screenSets = std::move(described.screenSets);
    data->paper.papers = std::move(described.paper.papers);
    data->paper.sources = std::move(described.paper.sources);
    // The selections were made for the previous description's options. The flag set next makes the
    // caller store the empty list in their place.
    data->features.clear();
    data->featuresChosen = true;
    work.description = chosen;
    EnableWindow(GetDlgItem(dialog, kPrintItemCustomPaper), (data->caps.capFlags & kCapCustomPage) != 0);
    // Last, because the rows are loaded from the record and must see the new one.
    ReloadDocumentRows(dialog, work);
}

void ShowDescriptions(HWND dialog, PrintDialogWork& work)
{
    std::vector<std::string> names;
    // A negative answer means no catalogue: the list stays empty and the pop-up is disabled. Names
    // are added in catalogue order, since ChooseDescription passes the chosen position straight to
    // GetPPDEntry.
    if (EnsurePPDCatalogue(false) >= 0)
        for (int i = 0; i < PPDCatalogueCount(); ++i)
            names.emplace_back(GetPPDEntry(i)->nickName);
    const PRINTREC& record = work.data->record;
    const std::string name(record.ppdName, strnlen(record.ppdName, sizeof record.ppdName));
    work.description = names.empty() || name.empty() ? -1 : FindPPDByNickName(name.c_str());
    FillPrintPopup(dialog, kPrintItemDescription, names, work.description);
    EnableWindow(GetDlgItem(dialog, kPrintItemDescription), !names.empty());
}

// A document row's control changed: its row follows, a radio's partner and the orientation
// of spreads with it.
void DocumentControlChanged(HWND dialog, PrintDialogWork& work, int item)
{
    const int row = DocumentRowOf(item);
    // The range text isn't a check or a pop-up, so it has no value to read here; typing in it is
    // reported as a change of the ranges radio instead.
    if (!work.rows || row < 0 || row == kDocRowRangeText)
        return;
    const std::int16_t value = static_cast<std::int16_t>(
        row == kDocRowOddEven ? PrintPopupSelection(dialog, item) : PrintItemChecked(dialog, item));
    ControlStates& states = work.states;
    if (row == kDocRowPortrait || row == kDocRowLandscape) {
        // Turns either radio into one answer, true for landscape: Landscape checked gives true,
        // Portrait checked gives false and Portrait unchecked gives true.
        OrientationChosen(row == kDocRowLandscape ? value != 0 : value == 0, &states);
    } else if (row == kDocRowAllPages || row == kDocRowRanges) {
        // The partner takes the opposite value: with Ranges checked (1), All pages becomes 0.
        states.SetValue(row == kDocRowAllPages ? kDocRowRanges : kDocRowAllPages, static_cast<std::int16_t>(!value));
        states.SetValue(row, value);
    } else {
        states.SetValue(row, value);
        if (row == kDocRowSpreads)
            SpreadsChanged(work.data->document, &states);
    }
    PushDocumentRows(dialog, work);
}

INT_PTR PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so the commands
    // below test it before use.
    auto* work = reinterpret_cast<PrintDialogWork*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    PrintDialogData* data = work ? work->data : nullptr;
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before any control is filled, because filling them can already send notifications
        // to this procedure. The rows flag is still false then, so those can't touch the document
        // rows.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        auto* opened = reinterpret_cast<PrintDialogWork*>(lParam);
        ShowMainValues(dialog, *opened->data);
        ShowDescriptions(dialog, *opened);
        EnableWindow(GetDlgItem(dialog, kPrintItemCustomPaper),
                     (opened->data->caps.capFlags & kCapCustomPage) != 0);
        // A failed load doesn't stop the dialog; it opens without live document rows.
        opened->rows = opened->states.Load() == lc::kNoErr;
        ReloadDocumentRows(dialog, *opened);
        return TRUE;
    }
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        // Item 2 is IDCANCEL, so Esc and the window's close box also end up here. The copy is
        // dropped with whatever the sub-pages changed in it.
        if (item == kPrintItemCancel) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        // The focus test tells typing from text set by the program: ShowMainValues also raises
        // EN_CHANGE when it fills the field, and that must not switch an all-pages job to ranges.
        if (item == kPrintItemRangeText && HIWORD(wParam) == EN_CHANGE &&
            GetFocus() == GetDlgItem(dialog, kPrintItemRangeText)) {
            // Typing a range chooses the ranges.
            CheckRadioButton(dialog, kPrintItemAllPages, kPrintItemRanges, kPrintItemRanges);
            if (work)
                DocumentControlChanged(dialog, *work, kPrintItemRanges);
            return TRUE;
        }
        if (!work)
            return FALSE;
        if (item == kPrintItemPrinter && HIWORD(wParam) == CBN_SELCHANGE) {
            ChoosePrinter(dialog, data);
            return TRUE;
        }
        if (item == kPrintItemDescription) {
            if (HIWORD(wParam) == CBN_SELCHANGE)
                ChooseDescription(dialog, *work);
            return TRUE;
        }
        if (DocumentRowOf(item) >= 0 && item != kPrintItemRangeText) {
            // The pop-up also reports opening, closing and focus; only a new selection counts.
            // Check boxes and radios pass on whatever they report, as their state is read again
            // from the control.
            if (item != kPrintItemOddEven || HIWORD(wParam) == CBN_SELCHANGE)
                DocumentControlChanged(dialog, *work, item);
            return TRUE;
        }
        const bool page = item == kPrintItemPSOptions || item == kPrintItemOptions ||
                          item == kPrintItemColor || item == kPrintItemPaper ||
                          item == kPrintItemFeatures || item == kPrintItemCustomPaper;
        if (page) {
            // The pages share the dialog's record: they see the document rows as shown and
            // the rows follow what they changed.
            StoreDocumentControls(dialog, *work, &data->record);
            RunPage(dialog, data, item);
            ReloadDocumentRows(dialog, *work);
            return TRUE;
        }
        if (item != kPrintItemPrint)
            return FALSE;
        const PrintMainValues values = ReadMainValues(dialog);
        // Another copy, so a refused entry leaves the dialog's record as it was and the dialog
        // open for a correction.
        PRINTREC record = data->record;
        std::int16_t reason = 0;
        if (const int refused = StoreMainValues(values, data->firstPage, data->pageCount, &record,
                                                &reason)) {
            RefusePrintEntry(dialog, refused, reason);
            return TRUE;
        }
        // Runs after the main values, so for what both hold, such as the choice of pages, an
        // enabled document row has the last word.
        StoreDocumentControls(dialog, *work, &record);
        data->record = record;
        data->printer = values.printer;
        EndDialog(dialog, 1);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

bool RunPrintDialog(PrintDialogData* data)
{
    if (!data)
        return false;
    // The dialog opens only over a printer that opens.
    if (!PrinterOpens(0, *data, data->printer))
        return false;
    // The sub-pages write into this copy while the dialog is open, so cancelling after using them
    // still leaves the caller's data unchanged.
    PrintDialogData copy = *data;
    PrintDialogWork work;
    work.data = &copy;
    // Only the 1 given by Print counts; Cancel's 0 and any other result leave the caller's data
    // alone.
    if (RunTemplateDialog(kPrintDialog, &PrintDialogProc, &work) != 1)
        return false;
    *data = std::move(copy);
    return true;
}
