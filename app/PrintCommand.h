// File > Print until the Print dialog is built: the current publication's stored print settings
// printed through the File printer, as PostScript, beside the publication (its file name with
// ".ps" in place of its extension; an untitled one as "untitled.ps" in the home folder).
#pragma once

#include "platform/base/ErrCode.h"

#include <string>

// The file the current publication prints into.
std::string PrintFileOfCurrentPub();
struct PrintJobReport;
// Prints the current publication into that file; the printing code. `report` (may be null)
// receives the job's outcome.
[[nodiscard]] lc::ErrCode PrintCurrentPubToFile(PrintJobReport* report = nullptr);
// Puts the command into the menu's print entry.
void InstallPrintCommand();
