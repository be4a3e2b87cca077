/*
 * Carries the page's settings from the print record into strings and flags, from those into the
 * controls, and back again. LoadNonPSValues fills the controls once when the dialog opens. After
 * that the controls hold the state: each repaint of the preview and the OK button read them afresh
 * through ReadNonPSValues. The preview accepts half-typed text by falling back on the record,
 * while StoreNonPSValues refuses it and names the item at fault. OK stores into a copy of the
 * record, so a refusal or a cancel leaves the caller's record as it was.
 */
#include "dialogs/PrintNonPSOptions.h"

#include "dialogs/PrintDialog.h"
#include "dialogs/TilingPreview.h"

#include "app/framework/DialogRunner.h"
#include "app/framework/MeasureField.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// These limits are factors, while the record keeps thousandths. The largest, 16.0, is stored as
// 16000, which still fits the signed 16-bit field; a limit above 32.767 would not.
constexpr double kScaleMinimum = 0.05;
constexpr double kScaleMaximum = 16.0;
// In twips, 1440 to the inch, so this is 21 inches. It also fits the signed 16-bit overlap field.
constexpr std::int16_t kOverlapMaximum = 30240;

// The operators promote to int, so both results are cast back to 16 bits. Bits other than `bit`
// pass through unchanged.
std::uint16_t WithBit(std::uint16_t flags, std::uint16_t bit, bool on)
{
    return on ? static_cast<std::uint16_t>(flags | bit) : static_cast<std::uint16_t>(flags & ~bit);
}

}  // namespace

NonPSValues LoadNonPSValues(const PRINTREC& record, std::int16_t unit)
{
    NonPSValues v;
    const std::uint16_t job = record.jobFlags;
    const std::uint16_t out = record.outputFlags;
    const std::uint16_t file = record.fileFlags;
    v.reduceToFit = (out & kOutputReduceToFit) != 0;
    v.thumbnails = (job & kJobThumbnails) != 0;
    v.thumbnailCount = std::to_string(static_cast<int>(record.thumbnailsPerSheet));
    lc::MeasureField scale(lc::kMeasureValueFloat, lc::kMeasureFloat);
    scale.SetUnit(lc::kUnitPercentFraction);
    char text[lc::kMeasureTextMax] = {};
    // The record's scale is in thousandths: 1000 becomes the factor 1.0, which the field shows as
    // a percentage. StoreNonPSValues multiplies by 1000 to reverse this.
    lc::IgnoreCode(lc::SetMeasureFieldFloat(&scale, static_cast<float>(record.scale * 0.001f), text,
                                            sizeof text),
                   "a buffer is given");
    v.scale = text;
    // The tumble bit counts only together with the duplex bit. Tumble alone loads as one-sided.
    v.sides = (job & kJobDuplex) == 0 ? 0 : (job & kJobTumble) != 0 ? 1 : 2;
    v.tiling = (job & kJobTiling) != 0;
    v.manualTiling = (job & kJobManualTiling) != 0;
    lc::MeasureField overlap(lc::kMeasureValueShort, lc::kMeasureShortLength);
    overlap.SetUnit(PrintShownUnit(unit));
    lc::IgnoreCode(lc::SetMeasureFieldShort(&overlap, record.tileOverlap, text, sizeof text),
                   "a buffer is given");
    v.overlap = text;
    v.marks = (out & kOutputPrinterMarks) != 0;
    v.marksOption = (file & 0x0800) != 0;
    v.marksCjk = (file & kFileCodePageOption) != 0;
    v.pageInfo = (out & kOutputPageInfo) != 0;
    return v;
}

