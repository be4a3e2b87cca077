/*
 * Runs two modal dialogs on caller-owned data, each through one procedure that the dialog runner
 * calls with the data pointer and an event. Event 0 fills the controls from the data; later events
 * carry an item number in their low word. Radio groups map to stored values by subtracting the
 * first item's number. The caller's data is written only while handling OK, so cancelling leaves
 * it as it was. Adding a word from the hyphenation dialog is separate: it goes straight to the
 * user dictionary and is not undone by a later Cancel.
 */
#include "dialogs/SmallSettings.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "dialogs/AddWordDialog.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/MessageBox.h"
#include "store/services/StoryEditorServices.h"

#include <cstring>

namespace {

constexpr int kHyphenDependentFirst = 7;
constexpr int kHyphenDependentLast = 9;
constexpr std::uint16_t kNoLimitString = 10091;
constexpr std::int16_t kHyphenContext = 8523;
constexpr std::int16_t kReasonZone = 5206;
constexpr std::int16_t kReasonLimit = 5251;
constexpr std::int16_t kAddWordAlert = 8528;
constexpr std::int16_t kReasonWordNotAdded = 8529;
constexpr std::int16_t kLingUserDictionary = 1;   // lingWordOp: the user dictionary
constexpr std::int16_t kLingAddWord = 1;          // lingWordOp: add the word

void ShowHyphenationState(DialogContext* context, bool on)
{
    SetDlgItemRangeState(context, kHyphenDependentFirst, kHyphenDependentLast,
                         on ? kItemEnable : kItemDisable);
}

// Whether the limit field holds the text that means no limit (string 10091).
bool SaysNoLimit(DialogContext* context)
{
    // Without the string there is nothing to compare against, so the field is then treated as a
    // number and has to pass the range check.
    char none[64] = {};
    char typed[64] = {};
    if (lc::GetResString(0, kNoLimitString, none, sizeof none) == 0)
        return false;
    GetDlgText(context, kHyphenLimitItem, typed, sizeof typed);
    // The match is exact, including case and spaces; any other wording goes on to the numeric
    // check in HyphenationOk.
    return std::strcmp(none, typed) == 0;
}

// The add-word dialog on the language the program checks text in, and the word typed added
// to that language's user dictionary. A word that no dictionary takes (no language chosen,
// or the language's module refuses it) is reported with alert 8528 and reason 8529.
void AddHyphenatedWord(DialogContext* context)
{
    // Failing to get the services does not stop the dialog: it opens with language 0, and the word
    // typed ends in the alert instead of a dictionary.
    const StoryEditorServices* ling = nullptr;
    if (GetServices(&ling) != lc::kNoErr)
        ling = nullptr;
    AddWordRecord record{};
    record.language = ling != nullptr ? ling->defaultLingLanguage() : std::int16_t{0};
    if (RunDialog(&record, kAddWordDialog) != 1)
        return;
    // The length is bounded by the buffer, so a word that fills it without a terminating NUL is
    // not read past its end.
    const auto length = static_cast<std::int32_t>(strnlen(record.word, sizeof record.word));
    // The language is read again from the record because the dialog may have changed it. The tests
    // run left to right, so lingWordOp is reached only with services and a nonzero language; its
    // result 0 means the word was taken.
    const bool added = ling != nullptr && record.language != 0 &&
                       ling->lingWordOp(kLingUserDictionary, record.language, record.word,
                                        length, kLingAddWord) == 0;
    if (!added)
        ErrorAlert(context != nullptr ? context->window : 0, kAddWordAlert, kReasonWordNotAdded);
}

// Validates both fields before storing anything: a refused zone or limit returns kDlgHandled,
// which keeps the dialog open with the record unchanged.
std::int16_t HyphenationOk(DialogContext* context, HyphenationRecord* record)
{
    std::int32_t zone = 0;
    if (GetDlgValueChecked(context, kHyphenZoneItem, &zone, kDlgValueLength, 0, kHyphenMaxZone,
                           kHyphenContext, kReasonZone) != 0)
        return kDlgHandled;
    // Starts at 0, the stored form of no limit, and keeps it when the field holds the no-limit
    // text. A typed 0 is refused, since the numeric range starts at 1.
    std::int32_t limit = kHyphenNoLimit;
    if (!SaysNoLimit(context) &&
        GetDlgValueChecked(context, kHyphenLimitItem, &limit, kDlgValueInteger, 1,
                           kHyphenMaxLimit, kHyphenContext, kReasonLimit) != 0)
        return kDlgHandled;
    record->zone = static_cast<std::int16_t>(zone);
    record->limit = static_cast<std::int16_t>(limit);
    record->on = IsDlgBoxChecked(context, kHyphenOnItem) ? 1 : 0;
    // Item 12 checked stores method 2. With no item checked the record keeps its earlier method.
    for (int item = kHyphenMethodFirst; item <= kHyphenMethodLast; ++item)
        if (IsDlgBoxChecked(context, item))
            record->method = static_cast<std::int16_t>(item - kHyphenMethodFirst);
    return kDlgEndOk;
}

}  // namespace

