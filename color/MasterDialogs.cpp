/*
 * Runs six master page dialogs and checks the margins, columns and gutters typed into two of them.
 * Each dialog procedure works on one MasterInfo passed as its data: event 0 fills the items from
 * it, and OK checks the items and writes the answers back for the caller. Master pop-ups hold
 * names only, so a choice is turned back into a name by its position in a freshly built master
 * list. RegisterMasterDialogs ties the procedures to their dialog ids, which has to happen before
 * any of those dialogs can run them.
 */
#include "color/MasterDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/MessageBox.h"
#include "store/PageRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::int16_t kMarginMessage = 8501;
constexpr std::int16_t kColumnMessage = 8502;
constexpr std::int16_t kReasonRange = 5206;
constexpr std::int16_t kReasonColumns = 5208;
constexpr std::int16_t kReasonColumnsFit = 5210;
// The top bit of a 16-bit column count holds the direction, and the low 15 bits hold the count. As
// a negative int16 the constant widens to 0xFFFF8000, so masking a likewise widened count gives
// non-zero exactly when its top bit is set.
constexpr std::int16_t kDirectionBit = static_cast<std::int16_t>(0x8000);
// The least width of one column, and so the least text width the left and right margins may leave.
constexpr int kColumnWidth = 240;
// The least height that the top and bottom margins together must leave for text.
constexpr int kMarginHeight = 720;

// The items of one layout dialog: margins left, top, right, bottom; counts; gutters; the
// direction radio pairs.
struct LayoutItems {
    // Order matters here: left, top, right, bottom, the same as MasterInfo::margins and the fault
    // fields 0 to 3. The item numbers do not rise in that order, since top is 14 and right is 13
    // in kNewItems.
    int margins[4];
    int columns[2];
    int gutters[2];
    int directions[2][2];
};
constexpr LayoutItems kNewItems{{12, 14, 13, 15}, {18, 19}, {20, 21}, {{38, 39}, {40, 41}}};
constexpr LayoutItems kOptionItems{{11, 13, 12, 14}, {17, 18}, {19, 20}, {{38, 39}, {40, 41}}};

// The one page rectangle in the settings stands for both sides: left and right layouts are checked
// against the same width.
std::int32_t PageWidth()
{
    const ShortRect& r = CurrentPub().settings.rightPage;
    return std::int32_t{r.right} - r.left;
}
std::int32_t PageHeight()
{
    const ShortRect& r = CurrentPub().settings.rightPage;
    return std::int32_t{r.bottom} - r.top;
}
bool DoubleSided() { return (CurrentPub().settings.options & 1) != 0; }

// Built again on every call, so a pop-up position names the same master at OK as it did when the
// pop-up was filled only while the list has not changed in between.
std::vector<MasterListEntry> Entries()
{
    std::vector<MasterListEntry> list;
    lc::IgnoreCode(BuildMasterList(0, -1, &list), "the fixed entries");
    return list;
}

// Fills pop-up `item` with the master list from entry `from` on.
void FillMasterPopup(DialogContext* context, int item, std::size_t from)
{
    DlgPopupReset(context, item);
    const std::vector<MasterListEntry> list = Entries();
    for (std::size_t i = from; i < list.size(); ++i)
        DlgPopupAdd(context, item, list[i].name.c_str());
}

// The name behind the pop-up's selection. `from` must be the value the pop-up was filled with:
// with from 2, selection 0 is list entry 2. No selection, or a position past the list, gives an
// empty string.
std::string PopupName(DialogContext* context, int item, std::size_t from)
{
    const int at = DlgPopupGetSel(context, item);
    const std::vector<MasterListEntry> list = Entries();
    const std::size_t index = at < 0 ? list.size() : static_cast<std::size_t>(at) + from;
    return index < list.size() ? list[index].name : std::string();
}

// The list position of a master record id (0 when none).
int PositionOfId(std::int32_t id)
{
    const std::vector<MasterListEntry> list = Entries();
    // Either side's id finds the entry, so both pages of a two-page master give the same position.
    // A result of 0 can also mean the first entry, so callers cannot tell that from an unknown id.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].leftId == id || list[i].rightId == id)
            return static_cast<int>(i);
    return 0;
}

