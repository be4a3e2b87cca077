/*
 * Runs two option dialogs, one for the selected frames and one for the publication's frame
 * defaults. In both, a command function fills a record, runs the dialog on it and applies the
 * record after OK, while the dialog procedure moves values between record and controls. Input is
 * checked before the record is changed, so a refused field leaves it as it was. The alignment
 * pop-ups of the selection dialog are loaded on opening and have to be freed on both ways out, OK
 * and cancel.
 */
#include "dialogs/FrameOptions.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/PopupLists.h"
#include "dialogs/Preferences.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/MessageBox.h"
#include "foundation/ResourceStrings.h"
#include "store/FrameSelection.h"
#include "store/PageRecords.h"
#include "store/Segment.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::int16_t kFrameOptionsContext = 8544;
constexpr std::int16_t kAlignContext = 8545;
constexpr std::int16_t kReasonInset = 5206;
constexpr std::int16_t kReasonNoAlign = 5638;
constexpr std::uint16_t kDiffersString = 10005;
constexpr std::uint8_t kDiffers = 3;   // the pop-ups' fourth entry
// Pop-up entries count from 1 and alignment values from 0, so value v is entry v + 1 and the
// differing state is entry 4.
constexpr int kDiffersEntry = kDiffers + 1;

// Binds an alignment pop-up and selects `value` (FRAMEOPTS' 255 as the fourth entry, which is
// there only for it).
void ShowAlignment(DialogContext* context, int item, const char* name, std::uint8_t value)
{
    static_cast<void>(LoadPopupInfo(context, item, name));
    // Both 255 and values above 3 fold into the differing state. Value 1, for example, stays 1 and
    // selects entry 2 below.
    const std::uint8_t shown = value == kFrameOptMixed || value > kDiffers ? kDiffers : value;
    if (shown != kDiffers) {
        // The fourth entry is there only for a selection that differs.
        static_cast<void>(DeletePopupItem(context, item, kDiffersEntry));
        static_cast<void>(SetPopupSel(context, item, shown + 1, 1));
        return;
    }
    // A failed selection is taken to mean that the loaded list has no fourth entry, so one is
    // appended from the string resources and selected.
    if (SetPopupSel(context, item, kDiffersEntry, 1) != kPopupOk) {
        char differs[64] = {};
        static_cast<void>(lc::GetResString(0, kDiffersString, differs, sizeof differs));
        static_cast<void>(InsertPopupItem(context, item, kPopupLastItem, differs));
        static_cast<void>(SetPopupSel(context, item, kDiffersEntry, 1));
    }
}

// Releases what ShowAlignment loaded. A refused OK must not come here, because the dialog goes on
// using the pop-ups.
void FreeAlignments(DialogContext* context)
{
    FreePopupInfo(context, kFrameVAlignItem);
    FreePopupInfo(context, kFrameHAlignItem);
}

std::int16_t FrameOptionsOk(DialogContext* context, FrameOptionsRecord* record)
{
    const int vertical = GetPopupSel(context, kFrameVAlignItem);
    // Entry 0 means nothing is selected. Text content is let through, since its alignment pop-ups
    // are disabled and the user could not choose.
    if (record->contentKind != 1 && vertical == 0) {
        DlgFieldAlert(context, kFrameVAlignItem, kAlignContext, kReasonNoAlign);
        return kDlgHandled;
    }
    // The insets are gathered here first, so that a bad third field does not leave the record with
    // two new values and two old ones.
    std::int16_t insets[4] = {};
    for (std::size_t i = 0; i < std::size(kFrameInsetItems); ++i) {
        // The items run left, top, right, bottom: even indexes are measured against the width and
        // odd ones against the height. The limits are 16-bit, so an accepted inset fits the cast
        // below.
        const std::int32_t limit = i % 2 == 0 ? record->maxWidth : record->maxHeight;
        std::int32_t inset = 0;
        if (GetDlgValueChecked(context, kFrameInsetItems[i], &inset, kDlgValueLength, 0, limit,
                               kFrameOptionsContext, kReasonInset) != 0)
            return kDlgHandled;
        insets[i] = static_cast<std::int16_t>(inset);
    }
    FRAMEOPTS& opts = record->opts;
    std::copy(std::begin(insets), std::end(insets), opts.insets);
    // For text the box is disabled, and the stored setting is left as it came.
    if (record->contentKind == 2)
        opts.proportional = IsDlgBoxChecked(context, kFrameKeepItem) ? 1 : 0;
    if (record->contentKind != 1) {
        const int horizontal = GetPopupSel(context, kFrameHAlignItem);
        // Turns entries 1 to 3 into values 0 to 2; entry 4 or no selection becomes 255. Vertical
        // entry 3 with horizontal entry 4 gives 2 and 255, which the test below turns into 0 and
        // 0.
        auto align = [](int entry) {
            return entry >= 1 && entry <= kDiffers ? static_cast<std::uint8_t>(entry - 1)
                                                   : kFrameOptMixed;
        };
        opts.vAlign = align(vertical);
        opts.hAlign = align(horizontal);
        // Content that differs in its alignment is aligned afresh: both to the start.
        if (opts.vAlign == kFrameOptMixed || opts.hAlign == kFrameOptMixed)
            opts.vAlign = opts.hAlign = 0;
    }
    // Freed last, after both selections have been read and no further check can keep the dialog
    // open.
    FreeAlignments(context);
    return kDlgEndOk;
}

}  // namespace

