#include "platform/win/CommonDialogs.h"

#include "platform/win/DialogInternal.h"
#include "platform/win/ModalResponder.h"

#include "platform/base/ByteOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

DWORD& ExtendedError()
{
    return lc::win::CommonDialogError();
}

BOOL Fail(DWORD error)
{
    ExtendedError() = error;
    return FALSE;
}

bool Exists(const std::string& path, bool folderOnly)
{
    std::string probe = path;
    if (folderOnly) {
        const std::size_t slash = probe.find_last_of("/\\");
        if (slash == std::string::npos)
            return true;
        probe.resize(slash == 0 ? 1 : slash);
    }
    struct stat info {};
    if (stat(probe.c_str(), &info) != 0)
        return false;
    return folderOnly ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

std::string Describe(const OPENFILENAMEA& ofn)
{
    return "GetOpenFileName \"" + lc::win::LogText(ofn.lpstrTitle) + "\" filter \"" +
           lc::win::LogText(ofn.lpstrFilter) + "\"";
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    using namespace lc::win;
    ExtendedError() = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return Fail(CDERR_INITIALIZATION);

    ModalResponder responder;
    if (!TakeModalResponder(ModalKind::FileChooser, &responder)) {
        AppendModalLog(Describe(*ofn) + ": no responder and no display; cancelled");
        return FALSE;
    }
    const ModalCall call{ModalKind::FileChooser, ofn->hwndOwner, ofn->lpstrFilter,
                         ofn->lpstrTitle, ofn->Flags, 0, POINT{}};
    LRESULT answer = 0;
    {
        const ModalScope modal;
        answer = responder(call);
    }
    if (answer == 0) {
        AppendModalLog(Describe(*ofn) + ": cancelled");
        return FALSE;
    }
    const std::string chosen(reinterpret_cast<const char*>(answer));
    if (chosen.empty()) {
        AppendModalLog(Describe(*ofn) + ": the responder chose an empty path; cancelled");
        return FALSE;
    }
    if (((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(chosen, false)) ||
        ((ofn->Flags & OFN_PATHMUSTEXIST) && !Exists(chosen, true))) {
        AppendModalLog(Describe(*ofn) + ": \"" + LogText(chosen.c_str()) +
                       "\" does not exist; cancelled");
        return FALSE;
    }
    if (chosen.size() + 1 > ofn->nMaxFile) {
        AppendModalLog(Describe(*ofn) + ": \"" + LogText(chosen.c_str()) +
                       "\" does not fit the buffer");
        if (ofn->nMaxFile >= 2) {
            const auto needed = static_cast<WORD>(chosen.size() + 1 > 0xFFFF ? 0xFFFF
                                                                             : chosen.size() + 1);
            lc::StoreLE16(ofn->lpstrFile, needed);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
    const std::size_t slash = chosen.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.find_last_of('.');
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    ofn->nFileExtension =
        static_cast<WORD>(dot != std::string::npos && dot > nameStart ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::size_t length =
            std::min<std::size_t>(chosen.size() - nameStart, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, chosen.c_str() + nameStart, length);
        ofn->lpstrFileTitle[length] = '\0';
    }
    AppendModalLog(Describe(*ofn) + ": chose \"" + LogText(chosen.c_str()) + "\"");
    return TRUE;
}

DWORD CommDlgExtendedError()
{
    return ExtendedError();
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

}  // namespace lc::win
