/*
 * Runs two small modal dialogs whose procedures work directly on the pointer handed to RunDialog:
 * a string to show, or a bool to toggle. InstallQuestionDialogs ties both procedures to their
 * dialog numbers. The question comes back as a yes or no, while the notice reports through the
 * caller's bool alone.
 */
#include "hyperlinks/ui/QuestionDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"

#include "foundation/ResourceStrings.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <cstdint>

namespace {

constexpr int kQuestionDialog = 113;
constexpr int kQuestionItem = 3;

constexpr int kNoticeDialog = 114;
constexpr int kNoticeSkipItem = 2;
constexpr int kNoticeTextItem = 4;
constexpr std::uint32_t kNoticeFirstString = 13048;
constexpr std::uint32_t kNoticeLastString = 13053;
constexpr std::size_t kNoticePartLimit = 255;
constexpr std::size_t kNoticeLimit = 1023;

std::int16_t QuestionProc(DialogContext* context, void* data, std::uintptr_t event)
{
    const auto* question = static_cast<const std::string*>(data);
    if (event == 0) {
        // A null question leaves the message item as it is; OK and Cancel still end the dialog.
        if (question)
            SetDlgText(context, kQuestionItem, question->c_str());
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: return kDlgEndOk;
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

std::int16_t NoticeProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* skip = static_cast<bool*>(data);
    if (!skip)
        return kDlgNotHandled;
    if (event == 0) {
        SetDlgText(context, kNoticeTextItem, DownloadNoticeText().c_str());
        CheckDlgBox(context, kNoticeSkipItem, *skip ? 1 : 0);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    // The caller's bool changes at the click, not on OK, and the box is then redrawn from it.
    case kNoticeSkipItem:
        *skip = !*skip;
        CheckDlgBox(context, kNoticeSkipItem, *skip ? 1 : 0);
        return kDlgHandled;
    case IDOK: return kDlgEndOk;
    default: return kDlgNotHandled;
    }
}

}  // namespace

bool AskHyperlinksQuestion(const std::string& question)
{
    // RunDialog gets a pointer to this copy, which lives until the call returns.
    std::string text = question;
    return RunDialog(&text, kQuestionDialog) == kDlgEndOk;
}

void RunDownloadNotice(bool* skipNotice)
{
    if (skipNotice)
        static_cast<void>(RunDialog(skipNotice, kNoticeDialog));
}

std::string DownloadNoticeText()
{
    std::string text;
    // Six strings of 255 characters would make 1,530, so the joined text is cut once more at
    // 1,023.
    for (std::uint32_t id = kNoticeFirstString; id <= kNoticeLastString; ++id)
        text += lc::ResText(id).substr(0, kNoticePartLimit);
    return text.substr(0, kNoticeLimit);
}

void InstallQuestionDialogs()
{
    SetDialogProc(kQuestionDialog, &QuestionProc);
    SetDialogProc(kNoticeDialog, &NoticeProc);
}