// A name field's text as a string, read within its 32 bytes.
std::string NameText(const char* field)
{
    // strnlen stops at the field's size, so a field filled to its last byte without a terminator
    // is still read within bounds.
    return std::string(field, strnlen(field, kMasterNameField));
}

// The name field shown with the name, selected and focused.
std::int16_t ShowName(DialogContext* context, int item, const char* field)
{
    // Returns kDlgFocusSet for the procedure to pass on as its own answer to event 0; the
    // selection end of 32767 is simply past any name the field can hold.
    SetDlgText(context, item, NameText(field).c_str());
    SelectDlgText(context, item, 0, 32767);
    return kDlgFocusSet;
}

// The name check on OK: true when the dialog may close.
bool NameAccepted(DialogContext* context, int item, MasterInfo* info, std::int32_t exceptId)
{
    char name[kMasterNameField + 1] = {};
    GetDlgText(context, item, name, sizeof name);
    // The buffer is one byte larger than the field, so a longer text is cut here to what the field
    // holds with its terminator: 31 characters for 32 bytes.
    name[kMasterNameField - 1] = '\0';
    std::int32_t replace = 0;
    const lc::ErrCode err = CheckMasterName(name, exceptId, true, &replace);
    // A name already in use still passes when the check hands back a master to replace. Any other
    // error puts the user back in the field, with info->leftName unchanged.
    if (err == kErrMasterNameInUse && replace) {
        info->replaceExisting = 1;
    } else if (err != lc::kNoErr) {
        RefocusDlgField(context, item);
        return false;
    }
    CopyMasterName(info->leftName, name);
    return true;
}

void ShowLayout(DialogContext* context, const MasterInfo& info, const LayoutItems& items,
                bool twoPages)
{
    for (int m = 0; m < 4; ++m)
        SetDlgMeasureV(context, items.margins[m], info.margins[m]);
    const std::int16_t cols[2] = {info.leftColumns, info.rightColumns};
    const std::int16_t gutters[2] = {info.leftGutter, info.rightGutter};
    const std::int32_t mixed[2] = {info.leftMixed, info.rightMixed};
    // Side 0 is the left page, or the only page of a one-page master; side 1 is the right page. A
    // stored count of 0x8003 shows as 3 with the second direction button chosen, and a count of 0
    // shows as 1.
    for (int side = 0; side < 2; ++side) {
        // A side with mixed columns shows string 10005 instead of a number; ReadLayout compares
        // against the same string to see whether the user left it alone.
        if (mixed[side])
            SetDlgTextRes(context, items.columns[side], 10005);
        else
            SetDlgInt(context, items.columns[side], std::max(1, cols[side] & 0x7FFF), false);
        SetDlgMeasureH(context, items.gutters[side], gutters[side]);
        CheckDlgRadio(context, items.directions[side][0], items.directions[side][1],
                      (cols[side] & kDirectionBit) ? items.directions[side][1]
                                                   : items.directions[side][0]);
    }
    // The right page's items are filled even when hidden, so they already hold values when they
    // are shown.
    const std::int16_t state = twoPages ? kItemShow : kItemHide;
    SetDlgItemState(context, items.columns[1], state);
    SetDlgItemState(context, items.gutters[1], state);
    SetDlgItemRangeState(context, items.directions[1][0], items.directions[1][1], state);
}

