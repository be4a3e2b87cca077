/*
 * Keeps the registered table of PostScript writers and turns a publication's stored settings into
 * a print job. Both entry points for stored settings meet in PrintStoredSettings, which loads the
 * record, applies the caller's edit, lets the link check stop the print, then gathers option
 * choices, printer description and page size into `job` for RunPrintJob. A record that cannot be
 * loaded gives way to the defaults and an option list to an empty one, without ending the print.
 */
#include "print/PostScriptJob.h"

#include "print/PPDCatalogue.h"
#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "print/PrintOptions.h"

#include "store/DefaultsRecord.h"
#include "store/services/LinkServices.h"

#include <vector>

namespace {

// Only the pointer is kept, so a registered table must stay alive until it is replaced or
// forgotten.
const PostScriptWriters*& Writers()
{
    static const PostScriptWriters* writers = nullptr;
    return writers;
}

}  // namespace

void RegisterPostScriptWriters(const PostScriptWriters* writers) { Writers() = writers; }

const PostScriptWriters* GetPostScriptWriters() { return Writers(); }

lc::ErrCode PrintPostScriptToFile(const PostScriptJob& job, const char* path)
{
    PrintJobReport report;
    return RunPrintJob(job, FilePrinter(), path, &report);
}

lc::ErrCode PrintStoredSettingsToFile(HSTORE store, const DEFAULTSREC& settings, PostScriptJob job,
                                      const char* path, PrintRecordEdit edit,
                                      PrintJobReport* report)
{
    return PrintStoredSettings(store, settings, job, FilePrinter(), path, edit, report);
}

lc::ErrCode PrintStoredSettings(HSTORE store, const DEFAULTSREC& settings, PostScriptJob job,
                                const PRINTERDEV& printer, const char* path, PrintRecordEdit edit,
                                PrintJobReport* report)
{
    const PrintRecordBasis basis = PrintRecordBasisOf(settings);
    PRINTREC record{};
    if (LoadPrintRecord(store, &settings, basis, &record) != lc::kNoErr)
        DefaultPrintRecord(basis, &record);
    // The edit comes before the link check, so that the check sees the edited page ranges.
    if (edit.apply)
        edit.apply(&record, edit.context);
    // The links of the printed pages are checked first: the user may stop the print.
    if (const LinkServices* links = nullptr;
        GetServices(&links) == lc::kNoErr &&
        links->checkLinksBeforePrint(record.pageRanges,
                                     (record.jobFlags & kJobAllPages) != 0 ? 1 : 0) != 9)
        return lc::Fail(kErrPrintCancelled);
    std::vector<FEATURESEL> features;
    if (LoadFeatureSelections(store, record.featureListId, &features) != lc::kNoErr)
        features.clear();
    const ShortRect page = settings.rightPage.right > settings.rightPage.left
                               ? settings.rightPage
                               : settings.leftPage;
    PRINTERCAPS caps{};
    // The printer takes the copies the program does not make, in page order.
    caps.capFlags = kCapCopies | kCapNormalOrder;
    const std::uint8_t* base = nullptr;
    const bool described =
        record.ppdName[0] != '\0' && GetRecordPPD(record.ppdName, &base) == lc::kNoErr;
    if (described) {
        lc::IgnoreCode(GetCachedPPDView(&job.ppd), "the description was just locked");
        GetPaperDimension(job.ppd, record.paperName, 0, &caps.paperWidth, &caps.paperHeight);
    }
    // If either side is still 0, both are taken from the publication's page, so the paper size
    // does not mix the two sources.
    if (caps.paperWidth == 0 || caps.paperHeight == 0) {
        caps.paperWidth = static_cast<std::uint16_t>(page.right - page.left);
        caps.paperHeight = static_cast<std::uint16_t>(page.bottom - page.top);
    }
    // From here `job` points at locals of this function, so it is good only for the RunPrintJob
    // call below.
    job.record = &record;
    job.caps = &caps;
    job.features = features;
    job.pageCount = settings.pageCount;
    job.firstPage = settings.firstPageNumber;
    job.frame[0] = 0;
    job.frame[1] = 0;
    job.frame[2] = static_cast<std::int16_t>(page.right - page.left);
    job.frame[3] = static_cast<std::int16_t>(page.bottom - page.top);
    PrintJobReport own;
    const lc::ErrCode err = RunPrintJob(job, printer, path, report ? report : &own);
    // job.ppd is a view of the locked description, so the lock is given back only after the job
    // has run, whether or not it failed.
    if (described)
        UnlockCachedPPD();
    return err;
}
