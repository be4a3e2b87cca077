// What the common dialogs share: the extended error and the scripted file choices. The file
// dialog itself is FileDialog.cpp, the colour dialog ColorDialog.cpp.
#include "platform/win/CommonDialogs.h"

#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <memory>
#include <string>

DWORD CommDlgExtendedError()
{
    return lc::win::CommonDialogError();
}

namespace lc::win {

DWORD& CommonDialogError()
{
    thread_local DWORD error = 0;
    return error;
}

void PushChosenFile(std::string path)
{
    // Held by the responder, so the address it answers stays valid while the call copies it.
    auto chosen = std::make_shared<const std::string>(std::move(path));
    PushModalResponder(ModalKind::FileChooser, [chosen](const ModalCall&) {
        return reinterpret_cast<LRESULT>(chosen->c_str());
    });
}

void PushTypedFile(std::string path)
{
    PushModalResponder(ModalKind::FileChooser, [path = std::move(path)](const ModalCall& call) {
        if (SetDlgItemTextA(call.owner, kFileNameField, path.c_str()))
            SendMessageA(call.owner, WM_COMMAND, IDOK, 0);
        return LRESULT{0};
    });
}

}  // namespace lc::win