// Reads and checks the layout fields into *info; false (a field alert shown) when one does not
// fit.
bool ReadLayout(DialogContext* context, MasterInfo* info, const LayoutItems& items,
                bool twoPages)
{
    MasterLayoutFields fields{};
    fields.twoPages = twoPages;
    for (int m = 0; m < 4; ++m) {
        bool ok = false;
        // All four margins use the V measure calls, matching ShowLayout, so a value is read back
        // in the way it was shown.
        fields.margins[m] = GetDlgMeasureV(context, items.margins[m], &ok);
        if (!ok) {
            DlgFieldAlert(context, items.margins[m], kMarginMessage, kReasonRange);
            return false;
        }
    }
    const std::int32_t mixed[2] = {info->leftMixed, info->rightMixed};
    for (int side = 0; side < 2; ++side) {
        char text[32] = {};
        GetDlgText(context, items.columns[side], text, sizeof text);
        char mixedText[32] = {};
        static_cast<void>(lc::GetResString(0, 10005, mixedText, sizeof mixedText));
        // An untouched mixed text counts as one column, because atoi would make it 0 and the check
        // would refuse it. The text alone is not enough: the side must also have been mixed when
        // the dialog was filled.
        const bool keptMixed = mixed[side] && std::strcmp(text, mixedText) == 0;
        fields.columns[side] = keptMixed ? 1 : std::atoi(text);
        bool ok = false;
        // An unreadable gutter becomes -1, which the check reports as out of range. On a one-page
        // master the right side is read too, but the check skips it, so its hidden items cannot
        // block OK.
        fields.gutters[side] = GetDlgMeasure(context, items.gutters[side], &ok);
        if (!ok)
            fields.gutters[side] = -1;
    }
    // Nothing in *info is written before this check passes, so a refused layout leaves the stored
    // one as it was.
    const MasterFieldFault fault = CheckMasterLayoutFields(fields, PageWidth(), PageHeight());
    if (fault.field >= 0) {
        // Field numbers run 0 to 3 for margins, 4 and 5 for columns, 6 and 7 for gutters. A fault
        // in field 5 therefore puts the alert on items.columns[1], the right page's count.
        const int item = fault.field < 4   ? items.margins[fault.field]
                         : fault.field < 6 ? items.columns[fault.field - 4]
                                           : items.gutters[fault.field - 6];
        DlgFieldAlert(context, item, fault.message, fault.reason);
        return false;
    }
    for (int m = 0; m < 4; ++m)
        info->margins[m] = static_cast<std::int16_t>(fields.margins[m]);
    std::int16_t* cols[2] = {&info->leftColumns, &info->rightColumns};
    std::int16_t* gutters[2] = {&info->leftGutter, &info->rightGutter};
    std::int32_t* mixedOut[2] = {&info->leftMixed, &info->rightMixed};
    for (int side = 0; side < 2; ++side) {
        char text[32] = {};
        GetDlgText(context, items.columns[side], text, sizeof text);
        if (*mixedOut[side] && std::atoi(text) > 0)
            *mixedOut[side] = 0;
        // Count and direction are packed together again: 3 columns with the second button chosen
        // are stored as 0x8003.
        const bool second = IsDlgBoxChecked(context, items.directions[side][1]);
        *cols[side] = static_cast<std::int16_t>((fields.columns[side] & 0x7FFF) |
                                                (second ? 0x8000 : 0));
        *gutters[side] = static_cast<std::int16_t>(fields.gutters[side]);
    }
    // One page has one layout, so the right side repeats the left, direction bit included, and
    // whatever was read from the hidden right items is overwritten.
    if (!twoPages) {
        info->rightColumns = info->leftColumns;
        info->rightGutter = info->leftGutter;
    }
    return true;
}

std::int16_t NewMasterProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* info = static_cast<MasterInfo*>(data);
    if (!info)
        return kDlgEndCancel;
    // In a single-sided publication a master has one page: onePage is forced to 1 on opening and
    // again whenever a page button is clicked, and the two-page button is greyed.
    const bool doubleSided = DoubleSided();
    if (event == 0) {
        if (!doubleSided)
            info->onePage = 1;
        SetDlgItemState(context, kMasterItemTwoPages, doubleSided ? kItemEnable : kItemDisable);
        CheckDlgRadio(context, kMasterItemOnePage, kMasterItemTwoPages,
                      info->onePage ? kMasterItemOnePage : kMasterItemTwoPages);
        ShowLayout(context, *info, kNewItems, !info->onePage);
        return ShowName(context, kMasterItemName, info->leftName);
    }
    const int item = LOWORD(event);
    if (item == kMasterItemOnePage || item == kMasterItemTwoPages) {
        info->onePage = item == kMasterItemOnePage || !doubleSided ? 1 : 0;
        CheckDlgRadio(context, kMasterItemOnePage, kMasterItemTwoPages,
                      info->onePage ? kMasterItemOnePage : kMasterItemTwoPages);
        ShowLayout(context, *info, kNewItems, !info->onePage);
        return kDlgHandled;
    }
    if (item == IDOK) {
        // The name is checked before the layout, so the first alert concerns the name. The -1
        // means that no existing master is exempt from the name check.
        if (!NameAccepted(context, kMasterItemName, info, -1))
            return kDlgHandled;
        if (!ReadLayout(context, info, kNewItems, !info->onePage))
            return kDlgHandled;
        return kDlgEndOk;
    }
    if (item == IDCANCEL)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