int StoreNonPSValues(const NonPSValues& v, const PRINTERCAPS& caps, std::int16_t unit,
                     PRINTREC* record, std::int16_t* reason)
{
    std::int16_t overlap = record->tileOverlap;
    // The overlap text is checked only for automatic tiling, the one case that stores it.
    // Unreadable text left there under manual tiling, or with tiling off, does not block OK.
    if (v.tiling && !v.manualTiling) {
        lc::MeasureField field(lc::kMeasureValueShort, lc::kMeasureShortLength);
        // This must be the unit LoadNonPSValues formatted the text in, or an unchanged number
        // would be read back as another length.
        field.SetUnit(PrintShownUnit(unit));
        // A printer whose paper is not known yet limits the overlap by its maximum alone.
        const double half = caps.paperWidth && caps.paperHeight
                                ? std::min(caps.paperWidth, caps.paperHeight) / 2.0
                                : kOverlapMaximum;
        // On 12240 x 15840 paper the limit is 12240 / 2 = 6120 twips. On very large paper the
        // fixed maximum takes over, so the result stays within the 16-bit field.
        field.SetRange(0, std::min<double>(half, kOverlapMaximum), true);
        if (const lc::ErrCode err = lc::GetMeasureFieldInt16(&field, &overlap, v.overlap.c_str());
            err != lc::kNoErr) {
            *reason = static_cast<std::int16_t>(err);
            return kNonPSItemOverlap;
        }
    }
    // Stays 0 when thumbnails or reduce-to-fit is chosen, because the scale text is then not read.
    // The store below must test the same conditions in the same order, or that 0 would be written
    // as the scale.
    float factor = 0;
    if (v.thumbnails) {
        // This check is what lets the later atoi run without error handling: by then the text is
        // known to be a number from 1 to 1000.
        if (const std::int16_t err = CheckIntegerText(v.thumbnailCount.c_str(), 1, 1000)) {
            *reason = err;
            return kNonPSItemThumbnailCount;
        }
    } else if (!v.reduceToFit) {
        lc::MeasureField field(lc::kMeasureValueFloat, lc::kMeasureFloat);
        field.SetUnit(lc::kUnitPercentFraction);
        field.SetRange(kScaleMinimum, kScaleMaximum, true);
        if (const lc::ErrCode err = lc::GetMeasureFieldFloat(&field, &factor, v.scale.c_str());
            err != lc::kNoErr) {
            *reason = static_cast<std::int16_t>(err);
            return kNonPSItemScale;
        }
    }
    // All refusals happen above this point and all writes to the record below it, so a refused
    // entry never leaves the record half changed. Working on copies of the flag words keeps the
    // bits this page does not show.
    std::uint16_t job = record->jobFlags;
    std::uint16_t out = record->outputFlags;
    std::uint16_t file = record->fileFlags;
    out = WithBit(out, kOutputPrinterMarks, v.marks);
    file = WithBit(file, 0x0800, v.marksOption);
    file = WithBit(file, kFileCodePageOption, v.marksCjk);
    out = WithBit(out, kOutputPageInfo, v.pageInfo);
    job = WithBit(job, kJobTiling, v.tiling);
    // With tiling off, the manual bit and the overlap keep their old values, so the earlier choice
    // is shown again when the page is next opened.
    if (v.tiling) {
        job = WithBit(job, kJobManualTiling, v.manualTiling);
        if (!v.manualTiling)
            record->tileOverlap = overlap;
    }
    out = WithBit(out, kOutputReduceToFit, v.reduceToFit);
    job = WithBit(job, kJobThumbnails, v.thumbnails);
    // Adding 0.5 before floor rounds to the nearest thousandth. A float 0.29 is slightly below
    // 0.29, so truncation would give 289 where this gives 290. With reduce-to-fit the old scale
    // stays in the record.
    if (v.thumbnails)
        record->thumbnailsPerSheet = static_cast<std::int16_t>(std::atoi(v.thumbnailCount.c_str()));
    else if (!v.reduceToFit)
        record->scale = static_cast<std::int16_t>(std::floor(factor * 1000.0 + 0.5));
    job = WithBit(job, kJobDuplex, v.sides != 0);
    // Mirrors the decoding in LoadNonPSValues: 1 sets both bits, 2 sets duplex alone, and 0 clears
    // both.
    job = WithBit(job, kJobTumble, v.sides == 1);
    record->jobFlags = job;
    record->outputFlags = out;
    record->fileFlags = file;
    return 0;
}

