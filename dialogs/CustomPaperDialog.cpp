/*
 * Edits the custom sheet of a print record, and converts and checks its values apart from any
 * window. RunCustomPaperDialog works on a copy of the record: ShowCustomPaper fills the fields
 * from it, and on OK StoreFields reads them back, checks them with CheckCustomPaper and writes the
 * copy. The caller's record is replaced only after the dialog has ended with 1. A CustomPage,
 * reached through the window's user data, carries the copy, the printer's limits and the unit
 * between these steps.
 */
#include "dialogs/CustomPaperDialog.h"

#include "dialogs/PrintDialog.h"

#include "app/framework/DialogRunner.h"
#include "app/framework/MeasureField.h"
#include "foundation/Units.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <cstdint>

CustomPaperValues CustomPaperOf(const PRINTREC& record)
{
    CustomPaperValues v;
    v.width = record.customWidth;
    v.height = record.customHeight;
    v.offsetAcross = record.customWidthOffset;
    v.offsetAlong = record.customHeightOffset;
    v.transverse = record.customTransverse != 0;
    return v;
}

void StoreCustomPaper(const CustomPaperValues& v, PRINTREC* record)
{
    record->customWidth = v.width;
    record->customHeight = v.height;
    record->customWidthOffset = v.offsetAcross;
    record->customHeightOffset = v.offsetAlong;
    record->customTransverse = v.transverse ? 1 : 0;
}

CustomPaperLimits CustomPaperLimitsOf(const PRINTERCAPS& caps)
{
    CustomPaperLimits limits;
    auto known = [](std::uint16_t value, std::uint16_t otherwise) {
        return value != 0 ? value : otherwise;
    };
    limits.width = known(caps.maxCustomWidth, kPaperMaxTwips);
    limits.height = known(caps.maxCustomHeight, kPaperMaxTwips);
    limits.offsetAcross = known(caps.maxCustomWidthOffset, kOffsetMaxTwips);
    limits.offsetAlong = known(caps.maxCustomHeightOffset, kOffsetMaxTwips);
    return limits;
}

int CheckCustomPaper(const CustomPaperValues& v, const CustomPaperLimits& limits)
{
    // A transverse sheet is the same paper turned: its height runs across the feed.
    const std::uint32_t across = v.transverse ? v.height : v.width;
    const std::uint32_t along = v.transverse ? v.width : v.height;
    const int acrossItem = v.transverse ? kCustomItemHeight : kCustomItemWidth;
    const int alongItem = v.transverse ? kCustomItemWidth : kCustomItemHeight;
    if (along > limits.height)
        return alongItem;
    // With a limit of 12240, a width of 12000 fits alone; an offset of 500 makes 12500 and the
    // offset is blamed. A transverse sheet 15000 high with no offset is too wide by itself, so the
    // height item is returned.
    if (across + v.offsetAcross > limits.width)
        return v.offsetAcross != 0 ? kCustomItemOffsetAcross : acrossItem;
    return 0;
}

