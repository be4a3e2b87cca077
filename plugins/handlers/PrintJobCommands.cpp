/*
 * Carries out the print command: the arguments are laid over the stored print settings in a
 * PrintCmdSettings, committed, and the publication is then printed through a hook. The order
 * matters, since the hook prints with the stored settings and so has to run after Commit. A
 * refused argument returns before Commit, which is why a bad call stores nothing.
 */
#include "plugins/handlers/PrintJobCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"
#include "plugins/handlers/PrinterCommands.h"

#include "app/framework/Alerts.h"
#include "print/PrintJob.h"

#include <cstdio>
#include <cstring>
#include <string>

// The one shared instance, made on the first call. Its hook is null until it is set, so CmdPrint
// tests it before calling.
PrintCommandHooks& PrintCommandHooksNow()
{
    static PrintCommandHooks hooks;
    return hooks;
}

lc::ErrCode CmdPrint(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenStory | kOpenPrint | kOpenBlock, 4); err != lc::kNoErr)
        return err;
    std::int16_t copies = 0, first = 0, last = 0;
    if (lc::ErrCode err = s.Short(1, &copies); err != lc::kNoErr)
        return err;
    // -1 stands for one copy; -2 keeps the stored number.
    if (copies == -1)
        copies = 1;
    if (copies != -2) {
        if (lc::ErrCode err = CheckShortRange(copies, 1, 32767, 1); err != lc::kNoErr)
            return err;
        s.Record().copies = copies;
    }
    if (lc::ErrCode err = s.Short(2, &first); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = s.Short(3, &last); err != lc::kNoErr)
        return err;
    const std::int16_t firstPage = s.FirstPage();
    // With first page 5 and 10 pages this is 14, so pages 5 to 14 are accepted.
    const std::int16_t lastPage = static_cast<std::int16_t>(firstPage + s.PageCount() - 1);
    if (first == 0) {
        SetBits(kJobAllPages, kJobAllPages, &s.words.job);
    } else if (first != -1 && first != -2) {
        if (first < firstPage || first > lastPage)
            return ReportBadArg(2);
        // -1 as the last page prints a single page: 7 and -1 give "7-7".
        if (last == -1)
            last = first;
        if (last > lastPage || last < first)
            return ReportBadArg(3);
        char ranges[sizeof(PRINTREC::pageRanges)] = {};
        std::snprintf(ranges, sizeof ranges, "%d-%d", first, last);
        std::memcpy(s.Record().pageRanges, ranges, sizeof ranges);
        SetBits(kJobAllPages, 0, &s.words.job);
    }
    const char* path = s.Text(4);
    const char* printer = s.Count() >= 5 ? s.Text(5) : "";
    PRINTERDEV device{};
    if (*printer != '\0' && !FindInstalledPrinter(printer, &device))
        return ReportBadArg(5);
    if (s.Options().SetTargetPrinter(*printer != '\0' ? &device : nullptr) != lc::kNoErr)
        return ReportBadArg(5);
    if (s.Options().IsPostScript()) {
        // A record that names no description prints as PostScript for any printer.
        if (s.Record().ppdName[0] != '\0' && s.RefreshDescription() != lc::kNoErr)
            return ReportBadArg(5);
        SetBits(kJobPostScript, kJobPostScript, &s.words.job);
        // A job already going to a file keeps its mode; otherwise the mode bits go back to 0.
        if (*path != '\0' && !(s.words.file & kFileToFile))
            SetBits(kFileToFile | kFileModeMask, kFileToFile, &s.words.file);
    } else {
        SetBits(kJobPostScript, 0, &s.words.job);
        if (*path == '\0')
            SetBits(kFileToFile, 0, &s.words.file);
    }
    if (lc::ErrCode err = s.Commit(true); err != lc::kNoErr)
        return err;
    if (!PrintCommandHooksNow().printToFile)
        return kErrCmdFailed;
    const lc::ErrCode result = PrintCommandHooksNow().printToFile(path);
    // Cancelling is told apart from failure and raises no alert.
    if (result == kErrPrintCancelled)
        return kErrSelectionFailed;
    if (result != lc::kNoErr) {
        ErrorAlert(0, kMsgPrintJobFailed, static_cast<std::int16_t>(result));
        return kErrCmdFailed;
    }
    return lc::kNoErr;
}