// Runs while the user is still typing, so it reports no errors: a text that cannot be read is
// replaced by the record's value.
TilingPreviewInput NonPSPreviewInput(const NonPSValues& v, const PRINTREC& record,
                                     const PRINTERCAPS& caps, std::int16_t unit,
                                     std::int32_t pageWidth, std::int32_t pageHeight)
{
    TilingPreviewInput in;
    // Both sides must be known. If either is zero, both take the fallback, which avoids mixing one
    // real side with one assumed side.
    const bool known = caps.paperWidth != 0 && caps.paperHeight != 0;
    in.paperWidth = known ? caps.paperWidth : 12240;
    in.paperHeight = known ? caps.paperHeight : 15840;
    in.printable = {0, 0, in.paperWidth, in.paperHeight};
    in.pageWidth = pageWidth;
    in.pageHeight = pageHeight;
    in.reduceToFit = v.reduceToFit;
    lc::MeasureField scale(lc::kMeasureValueFloat, lc::kMeasureFloat);
    scale.SetUnit(lc::kUnitPercentFraction);
    scale.SetRange(kScaleMinimum, kScaleMaximum, true);
    float factor = 1.0f;
    // Text that does not parse, or lies outside the limits, gives way to the stored scale; a
    // record value of 500 then previews as 0.5.
    in.scale = lc::GetMeasureFieldFloat(&scale, &factor, v.scale.c_str()) == lc::kNoErr
                   ? factor
                   : record.scale * 0.001;
    in.marks = v.marks;
    in.marksOption = v.marksOption;
    in.cjkMarks = v.marksCjk;
    in.pageInfo = v.pageInfo;
    // Negative and mirrored printing have no controls on this page, so they come from the record
    // and not from `v`.
    const std::uint16_t out = record.outputFlags;
    in.blackPaper = (out & kOutputPrintNegative) != 0;
    in.mirrored = (out & kOutputPrintMirrored) != 0;
    const std::uint16_t job = record.jobFlags;
    in.wide = (job & kJobOption8000) != 0;
    // 0 is no tiling, 1 automatic and 2 manual. The manual radio is ignored while the tiling box
    // is clear.
    in.tiling = !v.tiling ? 0 : v.manualTiling ? 2 : 1;
    lc::MeasureField overlap(lc::kMeasureValueShort, lc::kMeasureShortLength);
    overlap.SetUnit(PrintShownUnit(unit));
    std::int16_t twips = record.tileOverlap;
    lc::IgnoreCode(lc::GetMeasureFieldInt16(&overlap, &twips, v.overlap.c_str()),
                   "the preview keeps the stored overlap for a text being typed");
    in.overlap = twips;
    return in;
}

