// File > Print: the Print dialog (dialogs/PrintDialog) on the current publication's print
// settings; Print stores what the user set and the printer chosen, and prints to that printer as
// PostScript: a printing-system queue takes the job, the File printer (the default while the
// publication names no printer there is) writes it beside the publication (its file name with
// ".ps" in place of its extension; an untitled one as "untitled.ps" in the home folder).
// Cancel stores and prints nothing.
#pragma once

#include "platform/base/ErrCode.h"

#include <string>

// The file the current publication prints into.
std::string PrintFileOfCurrentPub();
struct PrintJobReport;
struct PRINTREC;
// Prints the current publication into that file; the printing code. `report` (may be null)
// receives the job's outcome; `record` (may be null: the stored one) the settings printed;
// `file` (null or empty: that file) the file named on the PostScript options page.
[[nodiscard]] lc::ErrCode PrintCurrentPubToFile(PrintJobReport* report = nullptr,
                                                const PRINTREC* record = nullptr,
                                                const char* file = nullptr);
struct PRINTERDEV;
// The same job sent to `printer`; `file` is where the File printer writes.
[[nodiscard]] lc::ErrCode PrintCurrentPub(PrintJobReport* report, const PRINTREC* record,
                                          const PRINTERDEV& printer, const char* file);
// The menu command: the Print dialog, then the job. *printed is set once Print stored the
// settings; Cancel answers 0 with it clear.
[[nodiscard]] lc::ErrCode RunPrintCommand(PrintJobReport* report, bool* printed);
// The printer styles command: the print style dialog over the current publication's settings
// (the defaults without a publication).
void RunPrinterStylesCommand();
// File > Print: RunPrintCommand, its failure or the job's deferred warning alerted.
void RunPrintMenuCommand();
// Points the script commands' print-to-file at the job.
void InstallPrintCommand();
