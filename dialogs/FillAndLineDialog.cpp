/*
 * Shows a FillAndLineRecord in a dialog and writes the user's choices back when OK is pressed. The
 * opening event fills the pop-ups, fields and check boxes from the record. OK reads them into a
 * copy that replaces the record as the last step, so a refused tint leaves the record unchanged. A
 * value of -1 means there is no single value: the helpers show it as no selection, an untouched
 * field or a grey box, and on reading keep it unless the user has chosen something. Colour pop-ups
 * deal in positions, which a separate list of ids translates back to colours.
 */
#include "dialogs/FillAndLineDialog.h"

#include "app/framework/DialogItems.h"
#include "color/ColorList.h"
#include "store/PageRecords.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <vector>

namespace {

// The names are consecutive string resources from firstName on, so an entry's position is also the
// value the record stores. A selected value outside 0 to count - 1 selects nothing.
void FillPopup(DialogContext* context, int item, std::uint16_t firstName, std::int16_t count,
               std::int16_t selected)
{
    DlgPopupReset(context, item);
    for (std::int16_t i = 0; i < count; ++i) {
        char name[64] = {};
        lc::GetResString(0, static_cast<std::uint16_t>(firstName + i), name, sizeof name);
        DlgPopupAdd(context, item, name);
    }
    DlgPopupSetSel(context, item, selected >= 0 && selected < count ? selected : -1);
}

// The colour ids the colour pop-ups list: every entry of the publication's colour list that
// has a name, in list order.
std::vector<std::int16_t> ColourIds()
{
    // Skipped entries make positions and ids differ: if entry 1 of three has no name, the list is
    // 0 and 2, and position 1 means colour 2.
    std::vector<std::int16_t> ids;
    const HSTORELIST list = CurrentPub().colors;
    // A missing list counts as empty. The cap keeps the highest index at 32766, which fits the
    // 16-bit ids.
    const std::uint32_t n = list != 0 ? std::min<std::uint32_t>(FSGetListElementCount(list), 0x7FFF) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        char name[33] = {};
        if (GetColorName(static_cast<std::int32_t>(i), name) && name[0] != 0)
            ids.push_back(static_cast<std::int16_t>(i));
    }
    return ids;
}

void FillColourPopup(DialogContext* context, int item, const std::vector<std::int16_t>& ids,
                     std::int16_t selected)
{
    DlgPopupReset(context, item);
    int at = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        char name[33] = {};
        // An entry whose name cannot be fetched is still added, with empty text, so that pop-up
        // positions stay in step with ids.
        DlgPopupAdd(context, item, GetColorName(ids[i], name) ? name : "");
        if (ids[i] == selected)
            at = static_cast<int>(i);
    }
    DlgPopupSetSel(context, item, at);
}

// Reverses FillColourPopup: the position becomes the id at that place. Without a usable selection
// the result is before, so a mixed colour stays mixed.
std::int16_t ReadColour(DialogContext* context, int item, const std::vector<std::int16_t>& ids,
                        std::int16_t before)
{
    const int at = DlgPopupGetSel(context, item);
    return at >= 0 && static_cast<std::size_t>(at) < ids.size() ? ids[static_cast<std::size_t>(at)]
                                                                 : before;
}

void ShowTint(DialogContext* context, int item, std::int16_t tint)
{
    // A mixed tint of -1 writes nothing to the field; ReadTint then takes an empty field as no
    // answer.
    if (tint >= 0 && tint <= 100)
        SetDlgInt(context, item, tint, false);
}

// Check box state 1 on, 0 off, 2 grey (mixed).
void ShowFlag(DialogContext* context, int item, std::int16_t value, bool inverted)
{
    // With inverted set, a stored 1 shows as off and a stored 0 as on. The test for a negative
    // value comes first, so mixed is grey in both senses.
    CheckDlgBox(context, item, value < 0 ? 2 : ((value != 0) != inverted ? 1 : 0));
}