namespace {

// Shared by the dialog's handlers through the window's user data. It owns nothing: the record and
// the capabilities belong to the caller and must outlive the dialog.
struct NonPSPage {
    PRINTREC* record = nullptr;
    const PRINTERCAPS* caps = nullptr;
    std::int16_t unit = 0;
    std::int32_t pageWidth = 0, pageHeight = 0;
    bool legend = false;   // a click on the preview shows the sizes, another the picture
};

void ShowNonPSValues(HWND dialog, const NonPSPage& page)
{
    const NonPSValues v = LoadNonPSValues(*page.record, page.unit);
    CheckRadioButton(dialog, kNonPSItemScaled, kNonPSItemReduce,
                     v.reduceToFit ? kNonPSItemReduce : kNonPSItemScaled);
    SetDlgItemTextA(dialog, kNonPSItemScale, v.scale.c_str());
    CheckPrintItem(dialog, kNonPSItemThumbnails, v.thumbnails);
    SetDlgItemTextA(dialog, kNonPSItemThumbnailCount, v.thumbnailCount.c_str());
    // Adds 0, 1 or 2 to the first radio's number, so the three item numbers must stay consecutive
    // and in this order.
    CheckRadioButton(dialog, kNonPSItemOneSided, kNonPSItemLongEdge, kNonPSItemOneSided + v.sides);
    // A record that already asks for two-sided printing keeps these radios enabled even if the
    // printer lacks duplex, so the setting stays visible as an active choice.
    const bool duplex = (page.caps->capFlags & kCapDuplex) != 0;
    for (const int item : {kNonPSItemTumble, kNonPSItemLongEdge})
        EnableWindow(GetDlgItem(dialog, item), duplex || v.sides != 0);
    CheckPrintItem(dialog, kNonPSItemTiling, v.tiling);
    CheckRadioButton(dialog, kNonPSItemManual, kNonPSItemAutomatic,
                     v.manualTiling ? kNonPSItemManual : kNonPSItemAutomatic);
    SetDlgItemTextA(dialog, kNonPSItemOverlap, v.overlap.c_str());
    char unit[33] = {};
    static_cast<void>(lc::GetUnitName(PrintShownUnit(page.unit), unit, sizeof unit));
    SetDlgItemTextA(dialog, kNonPSItemUnitName, unit);
    CheckPrintItem(dialog, kNonPSItemMarks, v.marks);
    CheckPrintItem(dialog, kNonPSItemMarksOption, v.marksOption);
    CheckRadioButton(dialog, kNonPSItemMarksCjk, kNonPSItemMarksPlain,
                     v.marksCjk ? kNonPSItemMarksCjk : kNonPSItemMarksPlain);
    for (const int item : {kNonPSItemMarksCjk, kNonPSItemMarksPlain})
        EnableWindow(GetDlgItem(dialog, item), v.marks);
    CheckPrintItem(dialog, kNonPSItemPageInfo, v.pageInfo);
}

// The reverse of ShowNonPSValues. Texts are returned unchecked, because the preview and
// StoreNonPSValues treat bad text differently.
NonPSValues ReadNonPSValues(HWND dialog)
{
    NonPSValues v;
    v.reduceToFit = PrintItemChecked(dialog, kNonPSItemReduce);
    v.scale = PrintItemText(dialog, kNonPSItemScale);
    v.thumbnails = PrintItemChecked(dialog, kNonPSItemThumbnails);
    v.thumbnailCount = PrintItemText(dialog, kNonPSItemThumbnailCount);
    v.sides = PrintItemChecked(dialog, kNonPSItemTumble) ? 1 : PrintItemChecked(dialog, kNonPSItemLongEdge) ? 2 : 0;
    v.tiling = PrintItemChecked(dialog, kNonPSItemTiling);
    v.manualTiling = PrintItemChecked(dialog, kNonPSItemManual);
    v.overlap = PrintItemText(dialog, kNonPSItemOverlap);
    v.marks = PrintItemChecked(dialog, kNonPSItemMarks);
    v.marksOption = PrintItemChecked(dialog, kNonPSItemMarksOption);
    v.marksCjk = PrintItemChecked(dialog, kNonPSItemMarksCjk);
    v.pageInfo = PrintItemChecked(dialog, kNonPSItemPageInfo);
    return v;
}

// Reads the controls at each paint, so the picture shows edits that have not been stored yet.
void DrawPreview(HWND dialog, const NonPSPage& page, const DRAWITEMSTRUCT& item)
{
    TilingPreviewInput in = NonPSPreviewInput(ReadNonPSValues(dialog), *page.record, *page.caps,
                                              page.unit, page.pageWidth, page.pageHeight);
    in.legend = page.legend;
    const int width = static_cast<int>(item.rcItem.right - item.rcItem.left);
    const int height = static_cast<int>(item.rcItem.bottom - item.rcItem.top);
    PaintTilingPreview(item.hDC, in, ComputeTilingPreview(in, width, height), page.unit);
}

INT_PTR NonPSOptionsPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer. Messages that arrive earlier are turned
    // away by the null tests below.
    auto* page = reinterpret_cast<NonPSPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        ShowNonPSValues(dialog, *reinterpret_cast<NonPSPage*>(lParam));
        return TRUE;
    }
    if (message == WM_DRAWITEM && page && wParam == kNonPSItemPreview) {
        DrawPreview(dialog, *page, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND || !page)
        return FALSE;
    // The notification code is not examined, so a click, a text change and a focus change in a
    // control all reach the repaint below.
    const int item = LOWORD(wParam);
    // Every change of a value shows in the preview.
    if (item != kNonPSItemPreview && item != kNonPSItemOK)
        InvalidateRect(GetDlgItem(dialog, kNonPSItemPreview), nullptr, FALSE);
    // Escape arrives as IDCANCEL without a control; item 2 is the scale field.
    if (item == kNonPSItemCancel || (item == IDCANCEL && lParam == 0)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (item == kNonPSItemMarks) {
        for (const int style : {kNonPSItemMarksCjk, kNonPSItemMarksPlain})
            EnableWindow(GetDlgItem(dialog, style), PrintItemChecked(dialog, kNonPSItemMarks));
        return TRUE;
    }
    if (item == kNonPSItemPreview) {
        page->legend = !page->legend;
        InvalidateRect(GetDlgItem(dialog, kNonPSItemPreview), nullptr, FALSE);
        return TRUE;
    }
    if (item != kNonPSItemOK)
        return FALSE;
    // Values are stored into this copy first; the caller's record is replaced only once everything
    // has been accepted.
    PRINTREC record = *page->record;
    std::int16_t reason = 0;
    if (const int refused = StoreNonPSValues(ReadNonPSValues(dialog), *page->caps, page->unit,
                                             &record, &reason)) {
        // The dialog stays open with the user's entries still in the controls.
        RefusePrintEntry(dialog, refused, reason);
        return TRUE;
    }
    *page->record = record;
    EndDialog(dialog, 1);
    return TRUE;
}

}  // namespace

bool RunPrintNonPSOptionsPage(PRINTREC* record, const PRINTERCAPS& caps, std::int16_t unit,
                              std::int32_t pageWidth, std::int32_t pageHeight)
{
    if (!record)
        return false;
    // Keeps the address of `caps`, which is valid because the dialog finishes before this function
    // returns. Any result other than the 1 passed by OK counts as not stored.
    NonPSPage page{record, &caps, unit, pageWidth, pageHeight};
    return RunTemplateDialog(kNonPSOptionsPage, &NonPSOptionsPageProc, &page) == 1;
}
