// The define-colours dialog and the unused-colour question (ColorDialogs.h).
#include "dialogs/ColorDialogs.h"

#include "dialogs/EditColorDialog.h"

#include "color/ColorConvert.h"
#include "color/ColorEdit.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "color/ColoursPalette.h"
#include "color/Inks.h"
#include "color/UnusedColors.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "platform/win/Controls.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "store/PageRecords.h"
#include "store/services/ToolsServices.h"

#include <cstring>

namespace {

constexpr int kTextSize = 256;
constexpr std::int16_t kRemoveContext = 8521;

// ---- dialog 93 ---------------------------------------------------------------------------------

void FillFormat(DialogContext* context, int item, std::initializer_list<AlertArg> args)
{
    // The item's own text is the format and is overwritten by the result, so this works once per
    // item in a run: a second call would find the finished text with its placeholders gone.
    char format[kTextSize] = {};
    GetDlgText(context, item, format, sizeof format);
    char text[kTextSize] = {};
    const std::vector<AlertArg> list(args);
    FormatAlertText(format, list, text, sizeof text);
    SetDlgText(context, item, text);
}

// One template serves two forms, and `answer` carries data both ways: on entry it selects the
// question or the summary, and a button's id replaces it on the way out. The form is therefore
// read only at event 0, before any button can overwrite it.
std::int16_t UnusedColorsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* d = static_cast<UnusedColorsDialogData*>(data);
    if (!d)
        return kDlgEndCancel;
    if (event == 0) {
        const bool summary = d->answer == kUnusedSummary;
        for (int item : {1500, 1501, 1502, 1503, 1504, 1506})
            SetDlgItemState(context, item, summary ? kItemHide : kItemShow);
        // All the summary items are hidden first, in both forms; the summary then shows its title,
        // its button and just one of its two texts.
        for (int item : {1507, 1508, 1509, 1510})
            SetDlgItemState(context, item, kItemHide);
        if (summary) {
            SetDlgItemState(context, 1507, kItemShow);
            SetDlgItemState(context, 1510, kItemShow);
            // The two 16-bit counts are added as int, so the sum cannot wrap to 0: 65535 + 1 gives
            // 65536 and still counts as something removed.
            if (d->colorsRemoved + d->inksRemoved != 0) {
                FillFormat(context, kUnusedItemCounts,
                           {AlertArg(d->colorsRemoved), AlertArg(d->inksRemoved)});
                SetDlgItemState(context, kUnusedItemCounts, kItemShow);
            } else {
                SetDlgItemState(context, kUnusedItemNone, kItemShow);
            }
        } else {
            // One byte longer than the field and zeroed, so the name ends in NUL even if all 32
            // bytes of d->name are used.
            char name[sizeof d->name + 1] = {};
            std::memcpy(name, d->name, sizeof d->name);
            FillFormat(context, kUnusedItemText, {AlertArg(name)});
        }
        MessageBeep(0);
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    // The summary's single button has the id that selected the summary form, so it needs its own
    // test beside the range of the question's buttons.
    if ((item >= kUnusedKeep && item <= kUnusedStop) || item == kUnusedSummary) {
        d->answer = static_cast<std::int16_t>(item);
        return kDlgEndOk;
    }
    return kDlgNotHandled;
}

std::int16_t AskUnused(const char* name)
{
    UnusedColorsDialogData d{};
    // At most 31 bytes are copied into the zeroed record, which leaves the terminator in place; a
    // null name leaves the text empty.
    if (name)
        std::memcpy(d.name, name, strnlen(name, sizeof d.name - 1));
    // Set before the run because it has two jobs: it is not kUnusedSummary, so the question form
    // comes up, and it is the answer returned if no button gets to store one.
    d.answer = kUnusedKeep;
    RunDialog(&d, kUnusedColorsDialog);
    return d.answer;
}

void ShowUnusedSummary(std::uint16_t colors, std::uint16_t inks)
{
    UnusedColorsDialogData d{};
    d.answer = kUnusedSummary;
    d.colorsRemoved = colors;
    d.inksRemoved = inks;
    RunDialog(&d, kUnusedColorsDialog);
}

// ---- dialog 24 ---------------------------------------------------------------------------------

std::int32_t SelectedColor(DialogContext* context, DefineColorsData* d)
{
    std::int32_t value = -1;
    if (!context || GetSelectedNameValue(&d->list, &value) != lc::kNoErr)
        return -1;
    return value;
}

// Draws straight onto the control's window, outside its own painting, so a repaint of the item
// loses the colour. That is why the swatch item's event in DefineColorsProc comes back here
// through UpdateColorButtons.
void PaintSwatch(DialogContext* context, std::int32_t color)
{
    HWND item = GetDlgItem(context->window, kDefineColorsItemSwatch);
    if (!item)
        return;
    if (color == 1 || color > 65280)
        color = kBlackColor;
    // White is what a negative colour, meaning no selection, shows: the lookup below is skipped
    // and this start value is used.
    std::uint32_t rgb = 0x00FFFFFF;
    if (color >= 0)
        lc::IgnoreCode(GetColorRGB(static_cast<std::int16_t>(color), 100, &rgb), "white swatch");
    HDC dc = GetDC(item);
    RECT r{};
    GetClientRect(item, &r);
    HBRUSH brush = CreateSolidBrush(rgb);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    ReleaseDC(item, dc);
}

// Brings OK, Edit, Remove and the swatch in line with the selection. Call it after every change to
// the list or its selection, since the handlers for OK, Edit and double-click rely on these
// enabled states instead of testing the colour again.
void UpdateColorButtons(DialogContext* context, DefineColorsData* d)
{
    const std::int32_t s = SelectedColor(context, d);
    const bool valid = s >= 0;
    SetDlgItemState(context, 1, valid ? kItemEnable : kItemDisable);
    // Edit leaves out 0, 1 and 3 while Remove needs a value above 3, so colour 2 can be edited but
    // not removed, and colour 4 allows both.
    SetDlgItemState(context, kDefineColorsItemEdit,
                    valid && s != 0 && s != 1 && s != 3 ? kItemEnable : kItemDisable);
    const bool removable = valid && s > 3;
    // The focus moves to the list before the button is disabled; a disabled window that keeps the
    // focus would leave the dialog deaf to the keyboard.
    if (!removable && GetFocus() == GetDlgItem(context->window, kDefineColorsItemRemove))
        SetFocus(GetDlgItem(context->window, kDefineColorsItemList));
    SetDlgItemState(context, kDefineColorsItemRemove, removable ? kItemEnable : kItemDisable);
    PaintSwatch(context, s);
}

// Context of an error alert of the define-colours command.
constexpr std::int16_t kAlertColorDefinition = 8543;

// Turns an operation's code into the dialog's answer. A failure closes the dialog with the code
// kept in lastError, where DefineColorsCommand picks it up and shows the alert; success keeps the
// dialog open.
std::int16_t Ended(DefineColorsData* d, lc::ErrCode err)
{
    d->lastError = err;
    return err != lc::kNoErr ? kDlgEndOk : kDlgHandled;
}

// New (3) and Edit (4, on a copy with Shift) through the edit-colour dialog; the list shows
// the stored colour selected afterwards.
lc::ErrCode EditFromDefine(DialogContext* context, DefineColorsData* d, bool isNew)
{
    ColourEditRequest request;
    request.colors = d->colors;
    request.inks = d->inks;
    request.names = d->names;
    const std::int32_t s = SelectedColor(context, d);
    const bool copy = !isNew && (context->keyFlags & kKeyShift) != 0;
    ColorRecord from{};
    // A new colour starts from the definition of the selected one, or from black when the
    // selection is below black or there is none (-1).
    const std::int32_t source = isNew ? (s >= kBlackColor ? s : kBlackColor) : s;
    if (lc::ErrCode err = ReadColorRecord(d->colors, source, &from); err != lc::kNoErr)
        return err;
    request.start = from;
    request.index = isNew ? -1 : s;
    request.isNew = isNew || copy;
    request.copy = copy;
    // New colours and copies keep only the definition of their source. The name, the use count and
    // the free and removed marks belong to the source's own entry and are cleared, so the new
    // entry does not start out as used or deleted.
    if (request.isNew) {
        std::memset(request.start.name, 0, sizeof request.start.name);
        request.start.useCount = 0;
        request.start.flags &= static_cast<std::uint16_t>(~(kColorFreeSlot | kColorRemoved));
    }
    bool changed = false;
    std::int32_t stored = -1;
    if (lc::ErrCode err = EditColor(request, &changed, &stored); err != lc::kNoErr)
        return err;
    // Nothing was stored, so the list, its selection and the change flags stay as they are.
    if (!changed)
        return lc::kNoErr;
    d->changed = d->changed2 = 1;
    d->listChanged = 1;
    // The rows are rebuilt from the names list, so the stored colour has to be selected again
    // afterwards, and the buttons updated last of all.
    if (lc::ErrCode err =
            InitNameList(&d->list, context, kDefineColorsItemList, d->names, nullptr, 0);
        err != lc::kNoErr)
        return err;
    if (stored >= 0)
        lc::IgnoreCode(SelectNameInList(&d->list, nullptr, stored), "none selected");
    UpdateColorButtons(context, d);
    return lc::kNoErr;
}

std::int16_t DefineColorsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* d = static_cast<DefineColorsData*>(data);
    if (!d)
        return kDlgEndCancel;
    if (event == 0) {
        if (d->results)
            std::memset(d->results, 0, 4 * sizeof *d->results);
        d->lastError = InitNameList(&d->list, context, kDefineColorsItemList, d->names, nullptr, 0);
        if (d->lastError != lc::kNoErr)
            return kDlgEndOk;
        const std::uint32_t count = FSGetListElementCount(d->colors);
        // The default 0xFFFF normally lies past the end of the list, so nothing is selected and
        // UpdateColorButtons then disables OK, Edit and Remove.
        if (d->initialIndex < count)
            lc::IgnoreCode(SelectNameInList(&d->list, nullptr, d->initialIndex), "none selected");
        UpdateColorButtons(context, d);
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    switch (item) {
    case 1:
        // Command 1 can arrive without a click on the button, so its enabled state decides; with
        // no valid selection the command is swallowed.
        return IsWindowEnabled(GetDlgItem(context->window, 1)) ? kDlgEndOk : kDlgHandled;
    case 2: return kDlgEndCancel;
    case kDefineColorsItemNew: return Ended(d, EditFromDefine(context, d, true));
    case kDefineColorsItemEdit:
        if (!IsWindowEnabled(GetDlgItem(context->window, kDefineColorsItemEdit)))
            return kDlgHandled;
        return Ended(d, EditFromDefine(context, d, false));
    case kDefineColorsItemImport: {
        bool copied = false;
        const lc::ErrCode err = ImportColoursInto(d->colors, d->inks, &d->list, &copied);
        // The flags follow `copied`, not the error code, so colours that arrived before a failure
        // still make DefineColorsCommand refresh the palette.
        if (copied) {
            d->changed = d->changed2 = 1;
            d->listChanged = 1;
        }
        UpdateColorButtons(context, d);
        return Ended(d, err);
    }
    case kDefineColorsItemRemove: {
        const lc::ErrCode err = RemoveColorAsked(context, d, SelectedColor(context, d), 0xFFFF);
        if (err == lc::kNoErr)
            d->listChanged = 1;
        return Ended(d, err);
    }
    case kDefineColorsItemRemoveUnused: {
        const ToolsServices* tools = nullptr;
        // Falls back to 0 when the tools' services cannot be had or do not offer toolState.
        const std::int16_t toolState =
            GetServices(&tools) == lc::kNoErr && tools->toolState ? tools->toolState() : 0;
        UnusedColorsResult result;
        const lc::ErrCode err =
            RemoveUnusedColors(d->colors, d->inks, &d->list, toolState, 0, &result);
        // Looks at the counts whatever err says, because a scan that stopped part way may already
        // have removed entries. Inks are reported apart from colours, through results[3], and only
        // if the caller gave an array.
        if (result.colorsRemoved) {
            d->changed = d->changed2 = 1;
            d->listChanged = 1;
        }
        if (result.inksRemoved && d->results)
            d->results[3] = 1;
        UpdateColorButtons(context, d);
        return Ended(d, err);
    }
    case kDefineColorsItemList:
        // A double-click acts as Edit, Shift for a copy included, but reaches the list even while
        // the Edit button is disabled, so the same test is made here.
        if (context->subEvent == kSubListDoubleClick &&
            IsWindowEnabled(GetDlgItem(context->window, kDefineColorsItemEdit)))
            return Ended(d, EditFromDefine(context, d, false));
        UpdateColorButtons(context, d);
        return kDlgHandled;
    case kDefineColorsItemSwatch:
        UpdateColorButtons(context, d);
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

}  // namespace

lc::ErrCode RemoveColorAsked(DialogContext* context, DefineColorsData* d, std::int32_t index,
                             std::uint16_t all)
{
    // Refusals and a declined question answer kNoErr, here and below. Ended closes the dialog on
    // any other code, so only real failures may return one.
    if (!d || index < kFirstAddedColor)
        return lc::kNoErr;
    ColorRecord record{};
    if (lc::ErrCode err = ReadColorRecord(d->colors, index, &record); err != lc::kNoErr)
        return err;
    if (record.useCount != 0) {
        ErrorAlert(context ? context->window : 0, kRemoveContext,
                   static_cast<std::int16_t>(kErrColorInUse));
        return lc::kNoErr;
    }
    bool tints = false;
    if (lc::ErrCode err = HasTintsBasedOn(d->colors, index, &tints); err != lc::kNoErr)
        return err;
    if (tints && all == 0xFFFF) {
        char name[sizeof record.name + 1] = {};
        std::memcpy(name, record.name, sizeof record.name);
        const int answer = context ? DlgQueryAlert(context, 49, {AlertArg(name)})
                                   : QueryAlert(0, 49, {AlertArg(name)});
        if (answer != IDOK && answer != IDYES)
            return lc::kNoErr;
    }
    // The row after the removed one is selected, else the one before, else black.
    const int row = context ? DlgListGetSel(context, kDefineColorsItemList) : -1;
    if (lc::ErrCode err = RemoveColor(d->colors, &d->list, index); err != lc::kNoErr)
        return err;
    d->changed = d->changed2 = 1;
    if (context) {
        const int rows = static_cast<int>(
            SendMessageA(GetDlgItem(context->window, kDefineColorsItemList), LB_GETCOUNT, 0, 0));
        // With five rows, removing row 2 leaves four and keeps 2, now the following colour;
        // removing the last, row 4, fails 4 < 4 and steps back to 3. No selection (-1) stays
        // negative and ends at black, as do the values 0 to 2.
        int next = row < rows ? row : row - 1;
        std::int32_t value = -1;
        if (next >= 0)
            lc::IgnoreCode(GetNameListValue(&d->list, next, &value), "black then");
        if (value < 0 || value == 0 || value == 1 || value == 2)
            lc::IgnoreCode(SelectNameInList(&d->list, nullptr, kBlackColor), "none selected");
        else
            DlgListSetSel(context, kDefineColorsItemList, next);
        UpdateColorButtons(context, d);
    }
    return lc::kNoErr;
}

lc::ErrCode DefineColorsCommand()
{
    if (!CurrentPub().store)
        return lc::kNoErr;
    // Declared outside the block below because the dialog edits these lists directly and
    // ReloadColorList reads the names from them after it has closed.
    WritablePubColorLists lists;
    lc::ErrCode err = lists.Open();
    if (err == lc::kNoErr) {
        std::uint32_t results[4] = {};
        DefineColorsData data;
        data.results = results;
        data.colors = lists.colors;
        data.inks = lists.inks;
        data.names = lists.names;
        const std::int32_t selected = ColourOfRow(ColoursPalette().selected);
        // 0xFFFF is DefineColorsData's mark for no initial selection, so only smaller values are
        // narrowed to 16 bits.
        if (selected >= 0 && selected < 0xFFFF)
            data.initialIndex = static_cast<std::uint16_t>(selected);
        lc::IgnoreCode(RunDialog(&data, kDefineColorsDialog), "the lists changed as it went");
        err = data.lastError;
        // New, Edit, Import and the removals write the lists at once: the rows follow them
        // whichever way the dialog ended.
        if (data.changed || data.listChanged) {
            lc::IgnoreCode(ReloadColorList(lists.names), "the palette shows it at its next sync");
            RedrawAllViews();
        }
    }
    // The single place where the command reports an error, whether opening the lists failed or an
    // operation ended the dialog.
    if (err != lc::kNoErr)
        ErrorAlert(0, kAlertColorDefinition, static_cast<std::int16_t>(err));
    return err;
}

// The two functions handed to the scan run dialog 93, so its procedure is registered before they
// are.
void InstallColorDialogs()
{
    SetDialogProc(kDefineColorsDialog, DefineColorsProc);
    SetDialogProc(kUnusedColorsDialog, UnusedColorsProc);
    InstallEditColorDialog();
    SetUnusedColorDialogs(&AskUnused, &ShowUnusedSummary);
}
