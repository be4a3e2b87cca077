// The name-clash question of arriving colours (ColorMergeDialog.h).
#include "dialogs/ColorMergeDialog.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "platform/win/Input.h"

#include <cstring>

namespace {

constexpr int kMergeTextSize = 256;

void InitColorMerge(DialogContext* context, const ColorMergeRecord& record)
{
    // The copy stops one byte short of the zeroed buffer, so the text is terminated even if the
    // record's name is not.
    char name[sizeof record.name] = {};
    std::memcpy(name, record.name, sizeof name - 1);
    char format[kMergeTextSize] = {};
    // Item 5 holds the format and then receives the finished text, so this may run only once per
    // dialog, at event 0.
    GetDlgText(context, kColorMergeItemText, format, sizeof format);
    char text[kMergeTextSize] = {};
    const AlertArg args[] = {AlertArg(name)};
    FormatAlertText(format, args, text, sizeof text);
    SetDlgText(context, kColorMergeItemText, text);
    MessageBeep(0);
}

std::int16_t ColorMergeProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<ColorMergeRecord*>(data);
    if (record == nullptr)
        return kDlgEndCancel;
    if (event == 0) {
        InitColorMerge(context, *record);
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    // The four buttons have consecutive ids, 1 to 4, and the id itself is the answer stored. The
    // text item, 5, falls just outside the range and is left to the framework.
    if (item < kColorMergeItemKeep || item > kColorMergeItemKeepAll)
        return kDlgNotHandled;
    record->answer = static_cast<std::int16_t>(item);
    return kDlgEndOk;
}

}  // namespace

void InstallColorMergeDialog()
{
    SetDialogProc(kColorMergeDialog, ColorMergeProc);
    SetColorClashQuestion(&AskColorMerge);
}

ColorClashAnswer AskColorMerge(const char* name)
{
    ColorMergeRecord record{};
    // Copies at most 31 bytes into the zeroed record, so a longer name is cut and still
    // terminated; a null name shows as empty.
    if (name)
        std::memcpy(record.name, name, strnlen(name, sizeof record.name - 1));
    record.answer = kColorMergeItemKeep;
    RunDialog(&record, kColorMergeDialog);
    switch (record.answer) {
    case kColorMergeItemReplace: return ColorClashAnswer::Replace;
    case kColorMergeItemReplaceAll: return ColorClashAnswer::ReplaceAll;
    case kColorMergeItemKeepAll: return ColorClashAnswer::KeepAll;
    // Also takes the preset kColorMergeItemKeep, which has no case of its own.
    default: return ColorClashAnswer::Keep;
    }
}
