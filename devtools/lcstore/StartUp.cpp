#include "devtools/lcstore/StartUp.h"

#include "devtools/common/CodeMeanings.h"

#include "services/BuiltFolders.h"
#include "store/NeutralServices.h"
#include "store/services/ShellServices.h"

#include <cstdint>
#include <cstdio>

namespace {

void ShowAlert(std::int16_t message)
{
    std::fprintf(stderr, "lcstore: alert %d\n", message);
}

void ShowAlertWithReason(std::int16_t message, std::int16_t reason)
{
    std::fprintf(stderr, "lcstore: alert %d: %s\n", message,
                 lc::devtools::DescribeCode(reason).c_str());
}

}  // namespace

lc::ErrCode RegisterServiceProviders()
{
    if (lc::ErrCode err = RegisterBuiltFolderServices(); err != lc::kNoErr)
        return err;
    // The neutral shell: no progress indicator, every dialog and question cancelled, no window;
    // the alerts go to the standard error stream.
    ShellServices shell = NeutralShell();
    shell.errorAlert = &ShowAlert;
    shell.errorAlertWithReason = &ShowAlertWithReason;
    return RegisterServices(shell);
}
