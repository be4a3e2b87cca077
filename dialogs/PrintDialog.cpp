#include "dialogs/PrintDialog.h"
#include "dialogs/CustomPaperDialog.h"

#include "dialogs/PrintNonPSOptions.h"
#include "dialogs/PrintPSOptions.h"
#include "print/PrintPages.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "print/PPDCatalogue.h"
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
        overflow = overflow || value > 0xFFFF;
        ++at;
    }
    while (*at == ' ')
        ++at;
    if (*at != '\0')
        return kPrintReasonNotNumber;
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
    ErrorAlert(dialog, kPrintEntryAlert, PrintDialogReason(reason));
    SetFocus(GetDlgItem(dialog, item));
    SendDlgItemMessageA(dialog, item, EM_SETSEL, 0, -1);
}

std::int16_t PrintShownUnit(std::int16_t unit)
{
    return unit == lc::kUnitInches ? lc::kUnitInchesDecimal : unit;
}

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
    std::uint16_t flags = jobFlags | kJobOddPages | kJobEvenPages;
    if (choice == 1)
        flags &= static_cast<std::uint16_t>(~kJobOddPages);
    else if (choice == 2)
        flags &= static_cast<std::uint16_t>(~kJobEvenPages);
    return flags;
}

PrintMainValues MainValuesOf(const PRINTREC& record, std::int16_t firstPage, std::int16_t pageCount)
{
    PrintMainValues values;
    const std::int16_t copies = record.copies;
    values.copies = std::to_string(copies < 1 ? 1 : copies);
    values.ranges = (record.jobFlags & kJobAllPages) == 0;
    char ranges[sizeof record.pageRanges + 1] = {};
    std::memcpy(ranges, record.pageRanges, sizeof record.pageRanges);
    if (CheckPageRanges(ranges, firstPage, pageCount) != kPageRangeSyntax) {
        values.rangeText = ranges;
    } else {
        values.rangeText = std::to_string(firstPage) + "-";
    }
    values.oddEven = OddEvenChoice(record.jobFlags);
    values.reverse = (record.jobFlags & kJobReverse) != 0;
    values.placeholders = (record.fileFlags & kFilePlaceholders) != 0;
    return values;
}

int StoreMainValues(const PrintMainValues& values, std::int16_t firstPage, std::int16_t pageCount,
                    PRINTREC* record, std::int16_t* reason)
{
    if (values.ranges && (values.rangeText.size() > static_cast<std::size_t>(kPageRangeMaxLength) ||
                          CheckPageRanges(values.rangeText.c_str(), firstPage, pageCount) ==
                              kPageRangeSyntax)) {
        *reason = kPrintReasonOutOfRange;
        return kPrintItemRangeText;
    }
    if (const std::int16_t err = CheckIntegerText(values.copies.c_str(), 1, kPrintCopiesMax)) {
        *reason = err;
        return kPrintItemCopies;
    }
    std::uint16_t flags = WithOddEvenChoice(record->jobFlags, values.oddEven);
    flags = values.ranges ? static_cast<std::uint16_t>(flags & ~kJobAllPages)
                          : static_cast<std::uint16_t>(flags | kJobAllPages);
    flags = values.reverse ? static_cast<std::uint16_t>(flags | kJobReverse)
                           : static_cast<std::uint16_t>(flags & ~kJobReverse);
    record->jobFlags = flags;
    record->fileFlags = values.placeholders
                            ? static_cast<std::uint16_t>(record->fileFlags | kFilePlaceholders)
                            : static_cast<std::uint16_t>(record->fileFlags & ~kFilePlaceholders);
    if (values.ranges)
        SetRecordText(record->pageRanges, values.rangeText.c_str());
    record->copies = static_cast<std::int16_t>(std::atoi(values.copies.c_str()));
    return 0;
}

bool PrintItemChecked(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}

void CheckPrintItem(HWND dialog, int item, bool on)
{
    CheckDlgButton(dialog, item, on ? BST_CHECKED : BST_UNCHECKED);
}

std::string PrintItemText(HWND dialog, int item)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, item, text, static_cast<int>(sizeof text));
    return text;
}