namespace {

struct CustomPage {
    PRINTREC* record = nullptr;
    CustomPaperLimits limits;
    std::int16_t unit = 0;
};

// Used for both showing and reading a field, so the text is read in the same unit and range in
// which it was written.
void SetUpLength(lc::MeasureField* field, std::int16_t unit, double maximum)
{
    field->SetUnit(PrintShownUnit(unit));
    field->SetRange(0, maximum, true);
}

struct LengthItem {
    int item;
    std::uint16_t CustomPaperValues::*value;
    std::uint16_t CustomPaperLimits::*limit;   // the field's own range
};
// Width and height have no limit of their own here: which printer limit applies to a side depends
// on the transverse box, so they get the widest range and CheckCustomPaper judges them once all
// fields are read. The table's order is also the order in which bad entries are reported.
constexpr LengthItem kLengths[] = {
    {kCustomItemWidth, &CustomPaperValues::width, nullptr},
    {kCustomItemHeight, &CustomPaperValues::height, nullptr},
    {kCustomItemOffsetAcross, &CustomPaperValues::offsetAcross, &CustomPaperLimits::offsetAcross},
    {kCustomItemOffsetAlong, &CustomPaperValues::offsetAlong, &CustomPaperLimits::offsetAlong},
};

double RangeOf(const LengthItem& length, const CustomPaperLimits& limits)
{
    return length.limit ? limits.*length.limit : kPaperMaxTwips;
}

void ShowCustomPaper(HWND dialog, const CustomPage& page)
{
    const CustomPaperValues v = CustomPaperOf(*page.record);
    for (const LengthItem& length : kLengths) {
        lc::MeasureField field(lc::kMeasureValueUShort, lc::kMeasureUShortLength);
        SetUpLength(&field, page.unit, RangeOf(length, page.limits));
        char text[lc::kMeasureTextMax] = {};
        lc::IgnoreCode(lc::SetMeasureFieldUShort(&field, v.*length.value, text, sizeof text),
                       "a buffer is given");
        SetDlgItemTextA(dialog, length.item, text);
    }
    char unit[33] = {};
    static_cast<void>(lc::GetUnitName(PrintShownUnit(page.unit), unit, sizeof unit));
    for (int item = kCustomItemFirstUnit; item <= kCustomItemLastUnit; ++item)
        SetDlgItemTextA(dialog, item, unit);
    CheckDlgButton(dialog, kCustomItemTransverse, v.transverse ? BST_CHECKED : BST_UNCHECKED);
}

// The fields read and checked into *record: false (an alert shown, the wrong field selected)
// when one does not read or the sheet does not fit the printer.
bool StoreFields(HWND dialog, const CustomPage& page)
{
    // Filled completely before anything is stored, so a bad entry in a later field leaves the
    // record as it was.
    CustomPaperValues v;
    for (const LengthItem& length : kLengths) {
        char text[lc::kMeasureTextMax] = {};
        GetDlgItemTextA(dialog, length.item, text, static_cast<int>(sizeof text));
        lc::MeasureField field(lc::kMeasureValueUShort, lc::kMeasureUShortLength);
        SetUpLength(&field, page.unit, RangeOf(length, page.limits));
        if (const lc::ErrCode err = lc::GetMeasureFieldShort(&field, &(v.*length.value), text);
            err != lc::kNoErr) {
            RefusePrintEntry(dialog, length.item, static_cast<std::int16_t>(err));
            return false;
        }
    }
    v.transverse = IsDlgButtonChecked(dialog, kCustomItemTransverse) == BST_CHECKED;
    if (const int wrong = CheckCustomPaper(v, page.limits)) {
        RefusePrintEntry(dialog, wrong, kPrintReasonOutOfRange);
        return false;
    }
    StoreCustomPaper(v, page.record);
    return true;
}

INT_PTR CustomPaperProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Still null for messages that arrive before WM_INITDIALOG stores the pointer, hence the test
    // below; WM_INITDIALOG itself takes the page from lParam.
    auto* page = reinterpret_cast<CustomPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        ShowCustomPaper(dialog, *reinterpret_cast<CustomPage*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND || !page)
        return FALSE;
    const int item = LOWORD(wParam);
    if (item == kCustomItemCancel) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (item != kCustomItemOK)
        return FALSE;
    // After a refused entry the dialog stays open with its fields as typed, so the user can
    // correct them.
    if (StoreFields(dialog, *page))
        EndDialog(dialog, 1);
    return TRUE;
}

}  // namespace

bool RunCustomPaperDialog(PRINTREC* record, const PRINTERCAPS& caps, std::int16_t unit)
{
    if (!record)
        return false;
    PRINTREC work = *record;
    // Points at the local copy; both outlive the dialog because the call below returns only when
    // it has ended.
    CustomPage page{&work, CustomPaperLimitsOf(caps), unit};
    if (RunTemplateDialog(kCustomPaperDialog, &CustomPaperProc, &page) != 1)
        return false;
    *record = work;
    return true;
}
