/*
 * Runs printing from the menu to the PostScript job: RunPrintCommand fills the dialog's data from
 * the publication, saves what the user chose, and passes the record on to PrintCurrentPub, where
 * the printing paths meet. The publication is reached through CurrentPub() throughout, and a store
 * of 0 means there is none. Errors travel back as codes, and RunPrintMenuCommand turns them into
 * alerts.
 */
#include "app/PrintCommand.h"

#include "app/CommandHooks.h"
#include "app/ResourceLibrary.h"
#include "app/framework/Alerts.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintStyleDialog.h"
#include "plugins/handlers/PrintJobCommands.h"

#include "foundation/DoubleByte.h"
#include "foundation/Units.h"
#include "print/PPDCatalogue.h"
#include "print/PostScriptJob.h"
#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "print/PrintOptions.h"
#include "print/PrinterList.h"
#include "print/PPDData.h"
#include "store/DefaultsRecord.h"
#include "store/DocSetup.h"
#include "store/PageRecords.h"

#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <algorithm>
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

// Puts the output beside the publication with the extension replaced: /a/report.pub gives
// /a/report.ps. A publication without a file of its own gives untitled.ps in the HOME folder, or
// in /tmp when HOME is unset or empty.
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
    return PrintCurrentPub(report, record, FilePrinter(), file);
}

// Prints with the stored settings; a `record` that is not null replaces the stored print record
// for this job through UseDialogRecord. A null or empty `file` means the path from
// PrintFileOfCurrentPub.
lc::ErrCode PrintCurrentPub(PrintJobReport* report, const PRINTREC* record,
                            const PRINTERDEV& printer, const char* file)
{
    const DocumentState& state = CurrentPub();
    if (state.store == 0)
        return lc::kErrRefused;
    const _FILESPEC* spec = FSGetFileSpec(state.store);
    const bool ownFile = spec && (spec->flags & kSpecNoOwnFile) == 0 && spec->path[0] != '\0';
    // Kept in a named variable because job.prologFolder points into it until PrintStoredSettings
    // returns.
    const std::string folder = GetLanguageDir();
    PostScriptJob job;
    job.title = "untitled";
    job.file = ownFile ? spec->path : nullptr;
    job.codePage = lc::GetCurCodePage();
    job.prologFolder = folder.empty() ? nullptr : folder.c_str();
    const std::string path = file && *file ? std::string(file) : PrintFileOfCurrentPub();
    const PrintRecordEdit edit{record ? &UseDialogRecord : nullptr, record};
    return PrintStoredSettings(state.store, state.settings, job, printer, path.c_str(), edit,
                               report);
}