void FillPrintPopup(HWND dialog, int item, const std::vector<std::string>& texts, int selected)
{
    SendDlgItemMessageA(dialog, item, CB_RESETCONTENT, 0, 0);
    for (const std::string& text : texts)
        SendDlgItemMessageA(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendDlgItemMessageA(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

int PrintPopupSelection(HWND dialog, int item)
{
    const LRESULT at = SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : static_cast<int>(at);
}

namespace {

void ShowMainValues(HWND dialog, const PrintDialogData& data)
{
    const PrintMainValues values = MainValuesOf(data.record, data.firstPage, data.pageCount);
    FillPrintPopup(dialog, kPrintItemPrinter, data.printers, data.printer);
    std::vector<std::string> oddEven;
    for (const std::uint32_t id : {kPrintBothPagesString, kPrintEvenPagesString, kPrintOddPagesString}) {
        char text[64] = {};
        static_cast<void>(lc::GetResString(0, id, text, sizeof text));
        oddEven.emplace_back(text);
    }
    FillPrintPopup(dialog, kPrintItemOddEven, oddEven, values.oddEven);
    SetDlgItemTextA(dialog, kPrintItemCopies, values.copies.c_str());
    SetDlgItemTextA(dialog, kPrintItemRangeText, values.rangeText.c_str());
    CheckRadioButton(dialog, kPrintItemAllPages, kPrintItemRanges,
                     values.ranges ? kPrintItemRanges : kPrintItemAllPages);
    CheckDlgButton(dialog, kPrintItemReverse, values.reverse ? BST_CHECKED : BST_UNCHECKED);
    CheckPrintItem(dialog, kPrintItemPlaceholders, values.placeholders);
}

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
    PRINTREC main = data->record;
    std::int16_t reason = 0;
    if (StoreMainValues(ReadMainValues(dialog), data->firstPage, data->pageCount, &main, &reason) != 0)
        main = data->record;
    PrintPSOptionsData page;
    page.record = data->record;
    page.fileName = data->outputFile;
    page.fileBase = data->fileBase;
    page.folder = data->fileFolder;
    page.pagesInRange = static_cast<std::int16_t>(
        std::min<std::int32_t>(CountPagesToPrint(main, data->firstPage, data->pageCount), 0x7FFF));
    page.firstPage = data->firstPage;
    if (!RunPrintPSOptionsPage(&page))
        return;
    data->record = page.record;
    data->outputFile = page.fileName;
}

// The printer chosen in the pop-up must open; else the alert names it and the one before stays.
void ChoosePrinter(HWND dialog, PrintDialogData* data)
{
    const int chosen = PrintPopupSelection(dialog, kPrintItemPrinter);
    if (static_cast<std::size_t>(chosen) < data->devices.size()) {
        const PRINTERDEV& device = data->devices[static_cast<std::size_t>(chosen)];
        const lc::ErrCode err = OpenPrintDevice(device);
        ClosePrintDevice();
        if (err != lc::kNoErr) {
            ErrorAlert(dialog, kAlertNoTargetDevice, static_cast<std::int16_t>(err),
                       {device.device, device.port});
            SendDlgItemMessageA(dialog, kPrintItemPrinter, CB_SETCURSEL,
                                static_cast<WPARAM>(data->printer), 0);
            return;
        }
    }
    data->printer = chosen;
}

// The page lists the options of the record's description; without one that can be read it
// shows that there are none.
void RunFeaturesPage(PrintDialogData* data)
{
    PrintFeaturesPageData page;
    page.features = data->features;
    const std::string name(data->record.ppdName, strnlen(data->record.ppdName, sizeof data->record.ppdName));
    page.title = name;
    page.catalogued = name.empty() ? -1 : FindPPDByNickName(name.c_str());
    const std::uint8_t* base = nullptr;
    const bool locked = !name.empty() && GetRecordPPD(name.c_str(), &base) == lc::kNoErr;
    if (locked && GetCachedPPDView(&page.ppd) != lc::kNoErr)
        page.ppd = {};
    const bool chosen = RunPrintFeaturesPage(&page);
    if (locked)
        UnlockCachedPPD();
    if (!chosen)
        return;
    data->features = std::move(page.features);
    data->featuresChosen = true;
}

INT_PTR PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<PrintDialogData*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        ShowMainValues(dialog, *reinterpret_cast<PrintDialogData*>(lParam));
        EnableWindow(GetDlgItem(dialog, kPrintItemCustomPaper),
                     (reinterpret_cast<PrintDialogData*>(lParam)->caps.capFlags & kCapCustomPage) != 0);
        return TRUE;
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (item == kPrintItemCancel) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (item == kPrintItemRangeText && HIWORD(wParam) == EN_CHANGE &&
            GetFocus() == GetDlgItem(dialog, kPrintItemRangeText)) {
            // Typing a range chooses the ranges.
            CheckRadioButton(dialog, kPrintItemAllPages, kPrintItemRanges, kPrintItemRanges);
            return TRUE;
        }
        if (item == kPrintItemPrinter && HIWORD(wParam) == CBN_SELCHANGE && data) {
            ChoosePrinter(dialog, data);
            return TRUE;
        }
        if (item == kPrintItemPSOptions && data) {
            RunPSOptionsPage(dialog, data);
            return TRUE;
        }
        if (item == kPrintItemOptions && data) {
            static_cast<void>(RunPrintNonPSOptionsPage(&data->record, data->caps, data->measureUnit,
                                                       data->pageWidth, data->pageHeight));
            return TRUE;
        }
        if (item == kPrintItemColor && data) {
            // Every job of this build is PostScript (RunPrintJob refuses other printers).
            PrintColorPageData page{&data->record, data->screenSets, data->caps.capFlags, true};
            static_cast<void>(RunPrintColorPage(&page));
            return TRUE;
        }
        if (item == kPrintItemPaper && data) {
            PaperPageSetup setup = data->paper;
            setup.capFlags = data->caps.capFlags;
            setup.pageWidth = data->pageWidth;
            setup.pageHeight = data->pageHeight;
            static_cast<void>(RunPrintPaperPage(&data->record, &data->caps, setup, data->measureUnit));
            return TRUE;
        }
        if (item == kPrintItemFeatures && data) {
            RunFeaturesPage(data);
            return TRUE;
        }
        if (item == kPrintItemCustomPaper && data) {
            // A custom size set here is the paper the job asks for.
            if (RunCustomPaperDialog(&data->record, data->caps, data->measureUnit))
                data->record.colorFlags =
                    static_cast<std::uint16_t>(data->record.colorFlags | kColorCustomPaper);
            return TRUE;
        }
        if (item != kPrintItemPrint || !data)
            return FALSE;
        const PrintMainValues values = ReadMainValues(dialog);
        PRINTREC record = data->record;
        std::int16_t reason = 0;
        if (const int refused = StoreMainValues(values, data->firstPage, data->pageCount, &record,
                                                &reason)) {
            RefusePrintEntry(dialog, refused, reason);
            return TRUE;
        }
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
    PrintDialogData work = *data;
    if (RunTemplateDialog(kPrintDialog, &PrintDialogProc, &work) != 1)
        return false;
    *data = std::move(work);
    return true;
}