std::int16_t OptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* info = static_cast<MasterInfo*>(data);
    if (!info)
        return kDlgEndCancel;
    if (event == 0) {
        CheckDlgBox(context, 37, info->adjustLayout ? 1 : 0);
        // The bits of both sides are combined, so the direction bit on either page is enough to
        // grey the adjust box.
        const bool direction = ((info->leftColumns | info->rightColumns) & kDirectionBit) != 0;
        SetDlgItemState(context, 37, direction ? kItemDisable : kItemEnable);
        ShowLayout(context, *info, kOptionItems, !info->onePage);
        return ShowName(context, kMasterItemName, info->leftName);
    }
    const int item = LOWORD(event);
    if (item == IDOK) {
        // The master's former name goes to rightName; the name field may rename it.
        CopyMasterName(info->rightName, info->leftName);
        // The master's own id is exempt from the check, so keeping its name unchanged is not taken
        // as a clash with itself.
        if (!NameAccepted(context, kMasterItemName, info, info->leftId))
            return kDlgHandled;
        if (!ReadLayout(context, info, kOptionItems, !info->onePage))
            return kDlgHandled;
        info->adjustLayout = IsDlgBoxChecked(context, 37) ? 1 : 0;
        return kDlgEndOk;
    }
    if (item == IDCANCEL)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// "a" or "a-b" within first..last: the range into *from and *to.
bool ParseRange(const char* text, std::int32_t first, std::int32_t last, std::int32_t* from,
                std::int32_t* to)
{
    // Given pages 1 to 10, "5" gives 5 to 5 and " 3 - 7 " gives 3 to 7, as strtol skips the
    // leading blanks and the loops skip the others. "3-", "7-3", "3x" and an empty text fail.
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    long b = a;
    while (*end == ' ')
        ++end;
    if (*end == '-') {
        const char* start = end + 1;
        b = std::strtol(start, &end, 10);
        if (end == start)
            return false;
    }
    while (*end == ' ')
        ++end;
    // strtol clamps a huge number to the limits of long, which fails here like any page outside
    // the range. *from and *to are written only after this test, so a refused text leaves them
    // alone and the casts lose nothing.
    if (*end != '\0' || a < first || b > last || a > b)
        return false;
    *from = static_cast<std::int32_t>(a);
    *to = static_cast<std::int32_t>(b);
    return true;
}

