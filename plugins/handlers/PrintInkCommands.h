// The per-ink print settings of separations by script: whether an ink's plate prints and its
// screen angle and ruling, for the four process inks (kept in the print settings), the inks of
// the ink list and the spot colours (kept in their records); with composite printing only the
// composite screen. And their queries.
//
//   setprintink "Cyan", 1, "15.0", "120.0"     the plate prints; its screen
//   setprintink "Spot blue", -2, "", "85.0"    printing left, only the ruling
//   inklist?                                   count, then name, printed, ruling, angle each
//   inksettings? "Spot blue"                   angle, ruling, own-value flag, value in force
//   inkdefaults? "Cyan"                        setting differs from the default, the default
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

// Arguments: 1 the ink or colour name, 2 printing (tri-state), 3 the angle and 4 the ruling
// (empty: kept; 10 characters or more refused). A process colour, or a name no colour or ink
// has, is argument 1 out of range. Nothing is stored unless every argument was valid.
lc::ErrCode CmdSetPrintInk(CMDCONTEXT* c);
// The plates as the Print dialog lists them: the process inks first, then the inks and the spot
// colours that print on plates of their own.
lc::ErrCode QueryInkList(CMDCONTEXT* c);
// inkdefaults? NAME: for a process ink whether the publication's output value differs from the
// program's default and that default (thousandths); for a colour whether it has an output
// value of its own and that value. A name no process ink or colour has is argument 1 out
// of range; 7222 without a parameter block; 7212 when the program's defaults cannot be read.
lc::ErrCode QueryInkDefaults(CMDCONTEXT* c);
