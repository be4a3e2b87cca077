#include "app/PrintCommand.h"

#include "app/CommandHooks.h"
#include "app/ResourceLibrary.h"
#include "app/framework/Alerts.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintStyleDialog.h"
#include "plugins/handlers/PrintJobCommands.h"

#include "foundation/DoubleByte.h"
#include "foundation/Units.h"
#include "print/PostScriptJob.h"
#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "print/PrintOptions.h"
#include "print/PrinterList.h"
#include "store/PageRecords.h"

#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The alert names the printing failure by its code; no context line of its own yet.
constexpr std::int16_t kPrintingContext = 0;

// The record the dialog ended with, put in place of the stored one for the job.
void UseDialogRecord(PRINTREC* record, const void* context)
{
    *record = *static_cast<const PRINTREC*>(context);
}

}  // namespace

std::string PrintFileOfCurrentPub()
{
    const _FILESPEC* spec = FSGetFileSpec(CurrentPub().store);
    if (spec && (spec->flags & kSpecNoOwnFile) == 0 && spec->path[0] != '\0')
        return std::filesystem::path(spec->path).replace_extension(".ps").string();
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home && *home ? home : "/tmp") / "untitled.ps").string();
}

lc::ErrCode PrintCurrentPubToFile(PrintJobReport* report, const PRINTREC* record,
                                  const char* file)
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
    const std::string path = file && *file ? std::string(file) : PrintFileOfCurrentPub();
    const PrintRecordEdit edit{record ? &UseDialogRecord : nullptr, record};
    return PrintStoredSettingsToFile(state.store, state.settings, job, path.c_str(), edit, report);
}

lc::ErrCode RunPrintCommand(PrintJobReport* report, bool* printed)
{
    *printed = false;
    const DocumentState& state = CurrentPub();
    if (state.store == 0)
        return lc::kErrRefused;
    PrintDialogData data;
    const PrintRecordBasis basis = PrintRecordBasisOf(state.settings);
    if (LoadPrintRecord(state.store, &state.settings, basis, &data.record) != lc::kNoErr)
        DefaultPrintRecord(basis, &data.record);
    data.firstPage = state.settings.firstPageNumber;
    data.pageCount = state.settings.pageCount;
    PRINTERDEV target{};
    std::memcpy(target.device, state.settings.targetDevice, sizeof target.device);
    std::memcpy(target.driver, state.settings.targetDriver, sizeof target.driver);
    std::memcpy(target.port, state.settings.targetPort, sizeof target.port);
    data.printers = ListInstalledPrinters(&target, &data.printer).texts;
    const std::filesystem::path beside = PrintFileOfCurrentPub();
    data.outputFile = beside.string();
    data.fileBase = beside.stem().string();
    data.fileFolder = beside.parent_path().string() + "/";
    const std::uint16_t unit = state.settings.horizontalUnit;
    data.measureUnit = unit <= lc::kUnitQ ? static_cast<std::int16_t>(unit) : lc::kUnitPicas;
    const ShortRect page = state.settings.rightPage.right > state.settings.rightPage.left
                               ? state.settings.rightPage
                               : state.settings.leftPage;
    if (page.right > page.left && page.bottom > page.top) {
        data.pageWidth = page.right - page.left;
        data.pageHeight = page.bottom - page.top;
    }
    if (!RunPrintDialog(&data))
        return lc::kNoErr;
    {
        // The settings are the publication's from here on, printed or not.
        CurrentPubChange change;
        if (const lc::ErrCode err = SavePrintRecord(change->store, &change->settings, &data.record);
            err != lc::kNoErr)
            return err;
    }
    *printed = true;
    const bool toFile = (data.record.fileFlags & kFileToFile) != 0;
    return PrintCurrentPubToFile(report, &data.record, toFile ? data.outputFile.c_str() : nullptr);
}

void RunPrinterStylesCommand()
{
    PrintStyleDialogData data;
    const DocumentState& state = CurrentPub();
    const PrintRecordBasis basis = PrintRecordBasisOf(state.settings);
    if (state.store == 0 ||
        LoadPrintRecord(state.store, &state.settings, basis, &data.record) != lc::kNoErr)
        DefaultPrintRecord(basis, &data.record);
    if (state.store != 0)
        lc::IgnoreCode(LoadFeatureSelections(state.store, data.record.featureListId, &data.features),
                       "a style without the option selections is still a style");
    std::memcpy(data.device.device, state.settings.targetDevice, sizeof data.device.device);
    std::memcpy(data.device.driver, state.settings.targetDriver, sizeof data.device.driver);
    std::memcpy(data.device.port, state.settings.targetPort, sizeof data.device.port);
    if (data.device.device[0] == '\0')
        data.device = FilePrinter();
    data.firstPage = state.settings.firstPageNumber;
    data.pageCount = state.settings.pageCount;
    int current = 0;
    data.printers = ListInstalledPrinters(&data.device, &current).texts;
    RunPrintStyleDialog(&data);
}

void InstallPrintCommand()
{
    AppCommandHooks().printerStylesDialog = [](CommandHooks::Tool) { RunPrinterStylesCommand(); };
    PrintCommandHooksNow().printToFile = [](const char* path) {
        return PrintCurrentPubToFile(nullptr, nullptr, path);
    };
    AppCommandHooks().printCommand = [](CommandHooks::Record, CommandHooks::Tool) {
        PrintJobReport report;
        bool printed = false;
        const lc::ErrCode err = RunPrintCommand(&report, &printed);
        // A cancel is the user's own choice: nothing to tell. A finished job tells its
        // deferred warning (a substituted font, the renderer's).
        if (err != lc::kNoErr && err != kErrPrintCancelled)
            ErrorAlert(0, kPrintingContext, static_cast<std::int16_t>(err));
        else if (err == lc::kNoErr && report.warning != 0)
            ErrorAlert(0, kPrintingContext, static_cast<std::int16_t>(report.warning));
    };
}