std::int16_t ApplyProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* info = static_cast<MasterInfo*>(data);
    if (!info)
        return kDlgEndCancel;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (event == 0) {
        FillMasterPopup(context, kApplyItemLeft, 0);
        FillMasterPopup(context, kApplyItemRight, 0);
        DlgPopupSetSel(context, kApplyItemLeft, PositionOfId(info->leftId));
        DlgPopupSetSel(context, kApplyItemRight, PositionOfId(info->rightId));
        // Differing ids are not enough: a two-page master has a left and a right id but one list
        // position. With ids 10 and 11 in the same entry the box stays clear; only two different
        // entries tick it and enable the right pop-up.
        const bool separate = DoubleSided() && info->leftId != info->rightId &&
                              PositionOfId(info->leftId) != PositionOfId(info->rightId);
        SetDlgItemState(context, kApplyItemSeparate, DoubleSided() ? kItemEnable : kItemDisable);
        CheckDlgBox(context, kApplyItemSeparate, separate ? 1 : 0);
        SetDlgItemState(context, kApplyItemRight, separate ? kItemEnable : kItemDisable);
        CheckDlgRadio(context, kApplyItemRange, kApplyItemAll, kApplyItemRange);
        SetDlgText(context, kApplyItemRangeText, info->rangeText);
        CheckDlgBox(context, kApplyItemAdjust, info->adjustLayout ? 1 : 0);
        return kDlgNotHandled;
    }
    const int item = LOWORD(event);
    if (item == kApplyItemSeparate) {
        SetDlgItemState(context, kApplyItemRight,
                        IsDlgBoxChecked(context, kApplyItemSeparate) ? kItemEnable : kItemDisable);
        return kDlgHandled;
    }
    if (item == kApplyItemRange || item == kApplyItemAll) {
        CheckDlgRadio(context, kApplyItemRange, kApplyItemAll, item);
        return kDlgHandled;
    }
    if (item == IDOK) {
        const std::int32_t first = s.firstPageNumber;
        // Pages are counted from the publication's first number: starting at 5 with 4 pages, the
        // range accepted is 5 to 8.
        const std::int32_t last = first + s.pageCount - 1;
        if (IsDlgBoxChecked(context, kApplyItemRange)) {
            char text[65] = {};
            GetDlgText(context, kApplyItemRangeText, text, sizeof text);
            if (!ParseRange(text, first, last, &info->firstPage, &info->lastPage)) {
                DlgFieldAlert(context, kApplyItemRangeText, kMarginMessage, kReasonRange);
                return kDlgHandled;
            }
            std::memcpy(info->rangeText, text, sizeof info->rangeText - 1);
        } else {
            info->firstPage = first;
            info->lastPage = last;
        }
        const std::string left = PopupName(context, kApplyItemLeft, 0);
        const bool separate = IsDlgBoxChecked(context, kApplyItemSeparate);
        // Without separate masters the greyed right pop-up is ignored and the left choice goes to
        // both sides.
        const std::string right = separate ? PopupName(context, kApplyItemRight, 0) : left;
        CopyMasterName(info->leftName, left.c_str());
        CopyMasterName(info->rightName, right.c_str());
        info->applyLeft = 1;
        info->applyRight = 1;
        info->adjustLayout = IsDlgBoxChecked(context, kApplyItemAdjust) ? 1 : 0;
        return kDlgEndOk;
    }
    if (item == IDCANCEL)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

std::int16_t DuplicateProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* info = static_cast<MasterInfo*>(data);
    if (!info)
        return kDlgEndCancel;
    if (event == 0) {
        FillMasterPopup(context, kChooseItemPopup, 1);
        // The pop-up starts at list entry 1, so its rows lie one below the list positions:
        // position 3 is row 2. Position 0, which also stands for an unknown id, is held at row 0.
        DlgPopupSetSel(context, kChooseItemPopup, std::max(0, PositionOfId(info->rightId) - 1));
        char name[kMasterNameField] = {};
        // When no unique name can be made, the original name is offered and the check on OK
        // decides about it.
        if (!MakeUniqueMasterName(info->leftName, name))
            CopyMasterName(name, info->leftName);
        return ShowName(context, kDuplicateItemName, name);
    }
    const int item = LOWORD(event);
    if (item == IDOK) {
        const std::string source = PopupName(context, kChooseItemPopup, 1);
        if (!NameAccepted(context, kDuplicateItemName, info, -1))
            return kDlgHandled;
        // On return leftName is the new master's name and rightName the name of the master to
        // copy. The source is stored only once the new name is accepted.
        CopyMasterName(info->rightName, source.c_str());
        return kDlgEndOk;
    }
    if (item == IDCANCEL)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

std::int16_t ChooseProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* info = static_cast<MasterInfo*>(data);
    if (!info)
        return kDlgEndCancel;
    if (event == 0) {
        // Leaves out the first two list entries; the same 2 must be given to PopupName on OK.
        FillMasterPopup(context, kChooseItemPopup, 2);
        DlgPopupSetSel(context, kChooseItemPopup, 0);
        return kDlgNotHandled;
    }
    const int item = LOWORD(event);
    if (item == IDOK) {
        const std::string name = PopupName(context, kChooseItemPopup, 2);
        // An empty name means nothing was selected, for instance because the list has no entries
        // past the first two, so OK then ends the dialog as a cancel.
        if (name.empty())
            return kDlgEndCancel;
        CopyMasterName(info->leftName, name.c_str());
        return kDlgEndOk;
    }
    if (item == IDCANCEL)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

