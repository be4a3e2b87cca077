// The master page commands of scripts and plug-ins: a new master, masters applied to pages,
// and a master deleted, through the master page operations the palette uses.
//
//   newmaster "Chapter" 0         a master of that name (flag 1: an existing one is kept)
//   applymaster "Chapter" "" "all" 0 0   left and right masters (a single-sided publication
//                                 takes the first as its only one) on "all", "3" or "2-5";
//                                 no range: the current page
//   deletemaster "Chapter"        its pages take "None"
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// A page range of a script: "all" (every page), "N" or "N-M" within first..last. False for
// anything else, or a range outside the pages or inside out.
[[nodiscard]] bool ParseScriptPageRange(const char* text, std::int32_t first, std::int32_t last,
                                        std::int32_t* from, std::int32_t* to);

lc::ErrCode CmdNewMaster(CMDCONTEXT* c);
lc::ErrCode CmdApplyMaster(CMDCONTEXT* c);
lc::ErrCode CmdDeleteMaster(CMDCONTEXT* c);
