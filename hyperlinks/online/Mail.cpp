/*
 * Saves the current publication and gives its file to an external mail program. The program's path
 * is the shared state: LoadMailLibrary or SetMailProgram sets it, FreeMailLibrary clears it, and
 * while it is empty sending does nothing and returns no error.
 */
#include "hyperlinks/online/Mail.h"

#include "store/PageRecords.h"
#include "store/SaveClose.h"
#include "store/services/ShellServices.h"

#include "platform/base/Process.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstring>

namespace {

std::string g_mailProgram;

void MailAlert(std::int16_t reason, bool withReason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return;
    if (withReason)
        shell->errorAlertWithReason(kMailAlert, reason);
    else
        shell->errorAlert(kMailAlert);
}

}  // namespace

bool LoadMailLibrary()
{
    g_mailProgram = lc::FindProgramOnPath("xdg-email");
    return MailAvailable();
}

void FreeMailLibrary()
{
    g_mailProgram.clear();
}

bool MailAvailable()
{
    return !g_mailProgram.empty();
}

void SetMailProgram(const std::string& path)
{
    g_mailProgram = path;
}

lc::ErrCode SendPublicationByMail(std::int16_t* toolState)
{
    if (!MailAvailable())
        return lc::kNoErr;
    std::int16_t cancelled = 0;
    // Saving comes first so the attachment holds the current contents. A cancelled save ends here
    // without an alert.
    if (const lc::ErrCode err = SavePub(toolState, &cancelled); err != lc::kNoErr || cancelled)
        return err;
    const HSTORE store = CurrentPub().store;
    const _FILESPEC* spec = store ? FSGetFileSpec(store) : nullptr;
    if (!spec || (spec->flags & kSpecNoOwnFile) != 0 || spec->path[0] == '\0') {
        MailAlert(0, false);
        return lc::kNoErr;
    }
    // The length is bounded by the array, so a path that fills it without a closing zero is not
    // read past its end.
    const std::string path(spec->path, strnlen(spec->path, sizeof spec->path));
    if (lc::RunProgramAndWait(g_mailProgram, {"--attach", path}) != 0) {
        MailAlert(0, true);
        return kErrMailFailed;
    }
    return lc::kNoErr;
}