std::int16_t NameProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* info = static_cast<MasterInfo*>(data);
    if (!info)
        return kDlgEndCancel;
    if (event == 0) {
        return ShowName(context, kNameItemName, info->leftName);
    }
    const int item = LOWORD(event);
    if (item == IDOK) {
        // The former name must be saved before NameAccepted overwrites leftName. A refused name
        // leaves leftName alone, so the next OK saves the same former name again.
        CopyMasterName(info->rightName, info->leftName);
        return NameAccepted(context, kNameItemName, info, info->leftId) ? kDlgEndOk
                                                                        : kDlgHandled;
    }
    if (item == IDCANCEL)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

}  // namespace

// Returns the first fault found, in the order top, left, right, bottom, columns, gutters. The
// order matters: right is measured against an accepted left, bottom against an accepted top, and
// the gutter sum uses accepted counts.
MasterFieldFault CheckMasterLayoutFields(const MasterLayoutFields& f, std::int32_t width,
                                         std::int32_t height)
{
    const auto fault = [](int field, std::int16_t message, std::int16_t reason) {
        return MasterFieldFault{field, message, reason};
    };
    const std::int32_t left = f.margins[0], top = f.margins[1];
    const std::int32_t right = f.margins[2], bottom = f.margins[3];
    if (top < 0 || top > height - kMarginHeight)
        return fault(1, kMarginMessage, kReasonRange);
    if (left < 0 || left > width - kColumnWidth)
        return fault(0, kMarginMessage, kReasonRange);
    if (right < 0 || right > width - left - kColumnWidth)
        return fault(2, kMarginMessage, kReasonRange);
    if (bottom < 0 || bottom > height - top - kMarginHeight)
        return fault(3, kMarginMessage, kReasonRange);
    const std::int32_t text = width - left - right;
    // The margin tests leave at least 240 of text width, so at least one column always fits. A
    // text width of 1000 allows 4 columns; from 4800 on the limit stays at 20.
    const std::int32_t most = std::min<std::int32_t>(text / kColumnWidth, 20);
    const int sides = f.twoPages ? 2 : 1;
    for (int side = 0; side < sides; ++side)
        if (f.columns[side] < 1 || f.columns[side] > most)
            return fault(4 + side, kColumnMessage, kReasonColumns);
    for (int side = 0; side < sides; ++side) {
        const std::int32_t gutter = f.gutters[side];
        if (gutter < 0 || gutter > 32767)
            return fault(6 + side, kColumnMessage, kReasonRange);
        // Columns at their least width plus the gutters between them must fit. In a text width of
        // 1000, 4 columns with gutters of 20 need 60 + 960 = 1020 and fail, while 3 need 40 + 720
        // = 760 and pass. With one column the gutter adds nothing.
        const std::int64_t need = std::int64_t{gutter} * (f.columns[side] - 1) +
                                  std::int64_t{f.columns[side]} * kColumnWidth;
        if (need > text)
            return fault(6 + side, kColumnMessage, kReasonColumnsFit);
    }
    // ReadLayout takes a negative field as success, so the default MasterFieldFault must carry
    // one.
    return {};
}

lc::ErrCode RegisterMasterDialogs()
{
    const struct {
        int id;
        DialogProc proc;
    } procs[] = {{kNewMasterDialog, &NewMasterProc},       {kMasterOptionsDialog, &OptionsProc},
                 {kApplyMasterDialog, &ApplyProc},         {kDuplicateMasterDialog, &DuplicateProc},
                 {kChooseMasterDialog, &ChooseProc},       {kNameMasterDialog, &NameProc}};
    // Stops at the first refusal and reports it; procedures set before that are not taken back.
    for (const auto& p : procs)
        if (!SetDialogProc(p.id, p.proc))
            return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}
