/*
 * Runs one modal dialog over a caller's NameDialogData. InstallNameDialog ties the procedure to
 * the dialog number that RunNameDialog then runs. The procedure fills the controls on event 0,
 * sets the OK button anew after an edit, and writes back to the struct on an accepted OK, so a
 * cancelled dialog leaves the caller's text as it was.
 */
#include "hyperlinks/ui/NameDialog.h"

#include "hyperlinks/online/WebUrl.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

namespace {

constexpr int kNameDialog = 112;
constexpr int kLabelItem = 3;
constexpr int kTextItem = 4;
constexpr int kTextLimit = 2048;

std::string TypedText(DialogContext* context)
{
    std::string text(kTextLimit, '\0');
    // The count GetDlgText returns becomes the length, which cuts the unused zeros off the buffer.
    text.resize(static_cast<std::size_t>(
        GetDlgText(context, kTextItem, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::int16_t NameDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* name = static_cast<NameDialogData*>(data);
    if (!name)
        return kDlgNotHandled;
    if (event == 0) {
        if (!name->title.empty())
            SetWindowTextA(context->window, name->title.c_str());
        if (!name->label.empty())
            SetDlgText(context, kLabelItem, name->label.c_str());
        SetDlgText(context, kTextItem, name->text.c_str());
        // The initial text is judged by the same rule as typed text, so an empty name opens with
        // OK greyed.
        SetDlgItemState(context, IDOK, NameDialogAccepts(name->text, name->urlMode) ? 1 : 0);
        SelectDlgText(context, kTextItem, 0, -1);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case kTextItem:
        SetDlgItemState(context, IDOK,
                        NameDialogAccepts(TypedText(context), name->urlMode) ? 1 : 0);
        return kDlgHandled;
    case IDOK: {
        std::string text = TypedText(context);
        // A refused text returns kDlgHandled instead of an end code, and name->text stays
        // untouched.
        if (!NameDialogAccepts(text, name->urlMode))
            return kDlgHandled;
        name->text = std::move(text);
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

}  // namespace

bool NameDialogAccepts(const std::string& text, bool urlMode)
{
    return !text.empty() && (!urlMode || IsAcceptableUrl(text));
}

bool RunNameDialog(NameDialogData* data)
{
    return data && RunDialog(data, kNameDialog) == kDlgEndOk;
}

void InstallNameDialog()
{
    SetDialogProc(kNameDialog, &NameDialogProc);
}
