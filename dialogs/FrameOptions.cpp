#include "dialogs/FrameOptions.h"

#include "app/framework/DialogItems.h"
#include "dialogs/Preferences.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/MessageBox.h"
#include "store/PageRecords.h"

#include <iterator>

namespace {

constexpr std::int16_t kFrameOptionsContext = 8544;

}  // namespace

void DefaultFrameOptionsCommand()
{
    DefaultFrameOptions record{};
    const std::uint16_t word = CurrentPub().settings.guideOptions;
    for (std::size_t bit = 0; bit < std::size(record.options); ++bit)
        record.options[bit] = (word >> bit) & 1u;
    record.value = CurrentPub().settings.word2340;
    if (RunDialog(&record, kDefaultFrameOptionsDialog) != 1)
        return;
    std::uint16_t stored = static_cast<std::uint16_t>(word & ~kDefaultFrameOptionMask);
    for (std::size_t bit = 0; bit < std::size(record.options); ++bit)
        if (record.options[bit] != 0)
            stored |= static_cast<std::uint16_t>(1u << bit);
    const bool changed = stored != word || record.value != CurrentPub().settings.word2340;
    {
        CurrentPubChange change;
        change->settings.guideOptions = stored;
        change->settings.word2340 = record.value;
    }
    if (changed)
        MarkPublicationStateChanged();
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
    return SetDialogProc(kDefaultFrameOptionsDialog, &DefaultFrameOptionsDialogProc);
}
