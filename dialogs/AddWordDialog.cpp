/*
 * Runs the add-word dialog on an AddWordRecord that carries values both ways. AddWordProc fills
 * the items from the record on event 0 and writes them back on OK or Remove; RunAddWordWithChoices
 * wraps this for callers with plain variables. OK and Remove both end the dialog with kDlgEndOk,
 * so record.action tells them apart. InstallAddWordDialog must have run before the dialog is
 * opened.
 */
#include "dialogs/AddWordDialog.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

// Add (and Remove, when shown) only while the word field holds text.
void EnableOkForWord(DialogContext* context, bool choices)
{
    char word[kAddWordSize] = {};
    const std::int16_t state =
        GetDlgText(context, kAddWordItemWord, word, sizeof word) > 0 ? kItemEnable : kItemDisable;
    SetDlgItemState(context, IDOK, state);
    // Remove is hidden through this same state call, so without the choices it must be left alone.
    if (choices)
        SetDlgItemState(context, kAddWordItemRemove, state);
}

void InitAddWord(DialogContext* context, const AddWordRecord& record)
{
    char word[kAddWordSize] = {};
    // Copies 127 bytes whatever they hold; the zero left in the last one ends the text even if
    // record.word is full.
    std::memcpy(word, record.word, sizeof word - 1);
    SetDlgText(context, kAddWordItemWord, word);
    // Without the record the list holds the installed languages only.
    if (LoadPopupInfo(context, kAddWordItemLanguage, "languag") != kPopupOk)
        ClearPopupItems(context, kAddWordItemLanguage);
    lc::IgnoreCode(static_cast<lc::ErrCode>(FillLanguagePopup(context, kAddWordItemLanguage)),
                   "without the list only the language proposed is offered");
    // Comes after the fill, so that the entry to select is in the list.
    SelectLanguagePopupItem(context, kAddWordItemLanguage, record.language);
    if (record.choices) {
        CheckDlgRadio(context, kAddWordItemExactCase, kAddWordItemAnyCase,
                      record.exactCase != 0 ? kAddWordItemExactCase : kAddWordItemAnyCase);
    } else {
        for (const int item : {kAddWordItemRemove, kAddWordItemExactCase, kAddWordItemAnyCase})
            SetDlgItemState(context, item, kItemHide);
    }
    // Reads the word field, so its text must be set by now.
    EnableOkForWord(context, record.choices);
    SelectDlgText(context, kAddWordItemWord, 0, 32767);
}

std::int16_t AddWordProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<AddWordRecord*>(data);
    if (record == nullptr)
        return kDlgEndCancel;
    if (event == 0) {
        InitAddWord(context, *record);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case kAddWordItemWord:
        EnableOkForWord(context, record->choices);
        return kDlgHandled;
    case kAddWordItemExactCase:
    case kAddWordItemAnyCase:
        if (record->choices)
            CheckDlgRadio(context, kAddWordItemExactCase, kAddWordItemAnyCase, LOWORD(event));
        return kDlgHandled;
    case IDOK:
    case kAddWordItemRemove: {
        // Without the choices Remove is hidden, and its event must not end the dialog.
        if (LOWORD(event) == kAddWordItemRemove && !record->choices)
            return kDlgNotHandled;
        char word[kAddWordSize] = {};
        // An empty word keeps the dialog open, so OK never returns one.
        if (GetDlgText(context, kAddWordItemWord, word, sizeof word) == 0) {
            RefocusDlgField(context, kAddWordItemWord);
            return kDlgHandled;
        }
        std::memcpy(record->word, word, sizeof word);
        // Must be read before FreePopupInfo below lets go of the list's data.
        const int language = GetLanguagePopupCode(context, kAddWordItemLanguage);
        if (language != kNotALanguage)
            record->language = static_cast<std::int16_t>(language);
        if (record->choices) {
            record->exactCase = IsDlgBoxChecked(context, kAddWordItemExactCase) ? 1 : 0;
            record->action =
                LOWORD(event) == kAddWordItemRemove ? kAddWordActionRemove : kAddWordActionAdd;
        }
        FreePopupInfo(context, kAddWordItemLanguage);
        return kDlgEndOk;
    }
    case IDCANCEL:
        if (record->choices)
            record->action = kAddWordActionCancel;
        FreePopupInfo(context, kAddWordItemLanguage);
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

}  // namespace

std::int16_t RunAddWordWithChoices(char* word, std::size_t size, std::int16_t* language,
                                   std::int32_t* exactCase)
{
    if (!word || size == 0 || !language || !exactCase)
        return kAddWordActionCancel;
    AddWordRecord record{};
    record.choices = true;
    // Set beforehand, so a run that ends without reaching the OK or Cancel branch counts as
    // cancelled.
    record.action = kAddWordActionCancel;
    record.language = *language;
    record.exactCase = *exactCase;
    // The record starts zeroed and at most 127 bytes are copied, so a NUL always follows.
    std::memcpy(record.word, word, std::min(strnlen(word, size), sizeof record.word - 1));
    static_cast<void>(RunDialog(&record, kAddWordDialog));
    // After a cancel the caller's variables keep their values.
    if (record.action == kAddWordActionCancel)
        return record.action;
    // Leaves room for the NUL: with size 16, a word of 20 bytes is cut to 15. Size 0 was refused
    // above, so size - 1 cannot wrap.
    const std::size_t length = std::min(strnlen(record.word, sizeof record.word), size - 1);
    std::memcpy(word, record.word, length);
    word[length] = '\0';
    *language = record.language;
    *exactCase = record.exactCase;
    return record.action;
}

void InstallAddWordDialog()
{
    SetDialogProc(kAddWordDialog, AddWordProc);
}