// Cancelling the dialog returns kNoErr with *printed false. *printed turns true once the choices
// are saved and before the job runs, so it can be true together with an error from the job.
lc::ErrCode RunPrintCommand(PrintJobReport* report, bool* printed)
{
    *printed = false;
    const DocumentState& state = CurrentPub();
    if (state.store == 0)
        return lc::kErrRefused;
    PrintDialogData data;
    // A record that cannot be loaded is replaced by the defaults for the same basis, so the dialog
    // can still open.
    const PrintRecordBasis basis = PrintRecordBasisOf(state.settings);
    if (LoadPrintRecord(state.store, &state.settings, basis, &data.record) != lc::kNoErr)
        DefaultPrintRecord(basis, &data.record);
    // A record naming no description, or one that is not there any more, opens on the
    // catalogue's first, as the document page chooses one for a PostScript printer; a
    // description replaced so is named in alert 8318.
    const std::string named(data.record.ppdName, strnlen(data.record.ppdName, sizeof data.record.ppdName));
    const std::uint8_t* found = nullptr;
    // This only asks whether the description can be read. A successful GetRecordPPD leaves it
    // locked, hence the unlock right after.
    const bool readable = !named.empty() && GetRecordPPD(named.c_str(), &found) == lc::kNoErr;
    if (readable)
        UnlockCachedPPD();
    if (!readable && EnsurePPDCatalogue(false) >= 0 && PPDCatalogueCount() > 0) {
        // The defaults are applied to a copy, so a description that fails halfway leaves the
        // loaded record untouched.
        PRINTREC chosen = data.record;
        SetRecordText(chosen.ppdName, GetPPDEntry(0)->nickName);
        PPDView ppd{};
        if (GetRecordPPD(chosen.ppdName, &found) == lc::kNoErr && GetCachedPPDView(&ppd) == lc::kNoErr) {
            PRINTERCAPS caps{};
            if (ApplyPPDDefaults(ppd, {}, &chosen, &caps) == lc::kNoErr) {
                data.record = chosen;
                if (!named.empty())
                    ErrorAlert(0, kAlertDescriptionReplaced, kErrDescriptionMissing, {named.c_str()});
            }
        }
        if (found)
            UnlockCachedPPD();
    }
    data.firstPage = state.settings.firstPageNumber;
    data.pageCount = state.settings.pageCount;
    const PRINTERDEV target = TargetPrinterOf(state.settings);
    const InstalledPrinters installed = ListInstalledPrinters(&target);
    data.printers = installed.texts;
    data.devices = installed.devices;
    // A target printer that is not in the list selects the first entry. With an empty list the 0
    // fails the range check after the dialog, and the file printer is used.
    data.printer = std::max(PrinterEntryOf(installed, target), 0);
    static_cast<void>(DescribePrinter(data.record, &data));
    lc::IgnoreCode(LoadFeatureSelections(state.store, data.record.featureListId, &data.features),
                   "the features page shows the defaults when none are read");
    // For /a/report.ps the base is "report" and the folder "/a/", with the slash added because
    // parent_path leaves it off.
    const std::filesystem::path beside = PrintFileOfCurrentPub();
    data.outputFile = beside.string();
    data.fileBase = beside.stem().string();
    data.fileFolder = beside.parent_path().string() + "/";
    const std::uint16_t unit = state.settings.horizontalUnit;
    // A unit beyond the last known one falls back to picas; the value is unsigned, so only the
    // upper end needs checking.
    data.measureUnit = unit <= lc::kUnitQ ? static_cast<std::int16_t>(unit) : lc::kUnitPicas;
    // The right page gives the size unless it has no width, as when only a left page is set. If
    // the chosen page is empty as well, the size stays as PrintDialogData set it.
    const ShortRect page = state.settings.rightPage.right > state.settings.rightPage.left
                               ? state.settings.rightPage
                               : state.settings.leftPage;
    if (page.right > page.left && page.bottom > page.top) {
        data.pageWidth = page.right - page.left;
        data.pageHeight = page.bottom - page.top;
    }
    data.document.bookListed = state.settings.bookListId != -1;
    data.document.doubleSided = IsDoubleSided(state.settings);
    data.document.portrait = (state.settings.options & kDefaultsPortrait) != 0;
    data.document.spreadHeight = data.pageHeight;
    // Depends on the page size set above. Facing pages are measured from the left page's left edge
    // to the right page's right edge: -600 to 600 gives 1200. Otherwise the spread counts as two
    // page widths, so a page 600 wide also gives 1200.
    data.document.spreadWidth = data.document.doubleSided && state.settings.rightPage.right > state.settings.leftPage.left
                                    ? state.settings.rightPage.right - state.settings.leftPage.left
                                    : 2 * data.pageWidth;
    if (!RunPrintDialog(&data))
        return lc::kNoErr;
    // The index comes back from the dialog, so it is checked against the list before use.
    const bool chosen = data.printer >= 0 && static_cast<std::size_t>(data.printer) < installed.devices.size();
    const PRINTERDEV printer = chosen ? installed.devices[static_cast<std::size_t>(data.printer)]
                                      : FilePrinter();
    {
        // The settings and the printer are the publication's from here on, printed or not.
        CurrentPubChange change;
        // Must come before SavePrintRecord: the feature list id is passed by address inside the
        // record, and the record has to be stored with the id this call leaves. An error in either
        // save returns before the printer is stored and before anything is printed.
        if (data.featuresChosen) {
            if (const lc::ErrCode err = SaveFeatureSelections(change->store, &data.record.featureListId,
                                                              data.features);
                err != lc::kNoErr)
                return err;
        }
        if (const lc::ErrCode err = SavePrintRecord(change->store, &change->settings, &data.record);
            err != lc::kNoErr)
            return err;
        StoreTargetPrinter(&change->settings, printer);
    }
    *printed = true;
    // Print to file (the PostScript options page) writes the named file whatever the printer.
    if ((data.record.fileFlags & kFileToFile) != 0)
        return PrintCurrentPubToFile(report, &data.record, data.outputFile.c_str());
    // No file is named, so PrintCurrentPub takes the path beside the publication.
    return PrintCurrentPub(report, &data.record, printer, nullptr);
}

// Opens the styles dialog on the publication's print record, or on the defaults when there is no
// publication or its record cannot be loaded. Unlike RunPrintCommand it stores nothing back into
// the publication itself.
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
    data.device = TargetPrinterOf(state.settings);
    // An empty device name means no target printer was set, and the file printer stands in.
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
    // With a null record the job uses the stored one unchanged, and no report is asked for.
    PrintCommandHooksNow().printToFile = [](const char* path) {
        return PrintCurrentPubToFile(nullptr, nullptr, path);
    };
}

void RunPrintMenuCommand()
{
    PrintJobReport report;
    bool printed = false;
    const lc::ErrCode err = RunPrintCommand(&report, &printed);
    // A cancel is the user's own choice: nothing to tell. A finished job tells its deferred
    // warning (a substituted font, the renderer's).
    if (err != lc::kNoErr && err != kErrPrintCancelled)
        ErrorAlert(0, kPrintingContext, static_cast<std::int16_t>(err));
    else if (err == lc::kNoErr && report.warning != 0)
        ErrorAlert(0, kPrintingContext, static_cast<std::int16_t>(report.warning));
}