// Mirrors ShowFlag, so it needs the same inverted argument for the same item: a ticked box gives 1
// normally and 0 when inverted. A grey box returns before.
std::int16_t ReadFlag(DialogContext* context, int item, std::int16_t before, bool inverted)
{
    const std::int16_t state = GetDlgBoxState(context, item);
    if (state != 0 && state != 1)
        return before;
    return static_cast<std::int16_t>((state == 1) != inverted ? 1 : 0);
}

// False when the field holds a tint outside 0-100 (the alert was shown).
bool ReadTint(DialogContext* context, int item, std::int16_t* tint)
{
    char text[16] = {};
    // Emptiness is tested ahead of the checked read, which wants a number. The result is still
    // true, and the caller's tint is left alone.
    if (GetDlgText(context, item, text, sizeof text) == 0)
        return true;
    std::int32_t value = 0;
    if (GetDlgValueChecked(context, item, &value, kDlgValueInteger, 0, 100, kIntRangeAlert,
                           kReasonTintRange) != 0)
        return false;
    *tint = static_cast<std::int16_t>(value);
    return true;
}

}  // namespace

std::int16_t FillAndLineDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<FillAndLineRecord*>(data);
    // Without a record there is nothing to show, so the dialog is ended on its opening event.
    if (!r)
        return event == 0 ? kDlgEndCancel : kDlgNotHandled;
    if (event == 0) {
        FillPopup(context, kFillLineItemPattern, kFillPatternNames, kFillPatternEntries,
                  r->fillPattern);
        FillPopup(context, kFillLineItemLine, kLineEntryNames, kLineEntries, r->lineEntry);
        const std::vector<std::int16_t> ids = ColourIds();
        FillColourPopup(context, kFillLineItemFillColour, ids, r->fillColour);
        FillColourPopup(context, kFillLineItemLineColour, ids, r->lineColour);
        ShowTint(context, kFillLineItemFillTint, r->fillTint);
        ShowTint(context, kFillLineItemLineTint, r->lineTint);
        ShowFlag(context, kFillLineItemFillOverprint, r->fillOverprint, false);
        ShowFlag(context, kFillLineItemLineOverprint, r->lineOverprint, false);
        ShowFlag(context, kFillLineItemReverse, r->lineFlag, true);
        ShowFlag(context, kFillLineItemTransparent, r->lineOption, false);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        FillAndLineRecord answer = *r;
        // The tints are the answers that can be refused, so they are read first. A bad fill tint
        // stops the test before the line tint is read, and the dialog stays open.
        if (!ReadTint(context, kFillLineItemFillTint, &answer.fillTint) ||
            !ReadTint(context, kFillLineItemLineTint, &answer.lineTint))
            return kDlgHandled;
        // No selection is -1, which fails the range test and leaves the value copied from the
        // record.
        if (const int pattern = DlgPopupGetSel(context, kFillLineItemPattern);
            pattern >= 0 && pattern < kFillPatternEntries)
            answer.fillPattern = static_cast<std::int16_t>(pattern);
        if (const int line = DlgPopupGetSel(context, kFillLineItemLine);
            line >= 0 && line < kLineEntries)
            answer.lineEntry = static_cast<std::int16_t>(line);
        // The ids are collected again because the opening event kept none. Positions match only
        // while the colour list has the same named entries as when the pop-ups were filled.
        const std::vector<std::int16_t> ids = ColourIds();
        answer.fillColour = ReadColour(context, kFillLineItemFillColour, ids, r->fillColour);
        answer.lineColour = ReadColour(context, kFillLineItemLineColour, ids, r->lineColour);
        answer.fillOverprint = ReadFlag(context, kFillLineItemFillOverprint, r->fillOverprint, false);
        answer.lineOverprint = ReadFlag(context, kFillLineItemLineOverprint, r->lineOverprint, false);
        answer.lineFlag = ReadFlag(context, kFillLineItemReverse, r->lineFlag, true);
        answer.lineOption = ReadFlag(context, kFillLineItemTransparent, r->lineOption, false);
        *r = answer;
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallFillAndLineDialog()
{
    return SetDialogProc(kFillAndLineDialog, &FillAndLineDialogProc);
}
