// The print settings queries of scripts and plug-ins: the values the print settings commands
// set, answered in the order and the encoding each command reads them, and the printers to
// choose from. A query reads a working copy of the settings and stores nothing.
//
//   printdocument?      copies, ..., page ranges (empty for all pages), ...
//   printerlist?        count, then each installed printer's display text
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The ids of the two small forms of the scaling query (the rows beside the general one).
inline constexpr std::int16_t kQueryPrintScalingFileBits = 5125;
inline constexpr std::int16_t kQueryPrintScalingByte = 5130;

lc::ErrCode QueryPrintDocument(CMDCONTEXT* c);
lc::ErrCode QueryPrintScaling(CMDCONTEXT* c);
lc::ErrCode QueryPrintOptions(CMDCONTEXT* c);
lc::ErrCode QueryPrintSeparations(CMDCONTEXT* c);
lc::ErrCode QueryPrintPaper(CMDCONTEXT* c);
lc::ErrCode QueryPaperList(CMDCONTEXT* c);
lc::ErrCode QueryPrintCapabilities(CMDCONTEXT* c);
lc::ErrCode QueryPPDList(CMDCONTEXT* c);
lc::ErrCode QueryPSTarget(CMDCONTEXT* c);
lc::ErrCode QueryColorModelName(CMDCONTEXT* c);
lc::ErrCode QueryPrintColorFlag400(CMDCONTEXT* c);
lc::ErrCode QueryPrintColorFlag800(CMDCONTEXT* c);
lc::ErrCode QueryPrinterList(CMDCONTEXT* c);
lc::ErrCode QueryPrinterNames(CMDCONTEXT* c);
