#include "app/PrintCommand.h"

#include "app/CommandHooks.h"
#include "app/ResourceLibrary.h"
#include "app/framework/Alerts.h"

#include "foundation/DoubleByte.h"
#include "print/PostScriptJob.h"
#include "print/PrintJob.h"
#include "store/PageRecords.h"

#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The alert names the printing failure by its code; no context line of its own yet.
constexpr std::int16_t kPrintingContext = 0;

}  // namespace

std::string PrintFileOfCurrentPub()
{
    const _FILESPEC* spec = FSGetFileSpec(CurrentPub().store);
    if (spec && (spec->flags & kSpecNoOwnFile) == 0 && spec->path[0] != '\0')
        return std::filesystem::path(spec->path).replace_extension(".ps").string();
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home && *home ? home : "/tmp") / "untitled.ps").string();
}

lc::ErrCode PrintCurrentPubToFile(PrintJobReport* report)
{
    const DocumentState& state = CurrentPub();
    if (state.store == 0)
        return lc::kErrRefused;
    const _FILESPEC* spec = FSGetFileSpec(state.store);
    const bool ownFile = spec && (spec->flags & kSpecNoOwnFile) == 0 && spec->path[0] != '\0';
    const std::string folder = GetLanguageDir();
    PostScriptJob job;
    job.title = "untitled";
    job.file = ownFile ? spec->path : nullptr;
    job.codePage = lc::GetCurCodePage();
    job.prologFolder = folder.empty() ? nullptr : folder.c_str();
    const std::string path = PrintFileOfCurrentPub();
    return PrintStoredSettingsToFile(state.store, state.settings, job, path.c_str(), {}, report);
}

void InstallPrintCommand()
{
    AppCommandHooks().printCommand = [](CommandHooks::Record, CommandHooks::Tool) {
        PrintJobReport report;
        const lc::ErrCode err = PrintCurrentPubToFile(&report);
        // A cancel is the user's own choice: nothing to tell. A finished job tells its
        // deferred warning (a substituted font, the renderer's).
        if (err != lc::kNoErr && err != kErrPrintCancelled)
            ErrorAlert(0, kPrintingContext, static_cast<std::int16_t>(err));
        else if (err == lc::kNoErr && report.warning != 0)
            ErrorAlert(0, kPrintingContext, static_cast<std::int16_t>(report.warning));
    };
}
