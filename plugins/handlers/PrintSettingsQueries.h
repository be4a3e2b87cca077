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
// sourcelist?: count; the manual feed first where the printer takes it, the default source
// when the description lists no slots, then the slots' names (the paper command's names).
lc::ErrCode QuerySourceList(CMDCONTEXT* c);
// resolutionlist?: count; the description's screen sets by label, or, for composite output
// or a description without sets, the printer's screen and a typed one (strings 10149, 10150).
lc::ErrCode QueryResolutionList(CMDCONTEXT* c);
// printerdevice?: the target printer's device, driver and port; 7212 without a driver.
lc::ErrCode QueryPrinterDevice(CMDCONTEXT* c);
// The two screen entries of a composite output's list.
inline constexpr std::uint32_t kScreenDefaultString = 10149;
inline constexpr std::uint32_t kScreenTypedString = 10150;
lc::ErrCode QueryPrintCapabilities(CMDCONTEXT* c);
lc::ErrCode QueryPPDList(CMDCONTEXT* c);
lc::ErrCode QueryPSTarget(CMDCONTEXT* c);
lc::ErrCode QueryColorModelName(CMDCONTEXT* c);
lc::ErrCode QueryPrintColorFlag400(CMDCONTEXT* c);
lc::ErrCode QueryPrintColorFlag800(CMDCONTEXT* c);
lc::ErrCode QueryPrinterList(CMDCONTEXT* c);
lc::ErrCode QueryPrinterNames(CMDCONTEXT* c);
// trapsettings?: the trapping part of the publication's ink setup: bit 0 of its option word,
// its two long values, its first three words, bit 1.
lc::ErrCode QueryTrapSettings(CMDCONTEXT* c);
// trapsettings2?: its fourth word (the black limit of automatic overprinting), whether text
// overprints, its fifth word, and whether strokes and fills overprint.
lc::ErrCode QueryTrapSettings2(CMDCONTEXT* c);
