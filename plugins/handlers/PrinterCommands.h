// The printer commands of scripts and plug-ins: the target printer and its printer description
// chosen, and the named printer styles kept in the printer-styles file defined, applied and
// deleted. Each stores the publication's print settings only when every argument was valid.
//
//   selectprinter "proof.ppd" "File - FILE:"   a catalogue entry by file or nickname; a printer
//   defineprinterstyle "Proof"                 the current settings kept under that name
//   applyprinterstyle "Proof"
//   deleteprinterstyle "Proof"
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <string>

struct PRINTERDEV;

lc::ErrCode CmdSelectPrinter(CMDCONTEXT* c);
lc::ErrCode CmdDefinePrinterStyle(CMDCONTEXT* c);
lc::ErrCode CmdApplyPrinterStyle(CMDCONTEXT* c);
lc::ErrCode CmdDeletePrinterStyle(CMDCONTEXT* c);
lc::ErrCode QueryPrinterStyles(CMDCONTEXT* c);

// The installed printer whose display text or device name is `name` (case aside); false when
// none is.
[[nodiscard]] bool FindInstalledPrinter(const char* name, PRINTERDEV* out);
