// The printer commands of scripts and plug-ins: the target printer and its printer description
// chosen, and the named printer styles kept in the printer-styles file defined, applied and
// deleted. Each stores the publication's print settings only when every argument was valid.
//
//   selectprinter "proof.ppd" "File - FILE:"   a catalogue entry by file or nickname; a printer
//   defineprinterstyle "Proof"                 the current settings kept under that name
//   applyprinterstyle "Proof"
//   deleteprinterstyle "Proof"
//   setprintfeature "Finish" "Matte"
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <string>

struct PRINTERDEV;

lc::ErrCode CmdSelectPrinter(CMDCONTEXT* c);
// An option of the description (its translation, else its keyword) set to a choice (its
// translation, else its name; empty or string 10160: none, for an option that may be left
// unset). Does nothing on a printer without a description; 1 when the description cannot be
// selected again; an option or choice the description lacks is refused with its position.
lc::ErrCode CmdSetPrintFeature(CMDCONTEXT* c);
lc::ErrCode CmdDefinePrinterStyle(CMDCONTEXT* c);
lc::ErrCode CmdApplyPrinterStyle(CMDCONTEXT* c);
lc::ErrCode CmdDeletePrinterStyle(CMDCONTEXT* c);
lc::ErrCode QueryPrinterStyles(CMDCONTEXT* c);
// The description's options; an option's choices (last first, string 10160 first where it may
// be left unset); the choice the settings keep for an option (10160 for none). 7212 without a
// PostScript printer's description.
lc::ErrCode QueryPPDOptions(CMDCONTEXT* c);
lc::ErrCode QueryPPDChoices(CMDCONTEXT* c);
lc::ErrCode QueryPPDChoice(CMDCONTEXT* c);
// printfontkind? "NAME": where the description's font list has the font: 1 on the printer
// (its disk), 2 in its ROM, 0 not listed. 7212 without a PostScript printer's description.
inline constexpr std::int16_t kFontNotListed = 0;
inline constexpr std::int16_t kFontOnPrinter = 1;
inline constexpr std::int16_t kFontInROM = 2;
lc::ErrCode QueryPrintFontKind(CMDCONTEXT* c);

// The installed printer whose display text or device name is `name` (case aside); false when
// none is.
[[nodiscard]] bool FindInstalledPrinter(const char* name, PRINTERDEV* out);