lc::ErrCode FrameOptionsCommand(std::int16_t flag)
{
    FrameOptionsRecord record{};
    // The defaults go in first, so the record holds usable options before those of the selection
    // are asked for.
    InitFrameOptsFromDefaults(&CurrentPub().settings, &record.opts);
    if (lc::ErrCode err = GetFrameOptions(&record.opts, nullptr); err != lc::kNoErr)
        return err;
    // The kind decides which controls the dialog enables and which options OK reads back, so it
    // has to be set before the dialog runs.
    record.contentKind = GetSelFrameContentKind() == kSegKindText ? 1 : 2;
    record.flag = flag;
    GetSelFramesMinSize(&record.maxWidth, &record.maxHeight);
    // Cancel is not an error: the command answers success and the frames are left alone.
    if (RunDialog(&record, kFrameOptionsDialog) != 1)
        return lc::kNoErr;
    if (lc::ErrCode err = SetFrameOptions(&record.opts, nullptr); err != lc::kNoErr) {
        ErrorAlert(0, kFrameOptionsContext, err);
        return err;
    }
    return lc::kNoErr;
}

std::int16_t FrameOptionsDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<FrameOptionsRecord*>(data);
    if (!record)
        return kDlgNotHandled;
    if (event == 0) {
        ShowAlignment(context, kFrameVAlignItem, "frmvert", record->opts.vAlign);
        ShowAlignment(context, kFrameHAlignItem, "frmhorz", record->opts.hAlign);
        // The insets are shown as measurements, matching the length kind that OK reads them with.
        for (std::size_t i = 0; i < std::size(kFrameInsetItems); ++i)
            SetDlgMeasureH(context, kFrameInsetItems[i], record->opts.insets[i]);
        CheckDlgBox(context, kFrameKeepItem, record->opts.proportional == 1 ? 1 : 0);
        const std::int16_t alignments = record->contentKind == 1 ? kItemDisable : kItemEnable;
        SetDlgItemState(context, kFrameVAlignItem, alignments);
        SetDlgItemState(context, kFrameHAlignItem, alignments);
        SetDlgItemState(context, kFrameKeepItem,
                        record->contentKind == 2 ? kItemEnable : kItemDisable);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: return FrameOptionsOk(context, record);
    case IDCANCEL: FreeAlignments(context); return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

void DefaultFrameOptionsCommand()
{
    DefaultFrameOptions record{};
    // This snapshot serves twice: it fills the check boxes, and after OK it supplies the bits the
    // dialog does not show and the value to compare with.
    const std::uint16_t word = CurrentPub().settings.guideOptions;
    for (std::size_t bit = 0; bit < std::size(record.options); ++bit)
        record.options[bit] = (word >> bit) & 1u;
    record.value = CurrentPub().settings.word2340;
    if (RunDialog(&record, kDefaultFrameOptionsDialog) != 1)
        return;
    // Bits above the five options are carried over. With a word of 0x0025, unticking option 0 and
    // ticking option 1 gives 0x0020 | 0x0002 | 0x0004 = 0x0026.
    std::uint16_t stored = static_cast<std::uint16_t>(word & ~kDefaultFrameOptionMask);
    for (std::size_t bit = 0; bit < std::size(record.options); ++bit)
        if (record.options[bit] != 0)
            stored |= static_cast<std::uint16_t>(1u << bit);
    // Compared before the write below, which would make the new value equal the current one.
    const bool changed = stored != word || record.value != CurrentPub().settings.word2340;
    {
        // The inner block ends the change object before the publication is marked and the event
        // goes out.
        CurrentPubChange change;
        change->settings.guideOptions = stored;
        change->settings.word2340 = record.value;
    }
    if (changed)
        MarkPublicationStateChanged();
    // The event follows every OK, even one that changed nothing.
    LCSetupAndDispatchEvent(kEventDefaultFrameOptions, nullptr);
}

std::int16_t DefaultFrameOptionsDialogProc(DialogContext* context, void* data,
                                           std::uintptr_t event)
{
    auto* record = static_cast<DefaultFrameOptions*>(data);
    if (!record)
        return kDlgNotHandled;
    if (event == 0) {
        for (std::size_t i = 0; i < std::size(kDefaultFrameOptionItems); ++i)
            CheckDlgBox(context, kDefaultFrameOptionItems[i], record->options[i] != 0 ? 1 : 0);
        SetDlgInt(context, kDefaultFrameValueItem, record->value, false);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        // The number is the one input that can be refused, so it is checked before the options are
        // stored. Its upper limit of 32767 fits the record's 16-bit field.
        std::int32_t value = 0;
        if (GetDlgValueChecked(context, kDefaultFrameValueItem, &value, kDlgValueInteger, 0,
                               kMaxDefaultFrameValue, kFrameOptionsContext,
                               kReasonOutOfRange) != 0)
            return kDlgHandled;
        for (std::size_t i = 0; i < std::size(kDefaultFrameOptionItems); ++i)
            record->options[i] = IsDlgBoxChecked(context, kDefaultFrameOptionItems[i]) ? 1 : 0;
        record->value = static_cast<std::uint16_t>(value);
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallFrameOptionsDialogs()
{
    // Both results are stored before they are combined, so a failure of the first installation
    // does not skip the second.
    const bool defaults = SetDialogProc(kDefaultFrameOptionsDialog, &DefaultFrameOptionsDialogProc);
    const bool selection = SetDialogProc(kFrameOptionsDialog, &FrameOptionsDialogProc);
    return defaults && selection;
}
