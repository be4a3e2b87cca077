// The older series of print option commands: plates, tiling, page order, output to a file and
// paper options, each a group of the same print settings the newer print settings commands
// set, stored only when every argument was valid (and then reconciled with the printer).
//
//   setprinttiling -2 -2 0 2 720        tiling by hand with half an inch of overlap
//   setprintpaperoptions -2 -2 -2 100 0 -2
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

lc::ErrCode CmdSetPrintPlateOptions(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintTiling(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintPageOrder(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintFileOptions(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintPaperOptions(CMDCONTEXT* c);
