#include "dialogs/AddWordDialog.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "platform/win/MessageBox.h"

#include <cstring>

namespace {

void EnableOkForWord(DialogContext* context)
{
    char word[kAddWordSize] = {};
    SetDlgItemState(context, IDOK,
                    GetDlgText(context, kAddWordItemWord, word, sizeof word) > 0 ? kItemEnable
                                                                                 : kItemDisable);
}

void InitAddWord(DialogContext* context, const AddWordRecord& record)
{
    char word[kAddWordSize] = {};
    std::memcpy(word, record.word, sizeof word - 1);
    SetDlgText(context, kAddWordItemWord, word);
    // Without the record the list holds the installed languages only.
    if (LoadPopupInfo(context, kAddWordItemLanguage, "languag") != kPopupOk)
        ClearPopupItems(context, kAddWordItemLanguage);
    lc::IgnoreCode(static_cast<lc::ErrCode>(FillLanguagePopup(context, kAddWordItemLanguage)),
                   "without the list only the language proposed is offered");
    SelectLanguagePopupItem(context, kAddWordItemLanguage, record.language);
    EnableOkForWord(context);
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
        EnableOkForWord(context);
        return kDlgHandled;
    case IDOK: {
        char word[kAddWordSize] = {};
        if (GetDlgText(context, kAddWordItemWord, word, sizeof word) == 0) {
            RefocusDlgField(context, kAddWordItemWord);
            return kDlgHandled;
        }
        std::memcpy(record->word, word, sizeof word);
        const int language = GetLanguagePopupCode(context, kAddWordItemLanguage);
        if (language != kNotALanguage)
            record->language = static_cast<std::int16_t>(language);
        FreePopupInfo(context, kAddWordItemLanguage);
        return kDlgEndOk;
    }
    case IDCANCEL:
        FreePopupInfo(context, kAddWordItemLanguage);
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

}  // namespace

void InstallAddWordDialog()
{
    SetDialogProc(kAddWordDialog, AddWordProc);
}