std::int16_t HyphenationDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<HyphenationRecord*>(data);
    if (!record)
        return kDlgNotHandled;
    if (event == 0) {
        CheckDlgRadio(context, kHyphenOnItem, kHyphenOffItem,
                      record->on != 0 ? kHyphenOnItem : kHyphenOffItem);
        ShowHyphenationState(context, record->on != 0);
        // A stored method outside 0-4 selects the first radio item, so the group opens with a
        // choice; OK then stores 0 unless the user picks another.
        const int method = record->method >= 0 &&
                                   record->method <= kHyphenMethodLast - kHyphenMethodFirst
                               ? kHyphenMethodFirst + record->method
                               : kHyphenMethodFirst;
        CheckDlgRadio(context, kHyphenMethodFirst, kHyphenMethodLast, method);
        SetDlgMeasureH(context, kHyphenZoneItem, record->zone);
        if (record->limit == kHyphenNoLimit)
            SetDlgTextRes(context, kHyphenLimitItem, kNoLimitString);
        else
            SetDlgInt(context, kHyphenLimitItem, record->limit, false);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case kHyphenOnItem:
    case kHyphenOffItem:
        // Only the dependent items change here; the on/off value itself is read from the radio
        // buttons at OK.
        ShowHyphenationState(context, LOWORD(event) == kHyphenOnItem);
        return kDlgHandled;
    case kHyphenAddWordItem:
        AddHyphenatedWord(context);
        return kDlgHandled;
    case IDOK: return HyphenationOk(context, record);
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

std::int16_t ChoiceDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* value = static_cast<std::uint8_t*>(data);
    if (!value)
        return kDlgNotHandled;
    if (event == 0) {
        // Values 0-5 map to items 3-8, so 2 checks item 5. A larger value, kChoiceMixed included,
        // passes item 0, which lies outside the group, and OK starts disabled.
        const bool chosen = *value <= kChoiceLastItem - kChoiceFirstItem;
        CheckDlgRadio(context, kChoiceFirstItem, kChoiceLastItem,
                      chosen ? kChoiceFirstItem + *value : 0);
        SetDlgItemState(context, IDOK, chosen ? kItemEnable : kItemDisable);
        return kDlgNotHandled;
    }
    const int item = LOWORD(event);
    if (item >= kChoiceFirstItem && item <= kChoiceLastItem) {
        // Clicking a radio item settles the choice, so OK can be enabled; the byte itself waits
        // for OK.
        SetDlgItemState(context, IDOK, kItemEnable);
        return kDlgHandled;
    }
    switch (item) {
    case IDOK:
        for (int radio = kChoiceFirstItem; radio <= kChoiceLastItem; ++radio)
            if (IsDlgBoxChecked(context, radio)) {
                *value = static_cast<std::uint8_t>(radio - kChoiceFirstItem);
                return kDlgEndOk;
            }
        return kDlgHandled;   // nothing chosen yet
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallSmallSettingsDialogs()
{
    // Both calls are made before the results are combined, so a refused first procedure does not
    // keep the second from being installed.
    const bool hyphenation = SetDialogProc(kHyphenationDialog, &HyphenationDialogProc);
    const bool choice = SetDialogProc(kChoiceDialog, &ChoiceDialogProc);
    return hyphenation && choice;
}
