// The print settings commands of scripts and plug-ins: each sets a group of the current
// publication's print settings, the ones the Print dialog edits, on a working copy that is
// stored only when every argument was valid. Short arguments are 1 set, 0 clear, -2 leave
// unless told otherwise; a bad one is refused (7223) naming its position from 1.
//
//   setprintdocument 2 0 0 0 "2-3" 0 0 0 0 0 0 -2 -2    copies, ..., page ranges, ...
//   setprintcolormodel "CMYK" 0
//   setprintcolorflag400 1
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

// The paper by name (a PageSize choice, or "Custom" / string 10144 with its sizes where the
// printer takes custom sizes), its source, tiling, scaling and the two-sided choice.
lc::ErrCode CmdSetPrintPaper(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintDocument(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintScaling(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintOptions(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintSeparations(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintColorModel(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintColorFlag20(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintColorFlag400(CMDCONTEXT* c);
lc::ErrCode CmdSetPrintColorFlag800(CMDCONTEXT* c);
// 1 switches the colour engine on when it is off, 0 off when it is on; the settings keep the
// choice (7212 when the engine cannot be read or switched).
lc::ErrCode CmdSetPrintColorManagement(CMDCONTEXT* c);

// Shared with the older print option commands: the scaling mode and its value, the tiling and
// its overlap, the image mode, the odd and even pages, each refusing a bad value with the
// position given.
class PrintCmdSettings;
// Strings of the paper: the custom paper's name, the default sources with and without custom
// sizes.
inline constexpr std::uint32_t kCustomPaperString = 10144;
inline constexpr std::uint32_t kDefaultSourceCustomString = 10154;
inline constexpr std::uint32_t kDefaultSourceString = 10142;
[[nodiscard]] bool IsCustomPaperName(const std::string& name);
[[nodiscard]] lc::ErrCode ApplyScalingArgs(PrintCmdSettings& s, std::int16_t modeArg,
                                           std::int16_t valueArg);
[[nodiscard]] lc::ErrCode ApplyTilingArgs(PrintCmdSettings& s, std::int16_t tilingArg,
                                          std::int16_t overlapArg);
// The image mode of file-word bits 4-5: 0-3 (stored inverted), -2 leaves it.
[[nodiscard]] lc::ErrCode ApplyImageModeArg(PrintCmdSettings& s, std::int16_t argument);
// The odd and even pages of flags bits 2-3: 1 even pages alone, 2 odd pages alone, 0 both
// (the bits as `bothBits` gives them: the two commands store "both" each its own way), -2
// leaves them.
[[nodiscard]] lc::ErrCode ApplyOddEvenArg(PrintCmdSettings& s, std::int16_t argument,
                                          std::uint16_t bothBits);
