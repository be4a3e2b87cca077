/*
 * Lets the user edit a copy of the index options in dialog 38 and, nested inside it, a copy of the
 * format block in dialog 39. A copy replaces its source when RunDialog answers 1, so Cancel drops
 * that level's edits, and a format accepted in dialog 39 is still lost if dialog 38 is cancelled
 * afterwards. Both procedures fill their items on event 0 and later split the event into item
 * number (low word) and notification code (high word). InstallIndexGenDialogs has to run first,
 * since RunDialog is given just a dialog number.
 */
#include "text/IndexGenDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "store/services/ShellServices.h"
#include "text/IndexGen.h"

#include <cstring>

namespace {

// BN_CLICKED is 0, so the event of a click is the bare item number, such as 3 for item 3. The test
// against 0 keeps the filling call, which carries no item, from being taken for a command.
bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

// What the user may type into an edit item; a longer text the program shows stays whole.
void LimitTyping(DialogContext* context, int item, int bytes)
{
    if (context->window != 0)
        SendDlgItemMessageA(context->window, item, EM_LIMITTEXT, static_cast<WPARAM>(bytes), 0);
}

// ---- 39: index format ---------------------------------------------------------------------------

void ShowPreview(DialogContext* context, const INDEXFORMAT& format)
{
    char lines[3][kIndexPreviewSize] = {};
    GetIndexPreviewLines(format, lines);
    for (int i = 0; i < 3; ++i)
        SetDlgText(context, kIndexFmtItemPreview1 + i, lines[i]);
}

// The separator whose edit is `item`, 0 for another item.
int SeparatorOfItem(int item)
{
    // The edits have the even numbers from 10 to 20, so item 14 gives 3, while 15 matches no edit
    // and gives 0.
    for (int n = 1; n <= kIndexSeparatorCount; ++n)
        if (IndexSeparatorItem(n) == item)
            return n;
    return 0;
}

// Separators count from 1 and the array from 0. The full slot of 16 bytes is offered, because
// seven stored characters can take fourteen in caret form, plus the NUL.
void ReadSeparator(DialogContext* context, INDEXFORMAT* format, int n)
{
    GetDlgText(context, IndexSeparatorItem(n), format->separators[n - 1],
               static_cast<int>(sizeof format->separators[n - 1]));
}

std::int16_t IndexFormatProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* format = static_cast<INDEXFORMAT*>(data);
    if (event == 0) {
        // A layout other than kIndexRunIn, even an unknown value, is shown as nested, and OK then
        // stores kIndexNested.
        CheckDlgRadio(context, kIndexFmtItemNested, kIndexFmtItemRunIn,
                      format->layout == kIndexRunIn ? kIndexFmtItemRunIn : kIndexFmtItemNested);
        CheckDlgBox(context, kIndexFmtItemHeadings, format->sectionHeadings ? 1 : 0);
        CheckDlgBox(context, kIndexFmtItemEmpty, format->emptySections ? 1 : 0);
        CheckDlgBox(context, kIndexFmtItemGrouped, format->groupSections ? 1 : 0);
        for (int n = 1; n <= kIndexSeparatorCount; ++n) {
            LimitTyping(context, IndexSeparatorItem(n), kIndexSeparatorTyped);
            SetDlgText(context, IndexSeparatorItem(n), format->separators[n - 1]);
        }
        ShowPreview(context, *format);
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    const WORD code = HIWORD(event);
    if (const int n = SeparatorOfItem(item); n != 0 && code == EN_CHANGE) {
        // The edit is read back on a change so that the preview follows the typing. Writing into
        // the record before OK is acceptable because it is the copy IndexOptionsProc drops on
        // Cancel.
        ReadSeparator(context, format, n);
        ShowPreview(context, *format);
        return kDlgHandled;
    }
    if ((item == kIndexFmtItemNested || item == kIndexFmtItemRunIn) && code == BN_CLICKED) {
        format->layout = IsDlgBoxChecked(context, kIndexFmtItemRunIn) ? kIndexRunIn : kIndexNested;
        ShowPreview(context, *format);
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        // The check boxes have no handler of their own, so this is where their state reaches the
        // record.
        format->layout = IsDlgBoxChecked(context, kIndexFmtItemRunIn) ? kIndexRunIn : kIndexNested;
        format->sectionHeadings = IsDlgBoxChecked(context, kIndexFmtItemHeadings) ? 1 : 0;
        format->emptySections = IsDlgBoxChecked(context, kIndexFmtItemEmpty) ? 1 : 0;
        format->groupSections = IsDlgBoxChecked(context, kIndexFmtItemGrouped) ? 1 : 0;
        for (int n = 1; n <= kIndexSeparatorCount; ++n)
            ReadSeparator(context, format, n);
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// ---- 38: index options --------------------------------------------------------------------------

std::int16_t IndexOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* options = static_cast<INDEXOPTIONS*>(data);
    if (event == 0) {
        LimitTyping(context, kIndexOptItemTitle, kIndexTitleTyped);
        SetDlgText(context, kIndexOptItemTitle, options->title);
        CheckDlgBox(context, kIndexOptItemReplace, options->replace ? 1 : 0);
        CheckDlgBox(context, kIndexOptItemBook, options->includeBook ? 1 : 0);
        CheckDlgBox(context, kIndexOptItemRemove, options->removeUnreferenced ? 1 : 0);
        CheckDlgBox(context, kIndexOptItemOptionD, options->optionD ? 1 : 0);
        // Both boxes were ticked from the record before being disabled here, and OK reads them
        // like the others. A disabled box therefore hands its old choice back; RunIndexOptions is
        // what forces it off.
        SetDlgItemState(context, kIndexOptItemReplace,
                        options->hasIndex ? kItemEnable : kItemDisable);
        SetDlgItemState(context, kIndexOptItemBook, options->hasBook ? kItemEnable : kItemDisable);
        // The end of 32767 lies beyond any title the 64-byte field can hold, so the whole text is
        // selected.
        SelectDlgText(context, kIndexOptItemTitle, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsCommand(event, kIndexOptItemFormat, BN_CLICKED)) {
        // The format dialog works on a copy, taken back only with its OK.
        INDEXFORMAT format = options->format;
        if (RunDialog(&format, kIndexFormatDialog) == 1)
            options->format = format;
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        GetDlgText(context, kIndexOptItemTitle, options->title,
                   static_cast<int>(sizeof options->title));
        options->replace = IsDlgBoxChecked(context, kIndexOptItemReplace) ? 1 : 0;
        options->includeBook = IsDlgBoxChecked(context, kIndexOptItemBook) ? 1 : 0;
        options->removeUnreferenced = IsDlgBoxChecked(context, kIndexOptItemRemove) ? 1 : 0;
        options->optionD = IsDlgBoxChecked(context, kIndexOptItemOptionD) ? 1 : 0;
        options->rebuildTopics = (context->keyFlags & kKeyCtrl) != 0 ? 1 : 0;
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

}   // namespace

std::int16_t RunIndexOptionsDialog(void* options)
{
    if (options == nullptr)
        return 0;
    auto* record = static_cast<INDEXOPTIONS*>(options);
    INDEXOPTIONS edited = *record;
    if (RunDialog(&edited, kIndexOptionsDialog) != 1)
        return 0;
    *record = edited;
    return 1;
}

void InstallIndexGenDialogs(ShellServices& shell)
{
    SetDialogProc(kIndexOptionsDialog, IndexOptionsProc);
    SetDialogProc(kIndexFormatDialog, IndexFormatProc);
    shell.runIndexOptionsDialog = &RunIndexOptionsDialog;
}
